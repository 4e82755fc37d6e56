// The database catalog: free file names, what each login may see and do,
// deleting with its tests, loading an entry whose files are lost, Cancel,
// and the "Load Database" window over it.
#include "catalog.h"
#include "catalog_dlg.h"
#include "login_dlg.h"
#include "maintenance_dlg.h"
#include "paths.h"
#include "program_state.h"
#include "scripted_messages.h"
#include "settings.h"
#include "tables.h"

#include <QApplication>
#include <QDir>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace qb::search;
using qb::store::Settings;
using qb::store::TTable;

namespace {

class CatalogTest : public ::testing::Test {
protected:
    // Public and private catalogs get their own directories with BACKUP subdirectories; the public
    // one lists two databases and the private one lists one.
    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        ResetProgramState();
        auto &s = Settings();
        // ProgramDir comes from the environment, and the table files made for catalog entries are
        // created from it.
        s.ProgramDir = qEnvironmentVariable("QB_PROGRAM_DIR");
        s.HomeDir = tmp.path();
        s.SharedDataDir = tmp.path() + "/DATA";
        publicDir = s.SharedDataDir;
        privateDir = tmp.path() + "/USER0001";
        QDir().mkpath(publicDir + "/BACKUP");
        QDir().mkpath(privateDir + "/BACKUP");
        MakeCatalog(publicDir, {{"data.dbf", "Public titles"}, {"data_1.dbf", "Shared tools"}});
        MakeCatalog(privateDir, {{"data.dbf", "My titles"}});
        // Tests start as a plain user with public access level 1, in the private directory.
        LogIn(false, 1);
    }
    // The shared catalog table is closed after each test.
    void TearDown() override { catalog.Close(); }

    // A user (or the supervisor) logged in, in their start-up directory,
    // with the catalog open there.
    void LogIn(bool supervisor, qint16 publicAccess)
    {
        // The supervisor starts in the public directory, any other login in the private one; the
        // catalog is closed before its directory changes and reopened there.
        auto &s = Settings();
        s.IsSupervisor = supervisor;
        s.PublicAccess = publicAccess;
        s.DatabaseDir = supervisor ? publicDir : privateDir;
        s.SettingsDir = s.DatabaseDir;
        s.CurrentTableName = "data.dbf";
        catalog.Close();
        catalog.DatabaseName = s.DatabaseDir;
        catalog.TableName = "master.dbf";
        catalog.IndexName = "IDX0";
        catalog.Open();
    }

    void MakeCatalog(const QString &dir, const std::vector<std::pair<QString, QString>> &entries)
    {
        // CreateCatalog takes no directory, so DatabaseDir is pointed at dir first.
        Settings().DatabaseDir = dir;
        qb::store::CreateCatalog();
        TTable t;
        t.DatabaseName = dir;
        t.TableName = "master.dbf";
        t.Open();
        // Each entry puts the file name in field 0 and the shown name in field 1, and gets its
        // table files from the template.
        for (const auto &[file, name] : entries) {
            auto &c = t.Cursor();
            c.append();
            c.setText(0, file.toStdString());
            c.setText(1, name.toStdString());
            c.setText(3, "1");
            c.post();
            qb::store::CreateFromTemplate(file, true, dir);
        }
    }

    static bool TableExists(const QString &dir, const QString &file)
    {
        // A table counts as present when the engine can find it at that path.
        return qb::engine::findTable((dir + "/" + file).toStdString()).has_value();
    }

    QTemporaryDir tmp;
    QString publicDir, privateDir;
    // The one catalog table that every browser and window in a test works on.
    TTable catalog;
    ScriptedMessages messages;
};

} // namespace

// New databases take the first free data_n.dbf and get their files.
TEST_F(CatalogTest, NewDatabaseTakesTheFirstFreeName)
{
    TCatalogBrowser b(catalog, messages);
    b.Open();
    // The two new databases take data_1.dbf and data_2.dbf after the existing data.dbf.
    ASSERT_TRUE(b.CreateDatabase("one", "first"));
    ASSERT_TRUE(b.CreateDatabase("two", ""));
    EXPECT_EQ(b.FileNames(), (QStringList{"data.dbf", "data_1.dbf", "data_2.dbf"}));
    // data_1 goes; data_1 and data_3 ... give data_2 after data_2 goes too.
    {
        // With data.dbf, data_1.dbf and data_3.dbf listed, the lowest missing number is 2.
        auto &c = catalog.Cursor();
        ASSERT_TRUE(c.findKey("data_2.dbf"));
        c.edit();
        c.setText(0, "data_3.dbf");
        c.post();
    }
    EXPECT_EQ(FirstFreeTableName(catalog), "data_2.dbf");
    EXPECT_EQ(b.Names().last(), "two");
    // The new database is the selected line, and creating it does not move DatabaseDir.
    EXPECT_EQ(b.Selected(), 2);
    EXPECT_TRUE(TableExists(privateDir, "data_1.dbf"));
    EXPECT_TRUE(TableExists(privateDir, "data_2.dbf"));
    EXPECT_EQ(Settings().DatabaseDir, privateDir);
}

