// Maintenance: backup, restore and repair as renumbering copies, the lookup
// list files that travel with them, deleting index tags and the filtered
// records, and the commands' confirmations and messages.
#include "maintenance.h"
#include "reminder_dates.h"
#include "sort_order.h"
#include "test_tables_fixture.h"

#include <QDir>

using namespace qb::store;
using qb::engine::Cursor;
using qb::engine::OpenMode;

namespace {

class MaintenanceTest : public TablesTest {
protected:
    void SetUp() override
    {
        TablesTest::SetUp();
        backupDir = MakeDir("db/BACKUP");
        tables = OpenDatabase();
        messages.shown.clear();
        ReminderDates() = TReminderDates();
    }
    void TearDown() override { tables.reset(); }

    TTable &Records() { return tables->RecordTable; }

    // Appends a record with a given entry number (and a memo when given).
    void AddNumbered(qint64 entry, const std::string &title, const std::string &notes = {})
    {
        auto &c = Records().Cursor();
        c.append();
        c.setDecimal(0, qb::engine::Decimal::fromInteger(entry));
        c.setText("TITLE", title);
        if (!notes.empty())
            c.setText("NOTES", notes);
        c.post();
    }

    qint64 CatalogCounter()
    {
        auto &c = tables->Catalog.Cursor();
        EXPECT_TRUE(c.findKey("data.dbf"));
        return c.getDecimal(CatalogLastEntryField).truncated();
    }

    // A lookup list file: list<n>.dbf with one entry (its .mdx and .cpg follow).
    void MakeList(const QString &dir, int n, const std::string &entry)
    {
        const std::string path = (dir + "/list" + QString::number(n) + ".dbf").toStdString();
        qb::engine::copyTable((templatesDir + "/list.dbf").toStdString(), path);
        auto c = Cursor::open(path, OpenMode::Shared);
        c->append();
        c->setText(0, entry);
        c->post();
    }

    static QStringList ListFiles(const QString &dir)
    {
        return QDir(dir).entryList({"list*"}, QDir::Files, QDir::Name);
    }

    QString backupDir;
    std::unique_ptr<TTableSet> tables;
};

} // namespace

// A backup holds the records renumbered from 1 and no extra tags; restoring
// it renumbers the table the same way, keeps the old file as TEMP$$$.DBF and
// sets the counter so that the next new record gets 5.
TEST_F(MaintenanceTest, BackupThenRestoreRenumbers)
{
    AddNumbered(5, "five", "memo of five");
    AddNumbered(9, "nine");
    AddNumbered(12, "twelve");
    int failures = -1;
    ASSERT_TRUE(BackupTable(Records(), failures));
    EXPECT_EQ(failures, 0);
    EXPECT_EQ(Column((backupDir + "/data.dbf").toStdString(), "ENTRYNO"), (std::vector<std::string>{"1", "2", "3"}));
    EXPECT_EQ(Column((backupDir + "/data.dbf").toStdString(), "NOTES")[0], "memo of five");
    EXPECT_TRUE(TagNames((backupDir + "/data.dbf").toStdString()).empty());
    EXPECT_FALSE(QFile::exists(backupDir + "/TEMP$BK.DBF"));
    // The data file and its counter are left alone.
    EXPECT_EQ(Column(DbFile("data.dbf"), "ENTRYNO"), (std::vector<std::string>{"5", "9", "12"}));
    ASSERT_TRUE(Records().Active());

    AddNumbered(13, "thirteen");
    ASSERT_TRUE(RestoreTable(Records(), failures, false, &tables->Catalog));
    EXPECT_EQ(failures, 0);
    EXPECT_EQ(Column(DbFile("data.dbf"), "TITLE"), (std::vector<std::string>{"five", "nine", "twelve"}));
    EXPECT_EQ(Column(DbFile("data.dbf"), "ENTRYNO"), (std::vector<std::string>{"1", "2", "3"}));
    EXPECT_EQ(Column(DbFile("TEMP$$$.DBF"), "ENTRYNO"), (std::vector<std::string>{"5", "9", "12", "13"}));
    EXPECT_EQ(TagNames(DbFile("data.dbf")), TagNames((templatesDir + "/data.dbf").toStdString()));
    EXPECT_FALSE(QFile::exists(dbDir + "/TEMP$00.DBF"));
    EXPECT_EQ(CatalogCounter(), 4);
    ASSERT_TRUE(Records().Active());
    AddRecord(Records(), "new");
    EXPECT_EQ(Column(DbFile("data.dbf"), "ENTRYNO").back(), "5");
}

