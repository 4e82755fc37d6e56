/*
 * Evaluates logins and writes an accepted login into the settings. CheckLogin is pure: it reads
 * the settings and account list it is given and returns a result plus the state to apply.
 * SubmitLogin ties it to the global Settings() and calls ApplyLogin only on acceptance. Login and
 * SecurityCheck first decide whether a dialog is needed, then translate the dialog's modal result
 * back through LoginResultFromModal.
 */
#include "login.h"

#include "paths.h"

#include <QFileInfo>

namespace qb::users {

namespace {

// Access level to the public databases: the program-wide mode when one is set,
// else the account's own. Values outside the known range count as no access.
qint16 PublicAccessFor(qint16 publicAccessMode, quint8 accountAccess)
{
    // A program-wide mode outside 1..3, for example 5, is treated as 3 (no access).
    if (publicAccessMode != 0)
        return publicAccessMode >= 1 && publicAccessMode <= 3 ? publicAccessMode : 3;
    // With no program-wide mode, the account's level is shifted by one, so an account level of 0
    // becomes 1 (read and write). Any level above NoAccess becomes 3.
    return accountAccess <= TUserRec::NoAccess ? static_cast<qint16>(accountAccess + 1) : 3;
}

} // namespace

TLoginOutcome CheckLogin(const QString &userId, const QString &password, const store::TSettings &settings,
                         const TUserList &accounts)
{
    TLoginOutcome outcome;
    const bool passwordsOff = settings.PasswordMode == 1;

    if (userId == kSupervisorId) {
        // Every refusal returns the default outcome, which is Refused with a state that must not
        // be applied.
        if (!passwordsOff && password != settings.SupervisorPassword)
            return outcome;
        outcome.Result = LoginResult::Accepted;
        outcome.State.IsSupervisor = true;
        outcome.State.PublicAccess = 1;
        // The supervisor works in the shared data directory with read and write access to the
        // public databases.
        outcome.State.DatabaseDir = settings.SharedDataDir;
        return outcome;
    }

    const int index = FindUserById(accounts, userId);
    if (index < 0)
        return outcome;
    const TUserRec &user = accounts[index];
    if (!passwordsOff && password != user.Password)
        return outcome;
    // The password is checked before the directory checks and before the status, so an inactive
    // account with a wrong password is reported as Refused, never as Deactivated.
    if (!IsSafeDataDirName(user.DataDir) || settings.HomeDir.isEmpty())
        return outcome;
    // A data directory that is a symbolic link could lead anywhere, the
    // public databases included, with the account's private rights there.
    const QString dataDir = store::FindFileNoCase(settings.HomeDir, user.DataDir);
    const QFileInfo dataInfo(dataDir);
    if (dataInfo.isSymLink())
        return outcome;
    const QString canonical = dataInfo.canonicalFilePath();
    // A data directory that does not exist has an empty canonical path and skips this comparison.
    if (!canonical.isEmpty() && canonical == QFileInfo(settings.SharedDataDir).canonicalFilePath())
        return outcome;
    if (user.Status == TUserRec::NotActive) {
        outcome.Result = LoginResult::Deactivated;
        return outcome;
    }
    outcome.Result = LoginResult::Accepted;
    outcome.State.IsSupervisor = false;
    outcome.State.CurrentUserId = user.UserId;
    outcome.State.PublicAccess = PublicAccessFor(settings.PublicAccessMode, user.Access);
    outcome.State.DatabaseDir = dataDir;
    return outcome;
}

void ApplyLogin(const TLoginState &state, store::TSettings &settings)
{
    settings.IsSupervisor = state.IsSupervisor;
    settings.CurrentUserId = state.CurrentUserId;
    settings.PublicAccess = state.PublicAccess;
    settings.DatabaseDir = state.DatabaseDir;
}

LoginResult SubmitLogin(const QString &userId, const QString &password)
{
    store::TSettings &settings = store::Settings();
    TUserList accounts;
    // The supervisor has no entry in users.lst, so the list stays empty for it.
    if (userId != kSupervisorId)
        LoadUsers(accounts);
    const TLoginOutcome outcome = CheckLogin(userId, password, settings, accounts);
    if (outcome.Result == LoginResult::Accepted)
        ApplyLogin(outcome.State, settings);
    return outcome.Result;
}

LoginResult LoginResultFromModal(int modalResult)
{
    if (modalResult == kLoginAccepted)
        return LoginResult::Accepted;
    if (modalResult == kLoginDeactivated)
        return LoginResult::Deactivated;
    return LoginResult::Refused;
}

int ModalFromLoginResult(LoginResult result)
{
    switch (result) {
    case LoginResult::Accepted:
        return kLoginAccepted;
    case LoginResult::Deactivated:
        return kLoginDeactivated;
    case LoginResult::Refused:
        break;
    }
    // Refused and any value outside the enum fall through to the refused modal result.
    return kLoginRefused;
}

bool LoginRequired(const store::TSettings &settings)
{
    const bool noPassword = settings.PasswordMode == 1 || settings.SupervisorPassword.isEmpty();
    // For example, PasswordMode 1 on a one-user system (UserCountMode 0) needs no login. A
    // multi-user system always needs one.
    return !(noPassword && settings.UserCountMode == 0);
}

bool SecurityCheckRequired(const store::TSettings &settings)
{
    return settings.PasswordMode != 1 && !settings.SupervisorPassword.isEmpty();
}

LoginResult Login(const TLoginDialogRunner &showDialog)
{
    if (!LoginRequired(store::Settings()))
        return LoginResult::Accepted;
    return LoginResultFromModal(showDialog(kLoginCaption));
}

bool SecurityCheck(const TLoginDialogRunner &showDialog)
{
    if (!SecurityCheckRequired(store::Settings()))
        return true;
    return LoginResultFromModal(showDialog(kSecurityCheckCaption)) == LoginResult::Accepted;
}

} // namespace qb::users
