// The template tables, opening the three tables of a database, the retry
// rule, entry numbers, moving, index recovery and the renumbering copy.
#include "test_tables_fixture.h"

#include "expr.h"
#include "settings.h"

#include <QDir>

#include <set>

using namespace qb::store;
using qb::engine::Cursor;
using qb::engine::OpenMode;

namespace {

std::string KindsOf(const std::vector<qb::engine::FieldDescriptor> &fields, size_t from)
{
    std::string kinds;
    for (size_t i = from; i < fields.size(); ++i)
        kinds += fields[i].type;
    return kinds;
}

// Records which hooks ran.
class RecordingHooks : public TViewHooks {
public:
    std::vector<std::string> calls;
    void OnRecordTableOpened(TTable &table, bool isNew) override
    {
        calls.push_back(std::string(isNew ? "new " : "opened ") + table.TableName.toStdString());
    }
    void OnAllTablesOpened() override { calls.push_back("all"); }
};

} // namespace

// The shipped templates are what the rest of the program relies on: the
// record page's field kinds, a long character field for the long-key rules,
// lookup lists wide enough for every lookup field, and tag expressions equal
// to the keys the sort order builds for entry order.
TEST_F(TablesTest, TemplatesHaveTheLayout)
{
    auto data = Cursor::open((templatesDir + "/data.dbf").toStdString(), OpenMode::ReadOnly);
    const auto &fields = data->fields();
    ASSERT_EQ(fields.size(), RecordFields.size());
    for (size_t i = 0; i < fields.size(); ++i) {
        EXPECT_EQ(fields[i].name, RecordFields[i].Name);
        EXPECT_EQ(fields[i].type, RecordFields[i].Type);
        EXPECT_EQ(fields[i].decimals, RecordFields[i].Decimals) << fields[i].name;
    }
    EXPECT_EQ(fields[0].type, 'N');
    EXPECT_EQ(fields[1].type, 'C');
    EXPECT_EQ(fields[1].width, 1);
    // L1..L24: text, lookups, currency (2 places), dates, picture, memo.
    EXPECT_EQ(KindsOf(fields, SystemFieldCount), "CCCCCNDDCCBCCCCCCCNCDCMB");
    EXPECT_EQ(fields[7].decimals, 2);
    EXPECT_EQ(fields[20].decimals, 2);
    EXPECT_GE(fields[2].width, 100);

    const int listWidth = ListFields[0].Width;
    for (int lookup : {2, 3, 9, 10, 15, 16, 20})
        EXPECT_LE(fields[size_t(lookup + 1)].width, listWidth) << "L" << lookup;

    std::set<std::string> names;
    for (const auto &f : fields)
        EXPECT_TRUE(names.insert(f.name).second) << f.name;

    const std::string entryKey = "STR(" + fields[0].name + ", 20, 4)";
    const auto tags = data->tags();
    ASSERT_EQ(tags.size(), 2u);
    EXPECT_EQ(tags[0].name, "IDX0");
    EXPECT_EQ(tags[0].expression, entryKey);
    EXPECT_FALSE(tags[0].descending);
    EXPECT_EQ(tags[1].name, "IDX1");
    EXPECT_EQ(tags[1].expression, fields[1].name + "+" + entryKey);
    EXPECT_FALSE(tags[1].descending);
    EXPECT_EQ(data->recordCount(), 0u);

    auto master = Cursor::open((templatesDir + "/master.dbf").toStdString(), OpenMode::ReadOnly);
    ASSERT_EQ(master->fieldCount(), 4);
    EXPECT_EQ(KindsOf(master->fields(), 0), "CCCN");
    EXPECT_EQ(master->fields()[0].width, 12);
    ASSERT_EQ(master->tags().size(), 1u);
    EXPECT_EQ(master->tags()[0].name, "IDX0");
    EXPECT_EQ(master->tags()[0].expression, master->fields()[0].name);

    auto list = Cursor::open((templatesDir + "/list.dbf").toStdString(), OpenMode::ReadOnly);
    EXPECT_EQ(KindsOf(list->fields(), 0), "C");
    ASSERT_EQ(list->tags().size(), 1u);
    EXPECT_EQ(list->tags()[0].name, "IDX");

    EXPECT_TRUE(QFile::exists(templatesDir + "/DATA.MDX"));
}