// Restore without a backup reports it and touches nothing; a restore that
// cannot rename the table (another program has it open) keeps the table too.
TEST_F(MaintenanceTest, RestoreWithoutBackupTouchesNothing)
{
    AddNumbered(7, "seven");
    const QByteArray before = ReadBytes(dbDir + "/data.dbf");
    TMaintenance m(&Records(), &tables->Catalog, messages);
    m.ConfirmTyped = [](const QString &) { return true; };
    messages.answers = {true};
    EXPECT_FALSE(m.Restore());
    EXPECT_EQ(messages.Texts().back(), "Backup Data File not found!");
    EXPECT_EQ(messages.shown.back().Kind, MessageKind::Warning);
    EXPECT_EQ(ReadBytes(dbDir + "/data.dbf"), before);
    EXPECT_FALSE(QFile::exists(dbDir + "/TEMP$$$.DBF"));
    EXPECT_FALSE(QFile::exists(dbDir + "/TEMP$00.DBF"));
    EXPECT_FALSE(m.Result.DataChanged);
    EXPECT_TRUE(Records().Active());

    int failures = 0;
    ASSERT_TRUE(BackupTable(Records(), failures));
    {
        TablesChild holder({"hold", dbDir + "/data.dbf"});
        ASSERT_EQ(holder.ReadLine(), "open");
        TCopyFailure why = TCopyFailure::None;
        EXPECT_FALSE(RestoreTable(Records(), failures, true, &tables->Catalog, {}, &why));
        EXPECT_EQ(why, TCopyFailure::TableInUse);
        EXPECT_FALSE(RepairTable(Records(), failures, &tables->Catalog, {}, &why));
        EXPECT_EQ(why, TCopyFailure::TableInUse);
        EXPECT_EQ(holder.Finish(), 0);
    }
    EXPECT_EQ(Column(DbFile("data.dbf"), "ENTRYNO"), std::vector<std::string>{"7"});
    EXPECT_FALSE(QFile::exists(dbDir + "/TEMP$00.DBF"));
    EXPECT_TRUE(Records().Active());
}

// The lookup lists travel with backup and restore: the backup directory ends
// up with exactly the database's lists, and a restore copies them back only
// when asked to.
TEST_F(MaintenanceTest, ListFilesFollowTheirRules)
{
    MakeList(dbDir, 1, "db one");
    MakeList(dbDir, 2, "db two");
    for (int n = 1; n <= 3; ++n)
        MakeList(backupDir, n, "old backup");
    int failures = 0;
    ASSERT_TRUE(BackupTable(Records(), failures));
    EXPECT_EQ(ListFiles(backupDir), ListFiles(dbDir));
    EXPECT_EQ(ListFiles(backupDir), (QStringList{"list1.cpg", "list1.dbf", "list1.mdx", "list2.cpg", "list2.dbf",
                                                 "list2.mdx"}));
    EXPECT_EQ(Column((backupDir + "/list2.dbf").toStdString(), "ITEM"), std::vector<std::string>{"db two"});

    // The backup's lists now differ from the database's.
    MakeList(backupDir, 1, "backup one");
    MakeList(dbDir, 3, "db three");
    struct Case {
        bool restoreLists;
        std::vector<std::string> list1;
        bool list3;
    };
    for (const Case &k : {Case{false, {"db one"}, true}, Case{true, {"backup one"}, false}}) {
        SCOPED_TRACE(k.restoreLists);
        ASSERT_TRUE(RestoreTable(Records(), failures, k.restoreLists, &tables->Catalog));
        EXPECT_EQ(Column(DbFile("list1.dbf"), "ITEM"), k.list1);
        EXPECT_EQ(QFile::exists(dbDir + "/list3.dbf"), k.list3);
    }
    // Temporary copies never stay behind.
    EXPECT_TRUE(QDir(dbDir).entryList({"*.qbcopy*"}).isEmpty());
}

