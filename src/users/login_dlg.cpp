/*
 * Builds the login dialog, which adapts its fields to the system recorded in Settings(). OK hands
 * the typed ID and password to SubmitLogin and closes with the mapped modal result.
 * ShowLoginDialog and LoginDialogRunner wrap it as the runner that Login and SecurityCheck expect.
 */
#include "login_dlg.h"

#include "password_change.h"
#include "settings.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace qb::users {

TLoginDlg::TLoginDlg(QWidget *parent) : QDialog(parent)
{
    const store::TSettings &settings = store::Settings();
    // Read once at construction, so the layout and the focus chosen in showEvent both follow the
    // settings as they were when the dialog was created.
    oneUser_ = settings.UserCountMode == 0;
    setWindowTitle(kLoginCaption);

    UserIdLabel = new QLabel(tr("User ID:"), this);
    UserID_Ed = new QLineEdit(this);
    UserID_Ed->setObjectName(QStringLiteral("UserID_Ed"));
    UserID_Ed->setMaxLength(10);
    UserIdLabel->setBuddy(UserID_Ed);

    PasswordLabel = new QLabel(tr("Password:"), this);
    Password_Ed = new QLineEdit(this);
    Password_Ed->setObjectName(QStringLiteral("Password_Ed"));
    // As long as the password dialog accepts, so every password can be typed.
    Password_Ed->setMaxLength(kMaxPasswordLength);
    Password_Ed->setEchoMode(QLineEdit::Password);
    PasswordLabel->setBuddy(Password_Ed);

    OKBtn = new QPushButton(tr("&OK"), this);
    OKBtn->setDefault(true);
    CancelBtn = new QPushButton(tr("&Cancel"), this);

    auto *fields = new QFormLayout;
    fields->addRow(UserIdLabel, UserID_Ed);
    fields->addRow(PasswordLabel, Password_Ed);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    if (oneUser_) {
        // A one-user system logs in only as the supervisor, so its ID is filled in and hidden. The
        // password field stays visible here even with PasswordMode 1, because that branch is an
        // else-if.
        UserID_Ed->setText(kSupervisorId);
        UserIdLabel->hide();
        UserID_Ed->hide();
    } else if (settings.PasswordMode == 1) {
        PasswordLabel->hide();
        Password_Ed->hide();
    }
    UserID_Ed->setMinimumWidth(160);
    Password_Ed->setMinimumWidth(160);

    connect(OKBtn, &QPushButton::clicked, this, &TLoginDlg::OKBtnClick);
    // Closing the window instead of pressing Cancel gives QDialog's Rejected (0), which
    // LoginResultFromModal also maps to Refused.
    connect(CancelBtn, &QPushButton::clicked, this, [this] { done(kLoginRefused); });
}

void TLoginDlg::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (oneUser_)
        Password_Ed->setFocus();
    else
        UserID_Ed->setFocus();
}

void TLoginDlg::OKBtnClick()
{
    // One try per dialog, whatever the result.
    done(ModalFromLoginResult(SubmitLogin(UserID_Ed->text(), Password_Ed->text())));
}

int ShowLoginDialog(const QString &caption, QWidget *parent)
{
    TLoginDlg dialog(parent);
    // Overrides the "Login" caption set in the constructor, for example with "Security Check".
    dialog.setWindowTitle(caption);
    return dialog.exec();
}

TLoginDialogRunner LoginDialogRunner(QWidget *parent)
{
    return [parent](const QString &caption) { return ShowLoginDialog(caption, parent); };
}

bool SecurityCheck(QWidget *parent) { return SecurityCheck(LoginDialogRunner(parent)); }

} // namespace qb::users
