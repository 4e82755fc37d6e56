// Table-wide operations and recovery: pack, regenerate, empty, copy, rename,
// delete; a missing, stale or dirty index; an interrupted file switch.
#include "expr.h"
#include "index_file.h"
#include "test_table_support.h"

#include <sys/wait.h>
#include <unistd.h>

using namespace qb::engine;
using namespace qb::engine::testing;

namespace {

class TableOps : public ::testing::Test {
protected:
    void SetUp() override
    {
        path = dir.file("data.dbf");
        createTable(path, parseFields({"NO:N:6", "TITLE:C:20", "NOTES:M", "PIC:B"}));
        auto c = Cursor::open(path, OpenMode::Exclusive);
        c->addTag({"IDX0", "NO", false});
        c->addTag({"IDX1", "UPPER(TITLE)", true});
        c->addTag({"MEMO", "UPPER(MLINE(NOTES, 1))", false});
        for (int i = 1; i <= 6; ++i) {
            c->append();
            c->setDecimal("NO", Decimal::fromInteger(i));
            c->setText("TITLE", "title " + std::to_string(i));
            c->setText("NOTES", "note " + std::to_string(i) + "\nmore");
            c->writeBlob("PIC", std::string(600 + i, char(i)));
            c->post();
        }
    }
    // NO values in the order of a tag (or physical order).
    std::vector<std::string> numbers(const std::string &tag)
    {
        auto c = Cursor::open(path, OpenMode::ReadOnly);
        c->selectTag(tag);
        return column(*c, 0);
    }
    void deleteNumbers(std::initializer_list<int> nos)
    {
        auto c = Cursor::open(path);
        c->selectTag("IDX0");
        for (int n : nos) {
            ASSERT_TRUE(c->findKey(Expression::keyOf(Value::numeric(Decimal::fromInteger(n)))));
            c->deleteRecord();
        }
    }
    TempDir dir;
    std::string path;
};

using Nos = std::vector<std::string>;

} // namespace

TEST_F(TableOps, PackRemovesDeletedRecordsAndKeepsEverythingElse)
{
    deleteNumbers({2, 5});
    // Edits leave old memo blocks behind; pack gives the space back.
    {
        auto c = Cursor::open(path);
        for (int round = 0; round < 3; ++round)
            for (bool ok = c->first(); ok; ok = c->next()) {
                c->edit();
                c->setText("NOTES", c->getText("NOTES") + "!");
                c->post();
            }
    }
    const auto before = std::filesystem::file_size(dir.file("data.dbt"));
    packTable(path);
    EXPECT_LT(std::filesystem::file_size(dir.file("data.dbt")), before);
    auto c = Cursor::open(path);
    EXPECT_EQ(c->info().headerRecords, 4u);
    EXPECT_EQ(column(*c, 0), (Nos {"1", "3", "4", "6"}));
    c->selectTag("IDX1");
    EXPECT_EQ(column(*c, 0), (Nos {"6", "4", "3", "1"}));
    c->selectTag("MEMO");
    ASSERT_TRUE(c->findKey("NOTE 4"));
    EXPECT_EQ(c->getText("NO"), "4");
    EXPECT_EQ(c->readBlob("PIC"), std::string(604, char(4)));
    EXPECT_TRUE(c->check().empty());
    // Nothing of the switch is left behind.
    for (const auto &e : std::filesystem::directory_iterator(dir.file("")))
        EXPECT_EQ(e.path().filename().string().find("qb"), std::string::npos) << e.path();
}

TEST_F(TableOps, PackThroughAnExclusiveCursorKeepsItUsable)
{
    deleteNumbers({1});
    auto c = Cursor::open(path, OpenMode::Exclusive);
    c->selectTag("IDX0");
    c->pack();
    EXPECT_EQ(c->selectedTag(), "IDX0");
    EXPECT_EQ(column(*c, 0), (Nos {"2", "3", "4", "5", "6"}));
    appendTexts(*c, {"7", "seven"});
    EXPECT_EQ(c->recordCount(), 6u);
    EXPECT_TRUE(c->check().empty());
}