// A backup interrupted while switching in (the previous one aside as
// OLD$data.dbf) still restores; a table of another layout than the template
// is copied field by field.
TEST_F(MaintenanceTest, InterruptedSwitchAndOtherLayouts)
{
    AddNumbered(4, "four");
    int failures = 0;
    ASSERT_TRUE(BackupTable(Records(), failures));
    ASSERT_TRUE(QFile::rename(backupDir + "/data.dbf", backupDir + "/OLD$data.dbf"));
    ASSERT_TRUE(QFile::rename(backupDir + "/data.dbt", backupDir + "/OLD$data.dbt"));
    ASSERT_TRUE(QFile::rename(backupDir + "/data.mdx", backupDir + "/OLD$data.mdx"));
    ASSERT_TRUE(QFile::rename(backupDir + "/data.cpg", backupDir + "/OLD$data.cpg"));
    AddNumbered(8, "eight");
    ASSERT_TRUE(RestoreTable(Records(), failures, false, &tables->Catalog));
    EXPECT_EQ(Column(DbFile("data.dbf"), "TITLE"), std::vector<std::string>{"four"});
    // The next backup puts its own name back and drops the one aside.
    ASSERT_TRUE(BackupTable(Records(), failures));
    EXPECT_TRUE(QFile::exists(backupDir + "/data.dbf"));
    EXPECT_FALSE(QFile::exists(backupDir + "/OLD$data.dbf"));

    // An older record table: fewer fields than the template.
    Records().Close();
    qb::engine::deleteTable(DbFile("data.dbf"));
    qb::engine::createTable(DbFile("data.dbf"), {{"ENTRYNO", 'N', 10, 0}, {"FILTERMARK", 'C', 1, 0}, {"TITLE", 'C', 60, 0}});
    {
        auto c = Cursor::open(DbFile("data.dbf"), OpenMode::Exclusive);
        for (const char *t : {"x", "y"}) {
            c->append();
            c->setText("ENTRYNO", "40");
            c->setText("TITLE", t);
            c->post();
        }
    }
    ASSERT_TRUE(EnsureOpen(Records()));
    ASSERT_TRUE(BackupTable(Records(), failures));
    EXPECT_EQ(Column((backupDir + "/data.dbf").toStdString(), "ENTRYNO"), (std::vector<std::string>{"1", "2"}));
    ASSERT_TRUE(RepairTable(Records(), failures, &tables->Catalog));
    EXPECT_EQ(Column(DbFile("data.dbf"), "TITLE"), (std::vector<std::string>{"x", "y"}));
    EXPECT_EQ(Column(DbFile("data.dbf"), "ENTRYNO"), (std::vector<std::string>{"1", "2"}));
    EXPECT_EQ(TagNames(DbFile("data.dbf")), TagNames((templatesDir + "/data.dbf").toStdString()));
}