// A database directory with nothing in it gets its three tables; the first
// records get entry numbers 2, 3, ... and reopening changes nothing.
TEST_F(TablesTest, EmptyDirectoryGetsTheThreeTables)
{
    RecordingHooks hooks;
    {
        auto tables = OpenDatabase(&hooks);
        EXPECT_EQ(messages.Texts(), QStringList{"Could not Open the database! A new database will be created."});
        EXPECT_EQ(messages.shown[0].Kind, MessageKind::Warning);
        EXPECT_EQ(hooks.calls, (std::vector<std::string>{"new data.dbf", "all"}));
        EXPECT_EQ(CurrentTables(), tables.get());

        EXPECT_EQ(RecordCount(tables->RecordTable), 0);
        EXPECT_EQ(tables->Catalog.Cursor().selectedTag(), "IDX0");
        EXPECT_EQ(tables->Catalog.Cursor().getText(0), "data.dbf");

        // Field classes and decimals follow the table.
        FieldSet strings, memos, blobs;
        for (size_t f = SystemFieldCount; f < RecordFields.size(); ++f) {
            const char t = RecordFields[f].Type;
            (t == 'C' ? strings : t == 'M' ? memos : blobs).set(f, t == 'C' || t == 'M' || t == 'B');
        }
        EXPECT_EQ(StringFields(), strings);
        EXPECT_EQ(MemoFields(), memos);
        EXPECT_EQ(BlobFields(), blobs);
        EXPECT_EQ(MemoFields().count(), 1u);
        EXPECT_EQ(BlobFields().count(), 2u);
        ASSERT_EQ(tables->RecordTable.Decimals.size(), RecordFields.size());
        EXPECT_EQ(tables->RecordTable.Decimals[7], 2);
        EXPECT_EQ(tables->RecordTable.Decimals[2], -1);

        EXPECT_EQ(AddRecord(tables->RecordTable, "First"), 2);
        EXPECT_EQ(AddRecord(tables->RecordTable, "Second"), 3);
    }
    EXPECT_EQ(CurrentTables(), nullptr);

    EXPECT_EQ(Column(DbFile("master.dbf"), "FILENAME"), std::vector<std::string>{"data.dbf"});
    EXPECT_EQ(Column(DbFile("master.dbf"), "DBNAME"), std::vector<std::string>{"data.dbf"});
    EXPECT_EQ(Column(DbFile("master.dbf"), "DESCRIPT"), std::vector<std::string>{""});
    EXPECT_EQ(Column(DbFile("master.dbf"), "LASTENTRY"), std::vector<std::string>{"3"});
    EXPECT_EQ(Column(DbFile("copy.dbf"), "TITLE"), std::vector<std::string>{""});
    EXPECT_EQ(Column(DbFile("copy.dbf"), "ENTRYNO"), std::vector<std::string>{""});
    EXPECT_TRUE(TagNames(DbFile("copy.dbf")).empty());
    EXPECT_EQ(TagNames(DbFile("data.dbf")), (std::vector<std::string>{"IDX0", "IDX1"}));
    EXPECT_EQ(Column(DbFile("data.dbf"), "ENTRYNO"), (std::vector<std::string>{"2", "3"}));

    messages.shown.clear();
    hooks.calls.clear();
    auto tables = OpenDatabase(&hooks);
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_EQ(hooks.calls, (std::vector<std::string>{"opened data.dbf", "all"}));
    EXPECT_EQ(RecordCount(tables->CopyBuffer), 1);
    EXPECT_EQ(AddRecord(tables->RecordTable, "Third"), 4);
    EXPECT_EQ(Column(DbFile("master.dbf"), "FILENAME").size(), 1u);
}

