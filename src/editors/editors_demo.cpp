// A small window with one date edit and one currency edit, for trying the
// editors and their pop-ups by hand or under a virtual display.
#include "currency_edit.h"
#include "date_edit.h"

#include <QApplication>
#include <QFormLayout>
#include <QWidget>

using namespace qb::editors;

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const TLocaleFormats locale = TLocaleFormats::FromLocale(QLocale::system());

    QWidget window;
    window.setWindowTitle(QStringLiteral("Field editors"));
    auto *form = new QFormLayout(&window);
    auto *date = new TDateEdit(locale);
    date->setObjectName(QStringLiteral("L7"));
    date->SetDateFormat(QStringLiteral("mm/dd/yyyy"));
    date->setDate(QDate::currentDate().addDays(-9));
    auto *price = new TCurrencyEdit(locale);
    price->setObjectName(QStringLiteral("L6"));
    price->setValue(1234.5);
    form->addRow(QStringLiteral("Version Date:"), date);
    form->addRow(QStringLiteral("Price:"), price);
    window.resize(320, 120);
    window.move(40, 40);
    window.show();
    return app.exec();
}