TEST_F(CatalogTest, FullCatalogRefusesANewDatabase)
{
    auto &c = catalog.Cursor();
    // The bulk calls bracket the appends that fill the catalog up to kMaxCatalogTables entries
    // next to data.dbf.
    c.beginBulk();
    for (int n = 1; n <= kMaxCatalogTables; ++n) {
        c.append();
        c.setText(0, QStringLiteral("data_%1.dbf").arg(n).toStdString());
        c.post();
    }
    c.endBulk();
    TCatalogBrowser b(catalog, messages);
    b.Open();
    const qsizetype lines = b.Names().size();
    // The refusal shows the limit message and adds no line to the list.
    EXPECT_FALSE(b.CreateDatabase("too many", ""));
    EXPECT_EQ(messages.Texts(), QStringList{"Cannot Create a new Table! You have reached the limit of 999 per user."});
    EXPECT_EQ(b.Names().size(), lines);
}

// Which catalog each login sees first, whether it may switch, and what it
// may do in the public one.
TEST_F(CatalogTest, AccessDecidesTypeAndButtons)
{
    struct Case {
        const char *who;
        bool supervisor;
        qint16 access;
        bool isPublic, changeable;
        bool publicCreate;   // may create, edit, delete public databases
    };
    // Access 1 and 2 may switch to the public catalog; access 3 may not; only the supervisor may
    // change public databases.
    const Case cases[] = {
        {"supervisor", true, 1, true, false, true},
        {"user with access", false, 1, false, true, false},
        {"read-only user", false, 2, false, true, false},
        {"user without public access", false, 3, false, false, false},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.who);
        LogIn(k.supervisor, k.access);
        TCatalogBrowser b(catalog, messages);
        b.Open();
        EXPECT_EQ(b.IsPublic(), k.isPublic);
        EXPECT_EQ(b.TypeChangeable(), k.changeable);
        EXPECT_EQ(b.Names(), k.isPublic ? QStringList({"Public titles", "Shared tools"}) : QStringList{"My titles"});
        EXPECT_EQ(Settings().DatabaseDir, k.isPublic ? publicDir : privateDir);
        // In the private catalog every login may create and edit; a login that cannot switch has
        // nothing more to check.
        if (!k.isPublic) {
            EXPECT_TRUE(b.CanCreate());
            EXPECT_TRUE(b.CanEdit());
            if (!k.changeable)
                continue;
            ASSERT_TRUE(b.ChooseType(true));
        }
        EXPECT_EQ(b.CanCreate(), k.publicCreate);
        EXPECT_EQ(b.CanEdit(), k.publicCreate);
        EXPECT_EQ(b.CanDelete(), k.publicCreate);
        b.Select(1);
        EXPECT_EQ(b.CreateDatabase("x", "y"), k.publicCreate);
        // Selecting again since a create can move the selection.
        b.Select(1);
        EXPECT_EQ(b.EditSelected("renamed", ""), k.publicCreate);
        // Every login that sees the public databases may load them.
        EXPECT_EQ(b.Load(), std::optional<QString>("data_1.dbf"));
        EXPECT_EQ(Settings().DatabaseDir, publicDir);
        // Cancel returns to the login's start directory and reopens the catalog there.
        b.Cancel();
        EXPECT_EQ(Settings().DatabaseDir, k.supervisor ? publicDir : privateDir);
        EXPECT_EQ(catalog.DatabaseName, Settings().DatabaseDir);
    }
    // No message at all: refused actions fail silently.
    EXPECT_TRUE(messages.shown.empty()) << messages.Texts().join("|").toStdString();
}

// A directory without master.dbf keeps the catalog shown before.
TEST_F(CatalogTest, MissingCatalogKeepsTheTypeShown)
{
    // All three catalog files are removed, so the public catalog cannot be opened.
    QFile::remove(publicDir + "/master.dbf");
    QFile::remove(publicDir + "/master.mdx");
    QFile::remove(publicDir + "/master.cpg");
    TCatalogBrowser b(catalog, messages);
    b.Open();
    EXPECT_FALSE(b.ChooseType(true));
    EXPECT_EQ(messages.Texts(), QStringList{"Error openning master.dbf file!"});
    // After the failure the browser stays on the private catalog, still open.
    EXPECT_FALSE(b.IsPublic());
    EXPECT_EQ(Settings().DatabaseDir, privateDir);
    EXPECT_EQ(b.Names(), QStringList{"My titles"});
    EXPECT_TRUE(catalog.Active());
}

