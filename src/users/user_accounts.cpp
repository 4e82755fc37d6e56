/*
 * Wraps the user list together with the status of its last read. Every change and the save go
 * through Readable(), so a list that was read only in part can neither be edited nor written back.
 * Load must run before the other members are useful.
 */
#include "user_accounts.h"

#include "settings.h"

#include <algorithm>

namespace qb::users {

void TUserAccounts::Load() { read_ = ReadUsers(list_); }

// A list that is not readable is never saved, since saving it would drop the accounts it failed to
// read.
bool TUserAccounts::Save() const { return Readable() && SaveUsers(list_); }

QStringList TUserAccounts::SortedNames() const
{
    QStringList names;
    for (const TUserRec &user : list_)
        names.append(user.Name);
    std::stable_sort(names.begin(), names.end(), [](const QString &a, const QString &b) {
        const int c = a.compare(b, Qt::CaseInsensitive);
        // Ties in the case-insensitive order fall back to a case-sensitive comparison, so "Bob"
        // sorts before "bob".
        return c != 0 ? c < 0 : a < b;
    });
    return names;
}

bool TUserAccounts::Update(int index, const TUserRec &entries)
{
    // Check is passed the entry's own index, while Add passes -1 for a new entry.
    if (!Readable() || index < 0 || index >= list_.Count() ||
        Check(index, entries.Name, entries.UserId) != UserEntryCheck::Ok)
        return false;
    TUserRec &user = list_[index];
    user.Name = entries.Name;
    user.UserId = entries.UserId;
    user.Password = entries.Password;
    user.Status = entries.Status;
    user.Access = entries.Access;
    return true;
}

int TUserAccounts::Add(const TUserRec &entries, store::TMessages &messages)
{
    if (!Readable() || Check(-1, entries.Name, entries.UserId) != UserEntryCheck::Ok)
        return -1;
    if (!AddUser(list_, entries.Name, entries.UserId, entries.Password, entries.Status, entries.Access))
        return -1;
    // This relies on AddUser appending the new account at the end of the list.
    const int index = list_.Count() - 1;
    if (!CreateUserDirectories(store::Settings().HomeDir, list_[index].DataDir))
        messages.Warning(QStringLiteral("Could not create data directory!"));
    return index;
}

void TUserAccounts::Remove(int index)
{
    if (!Readable() || index < 0 || index >= list_.Count())
        return;
    const QString dir = list_[index].DataDir;
    DeleteUser(list_, index);
    // The data directory is deleted only when no remaining account shares it, with names compared
    // case-insensitively.
    for (const TUserRec &other : list_) {
        if (other.DataDir.compare(dir, Qt::CaseInsensitive) == 0)
            return;
    }
    DeleteUserFiles(store::Settings().HomeDir, dir);
}

} // namespace qb::users
