// Accounts that must not be lost or sidestepped: a users.lst that did not
// read whole is never saved over, passwords keep their length, an account's
// files go with it (and nothing else), a new account never takes old files,
// and the public databases keep their access level however they are reached.
#include "access.h"
#include "login.h"
#include "password_change.h"
#include "settings_files.h"
#include "user_accounts.h"
#include "user_dlg.h"
#include "user_lst_dlg.h"
#include "users_fixture.h"
// after the fixture, which brings the Qt containers it uses
#include "scripted_messages.h"

#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

using namespace qb::users;
using qb::store::Settings;

namespace {

void Touch(const QString &path)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write("x");
}

} // namespace

TEST_F(UsersTest, AUsersFileThatDidNotReadWholeIsNeverSavedOver)
{
    TUserList list;
    EXPECT_EQ(ReadUsers(list), TUsersRead::Missing);
    WriteUsers(homeDir, {User(1, "Ann", "ann", "old"), User(2, "Bob", "bob", "")});
    EXPECT_EQ(ReadUsers(list), TUsersRead::Whole);
    // Cut inside Bob's account: Ann reads, Bob does not.
    const QByteArray whole = ReadBytes(homeDir + "/users.lst");
    const QByteArray cut = whole.left(whole.size() - 4);
    WriteBytes(homeDir + "/users.lst", cut);
    EXPECT_EQ(ReadUsers(list), TUsersRead::Damaged);
    EXPECT_EQ(list.Count(), 1);

    // The account list says so, offers no change and writes nothing when closed.
    ScriptedMessages messages;
    {
        TUserLstDlg dlg(messages);
        EXPECT_EQ(messages.Texts(), QStringList{UsersUnreadableText()});
        EXPECT_TRUE(UsersUnreadableText().startsWith("The user accounts could not be read"));
        EXPECT_EQ(dlg.User_Lst->count(), 1);
        EXPECT_FALSE(dlg.EditBtn->isEnabled());
        EXPECT_FALSE(dlg.NewBtn->isEnabled());
        EXPECT_FALSE(dlg.DeleteBtn->isEnabled());
        dlg.accept();
    }
    EXPECT_EQ(ReadBytes(homeDir + "/users.lst"), cut);
    EXPECT_EQ(messages.shown.size(), 1u);

    // Nor does the account logic behind it.
    TUserAccounts accounts;
    accounts.Load();
    EXPECT_FALSE(accounts.Readable());
    TUserRec entries = User(0, "Cid", "cid", "");
    EXPECT_EQ(accounts.Add(entries, messages), -1);
    EXPECT_FALSE(accounts.Update(0, User(0, "Ann", "ann", "new")));
    EXPECT_FALSE(accounts.Save());

    // A password change of an account that was read is refused too.
    Settings().IsSupervisor = false;
    Settings().CurrentUserId = "ann";
    messages.shown.clear();
    int prompts = 0;
    EXPECT_FALSE(ChangePassword([&](const QString &) -> std::optional<QString> { ++prompts; return QString("x"); },
                                messages));
    EXPECT_EQ(prompts, 0);
    EXPECT_EQ(messages.Texts(), QStringList{UsersUnreadableText()});
    EXPECT_EQ(ReadBytes(homeDir + "/users.lst"), cut);
}

TEST_F(UsersTest, EditingAnAccountKeepsAPasswordOfTwentyCharacters)
{
    ScriptedMessages messages;
    TUserDlg dlg(false, {}, messages);
    const QString password = "abcdefghijklmnopqrst";
    dlg.SetUser(User(1, "Ann", "ann", password));
    EXPECT_EQ(dlg.User().Password, password);
    EXPECT_EQ(dlg.Pass_Ed->maxLength(), kMaxPasswordLength);
    QTest::keyClicks(dlg.Pass_Ed, "uvw"); // no more than 20
    EXPECT_EQ(dlg.User().Password, password);
}