// Delete: a database in use stays; a confirmed delete removes the entry and
// the files here and in BACKUP; a file name that is not a plain table name
// never reaches outside the directory.
TEST_F(CatalogTest, DeleteTestsConfirmsAndRemoves)
{
    TCatalogBrowser b(catalog, messages);
    b.Open();
    ASSERT_TRUE(b.CreateDatabase("doomed", ""));
    // A copy in BACKUP checks that deleting removes the backup too.
    qb::engine::copyTable((privateDir + "/data_1.dbf").toStdString(), (privateDir + "/BACKUP/data_1.dbf").toStdString());
    int confirms = 0, checks = 0;
    bool confirm = false;
    // Counts confirmations and answers with confirm; the security check always passes and is
    // counted.
    b.ConfirmDelete = [&] {
        ++confirms;
        return confirm;
    };
    b.SecurityCheck = [&] {
        ++checks;
        return true;
    };

    b.Select(1);
    {
        // While this cursor holds the table open, the delete is refused before any confirmation,
        // and the selection moves to 0.
        auto holder = qb::engine::Cursor::open((privateDir + "/data_1.dbf").toStdString());
        EXPECT_FALSE(b.DeleteSelected());
    }
    EXPECT_EQ(messages.Texts(), QStringList{"Table in use - cannot be deleted at this time!"});
    EXPECT_EQ(b.Selected(), 0);
    EXPECT_EQ(confirms, 0);

    b.Select(1);
    // An unconfirmed delete asks once and never reaches the security check.
    EXPECT_FALSE(b.DeleteSelected());
    EXPECT_EQ(confirms, 1);
    EXPECT_EQ(checks, 0);
    EXPECT_TRUE(TableExists(privateDir, "data_1.dbf"));

    confirm = true;
    messages.shown.clear();
    // An empty data_1.idx checks that other files of the table are removed as well.
    QFile idx(privateDir + "/data_1.idx");
    ASSERT_TRUE(idx.open(QIODevice::WriteOnly));
    idx.close();
    EXPECT_TRUE(b.DeleteSelected());
    EXPECT_FALSE(QFile::exists(privateDir + "/data_1.idx"));
    EXPECT_EQ(checks, 1);
    EXPECT_EQ(messages.Texts(), QStringList{"Table Deleted."});
    EXPECT_EQ(b.FileNames(), QStringList{"data.dbf"});
    EXPECT_FALSE(TableExists(privateDir, "data_1.dbf"));
    EXPECT_FALSE(TableExists(privateDir + "/BACKUP", "data_1.dbf"));
    // The freed name is the first free one again.
    EXPECT_EQ(FirstFreeTableName(catalog), "data_1.dbf");

    // An entry naming a file outside the directory.
    QDir().mkpath(tmp.path() + "/v");
    qb::engine::copyTable((privateDir + "/data.dbf").toStdString(), (tmp.path() + "/v/v.dbf").toStdString());
    {
        auto &c = catalog.Cursor();
        c.append();
        // An entry whose file name climbs out of the directory.
        c.setText(0, "../v/v.dbf");
        c.setText(1, "evil");
        c.post();
    }
    TCatalogBrowser evil(catalog, messages);
    evil.ConfirmDelete = [] { return true; };
    evil.Open();
    evil.Select(0);   // "../v/v.dbf" sorts first
    ASSERT_EQ(evil.Names().at(0), "evil");
    messages.shown.clear();
    // Both the delete and the load refuse it, each with one message, and the outside table stays.
    EXPECT_FALSE(evil.DeleteSelected());
    EXPECT_FALSE(evil.Load());
    EXPECT_EQ(messages.Texts().size(), 2);
    EXPECT_TRUE(TableExists(tmp.path() + "/v", "v.dbf"));
}

// Loading an entry whose files were lost makes it anew, empty.
TEST_F(CatalogTest, LostTableOpensEmpty)
{
    TCatalogBrowser b(catalog, messages);
    b.Open();
    ASSERT_TRUE(b.ChooseType(true));
    // Only the table files go; the catalog entry stays.
    qb::engine::deleteTable((publicDir + "/data_1.dbf").toStdString());
    b.Select(1);
    EXPECT_EQ(b.Load(), std::optional<QString>("data_1.dbf"));
    ASSERT_TRUE(TableExists(publicDir, "data_1.dbf"));
    // The load makes the table anew with no records.
    EXPECT_EQ(qb::engine::Cursor::open((publicDir + "/data_1.dbf").toStdString())->recordCount(), 0u);
    EXPECT_EQ(Settings().DatabaseDir, publicDir);
}