TEST_F(TableOps, RegenerateEmptyAndDeleteIndexTags)
{
    regenerateIndexes(path);
    EXPECT_EQ(numbers("IDX1"), (Nos {"6", "5", "4", "3", "2", "1"}));
    {
        auto c = Cursor::open(path, OpenMode::Exclusive);
        expectError(ErrorCode::InvalidArgument, [&] { c->addTag({"idx0", "TITLE", false}); });
        expectError(ErrorCode::Expression, [&] { c->addTag({"BAD", "UPPER(NOSUCH)", false}); });
        c->deleteTag("MEMO");
        expectError(ErrorCode::NotFound, [&] { c->deleteTag("MEMO"); });
        EXPECT_EQ(c->tags().size(), 2u);
    }
    emptyTable(path);
    auto c = Cursor::open(path);
    EXPECT_EQ(c->recordCount(), 0u);
    EXPECT_EQ(c->tags().size(), 2u);
    appendTexts(*c, {"9", "nine"});
    c->selectTag("IDX1");
    EXPECT_EQ(column(*c, 0), (Nos {"9"}));
    EXPECT_TRUE(c->check().empty());
}

TEST_F(TableOps, CopyRenameAndDeleteTakeEveryFileAlong)
{
    const std::string copy = dir.file("COPY.DBF");
    copyTable(path, copy);
    for (const char *f : {"COPY.DBF", "COPY.DBT", "COPY.MDX", "COPY.CPG"})
        EXPECT_TRUE(std::filesystem::exists(dir.file(f))) << f;
    {
        auto c = Cursor::open(dir.file("copy.dbf"));
        c->selectTag("IDX1");
        EXPECT_EQ(column(*c, 0), (Nos {"6", "5", "4", "3", "2", "1"}));
        c->first();
        EXPECT_EQ(c->getText("NOTES"), "note 6\nmore");
        EXPECT_TRUE(c->check().empty());
    }
    // Copying over an existing table replaces it whole, unless it is in use.
    createTable(dir.file("small.dbf"), parseFields({"X:C:1"}));
    {
        auto busy = Cursor::open(dir.file("small.dbf"));
        expectError(ErrorCode::TableInUse, [&] { copyTable(path, dir.file("small.dbf")); });
    }
    copyTable(path, dir.file("small.dbf"));
    EXPECT_EQ(Cursor::open(dir.file("small.dbf"))->fieldCount(), 4);

    renameTable(copy, dir.file("moved.dbf"));
    EXPECT_FALSE(findTable(copy));
    expectError(ErrorCode::InvalidArgument, [&] { renameTable(dir.file("moved.dbf"), path); });
    {
        auto c = Cursor::open(dir.file("moved.dbf"));
        EXPECT_EQ(c->tags().size(), 3u);
        EXPECT_EQ(c->readBlob("PIC"), std::string(601, char(1)));
    }
    deleteTable(dir.file("moved.dbf"));
    for (const char *f : {"moved.dbf", "moved.dbt", "moved.mdx", "moved.cpg"})
        EXPECT_FALSE(std::filesystem::exists(dir.file(f))) << f;
    expectError(ErrorCode::NotFound, [&] { deleteTable(dir.file("moved.dbf")); });
}

TEST_F(TableOps, MissingIndexIsNotFoundNamingIt)
{
    std::filesystem::rename(dir.file("data.mdx"), dir.file("saved.mdx"));
    const std::string msg = expectError(ErrorCode::NotFound, [&] { Cursor::open(path); });
    EXPECT_NE(msg.find("data.mdx"), std::string::npos) << msg;
    EXPECT_EQ(indexPathOf(path), dir.file("data.mdx"));
    // Restored beside it (in another case), it is found and used.
    std::filesystem::rename(dir.file("saved.mdx"), dir.file("DATA.MDX"));
    auto c = Cursor::open(path);
    c->selectTag("IDX0");
    EXPECT_EQ(c->recordCount(), 6u);
    // Tables made without an index (or by other programs) open with no tags.
    CreateOptions noIndex;
    noIndex.withIndex = false;
    createTable(dir.file("plain.dbf"), parseFields({"A:C:1"}), noIndex);
    EXPECT_FALSE(std::filesystem::exists(dir.file("plain.mdx")));
    EXPECT_TRUE(Cursor::open(dir.file("plain.dbf"))->tags().empty());
}

