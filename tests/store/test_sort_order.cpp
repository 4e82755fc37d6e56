// Sort orders: key expressions, tags made once and reused, the failure that
// leaves the old order in force, the sort order file, letter ranges and
// counts, and the sort menu commands.
#include "test_tables_fixture.h"

#include "expr.h"
#include "field_layout.h"
#include "sort_order.h"
#include "sort_order_hooks.h"
#include "table.h"

#include <QFile>

#include <algorithm>

using namespace qb::store;
using qb::engine::Cursor;
using qb::engine::Decimal;
using qb::engine::OpenMode;
using qb::engine::TagDef;

namespace {

// Linear search of `RecordFields` by exact name. An unknown name records a failure and gives 0, so
// the calling test carries on instead of crashing.
int FieldNo(const char *name)
{
    for (size_t i = 0; i < RecordFields.size(); ++i)
        if (std::string(RecordFields[i].Name) == name)
            return int(i);
    // Returning 0 means an unknown name silently turns into the entry-order selection after the
    // failure is logged.
    ADD_FAILURE() << "no field " << name;
    return 0;
}

// A null field name gives index 0, which the key-building cases show to be entry order
// (`ENTRYNO`). The direction is passed through as 0 or 1.
TSortSelection Sel(const char *f1, int d1, const char *f2 = nullptr, int d2 = 0)
{
    return {quint8(f1 ? FieldNo(f1) : 0), quint8(d1), quint8(f2 ? FieldNo(f2) : 0), quint8(d2)};
}

} // namespace

// ---------------------------------------------------------------- key building

TEST(SortKeys, ExpressionsAndOptionsForEveryKindAndPairing)
{
    // Per the cases, the character keys are cut so that the whole expression covers at most 99 key
    // characters. For example, a numeric part (20) leaves 79 for `TITLE`, and `PRODUCER` paired
    // with `TITLE` gives 59 + 40. A date counts as zero width.
    struct Case {
        TSortSelection selection;
        const char *key;
        quint8 options;
    };
    // Options 0x14 appears exactly where the key is made descending by the option, i.e. when a
    // textual part leads the descending direction; other descending parts are instead written
    // inverted, as 999999999999999999 minus the number or {12/31/3099} minus the date.
    const Case cases[] = {
        // entry order, either direction; a secondary field is ignored
        {Sel(nullptr, 0), "STR(ENTRYNO, 20, 4)", 0x10},
        {Sel(nullptr, 1, "TITLE", 0), "STR(999999999999999999-ENTRYNO, 20, 4)", 0x10},
        // one field of each kind
        {Sel("PRODUCER", 0), "UPPER(PRODUCER)", 0x10},
        {Sel("PRODUCER", 1), "UPPER(PRODUCER)", 0x14},
        {Sel("TITLE", 0), "UPPER(SUBSTR(TITLE, 1, 99))", 0x10},   // 120 wide
        {Sel("PRICE", 0), "STR(PRICE, 20, 4)", 0x10},
        {Sel("PRICE", 1), "STR(999999999999999999-PRICE, 20, 4)", 0x10},
        {Sel("VDATE", 0), "DTOS(VDATE)", 0x10},
        {Sel("VDATE", 1), "STR({12/31/3099}-VDATE, 10, 0)", 0x10},
        {Sel("NOTES", 1), "UPPER(MLINE(NOTES, 1))", 0x14},
        // the secondary equal to the primary: one field
        {Sel("PRICE", 1, "PRICE", 0), "STR(999999999999999999-PRICE, 20, 4)", 0x10},
        // character 80 descending, numeric ascending: the descending option
        // reverses the whole key, so the number is written inverted
        {Sel("EMAIL", 1, "PRICE", 0), "UPPER(SUBSTR(EMAIL, 1, 59))+STR(999999999999999999-PRICE, 20, 4)", 0x14},
        {Sel("EMAIL", 0, "PRICE", 0), "UPPER(SUBSTR(EMAIL, 1, 59))+STR(PRICE, 20, 4)", 0x10},
        // numeric then character 120: 20 + 79
        {Sel("PRICE", 0, "TITLE", 0), "STR(PRICE, 20, 4)+UPPER(SUBSTR(TITLE, 1, 79))", 0x10},
        // only the secondary textual and descending: the primary is inverted
        {Sel("VDATE", 0, "PRODUCER", 1), "STR({12/31/3099}-VDATE, 10, 0)+UPPER(PRODUCER)", 0x14},
        {Sel("VDATE", 1, "PRODUCER", 1), "DTOS(VDATE)+UPPER(PRODUCER)", 0x14},
        // both textual: the secondary follows the primary's direction
        {Sel("MEDIA", 1, "PRODUCER", 0), "UPPER(MEDIA)+UPPER(PRODUCER)", 0x14},
        {Sel("CATEGORY", 0, "TITLE", 1), "UPPER(CATEGORY)+UPPER(SUBSTR(TITLE, 1, 59))", 0x10},
        {Sel("PRODUCER", 1, "TITLE", 0), "UPPER(SUBSTR(PRODUCER, 1, 59))+UPPER(SUBSTR(TITLE, 1, 40))", 0x14},
        // neither textual: each part its own direction, no option
        {Sel("PRICE", 1, "VDATE", 0), "STR(999999999999999999-PRICE, 20, 4)+DTOS(VDATE)", 0x10},
        {Sel("VDATE", 0, "CUSTOM4", 1), "DTOS(VDATE)+STR(999999999999999999-CUSTOM4, 20, 4)", 0x10},
        // a date counts 0 wide; a memo takes what the limit leaves
        {Sel("IDATE", 0, "TITLE", 0), "DTOS(IDATE)+UPPER(SUBSTR(TITLE, 1, 99))", 0x10},
        {Sel("PRICE", 0, "NOTES", 0), "STR(PRICE, 20, 4)+UPPER(SUBSTR(MLINE(NOTES, 1), 1, 79))", 0x10},
        {Sel("NOTES", 1, "PRICE", 1), "UPPER(SUBSTR(MLINE(NOTES, 1), 1, 59))+STR(PRICE, 20, 4)", 0x14},
    };
    // All cases share one field list; each builds a fresh order, so no state carries over between
    // cases.
    const auto fields = RecordDescriptors();
    for (const Case &c : cases) {
        TIndex order;
        order.SetSelection(c.selection);
        BuildKey(order, fields);
        SCOPED_TRACE(c.key);
        EXPECT_EQ(order.KeyExpression.toStdString(), c.key);
        EXPECT_EQ(order.Options, c.options);
        // The marked variant is the same key with `FILTERMARK` in front and the same options, so
        // records group by their filter mark before the chosen order.
        EXPECT_EQ(order.MarkedExpression.toStdString(), std::string("FILTERMARK+") + c.key);
        EXPECT_EQ(order.MarkedOptions, c.options);
        // every key compiles against the table
        EXPECT_NO_THROW(qb::engine::Expression::compile(order.KeyExpression.toStdString(), fields));
        // Compiling both expressions catches a key whose text is well formed but names a field or
        // function the table cannot use.
        EXPECT_NO_THROW(qb::engine::Expression::compile(order.MarkedExpression.toStdString(), fields));
    }
}

