/*
 * Builds the typed confirmation dialog. OK accepts only when the edit holds exactly "YES"; any
 * other text, or Cancel, rejects, and confirmed_ records which happened. Ask creates the dialog on
 * the stack, applies the optional texts, runs it modally and returns confirmed_.
 */
#include "delete_dlg.h"

#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace qb::app {

TDeleteDlg1::TDeleteDlg1(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Confirm Action"));
    Label1 = new QLabel(QStringLiteral("If you want to Delete the selected Record please"), this);
    Label2 = new QLabel(QStringLiteral("type in 'YES':"), this);
    Edit1 = new QLineEdit(this);
    // Three characters fit "YES"; the width leaves room for four wide letters plus padding.
    Edit1->setMaxLength(3);
    Edit1->setFixedWidth(Edit1->fontMetrics().horizontalAdvance(QStringLiteral("WWWW")) + 12);
    Label3 = new QLabel(QStringLiteral("WARNING! Record Deletion cannot be Undone!"), this);
    QFont bold = Label3->font();
    bold.setBold(true);
    Label3->setFont(bold);
    OKBtn = new QPushButton(QStringLiteral("OK"), this);
    CancelBtn = new QPushButton(QStringLiteral("Cancel"), this);
    OKBtn->setDefault(true);

    // What is typed shows in upper case.
    connect(Edit1, &QLineEdit::textEdited, this, [this](const QString &text) {
        // textEdited fires only on user edits, so the setText below does not re-enter this
        // handler; the cursor is restored because setText moves it to the end.
        const int pos = Edit1->cursorPosition();
        Edit1->setText(text.toUpper());
        Edit1->setCursorPosition(pos);
    });
    connect(OKBtn, &QPushButton::clicked, this, [this] {
        // The comparison is exact and case-sensitive, but typed text has already been turned to
        // upper case.
        confirmed_ = Edit1->text() == QLatin1String("YES");
        if (confirmed_)
            accept();
        else
            reject();
    });
    connect(CancelBtn, &QPushButton::clicked, this, [this] {
        confirmed_ = false;
        reject();
    });

    auto *typeRow = new QHBoxLayout;
    typeRow->addWidget(Label2);
    typeRow->addWidget(Edit1);
    typeRow->addStretch();
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    buttons->addStretch();
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addLayout(typeRow);
    layout->addWidget(Label3);
    layout->addLayout(buttons);
    // The fixed size follows the layout's size hint, so the dialog cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void TDeleteDlg1::SetTexts(const QString &caption, const QString &firstLine, const QString &warningLine)
{
    // Empty strings keep the constructor's texts.
    if (!caption.isEmpty())
        setWindowTitle(caption);
    if (!firstLine.isEmpty())
        Label1->setText(firstLine);
    if (!warningLine.isEmpty())
        Label3->setText(warningLine);
}

void TDeleteDlg1::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Centres the frame on the dialog's own screen, or on the primary screen when it has none,
    // after the base class has shown it.
    if (QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen()) {
        QRect r = frameGeometry();
        r.moveCenter(screen->availableGeometry().center());
        move(r.topLeft());
    }
    // Focus goes to the edit so the user can type at once.
    Edit1->setFocus();
}

bool TDeleteDlg1::Ask(QWidget *parent, const QString &caption, const QString &firstLine, const QString &warningLine)
{
    TDeleteDlg1 dlg(parent);
    dlg.SetTexts(caption, firstLine, warningLine);
    dlg.exec();
    return dlg.Confirmed();
}

} // namespace qb::app
