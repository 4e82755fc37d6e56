// Moving over tags and key ranges: letter ranges with chr(1)/chr(255) ends in
// both directions, prefix ends, counts and positions, finding keys, bof/eof.
#include "expr.h"
#include "test_table_support.h"

using namespace qb::engine;
using namespace qb::engine::testing;

namespace {

using Titles = std::vector<std::string>;

// Appended to a prefix these make range ends that lie past every key with that prefix. In the
// cases below, "A" + kHigh closes a range after every key starting with A, and kLow alone opens a
// range before the first key.
const std::string kLow(1, Cursor::KeyLowest);
const std::string kHigh(1, Cursor::KeyHighest);

// Each test gets a fresh directory holding the same nine-record table and five tags, so deleting
// or moving in one test never affects another.
class CursorRanges : public ::testing::Test {
protected:
    void SetUp() override
    {
        path = dir.file("data.dbf");
        // TITLE is field index 1, the column that every getText(1) and column(*c, 1) below reads.
        createTable(path, parseFields({"MARK:C:1", "TITLE:C:20", "PRICE:N:8:2", "BOUGHT:D"}));
        auto c = Cursor::open(path, OpenMode::Exclusive);
        // The titles mix cases, a blank, a leading digit and a non-ASCII letter. MARK splits the
        // rows into six with 2 and three with 0. Cherry has no date and berry a negative price.
        const std::vector<std::vector<std::string>> rows = {
            {"2", "apple", "3.50", "20240105"},  {"0", "Banana", "12", "20231231"},
            {"2", "berry", "-4", "20240229"},    {"2", "cherry", "20", ""},
            {"0", "", "0", "20240101"},          {"2", "1password", "99.99", "20220101"},
            {"0", "Ölkanne", "15", "20240701"},  {"2", "zebra", "7", "20240102"},
            {"2", "Zulu", "1000", "20250101"},
        };
        for (const auto &r : rows)
            appendTexts(*c, r);
        // T and TD share one expression, and TD is descending. F puts MARK before the title, so a
        // range with the mark at both ends filters by it. P orders by price and D by the date as
        // text.
        c->addTag({"T", "UPPER(TITLE)", false});
        c->addTag({"TD", "UPPER(TITLE)", true});
        c->addTag({"F", "MARK+UPPER(TITLE)", false});
        c->addTag({"P", "PRICE", false});
        c->addTag({"D", "DTOS(BOUGHT)", false});
    }
    // An empty tag name selects physical order, which the later tests rely on.
    std::unique_ptr<Cursor> openOn(const std::string &tag)
    {
        auto c = Cursor::open(path);
        c->selectTag(tag);
        return c;
    }
    TempDir dir;
    std::string path;
};

} // namespace

TEST_F(CursorRanges, LetterRangesInBothDirections)
{
    // For TD the from end is the higher key, because the ends follow the tag's descending order. A
    // plain letter used as both ends works as a prefix, as the B-to-B case shows.
    struct Case { const char *tag; std::string from, to; Titles want; };
    const Case cases[] = {
        // The blank title falls under "A", with the digits.
        {"T", kLow, "A" + kHigh, {"", "1password", "apple"}},
        {"T", "B", "B" + kHigh, {"Banana", "berry"}},
        {"T", "Q", "Q" + kHigh, {}},
        {"T", "Z", kHigh, {"zebra", "Zulu", "Ölkanne"}},
        {"TD", "A" + kHigh, kLow, {"apple", "1password", ""}},
        {"TD", "B" + kHigh, "B", {"berry", "Banana"}},
        {"TD", kHigh, "Z", {"Ölkanne", "Zulu", "zebra"}},
        // The filtered views: the mark fixed at both ends.
        {"F", "2", "2", {"1password", "apple", "berry", "cherry", "zebra", "Zulu"}},
        {"F", "0", "0", {"", "Banana", "Ölkanne"}},
        {"F", "2" + kLow, "2A" + kHigh, {"1password", "apple"}},
        {"F", "0" + kLow, "0A" + kHigh, {""}},
        // Prefix ends.
        {"T", "B", "B", {"Banana", "berry"}},
        {"T", "BE", "BE", {"berry"}},
        {"T", "BANANA", "CHERRY", {"Banana", "berry", "cherry"}},
        {"T", "", "BERRY", {"", "1password", "apple", "Banana", "berry"}},
        {"TD", "", "Z", {"Ölkanne", "Zulu", "zebra"}},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(std::string(k.tag) + " from " + k.from + " to " + k.to);
        // A fresh cursor for each case keeps one case's range from carrying into the next.
        auto c = openOn(k.tag);
        c->setRange(k.from, k.to);
        EXPECT_EQ(c->recordCount(), k.want.size());
        EXPECT_EQ(column(*c, 1), k.want);
        // Backwards gives the same records in reverse.
        Titles back;
        // Walking back from last with prior and inserting at the front rebuilds forward order for
        // the comparison.
        for (bool ok = c->last(); ok; ok = c->prior())
            back.insert(back.begin(), c->getText(1));
        EXPECT_EQ(back, k.want);
        // Positions are zero-based within the range, and position() reports the index just
        // reached.
        for (size_t n = 0; n < k.want.size(); ++n) {
            ASSERT_TRUE(c->goToPosition(n));
            EXPECT_EQ(c->getText(1), k.want[n]);
            EXPECT_EQ(c->position(), n);
        }
    }
}