TEST(SortKeys, SelectionTheTableCannotServeFallsBack)
{
    const auto fields = RecordDescriptors();
    TIndex order;
    // `PICTURE` cannot be a sort field, so the whole selection falls back to entry order. The
    // primary direction (1) is kept, while the secondary field and its direction are dropped.
    order.SetSelection({quint8(FieldNo("PICTURE")), 1, quint8(FieldNo("TITLE")), 0});
    BuildKey(order, fields);
    EXPECT_EQ(order.Selection(), (TSortSelection{0, 1, 0, 0}));
    EXPECT_EQ(order.KeyExpression, "STR(999999999999999999-ENTRYNO, 20, 4)");

    // A secondary index past the last field is dropped alone, and the valid primary is kept.
    order.SetSelection({quint8(FieldNo("TITLE")), 0, 200, 0});   // beyond the last field
    BuildKey(order, fields);
    EXPECT_EQ(order.Selection(), (TSortSelection{quint8(FieldNo("TITLE")), 0, 0, 0}));
    EXPECT_EQ(order.KeyExpression, "UPPER(SUBSTR(TITLE, 1, 99))");

    // the marked key is cut to 100 characters
    std::vector<qb::engine::FieldDescriptor> longNames = {
        {"ENTRYNO", 'N', 10, 0}, {"FILTERMARK", 'C', 1, 0}, {"MEMOFIELD1", 'M', 10, 0}, {"MEMOFIELD2", 'M', 10, 0}};
    // Two memo fields with long names would give an expression over 100 characters, so both the
    // plain and the marked keys are checked to be cut to at most 100.
    order.SetSelection({2, 0, 3, 0});
    BuildKey(order, longNames);
    EXPECT_LE(order.KeyExpression.size(), 100);
    EXPECT_LE(order.MarkedExpression.size(), 100);
}

// ---------------------------------------------------------------- menu commands