// Each database of a directory has its own counter in the catalog.
TEST_F(TablesTest, EachTableHasItsOwnCounter)
{
    {
        auto tables = OpenDatabase();
        EXPECT_EQ(AddRecord(tables->RecordTable, "a"), 2);
        EXPECT_EQ(AddRecord(tables->RecordTable, "b"), 3);
    }
    Settings().CurrentTableName = "data_1.dbf";
    auto tables = OpenDatabase();
    EXPECT_EQ(AddRecord(tables->RecordTable, "c"), 2);
    EXPECT_TRUE(SetCatalogCounter(tables->Catalog, 40, "data_1.dbf"));
    EXPECT_EQ(AddRecord(tables->RecordTable, "d"), 41);
    EXPECT_EQ(Column(DbFile("master.dbf"), "LASTENTRY"), (std::vector<std::string>{"3", "41"}));
    EXPECT_EQ(Column(DbFile("data.dbf"), "TITLE").size(), 2u);
}

// Two handles on one catalog (two programs): each number is read under the
// entry's lock, so a handle that read the counter earlier does not hand out
// a number the other one has issued since.
TEST_F(TablesTest, EntryNumbersAreReadUnderTheLock)
{
    auto first = OpenDatabase();
    ScriptedMessages otherMessages;
    auto second = CreateTableObjects(otherMessages);
    ASSERT_TRUE(OpenAllTables(*second));
    EXPECT_EQ(first->Catalog.Cursor().getText("LASTENTRY"), "1");

    EXPECT_EQ(AddRecord(second->RecordTable, "from the second"), 2);
    EXPECT_EQ(AddRecord(second->RecordTable, "from the second"), 3);
    EXPECT_EQ(AddRecord(first->RecordTable, "from the first"), 4);
    EXPECT_EQ(AddRecord(second->RecordTable, "from the second"), 5);

    // A record whose entry number is set already keeps it.
    auto &c = first->RecordTable.Cursor();
    c.append();
    EXPECT_EQ(c.getText(0), "6");
    c.setText(0, "77");
    EXPECT_EQ(NextEntryNumber(first->Catalog, c, "data.dbf"), 7);
    EXPECT_EQ(c.getText(0), "77");
    c.cancel();
}

// An existing record table that will not open is never replaced by an empty
// one: the user's records stay, the open fails with a message.
TEST_F(TablesTest, UnopenableRecordTableIsKept)
{
    {
        auto tables = OpenDatabase();
        AddRecord(tables->RecordTable, "keep me");
    }
    messages.shown.clear();
    auto blocker = Cursor::open(DbFile("data.dbf"), OpenMode::Exclusive);
    messages.answers = {false};
    auto tables = CreateTableObjects(messages);
    EXPECT_FALSE(OpenAllTables(*tables));
    EXPECT_EQ(messages.Texts(),
              (QStringList{"Cannot open the file: data.dbf\rRetry?", "Could not Open the database!\r" + dbDir + "/data.dbf"}));
    EXPECT_FALSE(tables->RecordTable.Active());
    blocker.reset();
    EXPECT_EQ(Column(DbFile("data.dbf"), "TITLE"), std::vector<std::string>{"keep me"});
}

// The retry rule: ten silent retries, then a question on every further
// failure of a shared open; an exclusive open gives up without one.
TEST_F(TablesTest, RetryRule)
{
    struct Case {
        int failures;          // attempts that fail before one succeeds (-1: all fail)
        bool exclusive;
        std::deque<bool> answers;
        bool result;
        int attempts;
        int questions;
    };
    const Case cases[] = {
        {0, false, {}, true, 1, 0},
        {10, false, {}, true, 11, 0},
        {11, false, {true}, true, 12, 1},
        {13, false, {true, true, true}, true, 14, 3},
        {-1, false, {true, false}, false, 12, 2},
        {10, true, {}, true, 11, 0},
        {-1, true, {}, false, 11, 0},
    };
    for (const Case &k : cases) {
        ScriptedMessages m;
        m.answers = k.answers;
        int attempts = 0;
        const bool result = RunWithRetries(
            [&] {
                ++attempts;
                if (k.failures < 0 || attempts <= k.failures)
                    throw qb::engine::EngineError(qb::engine::ErrorCode::TableInUse, "in use");
            },
            "data.dbf", k.exclusive, m);
        SCOPED_TRACE(testing::Message() << "failures " << k.failures << " exclusive " << k.exclusive);
        EXPECT_EQ(result, k.result);
        EXPECT_EQ(attempts, k.attempts);
        ASSERT_EQ(int(m.shown.size()), k.questions);
        for (const auto &shown : m.shown) {
            EXPECT_EQ(shown.Text, "Cannot open the file: data.dbf\rRetry?");
            EXPECT_EQ(shown.Kind, MessageKind::Warning);
            EXPECT_TRUE(shown.Question);
        }
        EXPECT_TRUE(m.answers.empty());
    }
}

