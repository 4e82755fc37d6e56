// Account directories: created for new accounts, deleted with their account,
// and never anything outside the account's own directory, whatever users.lst holds.
#include "login.h"
#include "user_accounts.h"
#include "users_fixture.h"
// after the fixture, which brings the Qt containers it uses
#include "scripted_messages.h"

#include <QFileInfo>

using namespace qb::users;

namespace {

void Touch(const QString &path)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write("x");
}

} // namespace

TEST_F(UsersTest, NewAccountGetsItsDirectoriesAndDeletingItRemovesThem)
{
    WriteUsers(homeDir, {User(1, "Ann", "ann", "")});
    ScriptedMessages messages;
    TUserAccounts accounts;
    accounts.Load();
    TUserRec entries;
    entries.Name = "Bob";
    entries.UserId = "bob";
    const int index = accounts.Add(entries, messages);
    ASSERT_EQ(index, 1);
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_TRUE(QFileInfo(homeDir + "/data0002/BACKUP").isDir());

    Touch(homeDir + "/data0002/data.dbf");
    Touch(homeDir + "/data0002/.hidden");
    Touch(homeDir + "/data0002/BACKUP/data.dbf");
    accounts.Remove(index);
    EXPECT_FALSE(QFileInfo::exists(homeDir + "/data0002"));
    EXPECT_EQ(accounts.List().Count(), 1);

    // Nothing is written before Save.
    TUserList onDisk;
    LoadUsers(onDisk);
    EXPECT_EQ(onDisk.Count(), 1);
}

TEST_F(UsersTest, DirectoryThatCannotBeCreatedIsReportedAndTheAccountStays)
{
    // The home directory is gone (a new account never takes a directory,
    // or a file, that exists: it would get another number).
    qb::store::Settings().HomeDir = root + "/missing";
    ScriptedMessages messages;
    TUserAccounts accounts;
    accounts.Load();
    TUserRec entries;
    entries.Name = "Ann";
    entries.UserId = "ann";
    EXPECT_EQ(accounts.Add(entries, messages), 0);
    EXPECT_EQ(messages.Texts(), QStringList{"Could not create data directory!"});
    EXPECT_EQ(accounts.List().Count(), 1);
}

TEST_F(UsersTest, DataDirectoryNamesFromTheFileNeverReachOutsideTheirDirectory)
{
    // Files that must survive every deletion below.
    const QString outside = MakeDir("outside");
    Touch(outside + "/keep.txt");
    Touch(homeDir + "/users.keep");
    Touch(homeDir + "/DATA/data.dbf");
    Touch(root + "/top.txt");
    MakeDir("home/own/BACKUP");
    Touch(homeDir + "/own/BACKUP/keep.txt");
    ASSERT_TRUE(QFile::link(outside, homeDir + "/linked"));
    Touch(homeDir + "/shared.dir");

    const QString unsafe[] = {"", ".", "..", "../outside", "/", outside, "DATA", "data", "own/BACKUP",
                              "..\\outside", QString("own") + QChar(0)};
    for (const QString &dir : unsafe) {
        EXPECT_FALSE(IsSafeDataDirName(dir)) << dir.toStdString();
        DeleteUserFiles(homeDir, dir);
    }
    // A safe name that is a link to another directory is not followed.
    EXPECT_TRUE(IsSafeDataDirName("linked"));
    DeleteUserFiles(homeDir, "linked");

    // Two accounts that share a directory: deleting one leaves the other's files.
    WriteUsers(homeDir, {User(1, "Ann", "ann", ""), User(2, "Bob", "bob", "")});
    TUserAccounts accounts;
    accounts.Load();
    TUserRec ann = accounts.List()[0];
    MakeDir("home/data0002");
    Touch(homeDir + "/data0002/bob.dbf");
    TUserList list = accounts.List();
    list[0].DataDir = "data0002";
    ASSERT_TRUE(SaveUsers(list));
    accounts.Load();
    accounts.Remove(0);
    EXPECT_TRUE(QFileInfo::exists(homeDir + "/data0002/bob.dbf"));

    for (const QString &path : {outside + "/keep.txt", homeDir + "/users.keep", homeDir + "/DATA/data.dbf",
                                root + "/top.txt", homeDir + "/own/BACKUP/keep.txt", homeDir + "/shared.dir"})
        EXPECT_TRUE(QFileInfo::exists(path)) << path.toStdString();
}

TEST_F(UsersTest, AccountWithAnUnsafeDataDirectoryCannotLogIn)
{
    qb::store::TSettings s = qb::store::Settings();
    s.PasswordMode = 0;
    for (const QString dir : {"../outside", "DATA", "..", "/tmp"}) {
        TUserList list;
        TUserRec user = User(1, "Ann", "ann", "pw");
        user.DataDir = dir;
        list.Append(user);
        EXPECT_EQ(CheckLogin("ann", "pw", s, list).Result, LoginResult::Refused) << dir.toStdString();
    }
}