TEST(SortMenus, CommandsOnTheSelection)
{
    // `isChar` marks only `TITLE` and `PRODUCER` as character fields; the menu functions use it to
    // decide when the secondary must follow the primary's direction.
    const int title = FieldNo("TITLE"), producer = FieldNo("PRODUCER"), price = FieldNo("PRICE");
    auto isChar = [&](int f) { return f == title || f == producer; };
    const TSortSelection start{quint8(title), 1, quint8(price), 0};

    // Choosing field 0 gives entry order and clears the secondary; choosing a non-character
    // primary keeps the direction but also drops the secondary.
    EXPECT_EQ(ChoosePrimaryField(start, 0, isChar), (TSortSelection{0, 1, 0, 0}));        // entry order
    EXPECT_EQ(ChoosePrimaryField(start, price, isChar), (TSortSelection{quint8(price), 1, 0, 0}));
    // both character fields: the secondary takes the primary's direction
    EXPECT_EQ(ChooseSecondaryField(start, producer, isChar), (TSortSelection{quint8(title), 1, quint8(producer), 1}));
    EXPECT_EQ(ChooseSecondaryField(start, 0, isChar), (TSortSelection{quint8(title), 1, 0, 0}));
    // the checked direction does nothing; the other inverts
    EXPECT_EQ(ChooseDirection1(start, true, isChar), start);
    EXPECT_EQ(ChooseDirection1(start, false, isChar), (TSortSelection{quint8(title), 0, quint8(price), 0}));
    EXPECT_EQ(ChooseDirection2(start, true, isChar), (TSortSelection{quint8(title), 1, quint8(price), 1}));
    const TSortSelection twoChars{quint8(title), 0, quint8(producer), 0};
    EXPECT_EQ(ChooseDirection1(twoChars, true, isChar), (TSortSelection{quint8(title), 1, quint8(producer), 1}));
}

// ---------------------------------------------------------------- letters

TEST(SortLetters, PreviousAndNextLetterWithRecords)
{
    // Counts are indexed by letter from 'A' at 0 to 'Z' at 25; only C and M have records here.
    TLetterCounts counts{};
    counts['C' - 'A'] = 3;
    counts['M' - 'A'] = 1;
    struct Case {
        char letter;
        char previous, next;
    };
    // A letter that has records returns itself. '@' and '[', just outside A to Z, step to the
    // first or last letter with records, and other characters come back unchanged.
    const Case cases[] = {
        {'A', 'A', 'C'}, {'C', 'C', 'M'}, {'D', 'C', 'M'}, {'M', 'C', 'M'}, {'Z', 'M', 'Z'},
        {'@', '@', 'C'},   // the character before 'A': the first letter with records
        {'[', 'M', '['},   // just after 'Z'
        {'\\', '\\', '\\'},
        {'?', '?', '?'},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(PreviousLetterWithRecords(counts, c.letter), c.previous) << c.letter;
        EXPECT_EQ(NextLetterWithRecords(counts, c.letter), c.next) << c.letter;
    }
    const TLetterCounts none{};
    // With no records anywhere, both searches stay on the character they were given.
    EXPECT_EQ(NextLetterWithRecords(none, '@'), '@');
    EXPECT_EQ(PreviousLetterWithRecords(none, 'Q'), 'Q');
}

// ---------------------------------------------------------------- with tables

class SortOrderTest : public TablesTest {
protected:
    void SetUp() override
    {
        TablesTest::SetUp();
        // Messages are switched on so that the tests can check what an order change reports;
        // `TearDown` switches them back to quiet.
        SetSortMessagesQuiet(false);
        tables = OpenDatabase();
        ASSERT_TRUE(tables->RecordTable.Active());
        // Opening a new database shows a warning of its own; clearing it lets each test expect an
        // empty message list.
        messages.shown.clear();   // the new database's warning
    }
    void TearDown() override
    {
        // The tables are closed before the base teardown, which may remove the database files they
        // hold open.
        tables.reset();
        SetSortMessagesQuiet(true);
        TablesTest::TearDown();
    }

    TTable &Records() { return tables->RecordTable; }

    // Every record is added with a filter mark, "2" unless given, so that the filtered-view tests
    // can split records by mark.
    void Add(const std::string &title, const char *price = "", const char *date = "", const char *mark = "2",
             const char *email = "")
    {
        auto &c = Records().Cursor();
        c.append();
        c.setText("TITLE", title);
        c.setText("PRICE", price);
        c.setText("VDATE", date);
        c.setText("FILTERMARK", mark);
        c.setText("EMAIL", email);
        c.post();
    }

    // Titles in the view's order.
    std::vector<std::string> Titles()
    {
        std::vector<std::string> out;
        auto &c = Records().Cursor();
        // Both the move's result and `eof()` are checked, because either can end the view, for
        // example when a letter range leaves it empty.
        for (bool on = c.first(); on && !c.eof(); on = c.next() && !c.eof())
            out.push_back(c.getText("TITLE"));
        return out;
    }

    // The fixture's `order` is kept between calls, so tests can change `Filtered` and then call
    // `SelectSortTag` directly on the same order.
    bool Select(const TSortSelection &s)
    {
        order.SetSelection(s);
        return SelectSortTag(order, Records(), messages);
    }