TEST_F(CursorRanges, NumericAndDateTags)
{
    auto c = openOn("P");
    // Price order is numeric, from -4 up to 1000, so 1000 sorts after 99.99 rather than before it.
    EXPECT_EQ(column(*c, 1), (Titles {"berry", "", "apple", "zebra", "Banana", "Ölkanne", "cherry", "1password", "Zulu"}));
    // The ends are built by Expression::keyOf from the values 7 and 20. Both ends are included,
    // since zebra (7) and cherry (20) are in the result.
    c->setRange(Expression::keyOf(Value::numeric(Decimal::fromInteger(7))),
                Expression::keyOf(Value::numeric(Decimal::fromInteger(20))));
    EXPECT_EQ(column(*c, 1), (Titles {"zebra", "Banana", "Ölkanne", "cherry"}));
    c->selectTag("D");
    c->setRange("2024", "2024");   // a year as a prefix of DTOS()
    // The dates 20240101, 0102, 0105, 0229 and 0701 give these five. Cherry's empty date and the
    // 2022, 2023 and 2025 rows fall outside.
    EXPECT_EQ(column(*c, 1), (Titles {"", "zebra", "apple", "berry", "Ölkanne"}));
}

TEST_F(CursorRanges, EndsAndMoves)
{
    auto c = openOn("T");
    c->setRange("B", "C" + kHigh);   // Banana, berry, cherry
    ASSERT_TRUE(c->first());
    // On the first record bof is already set: the flags mark standing at an end, not a move beyond
    // it.
    EXPECT_TRUE(c->bof());
    EXPECT_FALSE(c->eof());
    EXPECT_FALSE(c->prior());        // at the first: bof, stays
    EXPECT_TRUE(c->bof());
    EXPECT_EQ(c->getText(1), "Banana");
    ASSERT_TRUE(c->next());
    EXPECT_FALSE(c->bof());
    ASSERT_TRUE(c->next());
    EXPECT_FALSE(c->next());         // past the last: eof, stays on it
    EXPECT_TRUE(c->eof());
    EXPECT_EQ(c->getText(1), "cherry");
    // moveBy returns the steps it actually took. From cherry at index 2, ten steps back stops
    // after 2 at Banana. Later, from berry, five steps forward takes only 1.
    EXPECT_EQ(c->moveBy(-10), -2);
    EXPECT_TRUE(c->bof());
    EXPECT_EQ(c->getText(1), "Banana");
    EXPECT_EQ(c->moveBy(1), 1);
    EXPECT_EQ(c->getText(1), "berry");
    EXPECT_EQ(c->moveBy(5), 1);
    EXPECT_TRUE(c->eof());
    ASSERT_TRUE(c->last());
    EXPECT_TRUE(c->eof());
    // Past the count: at the end, on the last record.
    EXPECT_FALSE(c->goToPosition(3));
    EXPECT_TRUE(c->eof());
    EXPECT_EQ(c->getText(1), "cherry");
    // An empty range has no record and both flags.
    c->setRange("Q", "Q");
    // A range with no keys leaves no record. getText then yields an empty string, and recordCount
    // stays 0 until clearRange brings back all nine.
    EXPECT_FALSE(c->first());
    EXPECT_FALSE(c->hasRecord());
    EXPECT_TRUE(c->bof() && c->eof());
    EXPECT_EQ(c->recordCount(), 0u);
    EXPECT_FALSE(c->next());
    EXPECT_EQ(c->getText(1), "");
    c->clearRange();
    EXPECT_EQ(c->recordCount(), 9u);
}

