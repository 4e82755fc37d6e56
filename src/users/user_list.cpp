/*
 * Reads, writes and queries the account list, and creates and deletes accounts' data directories.
 * EncodeUsers and DecodeUsers mirror each other field by field, and ReadUsers and SaveUsers
 * connect them with users.lst under the Settings home or program directory. A new account gets a
 * number from NewUserNumber, which checks both the list and the names already present in the home
 * directory, and a directory name derived from that number. CreateUserDirectories refuses paths
 * that exist, and DeleteUserFiles removes a tree through directory descriptors without following
 * links. Lookups compare names and user IDs exactly, case included.
 */
#include "user_list.h"

#include "byte_io.h"
#include "paths.h"
#include "settings.h"
#include "settings_files.h"
#include "text_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace qb::users {

using store::ByteReader;

const quint8 UsersKey[10] = {0x5A, 0x13, 0x7E, 0x29, 0x44, 0x0D, 0x61, 0x38, 0x16, 0x4F};

namespace {

const QString kUsersFile = QStringLiteral("users.lst");
const QString kBackupDir = QStringLiteral("BACKUP");
constexpr quint8 kListBegin = 0x01;
constexpr quint8 kListEnd = 0x00;

// Reads the fields in the order EncodeUsers appends them, and takes success from the reader's Ok()
// at the end. The number is read as signed 16 bits and cast back, so a stored FF FF gives Number
// 65535.
bool ReadUser(ByteReader &in, TUserRec &user)
{
    qint16 number = 0;
    in.I16(number);
    user.Number = static_cast<quint16>(number);
    store::ReadScrambled(in, user.Name, UsersKey);
    store::ReadScrambled(in, user.UserId, UsersKey);
    store::ReadScrambled(in, user.Password, UsersKey);
    store::ReadScrambled(in, user.DataDir, UsersKey);
    in.U8(user.Status);
    in.U8(user.Access);
    return in.Ok();
}

// Numbers and data directory names (upper-cased) the accounts use, and the
// names (upper-cased) already present in the home directory.
struct TUsedNumbers {
    QSet<int> Numbers;
    QSet<QString> Dirs;