// The same rule against a table another cursor holds exclusively: the
// question comes, and Yes after the holder let go opens it.
TEST_F(TablesTest, OpenIfPresentWaitsForAnExclusiveHolder)
{
    OpenDatabase().reset();
    auto blocker = Cursor::open(DbFile("data.dbf"), OpenMode::Exclusive);

    TTable exclusive;
    ActingMessages m;
    EXPECT_FALSE(OpenIfPresent(exclusive, "data.dbf", true, m));
    EXPECT_TRUE(m.shown.empty());
    EXPECT_FALSE(exclusive.Active());

    TTable shared;
    m.answers = {true, true};
    int asked = 0;
    m.onAsk = [&] {
        if (++asked == 2)
            blocker.reset();
    };
    EXPECT_TRUE(OpenIfPresent(shared, "data.dbf", false, m));
    EXPECT_EQ(asked, 2);
    EXPECT_TRUE(shared.Active());
    EXPECT_EQ(shared.DatabaseName, dbDir);

    EXPECT_FALSE(OpenIfPresent(shared, "missing.dbf", false, m));
    EXPECT_FALSE(OpenIfPresent(shared, "../db/data.dbf", false, m));
    EXPECT_EQ(asked, 2);
}

// GoToPosition counts from 0; at or past the count the table is at its end.
TEST_F(TablesTest, GoToPosition)
{
    auto tables = OpenDatabase();
    for (const char *t : {"a", "b", "c"})
        AddRecord(tables->RecordTable, t);
    TTable &table = tables->RecordTable;
    table.Cursor().selectTag("IDX0");
    struct Case {
        qint64 n;
        bool eof;
        std::string entry;   // entry number of the record it stands on
    } cases[] = {{0, false, "2"}, {1, false, "3"}, {2, false, "4"}, {3, true, "4"}, {10, true, "4"}};
    for (const Case &k : cases) {
        SCOPED_TRACE(k.n);
        EXPECT_TRUE(GoToPosition(table, k.n));
        EXPECT_EQ(table.Cursor().eof(), k.eof);
        EXPECT_EQ(table.Cursor().getText(0), k.entry);
    }
    TTable closed;
    EXPECT_FALSE(GoToPosition(closed, 0));
    EXPECT_EQ(RecordCount(closed), 0);
}

// A record table whose index file was deleted opens again with the template
// index copied in, rebuilt for its records.
TEST_F(TablesTest, LostIndexIsRestored)
{
    {
        auto tables = OpenDatabase();
        for (const char *t : {"one", "two", "three"})
            AddRecord(tables->RecordTable, t);
    }
    ASSERT_TRUE(QFile::remove(dbDir + "/data.mdx"));

    TTable table;
    table.DatabaseName = dbDir;
    table.TableName = "data.dbf";
    table.IndexName = "IDX0";
    EXPECT_TRUE(EnsureOpen(table));
    EXPECT_TRUE(QFile::exists(dbDir + "/data.mdx"));
    EXPECT_EQ(RecordCount(table), 3);
    EXPECT_TRUE(table.Cursor().findKey(qb::engine::Expression::strKey(qb::engine::Decimal::fromInteger(3), 4)));
    EXPECT_EQ(table.Cursor().getText("TITLE"), "two");
    EXPECT_TRUE(table.Cursor().check().empty());
    EXPECT_TRUE(EnsureOpen(table));
    table.Close();

    // Opening the database does the same, without a question.
    ASSERT_TRUE(QFile::remove(dbDir + "/data.mdx"));
    auto tables = OpenDatabase();
    EXPECT_TRUE(messages.Texts().filter("Retry").isEmpty());
    EXPECT_EQ(RecordCount(tables->RecordTable), 3);

    // Without the template index there is nothing to restore.
    tables.reset();
    ASSERT_TRUE(QFile::remove(dbDir + "/data.mdx"));
    Settings().ProgramDir = programDir;
    EXPECT_FALSE(EnsureOpen(table));
    EXPECT_FALSE(QFile::exists(dbDir + "/data.mdx"));
}

