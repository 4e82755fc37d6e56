// Opening a database whose files were damaged: lost or broken indexes are
// rebuilt, a table that is not a record table is refused in favour of the
// default database, a record table with a mismatching layout is opened
// read-only and left unchanged, creating from a template never overwrites a
// file of the table, a lost catalog goes on from the highest entry number,
// and a hostile switch journal is refused with a message.
#include "test_tables_fixture.h"

#include "settings.h"

#include <QDir>

using namespace qb::store;
using qb::engine::Cursor;
using qb::engine::OpenMode;

namespace {

QByteArray ReadAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void WriteAll(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

quint16 Le16(const QByteArray &b, int at) { return quint16(uchar(b[at]) | uchar(b[at + 1]) << 8); }

} // namespace

class DamagedTablesTest : public TablesTest {
protected:
    // A database with `n` records (entry numbers 2 .. n + 1).
    void MakeDatabase(int n)
    {
        auto tables = OpenDatabase();
        for (int i = 0; i < n; ++i)
            AddRecord(tables->RecordTable, "title " + std::to_string(i));
        messages.shown.clear();
    }
    QString Db(const QString &name) const { return dbDir + "/" + name; }
};

// An index of ours that is missing, damaged or a directory is rebuilt from
// its table, for the catalog, the copy buffer and the record table alike,
// without a question.
TEST_F(DamagedTablesTest, LostOrDamagedIndexOfEveryTableIsRebuilt)
{
    MakeDatabase(3);
    const std::function<void(const QString &)> damages[] = {
        [](const QString &mdx) { QFile::remove(mdx); },
        [](const QString &mdx) { WriteAll(mdx, QByteArray(5000, 'Z')); },
        [](const QString &mdx) {
            QFile::remove(mdx);
            QDir().mkdir(mdx);
        },
    };
    for (const char *index : {"master.mdx", "copy.mdx", "data.mdx"}) {
        for (size_t d = 0; d < std::size(damages); ++d) {
            SCOPED_TRACE(std::string(index) + " damage " + std::to_string(d));
            damages[d](Db(index));
            ScriptedMessages m;
            auto tables = CreateTableObjects(m);
            ASSERT_TRUE(OpenAllTables(*tables)) << m.Texts().join(" | ").toStdString();
            EXPECT_TRUE(m.Texts().isEmpty()) << m.Texts().join(" | ").toStdString();
            EXPECT_TRUE(QFileInfo(Db(index)).isFile());
            EXPECT_TRUE(tables->Catalog.Cursor().findKey("data.dbf"));
            tables->RecordTable.Cursor().selectTag("IDX1");
            EXPECT_EQ(RecordCount(tables->RecordTable), 3);
            EXPECT_EQ(NextEntryNumber(tables->Catalog, tables->RecordTable.Cursor(), "data.dbf"), 5);
            SetCatalogCounter(tables->Catalog, 4, "data.dbf");
            tables.reset();
            for (const QString &bad : QDir(dbDir).entryList({"*.bad*"})) {
                if (!QFile::remove(Db(bad)))
                    QDir(Db(bad)).removeRecursively();
            }
        }
    }
}

// A table named as the record table that is not one (the catalog, a lookup
// list) is refused with a message and left as it is; the default database
// takes its place, so the next start does not fail again.
TEST_F(DamagedTablesTest, ForeignTableIsRefusedAndTheDefaultDatabaseUsed)
{
    MakeDatabase(2);
    qb::engine::createTable(DbFile("list1.dbf"), ListDescriptors());
    for (const char *name : {"master.dbf", "list1.dbf"}) {
        SCOPED_TRACE(name);
        const QByteArray before = ReadAll(Db(name));
        Settings().CurrentTableName = name;
        ScriptedMessages m;
        auto tables = CreateTableObjects(m);
        EXPECT_FALSE(OpenAllTables(*tables));   // choosing it later: refused, nothing else opened
        EXPECT_EQ(Settings().CurrentTableName, name);
        tables = CreateTableObjects(m);
        m.shown.clear();
        ASSERT_TRUE(OpenAllTables(*tables, true));   // at start: the default database instead
        ASSERT_EQ(m.shown.size(), 1u) << m.Texts().join(" | ").toStdString();
        EXPECT_TRUE(m.shown[0].Text.startsWith("Could not Open the database!\r" + Db(name)));
        EXPECT_EQ(m.shown[0].Kind, MessageKind::Error);
        EXPECT_EQ(Settings().CurrentTableName, "data.dbf");
        EXPECT_EQ(tables->RecordTable.TableName, "data.dbf");
        EXPECT_EQ(RecordCount(tables->RecordTable), 2);
        tables.reset();
        EXPECT_EQ(ReadAll(Db(name)), before);
    }
}

// A record table whose layout no longer matches the template (a field's
// type changed, the header one byte longer, which shifts every field) opens
// read-only with one message; nothing of it is written.
TEST_F(DamagedTablesTest, MismatchingLayoutOpensReadOnlyAndUnchanged)
{
    MakeDatabase(3);
    const QByteArray sound = ReadAll(Db("data.dbf"));
    const int titleType = 32 + 2 * 32 + 11;
    ASSERT_EQ(sound[titleType], 'C');
    QByteArray longer = sound;
    const quint16 header = Le16(sound, 8);
    longer[8] = char((header + 1) & 0xFF);
    longer[9] = char((header + 1) >> 8);
    QByteArray numeric = sound;
    numeric[titleType] = 'N';
    for (const QByteArray &damaged : {numeric, longer}) {
        WriteAll(Db("data.dbf"), damaged);
        ScriptedMessages m;
        auto tables = CreateTableObjects(m);
        ASSERT_TRUE(OpenAllTables(*tables)) << m.Texts().join(" | ").toStdString();
        ASSERT_EQ(m.shown.size(), 1u) << m.Texts().join(" | ").toStdString();
        EXPECT_EQ(m.shown[0].Kind, MessageKind::Warning);
        EXPECT_TRUE(m.shown[0].Text.contains("read-only")) << m.shown[0].Text.toStdString();
        EXPECT_TRUE(tables->RecordTable.ReadOnly);
        Cursor &c = tables->RecordTable.Cursor();
        c.first();
        EXPECT_THROW(c.edit(), qb::engine::EngineError);
        EXPECT_THROW(c.append(), qb::engine::EngineError);
        tables.reset();
        EXPECT_EQ(ReadAll(Db("data.dbf")), damaged);
    }
    WriteAll(Db("data.dbf"), sound);
    auto tables = OpenDatabase();
    EXPECT_FALSE(tables->RecordTable.ReadOnly);
    EXPECT_TRUE(messages.Texts().isEmpty());
}

// Creating a table from its template never overwrites a file of that table:
// with a directory where the record table should be, nothing is made and its
// memo and index files stay; companions found without their table are kept
// aside before a new table is made.
TEST_F(DamagedTablesTest, CreatingNeverOverwritesFilesOfTheTable)
{
    MakeDatabase(2);
    const QByteArray memos = ReadAll(Db("data.dbt")), index = ReadAll(Db("data.mdx"));
    ASSERT_TRUE(QFile::rename(Db("data.dbf"), Db("saved.dbf")));
    ASSERT_TRUE(QDir().mkdir(Db("data.dbf")));
    ScriptedMessages m;
    auto tables = CreateTableObjects(m);
    EXPECT_FALSE(OpenAllTables(*tables));
    tables.reset();
    ASSERT_EQ(m.shown.size(), 1u) << m.Texts().join(" | ").toStdString();
    EXPECT_TRUE(m.shown[0].Text.startsWith("Could not Open the database!\r" + Db("data.dbf") + " is in the way"))
        << m.shown[0].Text.toStdString();
    EXPECT_EQ(ReadAll(Db("data.dbt")), memos);
    EXPECT_EQ(ReadAll(Db("data.mdx")), index);
    EXPECT_TRUE(QFileInfo(Db("data.dbf")).isDir());
    EXPECT_TRUE(QDir(dbDir).entryList({"*.qbnew", "*.qbswitch"}).isEmpty());

    // The table put back opens with all its records (no stale switch).
    ASSERT_TRUE(QDir().rmdir(Db("data.dbf")));
    ASSERT_TRUE(QFile::rename(Db("saved.dbf"), Db("data.dbf")));
    {
        auto again = OpenDatabase();
        EXPECT_EQ(RecordCount(again->RecordTable), 2);
    }

    // copy.dbf lost, its memo file left: kept as copy.dbt.bad.
    const QByteArray copyMemos = ReadAll(Db("copy.dbt"));
    ASSERT_TRUE(QFile::remove(Db("copy.dbf")));
    messages.shown.clear();
    auto again = OpenDatabase();
    EXPECT_EQ(ReadAll(Db("copy.dbt.bad")), copyMemos);
    EXPECT_EQ(messages.Texts().filter("copy.dbt.bad").size(), 1);
}

// A catalog made again for a table that holds records goes on from its
// highest entry number; so does a counter that holds text or has no room left.
TEST_F(DamagedTablesTest, EntryNumbersGoOnFromTheHighestInTheTable)
{
    MakeDatabase(30);   // entry numbers 2 .. 31
    for (const char *f : {"master.dbf", "master.mdx", "master.cpg"})
        QFile::remove(Db(f));
    {
        auto tables = OpenDatabase();
        EXPECT_EQ(AddRecord(tables->RecordTable, "new"), 32);
    }
    QByteArray catalog = ReadAll(Db("master.dbf"));
    const int counterAt = Le16(catalog, 8) + 1 + 12 + 60 + 160;
    ASSERT_EQ(catalog.mid(counterAt, 10).trimmed(), "32");
    for (const QByteArray &counter : {QByteArray("   garbage"), QByteArray("9999999999")}) {
        SCOPED_TRACE(counter.toStdString());
        catalog = ReadAll(Db("master.dbf"));
        catalog.replace(counterAt, 10, counter);
        WriteAll(Db("master.dbf"), catalog);
        auto tables = OpenDatabase();
        const qint64 highest = HighestEntryNumber(Db("data.dbf"));
        EXPECT_EQ(AddRecord(tables->RecordTable, "after a bad counter"), highest + 1);
        EXPECT_FALSE(tables->RecordTable.Cursor().isBlank(0));
    }
}

// A switch journal beside the record table that names a file elsewhere is
// refused: the file is untouched, the journal kept aside, the user told once.
TEST_F(DamagedTablesTest, HostileJournalIsRefusedWithAMessage)
{
    MakeDatabase(2);
    const QString victim = MakeDir("elsewhere") + "/victim.txt";
    WriteAll(victim, "precious");
    const QByteArray journal = "QBSWITCH 2\ndelete\t" + victim.toUtf8() + "\t-\n";
    WriteAll(Db("data.qbswitch"), journal);
    ScriptedMessages m;
    auto tables = CreateTableObjects(m);
    ASSERT_TRUE(OpenAllTables(*tables));
    ASSERT_EQ(m.shown.size(), 1u) << m.Texts().join(" | ").toStdString();
    EXPECT_EQ(m.shown[0].Kind, MessageKind::Warning);
    EXPECT_TRUE(m.shown[0].Text.contains("was not carried out")) << m.shown[0].Text.toStdString();
    EXPECT_EQ(ReadAll(victim), "precious");
    EXPECT_EQ(ReadAll(Db("data.qbswitch.bad")), journal);
    EXPECT_EQ(RecordCount(tables->RecordTable), 2);
}