    std::unique_ptr<TTableSet> tables;
    TIndex order;
};

// Negative prices, a price near the 20-digit width, and two records sharing a date and email
// exercise the inverted numeric and date keys and the tie order.
TEST_F(SortOrderTest, KeysSortRecordsAsChosen)
{
    // title, price, date, email
    Add("delta", "-5.5", "20210301", "1", "b@x");
    Add("Alpha", "12", "19991231", "1", "a@x");
    Add("charlie", "-100", "20210301", "1", "b@x");
    Add("bravo", "0.25", "20000101", "1", "a@x");
    Add("echo", "999999.99", "18990101", "1", "b@x");

    struct Case {
        TSortSelection selection;
        std::vector<std::string> titles;
    };
    // Worked case for email descending, price ascending: "b@x" comes first with prices -100, -5.5,
    // 999999.99 (charlie, delta, echo), then "a@x" with 0.25 and 12 (bravo, Alpha). The price is
    // written inverted because the descending option reverses the whole key.
    const Case cases[] = {
        {Sel(nullptr, 0), {"delta", "Alpha", "charlie", "bravo", "echo"}},
        {Sel(nullptr, 1), {"echo", "bravo", "charlie", "Alpha", "delta"}},
        {Sel("TITLE", 0), {"Alpha", "bravo", "charlie", "delta", "echo"}},
        {Sel("TITLE", 1), {"echo", "delta", "charlie", "bravo", "Alpha"}},
        {Sel("PRICE", 0), {"charlie", "delta", "bravo", "Alpha", "echo"}},
        {Sel("PRICE", 1), {"echo", "Alpha", "bravo", "delta", "charlie"}},
        {Sel("VDATE", 1), {"delta", "charlie", "bravo", "Alpha", "echo"}},   // ties in entry order
        // email descending, then price ascending within each email
        {Sel("EMAIL", 1, "PRICE", 0), {"charlie", "delta", "echo", "bravo", "Alpha"}},
        {Sel("EMAIL", 0, "PRICE", 1), {"Alpha", "bravo", "echo", "delta", "charlie"}},
        // date descending, then price ascending
        {Sel("VDATE", 1, "PRICE", 0), {"charlie", "delta", "bravo", "Alpha", "echo"}},
        // date ascending, title descending: the date part is inverted
        {Sel("VDATE", 0, "TITLE", 1), {"echo", "Alpha", "bravo", "delta", "charlie"}},
    };
    // The message texts are joined into the failure output so that a refused order shows why.
    for (const Case &c : cases) {
        ASSERT_TRUE(Select(c.selection)) << messages.Texts().join("|").toStdString();
        EXPECT_EQ(Titles(), c.titles) << order.KeyExpression.toStdString();
    }
    EXPECT_TRUE(messages.shown.empty());
}

// Tag names are "IDX" or "IDXF" followed by the number of tags the table already has. The template
// already provides IDX0 and IDX1 for entry order, so the first new tag is IDX2.
TEST_F(SortOrderTest, TagsAreMadeOnceAndReusedAfterReopening)
{
    Add("one");
    const std::string path = DbFile("data.dbf");
    // entry order reuses the template's tags, filtered or not
    ASSERT_TRUE(Select(Sel(nullptr, 0)));
    EXPECT_EQ(Records().IndexName, "IDX0");
    order.Filtered = 1;
    ASSERT_TRUE(SelectSortTag(order, Records(), messages));
    EXPECT_EQ(Records().IndexName, "IDX1");

    // a new order gets "IDX" + the tag count; its filtered variant "IDXF" + count
    order.Filtered = 0;
    ASSERT_TRUE(Select(Sel("TITLE", 1)));
    EXPECT_EQ(Records().IndexName, "IDX2");
    order.Filtered = 1;
    ASSERT_TRUE(SelectSortTag(order, Records(), messages));
    // Reselecting the `TITLE` order reuses IDX2, so after the `PRICE` order adds IDX4 there are
    // five tags: IDX0, IDX1, IDX2, IDXF3 and IDX4.
    EXPECT_EQ(Records().IndexName, "IDXF3");
    order.Filtered = 0;
    ASSERT_TRUE(Select(Sel("PRICE", 0)));
    ASSERT_TRUE(Select(Sel("TITLE", 1)));
    EXPECT_EQ(Records().IndexName, "IDX2");
    // The tag count, not the list of names, shows that reselecting made nothing new.
    EXPECT_EQ(TagNames(path).size(), 5u);

    // after closing and reopening the database
    tables.reset();
    // A fresh `TIndex` after reopening shows that reuse comes from matching the tags stored in the
    // table, not from state kept in the order object.
    tables = OpenDatabase();
    TIndex again;
    again.SetSelection(Sel("TITLE", 1));
    ASSERT_TRUE(SelectSortTag(again, Records(), messages));
    EXPECT_EQ(Records().IndexName, "IDX2");
    again.SetSelection(Sel("PRICE", 0));
    ASSERT_TRUE(SelectSortTag(again, Records(), messages));
    // The count is still five after reopening, so both orders found their stored tags.
    EXPECT_EQ(Records().IndexName, "IDX4");
    EXPECT_EQ(TagNames(path).size(), 5u);
    EXPECT_TRUE(messages.shown.empty());
}

