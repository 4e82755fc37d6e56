// The account list as the account-list dialog works on it: loaded when the
// dialog opens, changed in memory by Edit and New, saved whole when it closes.
// Deleting an account deletes its files at once.
#pragma once

#include "messages.h"
#include "user_list.h"

#include <QStringList>

namespace qb::users {

class TUserAccounts {
public:
    // Loads users.lst (see ReadUsers).
    void Load();
    // False after a users.lst that exists could not be read whole: the list
    // then holds only part of the accounts, and every change is refused
    // (Update, Add and Remove do nothing, Save writes nothing), so the
    // accounts after the damage are never lost by a save.
    bool Readable() const { return read_ != TUsersRead::Damaged; }
    // Writes users.lst; false when it could not be written or must not be.
    bool Save() const;

    const TUserList &List() const { return list_; }

    // Account names sorted alphabetically (without regard to case), as the list box shows them.
    QStringList SortedNames() const;

    // Index of the account with this name, or -1.
    int IndexOf(const QString &name) const { return FindUserByName(list_, name); }

    // Whether the entries may be taken for the account at `index` (-1 for a new one).
    UserEntryCheck Check(int index, const QString &name, const QString &userId) const
    {
        return CheckUserEntry(list_, index, name, userId);
    }

    // Copies name, user ID, password, status and access into the account at
    // `index`; number and data directory stay. False when the entries fail Check.
    bool Update(int index, const TUserRec &entries);

    // Adds an account from the entries (see AddUser) and creates its data
    // directory with BACKUP inside under the home directory; when that fails,
    // shows "Could not create data directory!" and keeps the account. Returns
    // the new account's index, or -1 when nothing was added.
    int Add(const TUserRec &entries, store::TMessages &messages);

    // Removes the account and deletes its files. Files are not deleted when
    // another account uses the same directory.
    void Remove(int index);

private:
    TUserList list_;
    TUsersRead read_ = TUsersRead::Missing;
};

} // namespace qb::users
