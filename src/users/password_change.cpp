/*
 * Runs the password-change dialogue through a prompt callback and reports errors and confirmations
 * through TMessages. The password to compare against comes either from the settings (for the
 * supervisor) or from the logged-in user's record in users.lst. The steps run in order: check the
 * old password, ask for the new one twice, compare, then store it. Any cancelled prompt stops the
 * change without a message.
 */
#include "password_change.h"

#include "settings.h"
#include "user_list.h"

namespace qb::users {

namespace {

std::optional<QString> Ask(const TPasswordPrompt &prompt, const QString &label)
{
    std::optional<QString> entry = prompt(label);
    if (entry)
        entry = entry->left(kMaxPasswordLength);
    return entry;
}

} // namespace

bool ChangePassword(const TPasswordPrompt &prompt, store::TMessages &messages)
{
    store::TSettings &settings = store::Settings();
    TUserList accounts;
    int index = -1;
    QString current;
    if (settings.IsSupervisor) {
        current = settings.SupervisorPassword;
    } else {
        // Saving a list read only in part would delete the other accounts.
        if (ReadUsers(accounts) == TUsersRead::Damaged) {
            messages.Error(UsersUnreadableText());
            return false;
        }
        index = FindUserById(accounts, settings.CurrentUserId);
        // An account that is no longer in the list ends the change silently.
        if (index < 0)
            return false;
        current = accounts[index].Password;
    }

    // With no current password set, the old-password prompt is skipped.
    if (!current.isEmpty()) {
        const std::optional<QString> old = Ask(prompt, QStringLiteral("Enter Your Old Password:"));
        if (!old)
            return false;
        if (*old != current) {
            messages.Error(QStringLiteral("Wrong Password!"));
            return false;
        }
    }
    const std::optional<QString> first = Ask(prompt, QStringLiteral("Enter New Password:"));
    if (!first)
        return false;
    const std::optional<QString> second = Ask(prompt, QStringLiteral("Reenter New Password:"));
    if (!second)
        return false;
    if (*first != *second) {
        messages.Error(QStringLiteral("Reentered Password is different!"));
        return false;
    }

    if (settings.IsSupervisor) {
        // This changes only the in-memory settings; nothing is written to disk here.
        settings.SupervisorPassword = *first;
    } else {
        accounts[index].Password = *first;
        // Saved before the change is confirmed, so a failed write is not
        // reported as a new password.
        if (!SaveUsers(accounts)) {
            messages.Error(QStringLiteral("Could not save the user accounts!"));
            return false;
        }
    }
    messages.Information(QStringLiteral("New Password accepted!"));
    // Once a password has been set, the user is offered a switch from PasswordMode 1 to 0. It
    // takes effect at the next start, because login decisions read the mode then.
    if (settings.PasswordMode == 1 &&
        messages.Ask(store::MessageKind::Information,
                     QStringLiteral("Do you want to activate the Password System next time you start the program?")))
        settings.PasswordMode = 0;
    return true;
}

} // namespace qb::users
