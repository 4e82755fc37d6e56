// User accounts and their file users.lst in the data root directory.
// The file is little-endian: the byte 01, then for each account its number
// (2 bytes), name, user ID, password and data directory (each a scrambled
// string under UsersKey), status byte and access byte; then the byte 00.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>
#include <QtGlobal>

namespace qb::users {

// The 10-byte key the strings of users.lst are scrambled with.
extern const quint8 UsersKey[10];

// Highest account number; numbers run from 1.
constexpr int kMaxUserNumber = 9999;

struct TUserRec {
    enum Status : quint8 { Active = 0, NotActive = 1 };
    enum Access : quint8 { ReadWrite = 0, ReadOnly = 1, NoAccess = 2 };

    quint16 Number = 0;
    QString Name;     // full name, unique in the list
    QString UserId;   // typed at login, compared exactly
    QString Password; // compared exactly
    QString DataDir;  // private directory under the data root, e.g. "data0007"
    quint8 Status = Active;
    quint8 Access = ReadWrite;

    bool operator==(const TUserRec &) const = default;
};

// The accounts in file order; new accounts are appended.
class TUserList {
public:
    int Count() const { return static_cast<int>(users_.size()); }
    bool IsEmpty() const { return users_.isEmpty(); }
    TUserRec &operator[](int index) { return users_[index]; }
    const TUserRec &operator[](int index) const { return users_[index]; }
    void Append(const TUserRec &user) { users_.append(user); }
    void RemoveAt(int index) { users_.removeAt(index); }
    void Clear() { users_.clear(); }
    auto begin() const { return users_.begin(); }
    auto end() const { return users_.end(); }

private:
    QVector<TUserRec> users_;
};

// "data" + the number as 4 digits with leading zeros (7 gives "data0007").
QString DataDirForNumber(int number);

// True when a data directory name read from users.lst may be used: a plain
// directory name (no separator, not "." or "..") that is not the shared
// directory DATA. Anything else is never entered nor deleted.
bool IsSafeDataDirName(const QString &name);

// The whole file for the list.
QByteArray EncodeUsers(const TUserList &list);

// Reads a whole file into `list` (cleared first). A 00 byte ends the list only
// as the file's last byte, so an account whose number has a low byte of 0
// (256, 512, ...) is read as an account. On damaged bytes the accounts read
// whole before the damage are kept and the result is false.
bool DecodeUsers(const QByteArray &bytes, TUserList &list);

// How reading users.lst went: read whole, no file anywhere (no accounts yet),
// or a file that could not be read whole (unreadable or damaged).
enum class TUsersRead { Whole, Missing, Damaged };

// Clears the list and reads HomeDir/users.lst, or the program directory's
// users.lst when the home directory has none. After Damaged the list holds
// the accounts read before the damage, and must never be saved over the
// file: the accounts after the damage would be lost.
TUsersRead ReadUsers(TUserList &list);
// ReadUsers; true only when a file was read whole.
bool LoadUsers(TUserList &list);

// The error shown when a change of the accounts is refused because users.lst
// could not be read whole.
QString UsersUnreadableText();

// Writes the whole list to HomeDir/users.lst, replacing the file whole.
bool SaveUsers(const TUserList &list);

// Index of the first account whose name, resp. user ID, is exactly equal; -1 when none.
int FindUserByName(const TUserList &list, const QString &name);
int FindUserById(const TUserList &list, const QString &userId);

// The number a new account gets: the count + 1 while the list holds fewer than
// 9999 accounts, else the first gap in the numbering. When that number (or its
// data directory) is already used, as after deletions, or its data directory
// exists under HomeDir (left by an account whose files could not all be
// deleted, or by anything else), the lowest number whose number and data
// directory are all free. 0 when every number is taken.
int NewUserNumber(const TUserList &list);

// Appends a new account with the next number and the data directory of that
// number. False, and nothing added, when the name is taken or no number is free.
bool AddUser(TUserList &list, const QString &name, const QString &userId, const QString &password,
             quint8 status, quint8 access);

// Removes the account at `index`; an index out of range is ignored.
void DeleteUser(TUserList &list, int index);

// Checks the entries of the account dialog before they are taken. An account
// is edited when `editedIndex` is its index, a new one when it is -1.
enum class UserEntryCheck { Ok, Incomplete, NameTaken, UserIdTaken };
UserEntryCheck CheckUserEntry(const TUserList &list, int editedIndex, const QString &name,
                              const QString &userId);

// Creates HomeDir/<dataDir> and its BACKUP directory. False when a directory
// could not be created, the data directory exists already (a new account
// never takes over another's files), or the name is not a safe one.
bool CreateUserDirectories(const QString &homeDir, const QString &dataDir);

// True for the name of an account's own directory: "data" and 4 digits,
// without regard to case. Only such a directory is ever deleted.
bool IsAccountDirName(const QString &name);

// Deletes HomeDir/<dataDir> with everything inside it, BACKUP and any other
// folder (EXPIMP) included. A symbolic link met anywhere is removed as a
// link, never followed, so nothing outside the account's directory is
// touched; nothing is deleted when the name is not an account directory
// name. True when the directory is gone afterwards (failures are otherwise
// ignored: what could not be deleted stays).
bool DeleteUserFiles(const QString &homeDir, const QString &dataDir);

} // namespace qb::users