    // Upper-casing both sides makes "DATA0007" on disk block number 7 just as "data0007" would.
    explicit TUsedNumbers(const TUserList &list)
    {
        for (const TUserRec &user : list) {
            Numbers.insert(user.Number);
            Dirs.insert(user.DataDir.toUpper());
        }
        // With no home directory only the list's own numbers and directories count.
        const QString home = store::Settings().HomeDir;
        if (!home.isEmpty()) {
            // System: a link whose target is gone still takes the name.
            const QStringList present =
                QDir(home).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
            for (const QString &name : present)
                Dirs.insert(name.toUpper());
        }
    }
    // Number 7 is taken when an account has number 7, or when any account's DataDir or any home
    // entry equals "data0007" without regard to case.
    bool Taken(int number) const
    {
        return Numbers.contains(number) || Dirs.contains(DataDirForNumber(number).toUpper());
    }
};

// Removes everything inside the directory open as `dirFd` and closes it. A
// symbolic link is removed as a link; directories are opened without
// following links, relative to their parent, so a directory swapped for a
// link meanwhile is not entered either. False when something stayed.
bool RemoveContents(int dirFd)
{
    // On success closedir later closes `dirFd`; on failure it is closed here, so the caller never
    // closes it either way.
    DIR *dir = ::fdopendir(dirFd);
    if (!dir) {
        ::close(dirFd);
        return false;
    }
    // The names first: removing entries while reading may skip some.
    std::vector<std::string> names;
    while (const dirent *entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    const int fd = ::dirfd(dir);
    bool ok = true;
    for (const std::string &name : names) {
        struct stat st {};
        // An entry that vanished or cannot be examined counts as a failure, but the rest are still
        // tried.
        if (::fstatat(fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            ok = false;
            continue;
        }
        if (S_ISDIR(st.st_mode)) {
            // O_NOFOLLOW makes the open fail if the entry became a link, which is then counted as
            // a failure rather than entered.
            const int sub = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            // The recursive call closes `sub`. The directory itself is removed only after its
            // contents, since it must be empty; if the contents fail, no removal is tried.
            if (sub < 0 || !RemoveContents(sub) || ::unlinkat(fd, name.c_str(), AT_REMOVEDIR) != 0)
                ok = false;
        } else if (::unlinkat(fd, name.c_str(), 0) != 0) {
            ok = false;
        }
    }
    ::closedir(dir);
    return ok;
}

bool IsRealDir(const QString &path)
{
    // isDir follows links, so a link to a directory would pass without the isSymLink test.
    const QFileInfo info(path);
    return info.isDir() && !info.isSymLink();
}

} // namespace

QString DataDirForNumber(int number)
{
    return QStringLiteral("data%1").arg(number, 4, 10, QLatin1Char('0'));
}

bool IsSafeDataDirName(const QString &name)
{
    // The comparison ignores case, so "data" and "Data" are refused too.
    return store::IsPlainFileName(name) && name.compare(QStringLiteral("DATA"), Qt::CaseInsensitive) != 0;
}

QByteArray EncodeUsers(const TUserList &list)
{
    // An empty list encodes as the two bytes 01 00.
    QByteArray out;
    store::AppendU8(out, kListBegin);
    for (const TUserRec &user : list) {
        store::AppendLE(out, user.Number, 2);
        store::AppendScrambled(out, user.Name, UsersKey);
        store::AppendScrambled(out, user.UserId, UsersKey);
        store::AppendScrambled(out, user.Password, UsersKey);
        store::AppendScrambled(out, user.DataDir, UsersKey);
        store::AppendU8(out, user.Status);
        store::AppendU8(out, user.Access);
    }
    store::AppendU8(out, kListEnd);
    return out;
}

bool DecodeUsers(const QByteArray &bytes, TUserList &list)
{
    // Cleared first, so on failure the list holds only the accounts decoded before the damage.
    list.Clear();
    ByteReader in(bytes);
    quint8 begin = 0;
    if (!in.U8(begin) || begin != kListBegin)
        return false;
    for (;;) {
        quint8 next = 0;
        if (!in.Peek(next))
            return false; // no list end
        // Account number 256 begins 00 01, so at that point more than one byte remains and the
        // record is read as an account.
        if (next == kListEnd && in.Remaining() == 1)
            return true;
        TUserRec user;
        if (!ReadUser(in, user))
            return false;
        list.Append(user);
    }
}

TUsersRead ReadUsers(TUserList &list)
{
    list.Clear();
    const store::TSettings &s = store::Settings();
    // The home copy wins; the program directory is searched when the home directory is unset or
    // has no users.lst.
    QString path = store::FindFileNoCase(s.HomeDir, kUsersFile);
    if (s.HomeDir.isEmpty() || !QFileInfo::exists(path))
        path = store::FindFileNoCase(s.ProgramDir, kUsersFile);
    // A link whose target is gone is no missing file: something is wrong.
    if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink())
        return TUsersRead::Missing;
    QByteArray bytes;
    // A read failure and a decoding failure both count as Damaged.
    if (!store::ReadFileBytes(path, bytes) || !DecodeUsers(bytes, list))
        return TUsersRead::Damaged;
    return TUsersRead::Whole;
}

bool LoadUsers(TUserList &list) { return ReadUsers(list) == TUsersRead::Whole; }

QString UsersUnreadableText()
{
    return QStringLiteral("The user accounts could not be read: users.lst is damaged or cannot be opened.\r"
                          "No change to the accounts can be saved until the file is restored from a backup.");
}

bool SaveUsers(const TUserList &list)
{
    // Always written to the home directory, so a list read from the program directory's copy is
    // saved into the home directory. Without a home directory nothing is written.
    const QString home = store::Settings().HomeDir;
    if (home.isEmpty())
        return false;
    return store::WriteFileBytes(store::FindFileNoCase(home, kUsersFile), EncodeUsers(list));
}

int FindUserByName(const TUserList &list, const QString &name)
{
    for (int i = 0; i < list.Count(); ++i) {
        if (list[i].Name == name)
            return i;
    }
    return -1;
}

int FindUserById(const TUserList &list, const QString &userId)
{
    for (int i = 0; i < list.Count(); ++i) {
        if (list[i].UserId == userId)
            return i;
    }
    return -1;
}

int NewUserNumber(const TUserList &list)
{
    int number = 0;
    // Example: accounts numbered 1, 2 and 4 give 4, which is taken, so the loop below returns 3
    // (when no "data0003" exists in the home directory).
    if (list.Count() < kMaxUserNumber) {
        number = list.Count() + 1;
    } else {
        for (int i = 0; i < list.Count(); ++i) {
            // Compares each number with its position plus one, so a gap is found only where the
            // list runs in ascending number order; whatever is picked is still checked against
            // `used`.
            if (list[i].Number > i + 1) {
                number = i + 1;
                break;
            }
        }
    }
    const TUsedNumbers used(list);
    if (number >= 1 && number <= kMaxUserNumber && !used.Taken(number))
        return number;
    // After deletions the rule above can name a number still in use.
    for (int n = 1; n <= kMaxUserNumber; ++n) {
        if (!used.Taken(n))
            return n;
    }
    // AddUser reads 0 as no free number.
    return 0;
}

bool AddUser(TUserList &list, const QString &name, const QString &userId, const QString &password,
             quint8 status, quint8 access)
{
    // Only the name is tested here, not the user ID.
    if (FindUserByName(list, name) >= 0)
        return false;
    const int number = NewUserNumber(list);
    if (number == 0)
        return false;
    TUserRec user;
    user.Number = static_cast<quint16>(number);
    user.Name = name;
    user.UserId = userId;
    user.Password = password;
    user.DataDir = DataDirForNumber(number);
    user.Status = status;
    user.Access = access;
    list.Append(user);
    return true;
}

void DeleteUser(TUserList &list, int index)
{
    if (index >= 0 && index < list.Count())
        list.RemoveAt(index);
}

UserEntryCheck CheckUserEntry(const TUserList &list, int editedIndex, const QString &name,
                              const QString &userId)
{
    if (name.isEmpty() || userId.isEmpty())
        return UserEntryCheck::Incomplete;
    // Name is tested before user ID for each account, so the first clashing account decides. An
    // entry whose ID matches account 0 and whose name matches account 2 gives UserIdTaken.
    for (int i = 0; i < list.Count(); ++i) {
        if (i == editedIndex)
            continue;
        if (list[i].Name == name)
            return UserEntryCheck::NameTaken;
        if (list[i].UserId == userId)
            return UserEntryCheck::UserIdTaken;
    }
    // The supervisor has no entry in the list; an account of that ID could never log in.
    if (userId == QLatin1String("Supervisor"))
        return UserEntryCheck::UserIdTaken;
    return UserEntryCheck::Ok;
}

bool CreateUserDirectories(const QString &homeDir, const QString &dataDir)
{
    if (homeDir.isEmpty() || !IsSafeDataDirName(dataDir))
        return false;
    const QString dir = store::FindFileNoCase(homeDir, dataDir);
    // mkdir, not mkpath: a directory that exists belongs to someone else.
    if (QFileInfo::exists(dir) || QFileInfo(dir).isSymLink())
        return false;
    const QString backup = store::JoinPath(dir, kBackupDir);
    QDir root;
    // The data directory is made before BACKUP. If BACKUP fails, the data directory stays on disk,
    // and NewUserNumber then skips its number. IsRealDir confirms both are real directories and
    // not links.
    return root.mkdir(dir) && root.mkdir(backup) && IsRealDir(dir) && IsRealDir(backup);
}

bool IsAccountDirName(const QString &name)
{
    // Anchored at both ends, so "data00071" and "xdata0007" fail while "DATA0007" matches.
    static const QRegularExpression pattern(QStringLiteral("^data[0-9]{4}$"),
                                            QRegularExpression::CaseInsensitiveOption);
    return pattern.match(name).hasMatch();
}

bool DeleteUserFiles(const QString &homeDir, const QString &dataDir)
{
    if (homeDir.isEmpty() || !IsAccountDirName(dataDir))
        return false;
    // The name as it is on disk (found without regard to case).
    const QByteArray name = QFileInfo(store::FindFileNoCase(homeDir, dataDir)).fileName().toLocal8Bit();
    // Every later step works relative to this descriptor, so the home path is resolved only once.
    const int home = ::open(homeDir.toLocal8Bit().constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (home < 0)
        return false;
    struct stat st {};
    bool gone;
    if (::fstatat(home, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        // An entry already absent counts as gone; any other failure to examine it does not.
        gone = errno == ENOENT;
    } else if (!S_ISDIR(st.st_mode)) {
        // A link (or a file) in the account's place: removed, never followed.
        gone = ::unlinkat(home, name.constData(), 0) == 0;
    } else {
        const int dir = ::openat(home, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        // RemoveContents closes `dir`. The directory is removed only once it has been emptied.
        gone = dir >= 0 && RemoveContents(dir) && ::unlinkat(home, name.constData(), AT_REMOVEDIR) == 0;
    }
    ::close(home);
    return gone;
}

} // namespace qb::users