// The renumbering copy: every record copied in tag order, renumbered from 1;
// a record whose memo cannot be read keeps its other fields and is counted.
TEST_F(TablesTest, RenumberingCopy)
{
    {
        auto tables = OpenDatabase();
        auto &c = tables->RecordTable.Cursor();
        for (int i = 0; i < 5; ++i)
            AddRecord(tables->RecordTable, "skip");   // burn numbers 2..6
        c.selectTag("IDX0");
        while (c.recordCount() > 0) {
            c.first();
            c.deleteRecord();
        }
        const char *titles[] = {"Alpha", "Beta", "Gamma"};
        for (const char *t : titles) {
            c.append();
            c.setText("TITLE", t);
            c.setText("PRICE", "12.50");
            c.setText("VDATE", "20240229");
            c.setText("NOTES", std::string("notes of ") + t);
            c.writeBlob("PICTURE", std::string("\x89PNG\0\x01", 6) + t);
            c.post();
        }
    }
    // Damage Beta's memo: point it past the end of the memo file.
    {
        auto c = Cursor::open(DbFile("data.dbf"), OpenMode::ReadOnly);
        const auto info = c->info();
        int offset = 1;
        const int notes = c->fieldIndex("NOTES");
        for (int f = 0; f < notes; ++f)
            offset += c->fields()[size_t(f)].width;
        c->close();
        QFile dbf(dbDir + "/data.dbf");
        ASSERT_TRUE(dbf.open(QIODevice::ReadWrite));
        // Physical record 7 is Beta (six before it: five skipped and Alpha).
        ASSERT_TRUE(dbf.seek(info.headerLength + 6 * info.recordLength + offset));
        ASSERT_EQ(dbf.write("    999999"), 10);
    }

    CreateFromTemplate("copy_target.dbf", false);
    TTable source, target;
    source.DatabaseName = target.DatabaseName = dbDir;
    source.TableName = "data.dbf";
    source.IndexName = "IDX0";
    target.TableName = "copy_target.dbf";
    target.Exclusive = true;
    ASSERT_TRUE(EnsureOpen(source));
    ASSERT_TRUE(EnsureOpen(target));
    std::vector<std::pair<qint64, qint64>> steps;
    int failures = -1;
    EXPECT_EQ(CopyRecordsRenumbered(source, target, failures,
                                    [&](qint64 pos, qint64 max) { steps.push_back({pos, max}); }),
              4);
    EXPECT_EQ(failures, 1);
    EXPECT_FALSE(target.Active());
    EXPECT_EQ(steps, (std::vector<std::pair<qint64, qint64>>{{0, 3}, {1, 3}, {2, 3}, {3, 3}}));

    const std::string copy = DbFile("copy_target.dbf");
    EXPECT_EQ(Column(copy, "ENTRYNO"), (std::vector<std::string>{"1", "2", "3"}));
    EXPECT_EQ(Column(copy, "TITLE"), (std::vector<std::string>{"Alpha", "Beta", "Gamma"}));
    EXPECT_EQ(Column(copy, "NOTES"), (std::vector<std::string>{"notes of Alpha", "", "notes of Gamma"}));
    EXPECT_EQ(Column(copy, "PRICE"), (std::vector<std::string>{"12.50", "12.50", "12.50"}));
    EXPECT_EQ(Column(copy, "VDATE"), (std::vector<std::string>{"20240229", "20240229", "20240229"}));
    auto c = Cursor::open(copy, OpenMode::ReadOnly);
    c->last();
    EXPECT_EQ(c->readBlob("PICTURE"), std::string("\x89PNG\0\x01", 6) + "Gamma");
    EXPECT_TRUE(c->isBlank("IDATE"));
    EXPECT_TRUE(c->isBlank("CUSTOM4"));
    c->close();

    // An empty source leaves the target empty.
    CreateFromTemplate("empty_source.dbf", true);
    CreateFromTemplate("empty_target.dbf", false);
    TTable emptySource, emptyTarget;
    emptySource.DatabaseName = emptyTarget.DatabaseName = dbDir;
    emptySource.TableName = "empty_source.dbf";
    emptyTarget.TableName = "empty_target.dbf";
    ASSERT_TRUE(EnsureOpen(emptySource));
    ASSERT_TRUE(EnsureOpen(emptyTarget));
    EXPECT_EQ(CopyRecordsRenumbered(emptySource, emptyTarget, failures), 1);
    EXPECT_EQ(failures, 0);
    EXPECT_TRUE(Column(DbFile("empty_target.dbf"), "TITLE").empty());
}

