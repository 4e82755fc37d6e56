// Table-wide operations and recovery: pack, regenerate, empty, copy, rename,
// delete; a missing, stale or dirty index; an interrupted file switch.
#include "expr.h"
#include "index_file.h"
#include "test_table_support.h"

#include <sys/stat.h>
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

namespace {

// A file's identity as a switch journal records it: inode, size, mtime.
std::string identity(const std::string &path)
{
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0)
        return "-";
    return std::to_string(uint64_t(st.st_ino)) + ":" + std::to_string(uint64_t(st.st_size)) + ":"
           + std::to_string(int64_t(st.st_mtim.tv_sec)) + "." + std::to_string(long(st.st_mtim.tv_nsec));
}

// Leaves data.<ext>.qbnew files of a pack of `path` (record 3 removed)
// beside the table, as a pack that died before its switch would.
void makePackedFiles(TempDir &dir, const std::string &path)
{
    copyTable(path, dir.file("packed.dbf"));
    {
        auto c = Cursor::open(dir.file("packed.dbf"), OpenMode::Exclusive);
        c->selectTag("IDX0");
        ASSERT_TRUE(c->findKey(Expression::keyOf(Value::numeric(Decimal::fromInteger(3)))));
        c->deleteRecord();
        c->pack();
    }
    for (const char *ext : {"dbf", "dbt", "mdx"})
        std::filesystem::rename(dir.file(std::string("packed.") + ext), dir.file(std::string("data.") + ext + ".qbnew"));
    std::filesystem::remove(dir.file("packed.cpg"));
}

std::string journalOf(TempDir &dir, std::initializer_list<const char *> exts)
{
    std::string list = "QBSWITCH 2\n";
    for (const char *ext : exts) {
        const std::string fresh = std::string("data.") + ext + ".qbnew", own = std::string("data.") + ext;
        list += "rename\t" + fresh + "\t" + own + "\t" + identity(dir.file(fresh)) + "\t" + identity(dir.file(own)) + "\n";
    }
    return list;
}

} // namespace

TEST_F(TableOps, InterruptedSwitchIsCompletedOnOpen)
{
    // A pack that died after writing its new files and its journal, and
    // after its first rename.
    makePackedFiles(dir, path);
    const std::string list = journalOf(dir, {"dbt", "mdx", "dbf"});
    std::filesystem::rename(dir.file("data.dbt.qbnew"), dir.file("data.dbt"));
    writeBytes(dir.file("data.qbswitch"), list);
    EXPECT_EQ(numbers("IDX0"), (Nos {"1", "2", "4", "5", "6"}));
    EXPECT_FALSE(std::filesystem::exists(dir.file("data.qbswitch")));
    EXPECT_TRUE(takeNotices().empty());
    auto c = Cursor::open(path);
    EXPECT_TRUE(c->check().empty());
    EXPECT_EQ(c->getText("NOTES"), "note 1\nmore");
}

// A journal may only move the table's own files, made by the operation it
// belongs to, over the files it found: anything else is set aside as
// "<journal>.bad" with a notice, and nothing is renamed or deleted.
TEST_F(TableOps, JournalNamingOtherFilesIsSetAsideUntouched)
{
    TempDir outside;
    const std::string victim = outside.file("victim.txt");
    writeBytes(victim, "keep me");
    writeBytes(dir.file("other.dbt"), "other table's memo");
    writeBytes(dir.file("data.dbf.qbnew"), "not a table");
    const std::string dbfBefore = readBytes(path), dbtBefore = readBytes(dir.file("data.dbt"));
    const std::string rel = std::filesystem::relative(victim, std::filesystem::path(path).parent_path()).string();
    const std::string newId = identity(dir.file("data.dbf.qbnew")), oldId = identity(path);
    const struct {
        const char *what;
        std::string body;
    } cases[] = {
        {"absolute rename", "rename\t" + dir.file("data.dbf.qbnew") + "\t" + victim + "\t" + newId + "\t-\n"},
        {"absolute delete", "delete\t" + victim + "\t-\n"},
        {"climbing name", "rename\tdata.dbf.qbnew\t" + rel + "\t" + newId + "\t-\n"},
        {"climbing delete", "delete\t../" + rel + "\t-\n"},
        {"other base name", "rename\tdata.dbf.qbnew\tother.dbt\t" + newId + "\t-\n"},
        {"other source", "rename\tother.dbt\tdata.dbt\t-\t-\n"},
        {"extension swap", "rename\tdata.dbf.qbnew\tdata.dbt\t" + newId + "\t-\n"},
        {"deletes the table", "delete\tdata.dbf\t" + oldId + "\n"},
        {"unknown step", "chmod\tdata.dbf\n"},
        // A stale journal: its new file is not the one it lists (changed
        // since), or the table it would replace is newer than the journal.
        {"changed new file", "rename\tdata.dbf.qbnew\tdata.dbf\t1:2:3.4\t" + oldId + "\n"},
        {"newer table", "rename\tdata.dbf.qbnew\tdata.dbf\t" + newId + "\t-\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        writeBytes(dir.file("data.qbswitch"), "QBSWITCH 2\n" + c.body);
        EXPECT_EQ(numbers("IDX0"), (Nos {"1", "2", "3", "4", "5", "6"}));
        EXPECT_FALSE(std::filesystem::exists(dir.file("data.qbswitch")));
        EXPECT_EQ(readBytes(dir.file("data.qbswitch.bad")), "QBSWITCH 2\n" + c.body);
        std::filesystem::remove(dir.file("data.qbswitch.bad"));
        const auto notices = takeNotices();
        ASSERT_EQ(notices.size(), 1u);
        EXPECT_NE(notices[0].find("was not carried out"), std::string::npos) << notices[0];
        EXPECT_EQ(readBytes(victim), "keep me");
        EXPECT_EQ(readBytes(dir.file("other.dbt")), "other table's memo");
        EXPECT_EQ(readBytes(dir.file("data.dbf.qbnew")), "not a table");
        EXPECT_EQ(readBytes(path), dbfBefore);
        EXPECT_EQ(readBytes(dir.file("data.dbt")), dbtBefore);
    }
    // A journal of the earlier format (full paths, no identities) is not trusted either.
    writeBytes(dir.file("data.qbswitch"), "QBSWITCH 1\nrename\t" + dir.file("data.dbf.qbnew") + "\t" + path + "\n");
    EXPECT_EQ(numbers("IDX0").size(), 6u);
    EXPECT_TRUE(std::filesystem::exists(dir.file("data.qbswitch.bad")));
    EXPECT_EQ(takeNotices().size(), 1u);
}

// A switch onto something that is not a file fails before it starts: no
// journal, no new file and no companion of the target replaced.
TEST_F(TableOps, SwitchOntoADirectoryChangesNothing)
{
    std::filesystem::create_directory(dir.file("copy.dbf"));
    writeBytes(dir.file("copy.dbt"), "memos of a table whose .dbf went astray");
    expectError(ErrorCode::InvalidArgument, [&] { copyTable(path, dir.file("copy.dbf")); });
    EXPECT_EQ(readBytes(dir.file("copy.dbt")), "memos of a table whose .dbf went astray");
    EXPECT_TRUE(std::filesystem::is_directory(dir.file("copy.dbf")));
    for (const auto &e : std::filesystem::directory_iterator(std::filesystem::path(path).parent_path())) {
        const std::string name = e.path().filename().string();
        EXPECT_EQ(name.find("qbnew"), std::string::npos) << name;
        EXPECT_EQ(name.find("qbswitch"), std::string::npos) << name;
    }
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
