// Tables shared with other programs: entry numbers under concurrent creation,
// exclusive operations refused while another program has the table open, and
// an independent dBase reader reading the catalog and the copy buffer.
#include "test_tables_fixture.h"

#include <set>

using namespace qb::store;
using qb::engine::Cursor;
using qb::engine::OpenMode;

namespace {

// Runs the independent reader over a table: the field names, then each
// record's fields as "<kind>:<value>" (see tests/engine/interop_dbfread.py).
struct ReadBack {
    QStringList fieldNames;
    std::vector<QStringList> rows;
};

ReadBack ReadWithDbfread(const QString &table)
{
    ReadBack result;
    QProcess p;
    p.start("/usr/bin/python3", {qEnvironmentVariable("QB_SOURCE_DIR") + "/tests/engine/interop_dbfread.py", table,
                                 "utf-8"});
    EXPECT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    const QStringList lines = QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    if (lines.isEmpty())
        return result;
    result.fieldNames = lines[0].split(' ');
    for (qsizetype i = 1; i < lines.size(); ++i) {
        QStringList row;
        for (const QString &cell : lines[i].split(' '))
            row.append(QString::fromUtf8(QByteArray::fromBase64(cell.toLatin1())));
        result.rows.push_back(row);
    }
    return result;
}

} // namespace

// Several programs adding records at once never hand out one number twice,
// and the counter ends at the last number issued.
TEST_F(TablesTest, EntryNumbersUniqueAcrossProcesses)
{
    OpenDatabase().reset();
    constexpr int Children = 4;
    constexpr int PerChild = 40;
    std::vector<std::unique_ptr<TablesChild>> children;
    for (int i = 0; i < Children; ++i) {
        children.push_back(std::make_unique<TablesChild>(
            QStringList{"create", templatesDir, dbDir, QString::number(PerChild)}));
        ASSERT_EQ(children.back()->ReadLine(), "ready");
    }
    for (auto &child : children)
        child->WriteLine("go");
    for (auto &child : children) {
        EXPECT_EQ(child->ReadLine(), "done");
        EXPECT_EQ(child->Finish(), 0);
    }

    const auto numbers = Column(DbFile("data.dbf"), "ENTRYNO");
    ASSERT_EQ(numbers.size(), size_t(Children * PerChild));
    std::set<int> unique;
    for (const std::string &n : numbers)
        unique.insert(std::stoi(n));
    EXPECT_EQ(unique.size(), numbers.size());
    EXPECT_EQ(*unique.begin(), 2);
    EXPECT_EQ(*unique.rbegin(), 1 + Children * PerChild);
    EXPECT_EQ(Column(DbFile("master.dbf"), "LASTENTRY"),
              std::vector<std::string>{std::to_string(1 + Children * PerChild)});
}

// Reindex, pack and empty need the table to themselves: while another
// program has it open they fail with the message and leave the table open as
// it was; once it has gone they do their work.
TEST_F(TablesTest, ExclusiveOperationsNeedTheTableAlone)
{
    auto tables = OpenDatabase();
    TTable &table = tables->RecordTable;
    for (const char *t : {"one", "two", "three"})
        AddRecord(table, t);
    table.Close();
    table.IndexName = "IDX0";
    table.Open();
    table.Cursor().first();
    table.Cursor().deleteRecord();

    using Operation = std::function<bool(TTable &, TMessages &)>;
    const std::vector<std::pair<const char *, Operation>> operations = {
        {"regenerate", [](TTable &t, TMessages &m) { return RegenerateIndexes(t, m); }},
        {"pack", [](TTable &t, TMessages &m) { return PackTable(t, true, m); }},
        {"empty", [](TTable &t, TMessages &m) { return EmptyTable(t, m); }},
    };
    {
        TablesChild holder({"hold", dbDir + "/data.dbf"});
        ASSERT_EQ(holder.ReadLine(), "open");
        for (const auto &[name, run] : operations) {
            SCOPED_TRACE(name);
            ScriptedMessages m;
            EXPECT_FALSE(run(table, m));
            EXPECT_EQ(m.Texts(), QStringList{ExclusiveUseMessage});
            EXPECT_EQ(m.shown[0].Kind, MessageKind::Error);
            ASSERT_TRUE(table.Active());
            EXPECT_EQ(table.Cursor().selectedTag(), "IDX0");
            EXPECT_FALSE(table.Exclusive);
            EXPECT_EQ(RecordCount(table), 2);
        }
        EXPECT_EQ(holder.Finish(), 0);
    }

    ScriptedMessages m;
    EXPECT_TRUE(RegenerateIndexes(table, m));
    EXPECT_TRUE(table.Cursor().check().empty());
    EXPECT_TRUE(PackTable(table, true, m));
    EXPECT_EQ(table.Cursor().info().physicalRecords, 2u);
    EXPECT_EQ(table.Cursor().selectedTag(), "IDX0");
    EXPECT_TRUE(EmptyTable(table, m));
    EXPECT_TRUE(table.Active());
    EXPECT_EQ(RecordCount(table), 0);
    EXPECT_TRUE(m.shown.empty());

    // A closed table stays closed.
    table.Close();
    EXPECT_TRUE(PackTable(table, true, m));
    EXPECT_FALSE(table.Active());
}

// An independent dBase reader reads the catalog and the copy buffer the
// program creates.
TEST_F(TablesTest, IndependentReaderReadsCatalogAndCopyBuffer)
{
    const ReadBack shipped = ReadWithDbfread(templatesDir + "/master.dbf");
    EXPECT_EQ(shipped.fieldNames, (QStringList{"FILENAME", "DBNAME", "DESCRIPT", "LASTENTRY"}));
    EXPECT_TRUE(shipped.rows.empty());

    OpenDatabase().reset();
    const ReadBack master = ReadWithDbfread(dbDir + "/master.dbf");
    EXPECT_EQ(master.fieldNames, (QStringList{"FILENAME", "DBNAME", "DESCRIPT", "LASTENTRY"}));
    ASSERT_EQ(master.rows.size(), 1u);
    EXPECT_EQ(master.rows[0], (QStringList{"s:data.dbf", "s:data.dbf", "s:", "n:1"}));

    const ReadBack copy = ReadWithDbfread(dbDir + "/copy.dbf");
    ASSERT_EQ(copy.fieldNames.size(), qsizetype(RecordFields.size()));
    EXPECT_EQ(copy.fieldNames[0], "ENTRYNO");
    EXPECT_EQ(copy.fieldNames[2], "TITLE");
    ASSERT_EQ(copy.rows.size(), 1u);
    ASSERT_EQ(copy.rows[0].size(), qsizetype(RecordFields.size()));
    EXPECT_EQ(copy.rows[0][0], "0:");   // no entry number
    EXPECT_EQ(copy.rows[0][2], "s:");   // empty title
}