// The table is closed so that the exclusive cursor can add two tags of its own before the
// fixture's table is used again.
TEST_F(SortOrderTest, AnyMatchingTagIsReusedAndNamesNeverClash)
{
    Records().Close();
    {
        auto c = Cursor::open(DbFile("data.dbf"), OpenMode::Exclusive);
        // A tag with any name is reused when both its expression and its descending flag match the
        // wanted key.
        c->addTag({"MYTITLE", "UPPER(PRODUCER)", true});   // the key of producer descending
        c->addTag({"IDX4", "UPPER(MEDIA)", false});           // a name the next tag would take
    }
    ASSERT_TRUE(Select(Sel("PRODUCER", 1)));
    EXPECT_EQ(Records().IndexName, "MYTITLE");
    // same expression, other options: not reused
    ASSERT_TRUE(Select(Sel("PRODUCER", 0)));
    // Four tags exist, so the next name would be IDX4, but a tag of that name exists; the new tag
    // takes IDX5, and the next one IDX6.
    EXPECT_EQ(Records().IndexName, "IDX5");
    ASSERT_TRUE(Select(Sel("TITLE", 0)));
    EXPECT_EQ(Records().IndexName, "IDX6");
    ASSERT_TRUE(Select(Sel("MEDIA", 0)));
    // The hand-made IDX4 has the ascending `MEDIA` key, so it is reused as well.
    EXPECT_EQ(Records().IndexName, "IDX4");
}

// Making a tag needs exclusive use of the table; a second shared cursor blocks it, while reusing a
// tag does not.
TEST_F(SortOrderTest, NewOrderFailsWhileAnotherHolderHasTheTableOpen)
{
    Add("b");
    Add("a");
    order.Filtered = 1;
    ASSERT_TRUE(Select(Sel("TITLE", 0)));
    order.Filtered = 0;
    ASSERT_TRUE(Select(Sel("TITLE", 0)));
    const QString tagBefore = Records().IndexName;
    auto other = Cursor::open(DbFile("data.dbf"), OpenMode::Shared);   // another user

    // a new tag is needed: refused, message, old order and tag in force
    order.SetSelection(Sel("PRICE", 1));
    // On refusal the table stays open, and its tag, the order's selection and key, the visible
    // order and the number of tags all stay as before.
    EXPECT_FALSE(SelectSortTag(order, Records(), messages));
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].Kind, MessageKind::Error);
    EXPECT_EQ(messages.shown[0].Text,
              "Unable to create Index!\rDatabase may be used by someone else - this function requires Exclusive "
              "Database Use.");
    EXPECT_TRUE(Records().Active());
    EXPECT_EQ(QString::fromStdString(Records().Cursor().selectedTag()), tagBefore);
    EXPECT_EQ(order.Selection(), Sel("TITLE", 0));
    EXPECT_EQ(order.KeyExpression, "UPPER(SUBSTR(TITLE, 1, 99))");
    EXPECT_EQ(Titles(), (std::vector<std::string>{"a", "b"}));
    // Four tags: the template's two, plus the filtered and the plain tags for `TITLE`.
    EXPECT_EQ(TagNames(DbFile("data.dbf")).size(), 4u);

    // the same through the sort change while filtered: the filtered view
    // stays as it was
    order.Filtered = 1;
    ASSERT_TRUE(SelectSortTag(order, Records(), messages));
    const QString filteredTag = Records().IndexName;
    messages.shown.clear();
    // A failed change does not turn the filter off, so the filtered tag stays selected and
    // `Filtered` stays 1.
    EXPECT_EQ(ChangeSortOrder(order, Records(), Sel("VDATE", 0), messages), TSortChange::Failed);
    EXPECT_EQ(order.Filtered, 1);
    EXPECT_EQ(order.Selection(), Sel("TITLE", 0));
    EXPECT_EQ(QString::fromStdString(Records().Cursor().selectedTag()), filteredTag);
    EXPECT_EQ(messages.shown.size(), 1u);

    // reusing a tag needs nothing exclusive
    EXPECT_EQ(ChangeSortOrder(order, Records(), Sel(nullptr, 0), messages), TSortChange::Changed);
    EXPECT_EQ(order.Filtered, 0);
    EXPECT_EQ(Records().IndexName, "IDX0");

    // quiet while the tables are first opened at start
    messages.shown.clear();
    // In quiet mode the same refusal gives no message; once the other holder closes, the tag can
    // be made.
    SetSortMessagesQuiet(true);
    EXPECT_FALSE(Select(Sel("PRICE", 1)));
    EXPECT_TRUE(messages.shown.empty());
    other->close();
    EXPECT_TRUE(Select(Sel("PRICE", 1)));
}

