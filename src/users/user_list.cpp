#include "user_list.h"

#include "byte_io.h"
#include "paths.h"
#include "settings.h"
#include "settings_files.h"
#include "text_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

namespace qb::users {

using store::ByteReader;

const quint8 UsersKey[10] = {0x5A, 0x13, 0x7E, 0x29, 0x44, 0x0D, 0x61, 0x38, 0x16, 0x4F};

namespace {

const QString kUsersFile = QStringLiteral("users.lst");
const QString kBackupDir = QStringLiteral("BACKUP");
constexpr quint8 kListBegin = 0x01;
constexpr quint8 kListEnd = 0x00;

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

// Numbers and data directory names (upper-cased) the accounts use.
struct TUsedNumbers {
    QSet<int> Numbers;
    QSet<QString> Dirs;

    explicit TUsedNumbers(const TUserList &list)
    {
        for (const TUserRec &user : list) {
            Numbers.insert(user.Number);
            Dirs.insert(user.DataDir.toUpper());
        }
    }
    bool Taken(int number) const
    {
        return Numbers.contains(number) || Dirs.contains(DataDirForNumber(number).toUpper());
    }
};

// Deletes the plain files directly inside `dir` (a link is removed, never followed).
void DeleteFilesIn(const QString &dir)
{
    const QFileInfoList entries =
        QDir(dir).entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo &entry : entries) {
        if (entry.isSymLink() || !entry.isDir())
            QFile::remove(entry.absoluteFilePath());
    }
}

bool IsRealDir(const QString &path)
{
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
    return store::IsPlainFileName(name) && name.compare(QStringLiteral("DATA"), Qt::CaseInsensitive) != 0;
}

QByteArray EncodeUsers(const TUserList &list)
{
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
    list.Clear();
    ByteReader in(bytes);
    quint8 begin = 0;
    if (!in.U8(begin) || begin != kListBegin)
        return false;
    for (;;) {
        quint8 next = 0;
        if (!in.Peek(next))
            return false; // no list end
        if (next == kListEnd && in.Remaining() == 1)
            return true;
        TUserRec user;
        if (!ReadUser(in, user))
            return false;
        list.Append(user);
    }
}

bool LoadUsers(TUserList &list)
{
    list.Clear();
    const store::TSettings &s = store::Settings();
    QString path = store::FindFileNoCase(s.HomeDir, kUsersFile);
    if (s.HomeDir.isEmpty() || !QFileInfo::exists(path))
        path = store::FindFileNoCase(s.ProgramDir, kUsersFile);
    QByteArray bytes;
    if (!store::ReadFileBytes(path, bytes))
        return false;
    return DecodeUsers(bytes, list);
}

bool SaveUsers(const TUserList &list)
{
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
    if (list.Count() < kMaxUserNumber) {
        number = list.Count() + 1;
    } else {
        for (int i = 0; i < list.Count(); ++i) {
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
    return 0;
}

bool AddUser(TUserList &list, const QString &name, const QString &userId, const QString &password,
             quint8 status, quint8 access)
{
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
    const QString backup = store::FindFileNoCase(dir, kBackupDir);
    QDir root;
    return root.mkpath(dir) && root.mkpath(backup) && IsRealDir(dir) && IsRealDir(backup);
}

void DeleteUserFiles(const QString &homeDir, const QString &dataDir)
{
    if (homeDir.isEmpty() || !IsSafeDataDirName(dataDir))
        return;
    const QString dir = store::FindFileNoCase(homeDir, dataDir);
    if (!IsRealDir(dir))
        return;
    DeleteFilesIn(dir);
    const QString backup = store::FindFileNoCase(dir, kBackupDir);
    if (IsRealDir(backup)) {
        DeleteFilesIn(backup);
        QDir().rmdir(backup);
    }
    QDir().rmdir(dir);
}

} // namespace qb::users
