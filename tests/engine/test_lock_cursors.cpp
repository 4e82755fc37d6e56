// Several cursors of one process on one table: they see each other's posts
// at once and lock like separate users; open modes; the post hooks.
#include "test_table_support.h"

using namespace qb::engine;
using namespace qb::engine::testing;

namespace {

class TwoCursors : public ::testing::Test {
protected:
    void SetUp() override
    {
        path = dir.file("data.dbf");
        createTable(path, parseFields({"NO:N:6", "MARK:C:1", "TITLE:C:20"}));
        auto c = Cursor::open(path, OpenMode::Exclusive);
        c->addTag({"TITLE", "UPPER(TITLE)", false});
        c.reset();
        list = Cursor::open(path);          // the list page's cursor: tag and range
        list->selectTag("TITLE");
        page = Cursor::open(path);          // the record page's cursor: physical order
    }
    TempDir dir;
    std::string path;
    std::unique_ptr<Cursor> list, page;
};

} // namespace

TEST_F(TwoCursors, EachSeesTheOthersPostsAtOnce)
{
    appendTexts(*page, {"1", "2", "mango"});
    EXPECT_EQ(list->recordCount(), 1u);
    ASSERT_TRUE(list->first());
    EXPECT_EQ(list->getText("TITLE"), "mango");

    appendTexts(*page, {"2", "2", "apple"});
    appendTexts(*page, {"3", "2", "kiwi"});
    // The list cursor stays on its record, now at another position.
    EXPECT_EQ(list->getText("TITLE"), "mango");
    EXPECT_EQ(list->position(), 2u);
    EXPECT_FALSE(list->next());
    ASSERT_TRUE(list->prior());
    EXPECT_EQ(list->getText("TITLE"), "kiwi");

    // An edit through the list cursor is what the page cursor reads next.
    list->edit();
    list->setText("TITLE", "zucchini");
    list->post();
    EXPECT_EQ(list->position(), 2u);   // moved with its new key
    page->goToPosition(2);
    EXPECT_EQ(page->getText("TITLE"), "zucchini");

    // A record deleted by one cursor disappears from the other's range.
    list->setRange("A", "M" + std::string(1, Cursor::KeyHighest));
    EXPECT_EQ(column(*list, 2), (std::vector<std::string> {"apple", "mango"}));
    page->first();
    page->deleteRecord();   // mango
    EXPECT_EQ(list->recordCount(), 1u);
    EXPECT_EQ(column(*list, 2), (std::vector<std::string> {"apple"}));
}

TEST_F(TwoCursors, RecordLocksAreHeldPerCursor)
{
    appendTexts(*page, {"1", "2", "one"});
    appendTexts(*page, {"2", "2", "two"});
    list->first();
    page->first();
    page->edit();
    expectError(ErrorCode::RecordLocked, [&] { list->edit(); });
    expectError(ErrorCode::RecordLocked, [&] { list->deleteRecord(); });
    // Inside bulk work a delete only tests the lock: the record stays refused.
    list->beginBulk();
    expectError(ErrorCode::RecordLocked, [&] { list->deleteRecord(); });
    list->endBulk();
    // A third cursor opened and closed does not drop the page cursor's lock.
    Cursor::open(path)->close();
    expectError(ErrorCode::RecordLocked, [&] { list->edit(); });
    // Other records are free.
    list->next();
    list->edit();
    list->cancel();
    // Posting releases the lock, and the other cursor reads the posted record.
    page->setText("TITLE", "uno");
    page->post();
    list->first();
    list->edit();
    EXPECT_EQ(list->getText("TITLE"), "two");
    list->cancel();
    list->last();
    EXPECT_EQ(list->getText("TITLE"), "uno");
    list->edit();
    list->setText("TITLE", "eins");
    // Moving while editing posts first, and releases the lock.
    list->first();
    page->first();
    page->edit();
    EXPECT_EQ(page->getText("TITLE"), "eins");   // re-read once the lock was taken
    page->cancel();
    // Closing a cursor releases its lock.
    list->last();
    list->edit();
    list->close();
    page->edit();
    page->cancel();
}

TEST_F(TwoCursors, ExclusiveUseNeedsEveryoneElseGone)
{
    expectError(ErrorCode::TableInUse, [&] { Cursor::open(path, OpenMode::Exclusive); });
    list.reset();
    expectError(ErrorCode::TableInUse, [&] { Cursor::open(path, OpenMode::Exclusive); });
    page.reset();
    auto ex = Cursor::open(path, OpenMode::Exclusive);
    expectError(ErrorCode::TableInUse, [&] { Cursor::open(path); });
    expectError(ErrorCode::TableInUse, [&] { Cursor::open(path, OpenMode::ReadOnly); });
    expectError(ErrorCode::TableInUse, [&] { packTable(path); });
    ex.reset();
    auto ro = Cursor::open(path, OpenMode::ReadOnly);
    expectError(ErrorCode::ReadOnly, [&] { ro->append(); });
    expectError(ErrorCode::State, [&] { ro->addTag({"X", "TITLE", false}); });
    expectError(ErrorCode::TableInUse, [&] { deleteTable(path); });
}

TEST_F(TwoCursors, BeforePostHookMaySetFieldsOrRefuse)
{
    int calls = 0;
    page->setBeforePost([&](Cursor &c) {
        ++calls;
        if (c.getText("TITLE") == "refuse me")
            return false;
        c.setText("MARK", c.getText("TITLE").size() > 3 ? "2" : "0");
        return true;
    });
    int next = 100;
    page->setAfterInsert([&](Cursor &c) { c.setDecimal("NO", Decimal::fromInteger(next++)); });

    appendTexts(*page, {"", "", "long title"});
    appendTexts(*page, {"", "", "abc"});
    EXPECT_EQ(calls, 2);
    page->first();
    EXPECT_EQ(page->getText("MARK"), "2");
    EXPECT_EQ(page->getText("NO"), "100");
    page->next();
    EXPECT_EQ(page->getText("MARK"), "0");
    EXPECT_EQ(page->getText("NO"), "101");

    page->append();
    page->setText("TITLE", "refuse me");
    expectError(ErrorCode::State, [&] { page->post(); });
    EXPECT_EQ(page->state(), Cursor::State::Insert);   // still there to fix or cancel
    page->cancel();
    EXPECT_EQ(page->getText("TITLE"), "abc");          // back where it was
    EXPECT_EQ(list->recordCount(), 2u);

    // A hook that throws leaves the post undone the same way.
    page->setBeforePost([](Cursor &) -> bool { throw EngineError(ErrorCode::InvalidArgument, "no"); });
    page->edit();
    page->setText("TITLE", "changed");
    expectError(ErrorCode::InvalidArgument, [&] { page->post(); });
    EXPECT_EQ(page->state(), Cursor::State::Edit);
    page->cancel();
    EXPECT_EQ(page->getText("TITLE"), "abc");
    expectError(ErrorCode::RecordLocked, [&] {
        page->edit();
        list->findKey("ABC");
        list->edit();
    });
}