TEST_F(SortOrderTest, ChangeTurnsTheFilterOffAndSameSelectionDoesNothing)
{
    ASSERT_TRUE(Select(Sel("TITLE", 0)));
    order.Filtered = 1;
    ASSERT_TRUE(SelectSortTag(order, Records(), messages));
    // Choosing the selection already in force reports `Unchanged` and keeps the filtered view.
    EXPECT_EQ(ChangeSortOrder(order, Records(), Sel("TITLE", 0), messages), TSortChange::Unchanged);
    EXPECT_EQ(order.Filtered, 1);
    EXPECT_EQ(ChangeSortOrder(order, Records(), Sel("TITLE", 1), messages), TSortChange::Changed);
    EXPECT_EQ(order.Filtered, 0);
    // The new descending `TITLE` order gets IDX4, after IDX0, IDX1, IDX2 and IDXF3.
    EXPECT_EQ(Records().IndexName, "IDX4");

    // the process-wide order and filter state
    FilterList().FilterState = FilterNormal;
    SortOrder().Filtered = 1;
    // The overload without arguments works on the process-wide order and filter list, sets the
    // filter state to all records, and reuses IDX2 for the ascending `TITLE` order.
    EXPECT_EQ(ChangeSortOrder(Sel("TITLE", 0)), TSortChange::Changed);
    EXPECT_EQ(SortOrder().Filtered, 0);
    // The shared order is reset after the checks, so later tests do not start from this selection.
    EXPECT_EQ(FilterList().FilterState, FilterAllRecords);
    EXPECT_EQ(Records().IndexName, "IDX2");
    SortOrder().Reset();
}

TEST_F(SortOrderTest, SortOrderFile)
{
    const QString path = dbDir + "/data.idx";
    EXPECT_EQ(SortOrderPath(), path);
    EXPECT_EQ(SortOrderPath(dbDir, "data_12.dbf"), dbDir + "/data_12.idx");

    order.SetSelection({7, 1, 2, 0});
    ASSERT_TRUE(SaveSortOrder(order));
    // The file holds the four selection bytes in order: primary field, its direction, secondary
    // field, its direction.
    EXPECT_EQ(ReadBytes(path), Hex("07010200"));

    TIndex loaded;
    loaded.Filtered = 1;
    ASSERT_TRUE(LoadSortOrder(loaded));
    EXPECT_EQ(loaded.Selection(), (TSortSelection{7, 1, 2, 0}));
    // Loading always clears `Filtered`, so the saved order starts unfiltered.
    EXPECT_EQ(loaded.Filtered, 0);

    // missing or short: entry order; other direction bytes read as descending
    QFile::remove(path);
    // A 2-byte file is too short; loading returns false and resets the selection to entry order.
    WriteBytes(dbDir + "/DATA.IDX", Hex("0305"));
    EXPECT_FALSE(LoadSortOrder(loaded));
    EXPECT_EQ(loaded.Selection(), TSortSelection());
    WriteBytes(dbDir + "/DATA.IDX", Hex("03050409"));
    // The path lookup finds the existing file whatever its case, and loading then reads it.
    EXPECT_EQ(SortOrderPath(), dbDir + "/DATA.IDX");
    ASSERT_TRUE(LoadSortOrder(loaded));
    // Any non-zero direction byte (5, 9) reads as 1, descending.
    EXPECT_EQ(loaded.Selection(), (TSortSelection{3, 1, 4, 1}));
    QFile::remove(dbDir + "/DATA.IDX");
    EXPECT_FALSE(LoadSortOrder(loaded));
    EXPECT_EQ(loaded.Selection(), TSortSelection());

    // a directory that cannot take the file
    EXPECT_FALSE(SaveSortOrder(order, dbDir + "/missing/data.idx"));
}