// Creating from the template replaces an existing table only with a complete
// copy, and never reaches outside the directory.
TEST_F(TablesTest, CreateFromTemplate)
{
    {
        auto tables = OpenDatabase();
        AddRecord(tables->RecordTable, "old");
    }
    CreateFromTemplate("data.dbf", true);
    EXPECT_TRUE(Column(DbFile("data.dbf"), "TITLE").empty());
    EXPECT_EQ(TagNames(DbFile("data.dbf")), (std::vector<std::string>{"IDX0", "IDX1"}));

    const QString backup = MakeDir("db/BACKUP");
    CreateFromTemplate("data.dbf", false, backup);
    EXPECT_TRUE(TagNames((backup + "/data.dbf").toStdString()).empty());

    for (const QString bad : {"../data.dbf", "", "a/b.dbf"})
        EXPECT_THROW(CreateFromTemplate(bad, true), qb::engine::EngineError) << bad.toStdString();
    EXPECT_FALSE(QFile::exists(root + "/data.dbf"));

    // A table in use is not replaced.
    auto holder = Cursor::open(DbFile("data.dbf"), OpenMode::Shared);
    holder->append();
    holder->setText("TITLE", "in use");
    holder->post();
    EXPECT_THROW(CreateFromTemplate("data.dbf", true), qb::engine::EngineError);
    holder.reset();
    EXPECT_EQ(Column(DbFile("data.dbf"), "TITLE"), std::vector<std::string>{"in use"});
}

// The catalog or the copy buffer that exists but will not open fails the
// open with its message, and is not replaced.
TEST_F(TablesTest, CatalogAndCopyBufferFailures)
{
    OpenDatabase().reset();
    struct Case {
        const char *file;
        const char *message;
    } cases[] = {{"master.dbf", "Could not Open the Master.dbf file!"},
                 {"copy.dbf", "Could not Open the Copy/Paste file!"}};
    for (const Case &k : cases) {
        SCOPED_TRACE(k.file);
        auto blocker = Cursor::open(DbFile(k.file), OpenMode::Exclusive);
        ScriptedMessages m;
        m.answers = {false};
        auto tables = CreateTableObjects(m);
        EXPECT_FALSE(OpenAllTables(*tables));
        EXPECT_EQ(m.Texts().last(), k.message);
        EXPECT_EQ(m.shown.back().Kind, MessageKind::Error);
    }
    EXPECT_EQ(Column(DbFile("master.dbf"), "FILENAME"), std::vector<std::string>{"data.dbf"});
    EXPECT_EQ(Column(DbFile("copy.dbf"), "TITLE").size(), 1u);

    // Without templates a missing catalog cannot be made.
    QFile::remove(dbDir + "/master.dbf");
    Settings().ProgramDir = programDir;
    ScriptedMessages m;
    auto tables = CreateTableObjects(m);
    EXPECT_FALSE(OpenAllTables(*tables));
    EXPECT_EQ(m.Texts(), QStringList{"Could not Open the Master.dbf file!"});
}
