// Passes through the records: read sessions, and the blocks read ahead for a
// cursor stepping through neighbouring records, which must never show a
// record as it was before another cursor changed it.
#include "test_table_support.h"

using namespace qb::engine;
using namespace qb::engine::testing;

namespace {

constexpr int Records = 300;   // several read-ahead blocks of these short records

class Pass : public ::testing::Test {
protected:
    void SetUp() override
    {
        path = dir.file("data.dbf");
        createTable(path, parseFields({"NO:N:6", "TITLE:C:20"}));
        auto c = Cursor::open(path);
        c->beginBulk();
        for (int i = 1; i <= Records; ++i)
            appendTexts(*c, {std::to_string(i), "title " + std::to_string(i)});
        c->endBulk();
    }
    std::vector<std::string> forward(Cursor &c)
    {
        std::vector<std::string> out;
        for (bool on = c.first(); on; on = c.hasRecord() && !c.eof()) {
            out.push_back(c.getText("NO"));
            c.next();
        }
        return out;
    }
    TempDir dir;
    std::string path;
};

std::vector<std::string> numbers(int from, int to, int step = 1)
{
    std::vector<std::string> out;
    for (int i = from; step > 0 ? i <= to : i >= to; i += step)
        out.push_back(std::to_string(i));
    return out;
}

} // namespace

TEST_F(Pass, ReadSessionSeesEveryRecordBothWaysAndRefusesWrites)
{
    auto scan = Cursor::open(path);
    auto other = Cursor::open(path);
    scan->beginRead();
    EXPECT_EQ(forward(*scan), numbers(1, Records));
    std::vector<std::string> back;
    for (bool on = scan->last(); on; on = scan->hasRecord() && !scan->bof()) {
        back.push_back(scan->getText("NO"));
        scan->prior();
    }
    EXPECT_EQ(back, numbers(Records, 1, -1));
    // Nothing of this process writes meanwhile, and the refused post changes nothing.
    other->append();
    other->setText("NO", "999");
    expectError(ErrorCode::State, [&] { other->post(); });
    other->cancel();
    scan->endRead();
    appendTexts(*other, {"999", "late"});
    EXPECT_EQ(scan->recordCount(), uint64_t(Records) + 1);
    EXPECT_EQ(forward(*scan).back(), "999");
    // close() ends a session left open.
    scan->beginRead();
    scan->close();
    appendTexts(*other, {"1000", "after close"});
}

TEST_F(Pass, RecordsReadAheadAreReadAgainAfterAnotherCursorWrites)
{
    auto scan = Cursor::open(path);
    auto edit = Cursor::open(path);
    ASSERT_TRUE(scan->first());
    for (int i = 0; i < 20; ++i)
        scan->next();                       // on record 21; the next ones read ahead
    struct Change {
        const char *what;
        std::function<void()> make;
        uint32_t recno;
        std::string expected;               // NO of the record, "" when it is gone
    } changes[] = {
        {"edited ahead", [&] {
             ASSERT_TRUE(edit->goToBookmark(25));
             edit->edit();
             edit->setText("NO", "-25");
             edit->post();
         }, 25, "-25"},
        {"deleted ahead", [&] {
             ASSERT_TRUE(edit->goToBookmark(27));
             edit->deleteRecord();
         }, 27, ""},
        {"edited behind", [&] {
             ASSERT_TRUE(edit->goToBookmark(20));
             edit->edit();
             edit->setText("NO", "-20");
             edit->post();
         }, 20, "-20"},
    };
    for (const Change &c : changes) {
        SCOPED_TRACE(c.what);
        c.make();
        if (c.expected.empty()) {
            EXPECT_FALSE(scan->goToBookmark(c.recno));
        } else {
            ASSERT_TRUE(scan->goToBookmark(c.recno));
            EXPECT_EQ(scan->getText("NO"), c.expected);
        }
        ASSERT_TRUE(scan->goToBookmark(21));
    }
    // Stepping on from record 21 meets every change.
    std::vector<std::string> seen;
    for (int i = 0; i < 8 && scan->next(); ++i)
        seen.push_back(scan->getText("NO"));
    EXPECT_EQ(seen, (std::vector<std::string>{"22", "23", "24", "-25", "26", "28", "29", "30"}));
    ASSERT_TRUE(scan->prior());
    ASSERT_TRUE(scan->goToBookmark(20));
    EXPECT_EQ(scan->getText("NO"), "-20");
}