// Titles start with letters of either case, digits, punctuation, an empty string and a non-ASCII
// letter, split between filter marks "2" and "0".
class LetterRangeTest : public SortOrderTest {
protected:
    void SetUp() override
    {
        SortOrderTest::SetUp();
        // title, mark
        Add("apple", "", "", "2");
        Add("Banana", "", "", "0");
        Add("1st place", "", "", "2");
        Add("!bang", "", "", "0");
        Add("zebra", "", "", "2");
        // The title begins with the two UTF-8 bytes of "Ä"; once upper-cased in the key, they sort
        // after 'Z'.
        Add("\xc3\x84rger", "", "", "2");   // begins with a letter after Z in the key
        Add("_under", "", "", "0");
        Add("", "", "", "2");
        Add("avocado", "", "", "0");
        Add("Bean", "", "", "2");
        // The fields are classified after the records are added; the letter functions use this to
        // tell whether the primary sort field is a character field.
        ClassifyFields(Records());
    }

    // Each call both sets the range for the letter and returns the titles the view then shows.
    std::vector<std::string> Letter(char l, TFilterState state)
    {
        EXPECT_TRUE(SetLetterRange(order, Records(), l, state));
        return Titles();
    }
};

TEST_F(LetterRangeTest, RangesUnderEachLetterBothDirectionsAndFiltered)
{
    using V = std::vector<std::string>;
    ASSERT_TRUE(Select(Sel("TITLE", 0)));
    // The 'A' range takes everything that sorts before 'B', including empty, punctuation and
    // digits, and the 'Z' range takes everything after 'Y', including '_' and the non-ASCII title.
    EXPECT_EQ(Letter('A', FilterAllRecords), (V{"", "!bang", "1st place", "apple", "avocado"}));
    EXPECT_EQ(Letter('B', FilterAllRecords), (V{"Banana", "Bean"}));
    EXPECT_EQ(Letter('Q', FilterAllRecords), V{});
    EXPECT_EQ(Letter('Z', FilterAllRecords), (V{"zebra", "_under", "\xc3\x84rger"}));

    ASSERT_TRUE(Select(Sel("TITLE", 1)));
    EXPECT_EQ(Letter('A', FilterAllRecords), (V{"avocado", "apple", "1st place", "!bang", ""}));
    EXPECT_EQ(Letter('Z', FilterAllRecords), (V{"\xc3\x84rger", "_under", "zebra"}));

    // Filtered view: `FilterNormal` shows the records marked "2" and `FilterReversed` those marked
    // "0". The current `TITLE` order is still descending, which explains the reverse title order.
    order.Filtered = 1;
    ASSERT_TRUE(SelectSortTag(order, Records(), messages));
    EXPECT_EQ(Letter('A', FilterNormal), (V{"apple", "1st place", ""}));
    EXPECT_EQ(Letter('A', FilterReversed), (V{"avocado", "!bang"}));
    EXPECT_EQ(Letter('Z', FilterReversed), (V{"_under"}));
    ASSERT_TRUE(ApplyViewRange(order, Records(), FilterNormal));
    // Without a letter, the range covers all marked records, here the six with mark "2", in
    // descending order.
    EXPECT_EQ(Titles(), (V{"\xc3\x84rger", "zebra", "Bean", "apple", "1st place", ""}));
    ASSERT_TRUE(ApplyViewRange(order, Records(), FilterAllRecords));
    EXPECT_EQ(Titles().size(), 10u);

    TLetterCounts counts{};
    // Counts per letter for the mark-"0" records: A gets avocado and !bang (2), B gets Banana (1),
    // Z gets _under (1). Counting leaves the view on the 'A' range.
    ASSERT_TRUE(CountRecordsPerLetter(order, Records(), FilterReversed, counts));
    TLetterCounts expected{};
    expected[0] = 2;
    expected[1] = 1;
    expected[25] = 1;
    EXPECT_EQ(counts, expected);
    EXPECT_EQ(Titles(), (V{"avocado", "!bang"}));   // left on 'A'

    order.Filtered = 0;
    ASSERT_TRUE(Select(Sel("TITLE", 0)));
    ASSERT_TRUE(CountRecordsPerLetter(order, Records(), FilterAllRecords, counts));
    expected = {};
    expected[0] = 5;
    expected[1] = 2;
    expected[25] = 3;
    EXPECT_EQ(counts, expected);
}