// "Delete Indexes" keeps the two permanent tags whatever their case.
TEST_F(MaintenanceTest, DeleteIndexesKeepsEntryOrderTags)
{
    Records().Close();
    {
        auto c = Cursor::open(DbFile("data.dbf"), OpenMode::Exclusive);
        c->addTag({"IDX2", "UPPER(TITLE)", false});
        c->addTag({"IDXF3", "FILTERMARK+UPPER(TITLE)", true});
    }
    Records().IndexName = "IDX2";
    Records().Open();
    EXPECT_TRUE(DeleteIndexes(Records(), messages));
    EXPECT_EQ(TagNames(DbFile("data.dbf")), (std::vector<std::string>{"IDX0", "IDX1"}));
    EXPECT_FALSE(Records().Active());
    EXPECT_FALSE(Records().Exclusive);
    EXPECT_TRUE(Records().IndexName.isEmpty());
    EXPECT_TRUE(messages.shown.empty());
}

// Repair recovers every record of a table whose memo file is damaged and
// whose index is lost, counts the records whose memo could not be read, and
// keeps the old file as TEMP$$$.DBF.
TEST_F(MaintenanceTest, RepairRecoversEveryReadableRecord)
{
    AddNumbered(3, "a");
    AddNumbered(4, "b", std::string(3000, 'n'));
    AddNumbered(8, "c");
    AddNumbered(9, "d", "short memo");
    AddNumbered(10, "e");
    Records().Close();
    // The memo file loses every block after its header; the index is gone.
    QFile memo(dbDir + "/data.dbt");
    ASSERT_TRUE(memo.open(QIODevice::ReadWrite));
    ASSERT_TRUE(memo.resize(512));
    memo.close();
    ASSERT_TRUE(QFile::remove(dbDir + "/data.mdx"));

    int failures = 0;
    EXPECT_FALSE(RepairTable(Records(), failures, &tables->Catalog));
    EXPECT_EQ(failures, 2);
    EXPECT_EQ(Column(DbFile("data.dbf"), "TITLE"), (std::vector<std::string>{"a", "b", "c", "d", "e"}));
    EXPECT_EQ(Column(DbFile("data.dbf"), "ENTRYNO"), (std::vector<std::string>{"1", "2", "3", "4", "5"}));
    EXPECT_TRUE(QFile::exists(dbDir + "/TEMP$$$.DBF"));
    EXPECT_EQ(CatalogCounter(), 6);
    EXPECT_TRUE(Cursor::open(DbFile("data.dbf"), OpenMode::ReadOnly)->check().empty());

    // A sound table repairs without failures.
    TCopyFailure why = TCopyFailure::Failed;
    ASSERT_TRUE(RepairTable(Records(), failures, &tables->Catalog, {}, &why)) << int(why) << " " << failures;
    EXPECT_EQ(failures, 0);
}

// "&Delete Selected Records" deletes the records of the filtered view only;
// without a filter it refuses.
TEST_F(MaintenanceTest, DeleteSelectedDeletesTheFilteredView)
{
    for (const char *mark : {"2", "0", "2", "0", "0"}) {
        auto &c = Records().Cursor();
        c.append();
        c.setText("TITLE", std::string("mark ") + mark);
        c.setText("FILTERMARK", mark);
        c.post();
    }
    TIndex order;
    TMaintenance m(&Records(), &tables->Catalog, messages);
    m.Order = &order;
    m.UseProgramFilterState = false;
    m.ConfirmTyped = [](const QString &) { return true; };

    m.FilterState = FilterAllRecords;
    EXPECT_FALSE(m.DeleteSelectedRecords());
    EXPECT_EQ(messages.Texts(), QStringList{"You have to set a Normal or Reversed Filter first!"});
    EXPECT_EQ(RecordCount(Records()), 5);

    m.FilterState = FilterReversed;
    EXPECT_TRUE(m.DeleteSelectedRecords());
    EXPECT_EQ(messages.Texts().back(), "All Displayed Records Deleted.");
    EXPECT_EQ(Column(DbFile("data.dbf"), "FILTERMARK"), (std::vector<std::string>{"2", "2"}));
    EXPECT_TRUE(m.Result.DataChanged);
}

