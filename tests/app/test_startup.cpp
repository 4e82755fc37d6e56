/*
 * Tests RunStartup, which reads options.dat and users.lst from the program directory or from a
 * home the options name. It runs a login through a callback when the options call for one, fills
 * the global Settings, FieldLabels and DateFormats, and makes the DATA and BACKUP directories.
 * Each case builds its files in a fresh temporary directory, answers messages with
 * ScriptedMessages, and answers the login with a lambda that returns a dialog result. A failed
 * login must leave every file as it was, which a snapshot from Files() confirms.
 */
#include "startup.h"

#include "settings.h"
#include "settings_files.h"
#include "template_list.h"
#include "user_list.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QTemporaryDir>
#include <gtest/gtest.h>
// after the Qt containers it uses
#include "scripted_messages.h"

using namespace qb;
using store::Settings;

namespace {

class StartupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tmp_.isValid());
        root = tmp_.path();
        programDir = MakeDir("prog");
        // The global settings, field labels and date formats are cleared so each test starts from
        // nothing.
        Settings() = store::TSettings();
        store::FieldLabels().clear();
        store::DateFormats().clear();
        env.ProgramDir = programDir;
        // A German locale is used because its separators differ from the C locale's, so the
        // results show the handed-in locale was used.
        env.Locale = QLocale(QLocale::German, QLocale::Germany);
    }

    QString MakeDir(const QString &relative)
    {
        const QString path = root + "/" + relative;
        EXPECT_TRUE(QDir().mkpath(path));
        return path;
    }

    static void WriteBytes(const QString &path, const QByteArray &bytes)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
        ASSERT_EQ(file.write(bytes), bytes.size());
    }

    // Every file under the temporary directory with its contents.
    QMap<QString, QByteArray> Files() const
    {
        QMap<QString, QByteArray> files;
        // Hidden and system files are included and subdirectories are walked, so a file written
        // anywhere under the root changes the map. An unreadable file is still listed, with a
        // placeholder as its contents.
        QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            QFile file(path);
            files[path] = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
        }
        return files;
    }

    // Only the fields a test needs are set; the rest keep their TSettings defaults before
    // encoding.
    static QByteArray ProgramOptions(qint16 userCountMode, qint16 passwordMode, const QString &home = QString(),
                                     const QString &supervisorPassword = QString())
    {
        store::TSettings s;
        s.UserCountMode = userCountMode;
        s.PasswordMode = passwordMode;
        s.HomeDir = home;
        s.SupervisorPassword = supervisorPassword;
        return store::EncodeProgramOptions(s);
    }

    static void WriteUsers(const QString &dir)
    {
        users::TUserList list;
        // Two accounts are written; the login test below signs in with Ann's name and password.
        ASSERT_TRUE(users::AddUser(list, "Ann", "ann", "pw", 0, 1));
        ASSERT_TRUE(users::AddUser(list, "Off", "off", "pw", 1, 0));
        WriteBytes(dir + "/users.lst", users::EncodeUsers(list));
    }

    QString root;
    QString programDir;
    app::TStartupEnv env;

private:
    QTemporaryDir tmp_;
};

// A login runner that must not be called.
int NoLogin(const QString &caption)
{
    // Returning the refused result after recording the failure makes startup stop rather than go
    // on as if logged in.
    ADD_FAILURE() << "login dialog shown: " << caption.toStdString();
    return users::kLoginRefused;
}

} // namespace

TEST_F(StartupTest, FirstRunWithoutOptionsAsksNoLoginAndCreatesTheDataDirectories)
{
    WriteUsers(programDir); // accounts alone do not call for a login
    ScriptedMessages messages;
    const app::TStartupResult result = app::RunStartup(env, messages, NoLogin);
    EXPECT_TRUE(result.Proceed);
    // Without options.dat the program directory serves as both home and data root, and the user is
    // the supervisor.
    EXPECT_FALSE(result.ProgramOptionsRead);
    EXPECT_TRUE(messages.shown.empty());
    const store::TSettings &s = Settings();
    EXPECT_EQ(s.ProgramDir, programDir);
    EXPECT_EQ(s.HomeDir, programDir);
    EXPECT_EQ(s.DatabaseDir, programDir + "/DATA");
    EXPECT_EQ(s.SettingsDir, programDir + "/DATA");
    EXPECT_TRUE(s.IsSupervisor);
    EXPECT_EQ(s.PublicAccess, 1);
    EXPECT_TRUE(QFileInfo(programDir + "/DATA/BACKUP").isDir());
    // RunStartup also changes the working directory to the program directory.
    EXPECT_EQ(QDir::currentPath(), programDir);
    // No date.dat: each of the three date fields has the first format, so
    // that the Options dialog's date page lists them.
    EXPECT_EQ(store::DateFormats(), QStringList({"0", "0", "0"}));
    // The locale's notation, as handed in.
    EXPECT_EQ(result.Locale.DateSeparator, ".");
    EXPECT_EQ(result.Locale.ThousandSeparator, ".");
    EXPECT_EQ(result.Locale.DecimalSeparator, ",");
}

