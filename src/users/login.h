// The login: who may use the program, with which rights on the public
// databases, and in which data directory. The rules live here; the login
// dialog only collects the user ID and password and reports the result as its
// modal result.
#pragma once

#include "settings.h"
#include "user_list.h"

#include <QString>

#include <functional>

namespace qb::users {

enum class LoginResult { Accepted, Refused, Deactivated };

// The login dialog's modal results: accepted, account disabled, and the one
// for refused or cancelled (any value other than the first two counts so).
constexpr int kLoginAccepted = 1;
constexpr int kLoginDeactivated = 7;
constexpr int kLoginRefused = 2;

// The built-in supervisor's user ID; it has no entry in users.lst.
inline const QString kSupervisorId = QStringLiteral("Supervisor");

// Captions of the login dialog as start-up and the security check show it.
inline const QString kLoginCaption = QStringLiteral("Login");
inline const QString kSecurityCheckCaption = QStringLiteral("Security Check");

// The login state a successful login sets.
struct TLoginState {
    bool IsSupervisor = true;
    QString CurrentUserId; // empty for the supervisor
    qint16 PublicAccess = 1; // 1 read and write, 2 read only, 3 none
    QString DatabaseDir;
};

struct TLoginOutcome {
    LoginResult Result = LoginResult::Refused;
    TLoginState State; // meaningful when accepted
};

// Evaluates a user ID and password against the settings and the accounts.
// "Supervisor" (exact case) is the supervisor; any other ID is looked up in
// `accounts`. With PasswordMode 1 no password is compared. An account whose
// data directory name is not a safe one, or whose data directory is a
// symbolic link or the shared data directory itself, is refused; an inactive
// account with the right password is deactivated.
TLoginOutcome CheckLogin(const QString &userId, const QString &password, const store::TSettings &settings,
                         const TUserList &accounts);

// Copies an accepted login's state into the settings record.
void ApplyLogin(const TLoginState &state, store::TSettings &settings);

// What the login dialog's OK does: evaluates the entries (loading users.lst
// unless the supervisor logs in) and sets the login state of Settings() when
// accepted. Refused and deactivated leave the state as it was.
LoginResult SubmitLogin(const QString &userId, const QString &password);

// Modal result of the login dialog to a result, and back.
LoginResult LoginResultFromModal(int modalResult);
int ModalFromLoginResult(LoginResult result);

// Shows the login dialog modally with the given caption and returns its modal
// result. The program passes one that opens TLoginDlg; tests script it.
using TLoginDialogRunner = std::function<int(const QString &caption)>;

// True when start-up must ask for a login: not (one-user system and
// (PasswordMode 1 or no supervisor password)).
bool LoginRequired(const store::TSettings &settings);

// True when the security check must ask: PasswordMode 0 and a supervisor password set.
bool SecurityCheckRequired(const store::TSettings &settings);

// Start-up's login: accepted without a dialog when none is required, else the
// dialog's result.
LoginResult Login(const TLoginDialogRunner &showDialog);

// Before a risky operation: true when no check is required or the dialog,
// captioned "Security Check", accepted a login.
bool SecurityCheck(const TLoginDialogRunner &showDialog);

} // namespace qb::users