// The commands: each stops at its confirmation, its security check or its
// question; the ones that run set their flags and the reminder dates.
TEST_F(MaintenanceTest, CommandsConfirmRunAndReport)
{
    AddNumbered(5, "five");
    struct Case {
        const char *name;
        std::function<bool(TMaintenance &)> run;
        bool typed;           // asks the typed confirmation (then the security check)
        QString question;     // else asks this warning question
        QString done;         // the message after running
        bool dataChanged, indexesChanged;
    };
    const Case cases[] = {
        {"reindex", &TMaintenance::ReindexDatabase, false,
         "Rebuilding indexes may be time consuming. Are you sure you want to do this?", "", true, false},
        {"delete indexes", &TMaintenance::DeleteIndexesCommand, false,
         "Deleting indexes may be time consuming. Are you sure you want to do this?", "", true, true},
        {"pack", &TMaintenance::PackDatabase, false,
         "Packing the Database may be time consuming. Are you sure you want to do this?", "", true, false},
        {"repair", &TMaintenance::RepairDataFile, true, "",
         "Data File Repaired Successfully. The original file is saved as TEMP$$$.DBF", true, true},
        {"backup", &TMaintenance::Backup, true, "",
         "Database Backed Up Successfully.\rIMPORTANT: You should now copy all files from BACKUP directory to a "
         "diskette or backup media. You may have to use some compression or backup software.",
         false, false},
        {"delete all", &TMaintenance::DeleteAllRecords, true, "", "All Records Deleted.", true, false},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        EnsureOpen(Records());
        QStringList typed;
        int checks = 0;
        bool passCheck = false;
        TMaintenance m(&Records(), &tables->Catalog, messages);
        m.ConfirmTyped = [&](const QString &line) {
            typed.append(line);
            return true;
        };
        m.SecurityCheck = [&] {
            ++checks;
            return passCheck;
        };
        // Refused first: nothing happens.
        messages.shown.clear();
        messages.answers = {false};
        if (k.typed)
            messages.answers.clear();
        EXPECT_FALSE(k.run(m));
        EXPECT_FALSE(m.Result.DataChanged);
        EXPECT_EQ(checks, k.typed ? 1 : 0);
        if (!k.typed) {
            EXPECT_EQ(messages.Texts(), QStringList{k.question});
        }

        // Then accepted.
        passCheck = true;
        messages.shown.clear();
        messages.answers = {true};
        if (k.typed)
            messages.answers.clear();
        EXPECT_TRUE(k.run(m));
        EXPECT_EQ(m.Result.DataChanged, k.dataChanged);
        EXPECT_EQ(m.Result.IndexesChanged, k.indexesChanged);
        if (!k.done.isEmpty()) {
            EXPECT_EQ(messages.Texts().back(), k.done);
        }
    }
    EXPECT_GT(ReminderDates().LastBackup, 0);
    EXPECT_EQ(ReminderDates().LastBackupReminder, ReminderDates().LastBackup);
    EXPECT_GT(ReminderDates().LastMaintenance, 0);
    EXPECT_EQ(RecordCount(Records()), 0);

    // "&Edit Lists" needs the editor; running it reports the lists edited.
    TMaintenance m(&Records(), &tables->Catalog, messages);
    EXPECT_FALSE(m.EditLists());
    int edited = 0;
    m.EditListsDialog = [&] { ++edited; };
    EXPECT_TRUE(m.EditLists());
    EXPECT_EQ(edited, 1);
    EXPECT_TRUE(m.Result.ListsEdited);
}

TEST(MaintenanceNames, PlainTableFileNames)
{
    for (const char *good : {"data.dbf", "DATA_12.DBF", "x.Dbf"})
        EXPECT_TRUE(IsPlainTableFileName(good)) << good;
    for (const char *bad : {"", ".dbf", "../data.dbf", "sub/data.dbf", "data.dbt", "data", "..", "a\\b.dbf"})
        EXPECT_FALSE(IsPlainTableFileName(bad)) << bad;
}