TEST_F(CursorRanges, FindKey)
{
    using M = Cursor::FindMode;
    // at is where the cursor must land. nullptr marks a failed Exact find that leaves the cursor
    // where it was.
    struct Case { const char *tag; const char *key; M mode; bool found; const char *at; };
    const Case cases[] = {
        {"T", "BERRY", M::Exact, true, "berry"},
        {"T", "BERRY   ", M::Exact, true, "berry"},   // trailing blanks do not count
        {"T", "BER", M::Exact, false, nullptr},
        {"T", "BER", M::Prefix, true, "berry"},
        {"T", "B", M::Prefix, true, "Banana"},
        {"T", "C", M::Nearest, false, "cherry"},
        {"T", "CHERRY", M::Nearest, true, "cherry"},
        {"TD", "B", M::Prefix, true, "berry"},        // first in the tag's (descending) order
        {"TD", "BANANA", M::Exact, true, "Banana"},
        {"TD", "BZ", M::Nearest, false, "berry"},
        {"TD", "C", M::Nearest, false, "cherry"},
        {"F", "2CHERRY", M::Exact, true, "cherry"},
        {"F", "0CHERRY", M::Exact, false, nullptr},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(std::string(k.tag) + " " + k.key);
        auto c = openOn(k.tag);
        // Starting at the last record lets a failed find show up as a cursor that did not move and
        // is still at eof.
        c->last();
        // A Nearest find returns false when the key is not there exactly, yet it still lands on a
        // record, as the C cases show.
        EXPECT_EQ(c->findKey(k.key, k.mode), k.found);
        if (k.at)
            EXPECT_EQ(c->getText(1), k.at);
        else
            EXPECT_TRUE(c->eof());   // unchanged: still at the last record
    }
    auto c = openOn("T");
    EXPECT_FALSE(c->findKey("ÖZ", M::Nearest));   // after the last key
    EXPECT_TRUE(c->eof());
    // Finding stays inside the range.
    c->setRange("B", "B");
    // With the range B to B, CHERRY lies outside, and the nearest record for APPLE cannot be
    // apple. Either way the cursor ends on Banana.
    EXPECT_FALSE(c->findKey("CHERRY"));
    EXPECT_FALSE(c->findKey("APPLE", M::Nearest) && c->getText(1) == "apple");
    EXPECT_EQ(c->getText(1), "Banana");
}

TEST_F(CursorRanges, BookmarksAndPhysicalOrder)
{
    auto c = openOn("T");
    ASSERT_TRUE(c->findKey("CHERRY"));
    // CHERRY is the sixth key in T, so the bookmark must bring the cursor back to position 5.
    const auto mark = c->bookmark();
    EXPECT_EQ(c->currentKey(), "CHERRY");
    c->first();
    ASSERT_TRUE(c->goToBookmark(mark));
    EXPECT_EQ(c->getText(1), "cherry");
    EXPECT_EQ(c->position(), 5u);
    // The range A to A holds only apple, and the cursor is on it after setRange.
    c->setRange("A", "A");
    EXPECT_FALSE(c->goToBookmark(mark));   // outside the range: not moved
    EXPECT_EQ(c->getText(1), "apple");

    // An empty name drops to physical order, and the cursor stays on apple, which is physical
    // record 1.
    c->selectTag("");
    EXPECT_EQ(c->recordCount(), 9u);
    EXPECT_EQ(c->getText(1), "apple");   // physical order
    ASSERT_TRUE(c->goToPosition(4));
    // With nothing deleted, position 4 is the fifth record, so recno is 5: positions start at 0
    // and record numbers at 1.
    EXPECT_EQ(c->recno(), 5u);
    // A range needs a tag, so in physical order setRange fails with a State error.
    expectError(ErrorCode::State, [&] { c->setRange("A", "B"); });
    expectError(ErrorCode::NotFound, [&] { c->selectTag("NOPE"); });
}

TEST_F(CursorRanges, DeletedRecordsAreHiddenEverywhere)
{
    auto c = openOn("T");
    ASSERT_TRUE(c->findKey("BANANA"));
    // Deleting moves the cursor to the next record in the selected tag's order.
    c->deleteRecord();
    EXPECT_EQ(c->getText(1), "berry");   // on the record that followed
    c->selectTag("");
    c->goToPosition(4);                  // 1password, now the fifth visible record
    EXPECT_EQ(c->getText(1), "1password");
    // In physical order Ölkanne follows 1password, so the cursor lands there.
    c->deleteRecord();
    EXPECT_EQ(c->getText(1), "Ölkanne");

    // Every tag, and physical order, opened anew must hide both deleted records from the count and
    // from the walk.
    for (const char *tag : {"", "T", "TD", "F", "P", "D"}) {
        SCOPED_TRACE(tag);
        auto r = openOn(tag);
        EXPECT_EQ(r->recordCount(), 7u);
        const Titles titles = column(*r, 1);
        EXPECT_EQ(std::count(titles.begin(), titles.end(), "Banana"), 0);
        EXPECT_EQ(std::count(titles.begin(), titles.end(), "1password"), 0);
        EXPECT_EQ(titles.size(), 7u);
    }
    // With deleted records shown, the count is nine again and physical position 1 is Banana. check
    // still reports nothing.
    c->setShowDeleted(true);
    EXPECT_EQ(c->recordCount(), 9u);
    c->goToPosition(1);
    EXPECT_TRUE(c->isDeleted());
    EXPECT_EQ(c->getText(1), "Banana");
    EXPECT_TRUE(c->check().empty());
}