TEST_F(StartupTest, FailedLoginShowsItsMessageAndWritesNothing)
{
    // With a user count mode of 1 the login dialog is shown, as the captions check below confirms.
    WriteBytes(programDir + "/options.dat", ProgramOptions(1, 0));
    WriteUsers(programDir);
    MakeDir("prog/DATA/BACKUP");
    // shut.dat and BACKUP already exist, so a rewrite of shut.dat or a newly made directory would
    // change the snapshot.
    WriteBytes(programDir + "/DATA/shut.dat", "#10*\r\n");
    struct Case {
        int modal;
        const char *message;
    } cases[] = {
        {users::kLoginRefused, "Incorrect Login!"},
        {0, "Incorrect Login!"}, // closed with Escape
        {users::kLoginDeactivated, "Your acount has been disactivated! Please, contact the System Supervisor."},
    };
    for (const Case &c : cases) {
        // Settings are reset every round so one case's partial reads don't carry into the next.
        Settings() = store::TSettings();
        const QMap<QString, QByteArray> before = Files();
        ScriptedMessages messages;
        QStringList captions;
        const app::TStartupResult result = app::RunStartup(env, messages, [&](const QString &caption) {
            captions.append(caption);
            // A result of 0 stands for the dialog closed with Escape and is treated like a
            // refusal.
            return c.modal;
        });
        EXPECT_FALSE(result.Proceed) << c.modal;
        EXPECT_EQ(captions, QStringList{"Login"});
        ASSERT_EQ(messages.shown.size(), 1u);
        EXPECT_EQ(messages.shown[0].Kind, store::MessageKind::Error);
        EXPECT_EQ(messages.shown[0].Text, c.message);
        EXPECT_EQ(Files(), before) << c.modal;
        EXPECT_TRUE(Settings().SettingsDir.isEmpty()); // per-database settings not read
    }
}

TEST_F(StartupTest, LoginIntoAnAccountUnderARedirectedHome)
{
    // The program directory's options.dat names a home whose own options.dat wins.
    const QString home = MakeDir("home");
    // The program options name the home. The home's own options set a user count mode of 1 and a
    // supervisor password, and these are the values in force afterwards.
    WriteBytes(programDir + "/options.dat", ProgramOptions(0, 1, home));
    WriteBytes(home + "/options.dat", ProgramOptions(1, 0, home, "top"));
    WriteUsers(home);
    const QString own = MakeDir("home/data0001");
    store::TSettings perDatabase;
    perDatabase.MenusAndSpeedBars = 2;
    // The account's database directory holds its own options, its field labels (one per CRLF line)
    // and its date formats, which RunStartup reads after the login.
    WriteBytes(own + "/options.dat", store::EncodeDatabaseOptions(perDatabase));
    WriteBytes(own + "/labels.dat", "Title:\r\nMaker:\r\n");
    WriteBytes(own + "/date.dat", "1\r\n");

    ScriptedMessages messages;
    QStringList captions;
    const app::TStartupResult result = app::RunStartup(env, messages, [&](const QString &caption) {
        captions.append(caption);
        // What the dialog's OK does with typed entries.
        return users::ModalFromLoginResult(users::SubmitLogin("ann", "pw"));
    });
    ASSERT_TRUE(result.Proceed);
    EXPECT_TRUE(result.ProgramOptionsRead);
    EXPECT_EQ(captions, QStringList{"Login"});
    const store::TSettings &s = Settings();
    EXPECT_EQ(s.HomeDir, home);
    EXPECT_EQ(s.SupervisorPassword, "top");
    EXPECT_FALSE(s.IsSupervisor);
    EXPECT_EQ(s.CurrentUserId, "ann");
    EXPECT_EQ(s.PublicAccess, 2);
    // DatabaseDir and SettingsDir both become the data0001 directory, and the backup directory is
    // made under the new home rather than the program directory.
    EXPECT_EQ(s.DatabaseDir, own);
    EXPECT_EQ(s.SettingsDir, own);
    EXPECT_EQ(s.MenusAndSpeedBars, 2);
    EXPECT_EQ(store::FieldLabels(), QStringList({"Title:", "Maker:"}));
    EXPECT_EQ(store::DateFormats(), QStringList({"1"}));
    EXPECT_TRUE(QFileInfo(home + "/DATA/BACKUP").isDir());
    EXPECT_FALSE(QFileInfo::exists(programDir + "/DATA"));
}

TEST_F(StartupTest, OptionsThatNeedNoLoginAndDataDirectoriesThatCannotBeMade)
{
    // One-user system, passwords required but no supervisor password: no dialog.
    WriteBytes(programDir + "/options.dat", ProgramOptions(0, 0));
    // A plain file named DATA makes creating the data directory fail. Startup reports this once
    // and still proceeds, with DatabaseDir set.
    WriteBytes(programDir + "/DATA", "a file in the way");
    ScriptedMessages messages;
    const app::TStartupResult result = app::RunStartup(env, messages, NoLogin);
    EXPECT_TRUE(result.Proceed);
    EXPECT_TRUE(result.ProgramOptionsRead);
    EXPECT_EQ(messages.Texts(), QStringList{"Could not Create Data Directory!"});
    EXPECT_EQ(Settings().DatabaseDir, programDir + "/DATA");
}
