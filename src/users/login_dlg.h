// The login dialog (start-up's login and the security check). It collects a
// user ID and a password; OK evaluates them once (SubmitLogin) and closes with
// the modal result kLoginAccepted, kLoginDeactivated or kLoginRefused. Cancel
// closes with kLoginRefused.
#pragma once

#include "login.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace qb::users {

class TLoginDlg : public QDialog {
    Q_OBJECT
public:
    // Laid out for the system in Settings(): a one-user system asks only for the
    // supervisor's password; a multi-user system asks for the user ID, and for
    // the password unless passwords are off.
    explicit TLoginDlg(QWidget *parent = nullptr);

    QLabel *UserIdLabel;
    QLineEdit *UserID_Ed;
    QLabel *PasswordLabel;
    QLineEdit *Password_Ed;
    QPushButton *OKBtn;
    QPushButton *CancelBtn;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void OKBtnClick();
    bool oneUser_;
};

// Creates the login dialog with the given caption, shows it modally and returns its result.
int ShowLoginDialog(const QString &caption, QWidget *parent = nullptr);

// A runner for Login and SecurityCheck that shows TLoginDlg over `parent`.
TLoginDialogRunner LoginDialogRunner(QWidget *parent = nullptr);

// The security check with the real dialog, for the windows that guard an operation.
bool SecurityCheck(QWidget *parent);

} // namespace qb::users