TEST_F(TableOps, StaleIndexIsRebuiltOnOpen)
{
    const std::string old = readBytes(dir.file("data.mdx"));
    {
        auto c = Cursor::open(path);
        appendTexts(*c, {"7", "title 7"});
        c->first();
        c->deleteRecord();
    }
    // An index from before those changes (restored from a template or a
    // backup) no longer matches the table: the tags are rebuilt.
    writeBytes(dir.file("DATA.MDX.tmp"), old);
    std::filesystem::remove(dir.file("data.mdx"));
    std::filesystem::rename(dir.file("DATA.MDX.tmp"), dir.file("DATA.MDX"));
    auto c = Cursor::open(path);
    EXPECT_TRUE(c->check().empty());
    c->selectTag("IDX0");
    EXPECT_EQ(column(*c, 0), (Nos {"2", "3", "4", "5", "6", "7"}));

    // A record added by another program (header count and record bytes only).
    c.reset();
    std::string dbf = readBytes(path);
    const size_t h = le16At(dbf, 8), len = le16At(dbf, 10);
    std::string rec(len, ' ');
    rec.replace(1, 6, "     8");
    rec.replace(7, 5, "TITLE");
    dbf.insert(dbf.size() - 1, rec);
    dbf[4] = char(uint8_t(dbf[4]) + 1);
    writeBytes(path, dbf);
    ASSERT_EQ(dbf.size(), h + 8 * len + 1);
    EXPECT_EQ(numbers("IDX0").back(), "8");
    EXPECT_TRUE(Cursor::open(path)->check().empty());
}

TEST_F(TableOps, IndexLeftDirtyByAKilledWriterIsRebuilt)
{
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // The writer dies between its posts and the end of its index update.
        try {
            auto c = Cursor::open(path);
            c->beginBulk();
            for (int i = 7; i <= 9; ++i)
                appendTexts(*c, {std::to_string(i), "bulk " + std::to_string(i)});
            ::_exit(0);   // no cursor destructor: the update is never ended
        } catch (...) {
            ::_exit(2);
        }
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    {
        auto ix = IndexFile::open(dir.file("data.mdx"), false);
        EXPECT_TRUE(ix->dirty());
    }
    auto c = Cursor::open(path, OpenMode::ReadOnly);
    EXPECT_TRUE(c->check().empty());
    c->selectTag("IDX1");
    EXPECT_EQ(c->recordCount(), 9u);
    ASSERT_TRUE(c->findKey("BULK 8"));
    EXPECT_EQ(c->getText("NO"), "8");
}

TEST_F(TableOps, InterruptedSwitchIsCompletedOnOpen)
{
    // A pack that died after writing its new files and its switch list.
    deleteNumbers({3});
    copyTable(path, dir.file("packed.dbf"));
    packTable(dir.file("packed.dbf"));
    for (const char *ext : {"dbf", "dbt", "mdx"})
        std::filesystem::rename(dir.file(std::string("packed.") + ext), dir.file(std::string("data.") + ext + ".qbnew"));
    std::filesystem::remove(dir.file("packed.cpg"));
    std::string list = "QBSWITCH 1\n";
    for (const char *ext : {"dbt", "mdx", "dbf"})
        list += "rename\t" + dir.file(std::string("data.") + ext + ".qbnew") + "\t" + dir.file(std::string("data.") + ext) + "\n";
    writeBytes(dir.file("data.qbswitch"), list);
    EXPECT_EQ(numbers("IDX0"), (Nos {"1", "2", "4", "5", "6"}));
    EXPECT_FALSE(std::filesystem::exists(dir.file("data.qbswitch")));
    EXPECT_TRUE(Cursor::open(path)->check().empty());
}

TEST_F(TableOps, UnusableIndexNeverKeepsTheRecordsFromOpening)
{
    // Garbage where the index should be: set aside, the table opens with a
    // fresh index (its tags cannot be known any more), every record intact.
    writeBytes(dir.file("data.mdx"), std::string(20000, '\x5A'));
    {
        auto c = Cursor::open(path);
        EXPECT_TRUE(c->tags().empty());
        EXPECT_EQ(c->recordCount(), 6u);
        EXPECT_EQ(c->getText("NOTES"), "note 1\nmore");
        EXPECT_TRUE(c->check().empty());
    }
    EXPECT_EQ(readBytes(dir.file("data.mdx.bad")), std::string(20000, '\x5A'));

    // An index restored from another table: tags on fields this table lacks
    // are dropped, the others are rebuilt from these records.
    createTable(dir.file("other.dbf"), parseFields({"NO:N:6", "OTHER:C:5"}));
    {
        auto o = Cursor::open(dir.file("other.dbf"), OpenMode::Exclusive);
        o->addTag({"IDX0", "NO", true});
        o->addTag({"OTH", "OTHER", false});
        appendTexts(*o, {"99", "x"});
    }
    std::filesystem::copy_file(dir.file("other.mdx"), dir.file("data.mdx"),
                               std::filesystem::copy_options::overwrite_existing);
    auto c = Cursor::open(path);
    ASSERT_EQ(c->tags().size(), 1u);
    c->selectTag("IDX0");
    EXPECT_EQ(column(*c, 0), (Nos {"6", "5", "4", "3", "2", "1"}));
    EXPECT_TRUE(c->check().empty());
}
