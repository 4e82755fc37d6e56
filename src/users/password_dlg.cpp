/*
 * Builds the one-field password prompt and connects OK and Cancel to accept and reject.
 * AskPassword turns the dialog's result into an optional entry. The ChangePassword overload passes
 * AskPassword as the prompt to the UI-free ChangePassword.
 */
#include "password_dlg.h"

#include "password_change.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace qb::users {

TPasswordDlg::TPasswordDlg(const QString &label, QWidget *parent) : QDialog(parent)
{
    setWindowTitle(tr("Password Dialog"));
    Label1 = new QLabel(label, this);
    Password = new QLineEdit(this);
    Password->setObjectName(QStringLiteral("Password"));
    Password->setMaxLength(kMaxPasswordLength);
    Password->setEchoMode(QLineEdit::Password);
    Password->setMinimumWidth(200);
    Label1->setBuddy(Password);

    OKBtn = new QPushButton(tr("&OK"), this);
    OKBtn->setDefault(true);
    CancelBtn = new QPushButton(tr("&Cancel"), this);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addWidget(Password);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
}

std::optional<QString> AskPassword(const QString &label, QWidget *parent)
{
    TPasswordDlg dialog(label, parent);
    // Cancel and closing the window both return something other than Accepted, so both give no
    // value.
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.Password->text();
}

bool ChangePassword(QWidget *parent, store::TMessages &messages)
{
    // Each prompt opens a fresh dialog over `parent`, so no entry carries over from the previous
    // question.
    return ChangePassword([parent](const QString &label) { return AskPassword(label, parent); }, messages);
}

} // namespace qb::users