TEST_F(UsersTest, DeletingAnAccountRemovesItsWholeTreeAndNothingElse)
{
    const QString outside = MakeDir("outside");
    Touch(outside + "/keep.txt");
    const QString own = MakeDir("home/data0002");
    MakeDir("home/data0002/EXPIMP/old");
    MakeDir("home/data0002/BACKUP");
    Touch(own + "/data.dbf");
    Touch(own + "/.hidden");
    Touch(own + "/EXPIMP/old/export.txt");
    Touch(own + "/BACKUP/data.dbf");
    ASSERT_TRUE(QFile::link(outside, own + "/EXPIMP/linked"));
    ASSERT_TRUE(QFile::link(outside + "/keep.txt", own + "/file.lnk"));
    // An account whose directory is itself a link elsewhere.
    ASSERT_TRUE(QFile::link(outside, homeDir + "/data0003"));
    WriteUsers(homeDir, {User(1, "Ann", "ann", ""), User(2, "Bob", "bob", ""), User(3, "Cid", "cid", "")});

    TUserAccounts accounts;
    accounts.Load();
    accounts.Remove(1);
    EXPECT_FALSE(QFileInfo::exists(own));
    accounts.Remove(1); // Cid: the link goes, what it points to stays
    EXPECT_FALSE(QFileInfo(homeDir + "/data0003").isSymLink());
    EXPECT_TRUE(QFileInfo::exists(outside + "/keep.txt"));
    EXPECT_EQ(QDir(outside).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"keep.txt"});

    // Only an account's own kind of directory is ever deleted.
    MakeDir("home/shared");
    Touch(homeDir + "/shared/keep.txt");
    EXPECT_FALSE(DeleteUserFiles(homeDir, "shared"));
    EXPECT_TRUE(QFileInfo::exists(homeDir + "/shared/keep.txt"));
    EXPECT_TRUE(DeleteUserFiles(homeDir, "data0009")); // nothing there: gone already
}

TEST_F(UsersTest, ANewAccountNeverTakesADirectoryThatExists)
{
    // Left by an account whose files could not all be deleted.
    MakeDir("home/data0002/EXPIMP");
    Touch(homeDir + "/data0002/EXPIMP/old.txt");
    WriteUsers(homeDir, {User(1, "Ann", "ann", "")});
    ScriptedMessages messages;
    TUserAccounts accounts;
    accounts.Load();
    const int index = accounts.Add(User(0, "Bob", "bob", ""), messages);
    ASSERT_EQ(index, 1);
    EXPECT_EQ(accounts.List()[index].DataDir, "data0003");
    EXPECT_TRUE(QFileInfo(homeDir + "/data0003/BACKUP").isDir());
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_TRUE(QFileInfo::exists(homeDir + "/data0002/EXPIMP/old.txt"));
    // Asked to, the directories of an existing one are not taken either.
    EXPECT_FALSE(CreateUserDirectories(homeDir, "data0002"));
}

TEST_F(UsersTest, AccessLevelsHoldHoweverThePublicDirectoryIsReached)
{
    const QString shared = homeDir + "/DATA";
    ASSERT_TRUE(QFile::link(shared, homeDir + "/data0001"));
    ASSERT_TRUE(QFile::link(shared, homeDir + "/public"));
    MakeDir("home/data0002");
    EXPECT_TRUE(qb::store::IsPublicDir(homeDir + "/public"));
    EXPECT_TRUE(qb::store::IsPublicDir(homeDir + "/data0002/../DATA"));
    EXPECT_FALSE(qb::store::IsPublicDir(homeDir + "/data0002"));

    // An account whose data directory is a link cannot log in.
    TUserList accounts;
    accounts.Append(User(1, "Ann", "ann", "pw", 0, TUserRec::NoAccess));
    accounts.Append(User(2, "Bob", "bob", "pw", 0, TUserRec::ReadOnly));
    qb::store::TSettings s = Settings();
    s.PasswordMode = 0;
    EXPECT_EQ(CheckLogin("ann", "pw", s, accounts).Result, LoginResult::Refused);
    ASSERT_EQ(CheckLogin("bob", "pw", s, accounts).Result, LoginResult::Accepted);

    // Read-only and no access, wherever the public directory is reached from.
    Settings().IsSupervisor = false;
    Settings().PublicAccess = 2;
    Settings().DatabaseDir = homeDir + "/public";
    EXPECT_TRUE(qb::store::IsPublicReadOnly());
    EXPECT_FALSE(CanChangeData());
    Settings().PublicAccess = 3;
    EXPECT_FALSE(CanOpenDatabaseDir(homeDir + "/public"));
    EXPECT_FALSE(CanOpenDatabaseDir(shared));
    EXPECT_TRUE(CanOpenDatabaseDir(homeDir + "/data0002"));
    Settings().IsSupervisor = true;
    EXPECT_TRUE(CanOpenDatabaseDir(homeDir + "/public"));

    // The last used database is not reopened through a link to the public one.
    Settings().IsSupervisor = false;
    const QString own = homeDir + "/data0002";
    qb::store::TSettings last;
    last.CurrentTableName = "data.dbf";
    last.DatabaseDir = homeDir + "/public";
    WriteBytes(own + "/options.dat", qb::store::EncodeDatabaseOptions(last));
    Settings().DatabaseDir = own;
    ASSERT_TRUE(qb::store::LoadDatabaseOptions());
    EXPECT_EQ(Settings().DatabaseDir, own);
}
