// The renumbering whole-table copy: live records only, renumbered, memos
// carried over, the template's tags built (or none), a damaged memo counted,
// and a table of another layout refused with nothing left behind.
#include "table.h"
#include "table_copy.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <stdlib.h>

using namespace qb::engine;
namespace {

// A fresh directory, removed with its contents at the end.
class TempDir {
public:
    TempDir()
    {
        std::string templ = (std::filesystem::temp_directory_path() / "qbcopyXXXXXX").string();
        path_ = ::mkdtemp(templ.data());
    }
    ~TempDir() { std::filesystem::remove_all(path_); }
    std::string file(const std::string &name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

const std::vector<FieldDescriptor> kFields = {{"ID", 'N', 6, 0}, {"NAME", 'C', 20, 0}, {"NOTE", 'M', 10, 0}};

std::vector<std::string> Column(const std::string &path, const char *field)
{
    auto c = Cursor::open(path, OpenMode::ReadOnly);
    std::vector<std::string> out;
    for (bool on = c->first() && !c->eof(); on; on = c->next() && !c->eof())
        out.push_back(c->getText(field));
    return out;
}

} // namespace

TEST(TableCopy, RenumbersLiveRecordsWithMemosAndTags)
{
    TempDir dir;
    const std::string tpl = dir.file("tpl.dbf"), src = dir.file("src.dbf"), dst = dir.file("dst.dbf");
    createTable(tpl, kFields);
    {
        auto c = Cursor::open(tpl, OpenMode::Exclusive);
        c->addTag({"NAME", "UPPER(NAME)", false});
        c->addTag({"ID", "STR(ID, 10)", true});
    }
    copyTable(tpl, src);
    {
        auto c = Cursor::open(src, OpenMode::Exclusive);
        const char *names[] = {"delta", "alpha", "gone", "charlie", "bravo"};
        for (int i = 0; i < 5; ++i) {
            c->append();
            c->setText("ID", std::to_string((i + 1) * 10));
            c->setText("NAME", names[i]);
            if (i % 2 == 0)
                c->setText("NOTE", std::string(700, char('a' + i)));
            c->post();
        }
        c->selectTag("NAME");
        ASSERT_TRUE(c->findKey("GONE"));
        c->deleteRecord();
    }

    for (bool keepTags : {true, false}) {
        SCOPED_TRACE(keepTags);
        uint64_t calls = 0;
        const CopyCount n = buildRenumberedCopy(src, tpl, dst, keepTags, 0, [&](uint64_t, uint64_t total) {
            EXPECT_EQ(total, 5u);
            ++calls;
        });
        EXPECT_EQ(n.copied, 4u);
        EXPECT_EQ(n.failed, 0u);
        EXPECT_EQ(calls, keepTags ? 6u : 4u);   // and before each tag
        EXPECT_EQ(Column(dst, "ID"), (std::vector<std::string>{"1", "2", "3", "4"}));
        EXPECT_EQ(Column(dst, "NAME"), (std::vector<std::string>{"delta", "alpha", "charlie", "bravo"}));
        EXPECT_EQ(Column(dst, "NOTE")[0], std::string(700, 'a'));
        EXPECT_EQ(Column(dst, "NOTE")[1], "");
        auto c = Cursor::open(dst, OpenMode::ReadOnly);
        EXPECT_TRUE(c->check().empty());
        EXPECT_EQ(c->tags().size(), keepTags ? 2u : 0u);
        if (keepTags) {
            c->selectTag("NAME");
            ASSERT_TRUE(c->first());
            EXPECT_EQ(c->getText("NAME"), "alpha");
            c->selectTag("ID");
            ASSERT_TRUE(c->first());
            EXPECT_EQ(c->getText("ID"), "4");
        }
    }

    // A damaged memo file: the records stay, their memos are counted.
    std::filesystem::resize_file(dir.file("src.dbt"), 512);
    const CopyCount n = buildRenumberedCopy(src, tpl, dst, true, 0);
    EXPECT_EQ(n.copied, 4u);
    EXPECT_EQ(n.failed, 2u);
    EXPECT_EQ(Column(dst, "NOTE")[0], "");

    // Another layout is refused and leaves nothing at the target.
    const std::string other = dir.file("other.dbf");
    createTable(other, {{"ID", 'N', 6, 0}, {"NAME", 'C', 30, 0}, {"NOTE", 'M', 10, 0}});
    deleteTable(dst);
    try {
        buildRenumberedCopy(other, tpl, dst, true, 0);
        ADD_FAILURE() << "no error";
    } catch (const EngineError &e) {
        EXPECT_EQ(e.code(), ErrorCode::InvalidArgument);
    }
    EXPECT_FALSE(findTable(dst));
}

// The copy of chosen records: their order and bytes kept (no renumbering),
// deleted records and numbers beyond the table passed over, memos and tags
// carried over, and a stop leaving a sound table of the records so far.
TEST(TableCopy, CopiesChosenRecordsInTheirOrder)
{
    TempDir dir;
    const std::string tpl = dir.file("tpl.dbf"), src = dir.file("src.dbf"), dst = dir.file("dst.dbf");
    createTable(tpl, kFields);
    {
        auto c = Cursor::open(tpl, OpenMode::Exclusive);
        c->addTag({"NAME", "UPPER(NAME)", false});
    }
    copyTable(tpl, src);
    {
        auto c = Cursor::open(src, OpenMode::Exclusive);
        for (int i = 1; i <= 5; ++i) {
            c->append();
            c->setText("ID", std::to_string(i * 10));
            c->setText("NAME", "name " + std::to_string(i));
            c->setText("NOTE", std::string(600, char('0' + i)));
            c->post();
        }
        ASSERT_TRUE(c->goToPosition(1));
        c->deleteRecord();
    }

    const CopyCount n = buildCopyOfRecords(src, tpl, dst, true, {5, 2, 99, 3, 1});
    EXPECT_EQ(n.copied, 3u);
    EXPECT_EQ(Column(dst, "ID"), (std::vector<std::string>{"50", "30", "10"}));
    EXPECT_EQ(Column(dst, "NOTE"), (std::vector<std::string>{std::string(600, '5'), std::string(600, '3'),
                                                             std::string(600, '1')}));
    {
        auto c = Cursor::open(dst, OpenMode::ReadOnly);
        EXPECT_TRUE(c->check().empty());
        c->selectTag("NAME");
        ASSERT_TRUE(c->first());
        EXPECT_EQ(c->getText("ID"), "10");
    }

    int calls = 0;
    const CopyCount stopped = buildCopyOfRecords(src, tpl, dst, true, {1, 3, 4, 5}, [&](uint64_t, uint64_t total) {
        EXPECT_EQ(total, 4u);
        return ++calls < 2;
    });
    EXPECT_EQ(stopped.copied, 2u);
    EXPECT_EQ(Column(dst, "ID"), (std::vector<std::string>{"10", "30"}));
    {
        auto c = Cursor::open(dst, OpenMode::ReadOnly);
        EXPECT_TRUE(c->check().empty());
    }

    // A counted record the file no longer holds is damage: the copy fails
    // and leaves nothing, instead of quietly passing the record over.
    deleteTable(dst);
    auto open = Cursor::open(src, OpenMode::ReadOnly);
    std::filesystem::resize_file(src, std::filesystem::file_size(src) - 20);
    try {
        buildCopyOfRecords(src, tpl, dst, true, {1, 5});
        ADD_FAILURE() << "no error";
    } catch (const EngineError &e) {
        EXPECT_EQ(e.code(), ErrorCode::Corrupt);
    }
    EXPECT_FALSE(findTable(dst));
}