// The window: cancelling the edit dialog changes nothing, OK renames; the
// type radio switches catalogs; Cancel restores the directory.
TEST_F(CatalogTest, LoadWindowEditsSwitchesAndCancels)
{
    TLoadDbDlg dlg(catalog, messages);
    dlg.show();
    EXPECT_EQ(dlg.windowTitle(), "Load Database");
    ASSERT_EQ(dlg.ListBox1->count(), 1);
    EXPECT_TRUE(dlg.PrivateBtn->isChecked());
    EXPECT_TRUE(dlg.RadioGroup1->isEnabled());

    QString seenCaption, seenFile;
    // Each call installs a hook that reads the edit window, types the name and returns OK or
    // Cancel, then clicks Edit. ok and name are copied, since the hook is called after this
    // lambda's arguments are gone.
    auto edit = [&](bool ok, const QString &name) {
        dlg.RunEditDialog = [&, ok, name](TEditDbDlg &d) {
            seenCaption = d.windowTitle();
            seenFile = d.Edit3->text();
            EXPECT_TRUE(d.Edit3->isReadOnly());
            d.Edit1->setText(name);
            return ok ? int(QDialog::Accepted) : int(QDialog::Rejected);
        };
        QTest::mouseClick(dlg.Edit_Btn, Qt::LeftButton);
    };
    // A cancelled edit leaves both the list and the catalog record unchanged.
    edit(false, "typed but cancelled");
    EXPECT_EQ(seenCaption, "Edit Database Information");
    EXPECT_EQ(seenFile, "data.dbf");
    EXPECT_EQ(dlg.ListBox1->item(0)->text(), "My titles");
    edit(true, "Renamed");
    EXPECT_EQ(dlg.ListBox1->item(0)->text(), "Renamed");
    ASSERT_TRUE(catalog.Cursor().findKey("data.dbf"));
    EXPECT_EQ(catalog.Cursor().getText(1), "Renamed");

    // A plain user sees both public databases but may not create, edit or delete there.
    QTest::mouseClick(dlg.PublicBtn, Qt::LeftButton);
    EXPECT_EQ(dlg.ListBox1->count(), 2);
    EXPECT_FALSE(dlg.New_Btn->isEnabled());
    EXPECT_FALSE(dlg.Edit_Btn->isEnabled());
    EXPECT_FALSE(dlg.Delete_Btn->isEnabled());
    EXPECT_EQ(Settings().DatabaseDir, publicDir);

    // Cancel chooses nothing and restores the private directory.
    QTest::mouseClick(dlg.CancelBtn, Qt::LeftButton);
    EXPECT_FALSE(dlg.Chosen());
    EXPECT_EQ(Settings().DatabaseDir, privateDir);
    EXPECT_EQ(catalog.DatabaseName, privateDir);
    // The catalog stands on the open database's entry again.
    EXPECT_EQ(catalog.Cursor().getText(0), "data.dbf");

    TLoadDbDlg again(catalog, messages);
    again.show();
    QTest::mouseClick(again.PublicBtn, Qt::LeftButton);
    again.ListBox1->setCurrentRow(1);
    // OK on a public database keeps the public directory and returns its file.
    QTest::mouseClick(again.OKBtn, Qt::LeftButton);
    EXPECT_EQ(again.Chosen(), std::optional<QString>("data_1.dbf"));
    EXPECT_EQ(Settings().DatabaseDir, publicDir);
}

// A security check passed with another account's password confirms and
// leaves the login state, and DatabaseDir, as they were.
TEST_F(CatalogTest, SecurityCheckByAnotherAccountKeepsTheLoginState)
{
    auto &s = Settings();
    s.PasswordMode = 0;
    s.UserCountMode = 1;
    s.SupervisorPassword = "top";
    // Queued before the check opens its modal login window, the shot runs inside that window's
    // loop, signs in as the supervisor and presses OK.
    QTimer::singleShot(0, [] {
        auto *dlg = qobject_cast<qb::users::TLoginDlg *>(QApplication::activeModalWidget());
        ASSERT_NE(dlg, nullptr);
        QTest::keyClicks(dlg->UserID_Ed, "Supervisor");
        QTest::keyClicks(dlg->Password_Ed, "top");
        QTest::mouseClick(dlg->OKBtn, Qt::LeftButton);
    });
    // The check passes, yet the plain user's login state and directory are left as they were.
    EXPECT_TRUE(qb::store::GuardedSecurityCheck(nullptr));
    EXPECT_FALSE(s.IsSupervisor);
    EXPECT_EQ(s.PublicAccess, 1);
    EXPECT_EQ(s.DatabaseDir, privateDir);
}