TEST_F(LetterRangeTest, NoLetterTabsWithoutACharacterPrimaryOrWhenSwitchedOff)
{
    // With a numeric primary, letter tabs do not apply: setting a range fails, counts stay as
    // passed in, and `LetterOfRecord` gives 0.
    ASSERT_TRUE(Select(Sel("PRICE", 0)));
    EXPECT_FALSE(LetterTabsApply(order));
    EXPECT_FALSE(SetLetterRange(order, Records(), 'B', FilterAllRecords));
    EXPECT_EQ(Titles().size(), 10u);
    TLetterCounts counts{};
    counts[3] = 7;
    EXPECT_FALSE(CountRecordsPerLetter(order, Records(), FilterAllRecords, counts));
    EXPECT_EQ(counts[3], 7);
    EXPECT_EQ(LetterOfRecord(order, Records()), 0);

    ASSERT_TRUE(Select(Sel("TITLE", 0)));
    // With `LetterTabs` set to 1, no range is set even on a character primary, so all ten records
    // stay visible.
    Settings().LetterTabs = 1;
    EXPECT_FALSE(SetLetterRange(order, Records(), 'B', FilterAllRecords));
    EXPECT_EQ(Titles().size(), 10u);
    Settings().LetterTabs = 0;
    // the filtered view without a letter range
    order.Filtered = 1;
    ASSERT_TRUE(SelectSortTag(order, Records(), messages));
    Settings().LetterTabs = 1;
    EXPECT_FALSE(SetLetterRange(order, Records(), 'B', FilterReversed));
    // The view still shows the four records marked "0", not a 'B' range within them.
    EXPECT_EQ(Titles().size(), 4u);
    Settings().LetterTabs = 0;
}

TEST_F(LetterRangeTest, LetterOfRecordMatchesTheRanges)
{
    ASSERT_TRUE(Select(Sel("TITLE", 0)));
    // every record lies in the range of its own letter
    auto &c = Records().Cursor();
    ASSERT_TRUE(ApplyViewRange(order, Records(), FilterAllRecords));
    std::vector<std::pair<std::string, char>> letters;
    // Each record's letter is taken while walking the whole view, so the pairs follow the
    // ascending order and must match the ranges from the earlier test.
    for (bool on = c.first(); on && !c.eof(); on = c.next() && !c.eof())
        letters.emplace_back(c.getText("TITLE"), LetterOfRecord(order, Records()));
    const std::vector<std::pair<std::string, char>> expected = {
        {"", 'A'},       {"!bang", 'A'},  {"1st place", 'A'}, {"apple", 'A'},  {"avocado", 'A'},
        {"Banana", 'B'}, {"Bean", 'B'},   {"zebra", 'Z'},     {"_under", 'Z'}, {"\xc3\x84rger", 'Z'},
    };
    EXPECT_EQ(letters, expected);
    Records().Close();
    // With the table closed, there is no record, and the letter is 0.
    EXPECT_EQ(LetterOfRecord(order, Records()), 0);
}

// ---------------------------------------------------------------- opening the database

class SortHooksTest : public TablesTest {
protected:
    void TearDown() override
    {
        SortOrder().Reset();
        SetSortMessagesQuiet(true);
        TablesTest::TearDown();
    }
    // The hooks let `OpenDatabase` select the saved sort order as the tables open, reporting
    // through the fixture's message list.
    TRecordViewHooks hooks{&messages};
};

TEST_F(SortHooksTest, OpeningSelectsTheSavedOrderQuietlyAtStart)
{
    // a new database starts in entry order
    SetSortMessagesQuiet(true);
    auto tables = OpenDatabase(&hooks);
    EXPECT_EQ(tables->RecordTable.IndexName, "IDX0");
    EXPECT_FALSE(SortMessagesQuiet());
    TIndex wanted;
    wanted.SetSelection(Sel("TITLE", 1));
    ASSERT_TRUE(SaveSortOrder(wanted));
    tables.reset();

    // reopened: the saved order, its tag made; filter state "All Records"
    SetSortMessagesQuiet(true);
    // A filtered order and a normal filter state are set before opening, to show that opening
    // resets both.
    SortOrder().Filtered = 1;
    FilterList().FilterState = FilterNormal;
    tables = OpenDatabase(&hooks);
    EXPECT_EQ(SortOrder().Selection(), Sel("TITLE", 1));
    EXPECT_EQ(SortOrder().Filtered, 0);
    EXPECT_EQ(FilterList().FilterState, FilterAllRecords);
    // Reopening has to make the saved descending `TITLE` tag, which takes IDX2 after the
    // template's two.
    EXPECT_EQ(tables->RecordTable.IndexName, "IDX2");
    tables.reset();

    // a saved order whose tag cannot be made while someone else has the
    // table open: entry order, no message during the start
    wanted.SetSelection(Sel("PRICE", 0));
    ASSERT_TRUE(SaveSortOrder(wanted));
    // Another holder blocks making the `PRICE` tag, so opening falls back to entry order and stays
    // silent because quiet mode is on.
    auto other = Cursor::open(DbFile("data.dbf"), OpenMode::Shared);
    messages.shown.clear();
    SetSortMessagesQuiet(true);
    tables = OpenDatabase(&hooks);
    EXPECT_TRUE(tables->RecordTable.Active());
    EXPECT_EQ(SortOrder().Selection(), TSortSelection());
    EXPECT_TRUE(messages.shown.empty()) << messages.Texts().join("|").toStdString();
    // Quiet mode is turned off even though selecting the saved order failed.
    EXPECT_FALSE(SortMessagesQuiet());
}
