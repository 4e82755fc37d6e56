#include "message_boxes.h"

#include "help_window.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QMessageBox>
#include <QPushButton>

namespace qb::app {

namespace {

QMessageBox::Icon IconFor(store::MessageKind kind)
{
    switch (kind) {
    case store::MessageKind::Warning:
        return QMessageBox::Warning;
    case store::MessageKind::Error:
        return QMessageBox::Critical;
    case store::MessageKind::Information:
        return QMessageBox::Information;
    case store::MessageKind::Confirmation:
        break;
    }
    return QMessageBox::Question;
}

QString TitleFor(store::MessageKind kind)
{
    switch (kind) {
    case store::MessageKind::Warning:
        return QStringLiteral("Warning");
    case store::MessageKind::Error:
        return QStringLiteral("Error");
    case store::MessageKind::Information:
        return QStringLiteral("Information");
    case store::MessageKind::Confirmation:
        break;
    }
    return QStringLiteral("Confirm");
}

// Runs a box with the given buttons; a Help button is added for a help topic.
// Help opens the help window at that topic and leaves the box open.
QMessageBox::StandardButton Run(QWidget *parent, store::MessageKind kind, const QString &text, int helpTopic,
                                QMessageBox::StandardButtons buttons, QMessageBox::StandardButton defaultButton)
{
    QString shown = text;
    shown.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QMessageBox box(IconFor(kind), TitleFor(kind), shown, buttons, parent);
    box.setDefaultButton(defaultButton);
    // Escape answers OK, or No; a Help button beside OK would otherwise
    // leave the box without an escape button.
    box.setEscapeButton(buttons.testFlag(QMessageBox::No) ? QMessageBox::No : QMessageBox::Ok);
    if (helpTopic != 0) {
        auto *help = new QPushButton(QObject::tr("&Help"));
        help->setProperty("helpTopic", helpTopic);
        box.addButton(help, QMessageBox::HelpRole);
        // Keep the box open when Help is pressed.
        if (auto *buttonBox = box.findChild<QDialogButtonBox *>())
            QObject::disconnect(help, nullptr, buttonBox, nullptr);
        QObject::connect(help, &QPushButton::clicked, &box, [helpTopic] { ShowHelp(helpTopic); });
    }
    box.exec();
    return box.standardButton(box.clickedButton());
}

} // namespace

void TMessageBoxes::Show(store::MessageKind kind, const QString &text, int helpTopic)
{
    Run(parent_ ? parent_ : QApplication::activeWindow(), kind, text, helpTopic, QMessageBox::Ok, QMessageBox::Ok);
}

bool TMessageBoxes::Ask(store::MessageKind kind, const QString &text, int helpTopic)
{
    return Run(parent_ ? parent_ : QApplication::activeWindow(), kind, text, helpTopic,
               QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes) == QMessageBox::Yes;
}

} // namespace qb::app
