/*
 * Exercises the store's record filter from end to end: reading date and number text, matching
 * conditions against a record, writing filter marks on post and across a whole table, the
 * filter.dat bytes, templates, the filtered views and allowed-character sets. FilterTest makes a
 * seven-field table in a fresh directory that is also the settings directory, so filter.dat and
 * template files land beside data.dbf. Set adds a condition and prepares it through SetCondition.
 * Matches fills a record appended on the cursor, asks the list and cancels it. Add posts a record,
 * so any before-post hook writes its mark. MarkOfRecord reads marks back through a second,
 * read-only cursor.
 */
#include "filter_chars.h"
#include "filter_list.h"
#include "filter_state.h"
#include "scripted_messages.h"
#include "settings.h"
#include "sort_order.h"
#include "store_fixture.h"
#include "tables.h"
#include "test_tables_fixture.h"

#include <QDate>

#include <memory>

using namespace qb::store;
using qb::engine::Cursor;
using qb::engine::JulianDay;

namespace {

// A small record table: the two system fields, then one field of each kind
// the filters compare.
enum : int { kName = 2, kPrice = 3, kDay = 4, kNotes = 5, kPicture = 6 };

// Positions must stay in step with the enum above, since every test addresses fields only by those
// indices.
std::vector<qb::engine::FieldDescriptor> SmallLayout()
{
    return {{"ENTRYNO", 'N', 10, 0}, {"FILTERMARK", 'C', 1, 0}, {"NAME", 'C', 40, 0}, {"PRICE", 'N', 12, 2},
            {"DAY", 'D', 8, 0},      {"NOTES", 'M', 10, 0},     {"PICTURE", 'B', 10, 0}};
}

// Lets the case tables state expected days as year, month, day.
JulianDay Ymd(int y, int m, int d) { return qb::engine::julianFromYmd(y, m, d); }

// What a record holds in the fields a case sets.
struct Record {
    // The defaults let a case set only the leading fields: {"x"} leaves the price blank and the
    // day 0.
    Record(std::string n = {}, std::string p = {}, JulianDay d = 0) : name(std::move(n)), price(std::move(p)), day(d) {}
    std::string name;
    std::string price; // decimal text, "" blank
    // 0 is written as a blank date, which DateConditions relies on.
    JulianDay day;
};

class FilterTest : public StoreTest {
protected:
    // Both directories point at the new one, so filter.dat and templates are written next to
    // data.dbf. FilterDateFormat 0 makes month-first the reading that the text and date cases
    // assume unless a case changes it. The table file is created before Open.
    void SetUp() override
    {
        StoreTest::SetUp();
        dbDir = MakeDir("db");
        Settings().SettingsDir = dbDir;
        Settings().DatabaseDir = dbDir;
        Settings().FilterDateFormat = 0;
        qb::engine::createTable((dbDir + "/data.dbf").toStdString(), SmallLayout());
        table.DatabaseName = dbDir;
        table.TableName = "data.dbf";
        table.Open();
    }

    // Every helper goes through this one cursor, so a hook set on it sees all the test's posts.
    Cursor &C() { return table.Cursor(); }

    // A condition in force on one field, as the dialog stores it.
    void Set(int field, quint8 type, quint8 op, const QString &v1, const QString &v2 = {},
             const QStringList &values = {})
    {
        // The new condition is reached through the last index, so AddCondition must come first.
        list.AddCondition(field);
        TFilter &c = *list.Condition(list.Count() - 1);
        list.SetCondition(c, v1, v2, type, op);
        // Values are assigned after SetCondition, which takes no list, so One-Of lines are stored
        // exactly as given.
        c.Values = values;
    }

    // Whether an unposted record holding `r` matches the list.
    bool Matches(const Record &r)
    {
        // The record is appended and then cancelled, never posted, so no before-post hook runs and
        // only list.Matches decides the result.
        C().append();
        Fill(r);
        const bool result = list.Matches(C());
        // Cancelling returns the cursor to browsing, so the next case can append again.
        C().cancel();
        return result;
    }

    // All three fields are written every time, so a blank price or a zero day overwrites what the
    // buffer held before.
    void Fill(const Record &r)
    {
        C().setText(kName, r.name);
        C().setText(kPrice, r.price);
        C().setDate(kDay, r.day);
    }

    void Add(const Record &r)
    {
        C().append();
        Fill(r);
        // Posting runs any before-post hook installed on the cursor; the mark tests depend on
        // this.
        C().post();
    }

    std::string MarkOfRecord(uint32_t recno)
    {
        // A separate read-only cursor walks from the first record instead of reusing the test
        // cursor, so it reads the marks as stored in the file.
        auto c = Cursor::open((dbDir + "/data.dbf").toStdString(), qb::engine::OpenMode::ReadOnly);
        for (bool on = c->first(); on; on = c->next())
            if (c->recno() == recno)
                return c->getText(kFilterMarkField);
        // "?" is returned when no record has that number; no test expects it as a mark.
        return "?";
    }

    QString dbDir;
    TTable table;
    TFilterList list;
    ScriptedMessages messages;
};

} // namespace

// ---------------------------------------------------------------- reading values

TEST(FilterValues, DatesReadInTheOrderOfTheFilterDateFormat)
{
    const TLocaleFormats formats;
    struct Case {
        const char *text;
        int format;
        JulianDay expected; // 0: not a date
    } cases[] = {
        {"12/31/2001", 0, Ymd(2001, 12, 31)},
        {"31/12/2001", 1, Ymd(2001, 12, 31)},
        {"2001/12/31", 2, Ymd(2001, 12, 31)},
        {"13/01/2001", 0, 0},                  // month 13
        {"13/01/2001", 1, Ymd(2001, 1, 13)},
        {"02/29/2001", 0, 0},                  // not a leap year
        {"02/29/2000", 0, Ymd(2000, 2, 29)},
        {" 1/2/01 ", 0, Ymd(2001, 1, 2)},     // short parts, two-digit year
        {"12-31-2001", 0, Ymd(2001, 12, 31)},
        {"12/31", 0, 0},
        {"12/31/2001/5", 0, 0},
        {"12//2001", 0, 0},
        {"123/1/2001", 0, 0},
        {"abc", 0, 0},
        {"", 0, 0},
    };
    // An expected 0 means the text must not read as a date; value_or(-1) makes a missing result
    // fail the comparison instead of passing.
    for (const Case &c : cases) {
        const auto read = ReadFilterDate(c.text, c.format, formats);
        if (c.expected == 0)
            EXPECT_FALSE(read.has_value()) << c.text << " format " << c.format;
        else
            EXPECT_EQ(read.value_or(-1), c.expected) << c.text << " format " << c.format;
    }
    // Text that reads as no date falls back to 2001-01-01; DateConditions shows this fallback
    // being compared.
    EXPECT_EQ(FallbackFilterDate(), Ymd(2001, 1, 1));

    // Format 3 (another format) takes the locale's order.
    TLocaleFormats dayFirst;
    // Format 3 takes the part order from ShortDateFormat and the separator from DateSeparator, so
    // "13.01.2001" reads day first here, where format 0 would reject month 13.
    dayFirst.ShortDateFormat = "dd.mm.yyyy";
    dayFirst.DateSeparator = ".";
    EXPECT_EQ(ReadFilterDate("13.01.2001", 3, dayFirst).value_or(-1), Ymd(2001, 1, 13));
}

TEST(FilterValues, DateFormatCodesOfTheDateEdits)
{
    // Only the three exact patterns map to 0, 1 and 2; any other pattern, a two-digit-year variant
    // included, gets 3.
    EXPECT_EQ(FilterDateFormatCode("mm/dd/yyyy"), 0);
    EXPECT_EQ(FilterDateFormatCode("dd/mm/yyyy"), 1);
    EXPECT_EQ(FilterDateFormatCode("yyyy/mm/dd"), 2);
    EXPECT_EQ(FilterDateFormatCode("yyyy"), 3);
    EXPECT_EQ(FilterDateFormatCode("mm/dd/yy"), 3);
    // For the three fixed codes, FilterDateFormatText must give back a pattern that maps to the
    // same code.
    for (int code = 0; code < 3; ++code)
        EXPECT_EQ(FilterDateFormatCode(FilterDateFormatText(code)), code);
}

TEST(FilterValues, PrepareReadsNumbersBeforeDates)
{
    TLocaleFormats formats;
    struct Case {
        quint8 op;
        const char *v1;
        const char *v2;
        int dateFormat;
        bool isNumber;
        bool isDate;
        const char *upper1;
    } cases[] = {
        {OpEqual, "12", "", 0, true, false, "12"},
        {OpLess, "1,234.50", "", 0, true, false, "1,234.50"},
        {OpEqual, "12/31/2001", "", 0, false, true, "12/31/2001"},
        {OpEqual, "13/01/2001", "", 0, false, false, "13/01/2001"},
        {OpEqual, "13/01/2001", "", 1, false, true, "13/01/2001"},
        {OpEqual, "abc", "", 0, false, false, "ABC"},
        {OpEqual, "caf\xc3\xa9 z", "", 0, false, false, "CAF\xc3\xa9 Z"}, // a..z only
        {OpBetween, "1", "20", 0, true, false, "1"},
        {OpBetween, "1", "x", 0, false, false, "1"},                      // both or nothing
        {OpBetween, "01/01/2001", "02/01/2001", 0, false, true, "01/01/2001"},
        {OpBetween, "01/01/2001", "5", 0, false, false, "01/01/2001"},
        {OpOneOf, "12", "", 0, false, false, "12"},                       // nothing prepared
    };
    // A number reading wins over a date: "12" is a number and never a date. Between needs both
    // values to read as the same kind, so "1" with "x", or a date with "5", sets neither flag.
    // Value1 is upper-cased only in a..z, so non-ASCII letters stay as they are. One-Of prepares
    // neither flag.
    for (const Case &c : cases) {
        TFilter f;
        f.Operator = c.op;
        f.Value1 = QString::fromUtf8(c.v1);
        f.Value2 = QString::fromUtf8(c.v2);
        f.IsNumber = f.IsDate = true; // cleared by every preparation
        PrepareCondition(f, c.dateFormat, formats);
        EXPECT_EQ(f.IsNumber, c.isNumber) << c.v1 << " " << c.v2;
        EXPECT_EQ(f.IsDate, c.isDate) << c.v1 << " " << c.v2;
        EXPECT_EQ(f.Value1, QString::fromUtf8(c.upper1));
    }
    // Value1 keeps its thousands separator as typed, while Number1 holds the value read from it,
    // 1234.5.
    TFilter f;
    f.Operator = OpLess;
    f.Value1 = "1,234.50";
    PrepareCondition(f, 0, formats);
    EXPECT_EQ(f.Number1, 1234.5);
}

// ---------------------------------------------------------------- comparisons

TEST_F(FilterTest, TextConditions)
{
    struct Case {
        quint8 op;
        const char *v1;
        const char *v2;
        const char *value;
        bool matches;
    } cases[] = {
        {OpBetween, "B", "D", "C", true},
        {OpBetween, "B", "D", "CZZ", true},
        {OpBetween, "B", "D", "B", false}, // both ends excluded
        {OpBetween, "B", "D", "D", false},
        {OpBetween, "b", "d", "c", true},  // upper-cased on both sides
        {OpEqual, "12", "", "12.0", true},  // both read as numbers
        {OpEqual, "12", "", "12.5", false},
        {OpEqual, "12", "", "12 apples", false},
        {OpEqual, "abc", "", "ABC", true},
        {OpEqual, "abc", "", "abd", false},
        {OpLess, "m", "", "apple", true},
        {OpLess, "m", "", "zebra", false},
        {OpLessOrEqual, "apple", "", "APPLE", true},
        {OpGreaterOrEqual, "b", "", "a", false},
        {OpGreater, "", "", "a", true},
        {OpGreater, "", "", "", false},
        {OpLess, "9", "", "10", false},    // numbers, not text ("10" < "9" as text)
        {OpGreater, "12/31/2000", "", "01/15/2001", true}, // both read as dates
        {OpGreater, "12/31/2000", "", "zzz", true},        // the value is no date: text
        {OpEqual, "\xc3\xa9t\xc3\xa9", "", "\xc3\xa9t\xc3\xa9", true},
    };
    // The list is cleared for each case, so only one condition decides. Between excludes both ends
    // and compares upper-cased text, so "CZZ" lies between "B" and "D". When both sides read as
    // numbers they compare as numbers, so "12" equals "12.0". A date condition against a value
    // that is no date falls back to text, where "ZZZ" sorts after "12/31/2000".
    for (const Case &c : cases) {
        list.ClearConditions();
        Set(kName, FilterTypeText, c.op, c.v1, c.v2);
        EXPECT_EQ(Matches({c.value}), c.matches) << int(c.op) << " " << c.v1 << " " << c.v2 << " on " << c.value;
    }

    list.ClearConditions();
    // One-Of matches regardless of case, and an empty value matches no line.
    Set(kName, FilterTypeText, OpOneOf, "", "", {"alpha", "Beta"});
    EXPECT_TRUE(Matches({"BETA"}));
    EXPECT_TRUE(Matches({"alpha"}));
    EXPECT_FALSE(Matches({"gamma"}));
    EXPECT_FALSE(Matches({""}));
}

TEST_F(FilterTest, NumberConditions)
{
    struct Case {
        quint8 op;
        const char *v1;
        const char *v2;
        const char *price;
        bool matches;
    } cases[] = {
        {OpEqual, "12", "", "12.00", true},
        {OpEqual, "12.3", "", "12.30", true},
        {OpGreaterOrEqual, "1,234.5", "", "1234.50", true},
        {OpGreater, "1,234.5", "", "1234.50", false},
        {OpBetween, "10", "20", "10.00", false},
        {OpBetween, "10", "20", "15.00", true},
        {OpBetween, "10", "20", "20.00", false},
        {OpLess, "0", "", "-0.01", true},
        {OpEqual, "0", "", "", true},      // a blank number reads 0
        {OpLess, "abc", "", "-1.00", true}, // a value that is no number counts as 0
        {OpLess, "abc", "", "0.00", false},
    };
    // Prices compare by value, so "1,234.5" equals 1234.50 and Greater fails on it. Between
    // excludes 10.00 and 20.00. A condition value that is no number reads 0: "abc" makes -1.00
    // less and 0.00 not less.
    for (const Case &c : cases) {
        list.ClearConditions();
        Set(kPrice, FilterTypeFloat, c.op, c.v1, c.v2);
        EXPECT_EQ(Matches({"", c.price}), c.matches) << int(c.op) << " " << c.v1 << " on " << c.price;
    }

    list.ClearConditions();
    // The One-Of lines of a currency condition compare as numbers, so "12.5" matches 12.50 and
    // 7.00 matches no line.
    Set(kPrice, FilterTypeCurrency, OpOneOf, "", "", {"5", "12.5", "x"});
    EXPECT_TRUE(Matches({"", "12.50"}));
    EXPECT_TRUE(Matches({"", "0.00"})); // "x" counts as 0
    EXPECT_FALSE(Matches({"", "7.00"}));
}

TEST_F(FilterTest, DateConditions)
{
    struct Case {
        int dateFormat;
        quint8 op;
        const char *v1;
        const char *v2;
        JulianDay day;
        bool matches;
    } cases[] = {
        {0, OpEqual, "01/31/2001", "", Ymd(2001, 1, 31), true},
        {1, OpEqual, "31/01/2001", "", Ymd(2001, 1, 31), true},
        {2, OpEqual, "2001/01/31", "", Ymd(2001, 1, 31), true},
        // Not a date month first: compared with 01/01/2001.
        {0, OpEqual, "13/01/2001", "", Ymd(2001, 1, 13), false},
        {0, OpEqual, "13/01/2001", "", Ymd(2001, 1, 1), true},
        {1, OpEqual, "13/01/2001", "", Ymd(2001, 1, 13), true},
        {0, OpLess, "01/01/2000", "", 0, true},               // a blank date lies before every date
        {0, OpBetween, "01/01/2001", "01/31/2001", Ymd(2001, 1, 1), false},
        {0, OpBetween, "01/01/2001", "01/31/2001", Ymd(2001, 1, 15), true},
        {0, OpGreater, "12", "", Ymd(2001, 1, 2), true}, // "12" reads as a number, so the date is 01/01/01
    };
    // The setting changes before the condition is set, so each case's value is read in its own
    // format. With format 0, "13/01/2001" is no date, so it compares as the 2001-01-01 fallback
    // and matches only that day.
    for (const Case &c : cases) {
        Settings().FilterDateFormat = static_cast<qint16>(c.dateFormat);
        list.ClearConditions();
        Set(kDay, FilterTypeDate, c.op, c.v1, c.v2);
        EXPECT_EQ(Matches({"", "", c.day}), c.matches) << int(c.op) << " " << c.v1 << " format " << c.dateFormat;
    }

    // Back to month first, so the One-Of lines read as July 4 and December 25.
    Settings().FilterDateFormat = 0;
    list.ClearConditions();
    Set(kDay, FilterTypeDate, OpOneOf, "", "", {"07/04/2001", "12/25/2001"});
    EXPECT_TRUE(Matches({"", "", Ymd(2001, 12, 25)}));
    EXPECT_FALSE(Matches({"", "", Ymd(2001, 12, 24)}));
}

TEST_F(FilterTest, ConditionsJoinByAndSkippingInactiveAndUnusable)
{
    // Conditions join by AND: x with 11.00 passes, and failing either condition fails the record.
    Set(kName, FilterTypeText, OpEqual, "x");
    Set(kPrice, FilterTypeFloat, OpGreater, "10");
    EXPECT_TRUE(Matches({"x", "11.00"}));
    EXPECT_FALSE(Matches({"x", "9.00"}));
    EXPECT_FALSE(Matches({"y", "11.00"}));

    // Once the price condition is inactive, 9.00 no longer decides.
    list.Condition(1)->Inactive = 1;
    EXPECT_TRUE(Matches({"x", "9.00"}));

    // A picture field, a field the table lacks, an unknown type or operator:
    // skipped, never a failure.
    list.AddCondition(kPicture);
    list.SetCondition(*list.Condition(2), "a", "", FilterTypeText, OpEqual);
    // Field 40 lies past the table's seven fields.
    list.AddCondition(40);
    list.SetCondition(*list.Condition(3), "a", "", FilterTypeText, OpEqual);
    list.AddCondition(kName);
    // The condition with an unrecognised type and the next one with operator 9 are skipped, so
    // their "zzz" never rejects "x".
    list.SetCondition(*list.Condition(4), "zzz", "", 2, OpEqual);
    list.AddCondition(kName);
    list.SetCondition(*list.Condition(5), "zzz", "", FilterTypeText, 9);
    EXPECT_TRUE(Matches({"x", "9.00"}));
    // Only the name condition is still in force: "y" fails.
    EXPECT_FALSE(Matches({"y", "9.00"}));
}

// ---------------------------------------------------------------- marks on post

TEST_F(FilterTest, BeforePostHookMarksEveryPost)
{
    // With the hook installed, each post, new or edited, writes "2" for a match and "0" for a
    // miss.
    C().setBeforePost(list.BeforePostHook());

    // No condition: a new record carries "2".
    Add({"first"});
    // An empty list counts every new record as a match.
    EXPECT_EQ(C().getText(kFilterMarkField), "2");

    Set(kName, FilterTypeText, OpEqual, "keep");
    Add({"keep"});
    EXPECT_EQ(C().getText(kFilterMarkField), "2");
    Add({"drop"});
    EXPECT_EQ(C().getText(kFilterMarkField), "0");

    // Editing recomputes the mark.
    C().edit();
    C().setText(kName, "keep");
    C().post();
    EXPECT_EQ(C().getText(kFilterMarkField), "2");

    // Find results own the marks: an edited record keeps its mark, a new
    // record (blank mark) still gets one.
    list.MarksFollowConditions = 0;
    C().edit();
    C().setText(kName, "other");
    C().post();
    // The record keeps "2" although "other" fails the condition, because the marks no longer
    // follow the conditions.
    EXPECT_EQ(C().getText(kFilterMarkField), "2");
    Add({"new"});
    // A new record is still judged: "new" fails, so it gets "0".
    EXPECT_EQ(C().getText(kFilterMarkField), "0");
}

TEST_F(FilterTest, ApplyMarksEveryRecordAndReportsProgress)
{
    // Record n holds price n-1, since the records are added in order.
    for (int i = 0; i < 50; ++i)
        Add({"r" + std::to_string(i), std::to_string(i) + ".00"});
    // Start from a tag and range that hide most records: applying covers all.
    {
        // The tag is added while the table is open exclusively, then the table is reopened shared
        // for the rest of the test.
        table.Close();
        table.Exclusive = true;
        table.Open();
        C().addTag({"BYNAME", "NAME", false});
        table.Close();
        table.Exclusive = false;
        table.Open();
        C().selectTag("BYNAME");
        C().setRange("R1", "R1");
    }
    C().setBeforePost(list.BeforePostHook());
    Set(kPrice, FilterTypeFloat, OpBetween, "9", "20"); // 10..19

    // total stays -1 until Start runs, which lets the empty-list check prove no progress began.
    struct Recorder : TFilterProgress {
        QString caption;
        qint64 total = -1, last = 0, steps = 0;
        bool finished = false;
        void Start(const QString &c, qint64 t) override { caption = c, total = t; }
        void Step(qint64 done, qint64) override { last = done, ++steps; }
        void Finish() override { finished = true; }
    } progress;
    // The marks start out owned by a find; a successful apply hands them back to the conditions,
    // which the check for 1 shows.
    list.MarksFollowConditions = 0;
    ASSERT_TRUE(list.ApplyFilter(table, &progress, messages));
    EXPECT_EQ(progress.caption, "Applying Filter - Please Wait...");
    EXPECT_EQ(progress.total, 50);
    // One Step per record, with the last done count equal to the total.
    EXPECT_EQ(progress.steps, 50);
    EXPECT_EQ(progress.last, 50);
    EXPECT_TRUE(progress.finished);
    EXPECT_EQ(list.MarksFollowConditions, 1);
    // Applying drops the tag and leaves the cursor on record 1.
    EXPECT_TRUE(C().selectedTag().empty());
    EXPECT_EQ(C().recno(), 1u);
    EXPECT_TRUE(messages.shown.empty());

    for (uint32_t recno = 1; recno <= 50; ++recno) {
        const int price = int(recno) - 1;
        // Prices 10 to 19 sit in records 11 to 20, the only ones marked "2".
        EXPECT_EQ(MarkOfRecord(recno), price >= 10 && price < 20 ? "2" : "0") << recno;
    }

    // Applying again with the marks already right rewrites nothing.
    const auto before = C().info().changeCounter;
    ASSERT_TRUE(list.ApplyFilter(table, nullptr, messages));
    // An unchanged changeCounter shows that no record was posted.
    EXPECT_EQ(C().info().changeCounter, before);

    // An empty list recomputes nothing.
    list.ClearConditions();
    Recorder none;
    EXPECT_TRUE(list.ApplyFilter(table, &none, messages));
    EXPECT_EQ(none.total, -1);
    EXPECT_EQ(MarkOfRecord(1), "0");
}

TEST_F(FilterTest, ApplyMarksAroundALockedRecordAndCountsWhatItLeft)
{
    for (int i = 0; i < 5; ++i)
        Add({"r" + std::to_string(i)});
    // Only record 4, named "r3", matches, since Equal compares upper-cased text.
    Set(kName, FilterTypeText, OpEqual, "R3");
    // Read before the lock is taken, so it can be compared with the mark after the apply.
    const std::string lockedMark = MarkOfRecord(2);
    // Another cursor (another user) holds the lock of record 2, whose mark must change.
    auto other = Cursor::open((dbDir + "/data.dbf").toStdString());
    // first then next lands on record 2, and edit takes its lock.
    other->first();
    other->next();
    other->edit();

    struct Recorder : TFilterProgress {
        qint64 steps = 0;
        bool finished = false;
        void Start(const QString &, qint64) override {}
        void Step(qint64, qint64) override { ++steps; }
        void Finish() override { finished = true; }
    } progress;
    // The locked record still counts as a step, and the apply still succeeds, with one warning
    // giving the count it left.
    EXPECT_TRUE(list.ApplyFilter(table, &progress, messages));
    EXPECT_TRUE(progress.finished);
    EXPECT_EQ(progress.steps, 5);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].Kind, MessageKind::Warning);
    EXPECT_EQ(messages.shown[0].Text, "1 record could not be marked because another user is editing it; it keeps "
                                      "the filter mark it had.");
    // The test cursor ends in Browse and is not left editing the record it skipped.
    EXPECT_EQ(C().state(), Cursor::State::Browse);
    // The other cursor's edit is cancelled before marks are read back.
    other->cancel();
    EXPECT_EQ(MarkOfRecord(1), "0");
    EXPECT_EQ(MarkOfRecord(2), lockedMark);
    EXPECT_EQ(MarkOfRecord(3), "0");
    EXPECT_EQ(MarkOfRecord(4), "2");
    EXPECT_EQ(MarkOfRecord(5), "0");
    // For a count of 3 the text takes the plural wording.
    EXPECT_EQ(LockedRecordsText(3), "3 records could not be marked because other users are editing them; they keep "
                                    "the filter mark they had.");
}

TEST_F(FilterTest, ApplyStoppedByAnErrorSaysSoAndKeepsWhoOwnsTheMarks)
{
    for (int i = 0; i < 5; ++i)
        Add({"r" + std::to_string(i)});
    Set(kName, FilterTypeText, OpEqual, "R3");
    // The third post is refused, as a full disk would refuse it.
    int posts = 0;
    // The hook refuses the third post, so the apply stops partway.
    C().setBeforePost([&posts](Cursor &) { return ++posts < 3; });
    list.MarksFollowConditions = 0; // the marks hold a find's results
    // The failed apply shows one error ending with the not-applied sentence, leaves the cursor
    // browsing and keeps MarksFollowConditions at 0, where the successful apply above set it to 1.
    EXPECT_FALSE(list.ApplyFilter(table, nullptr, messages));
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].Kind, MessageKind::Error);
    EXPECT_TRUE(messages.shown[0].Text.endsWith("\rThe filter was not applied; the view stays as it was."))
        << messages.shown[0].Text.toStdString();
    EXPECT_EQ(C().state(), Cursor::State::Browse);
    EXPECT_EQ(list.MarksFollowConditions, 0);
}

// ---------------------------------------------------------------- the file

TEST_F(FilterTest, FileBytesOfAKnownList)
{
    Set(kName, FilterTypeText, OpBetween, "b", "d");
    Set(kPrice, FilterTypeFloat, OpOneOf, "", "", {"5", "7"});
    // This third condition is added but never set, so it is written in its fresh state.
    list.AddCondition(kDay);
    // The expected bytes are given whole, so any change to the layout shows as a hex difference.
    const QByteArray expected = Hex("01"
                                    "02010005" "060142" "060144" "01" "00"
                                    "03060006" "0600" "0600" "01" "060135" "060137" "00"
                                    "04010100" "0600" "0600" "01" "00"
                                    "00");
    EXPECT_EQ(list.ToBytes().toHex(), expected.toHex());

    // Byte-exact round trip through filter.dat.
    ASSERT_TRUE(list.SaveFilterFile(messages));
    const QByteArray onDisk = ReadBytes(dbDir + "/filter.dat");
    EXPECT_EQ(onDisk, expected);
    TFilterList loaded;
    ASSERT_TRUE(loaded.LoadFilterFile());
    EXPECT_EQ(loaded.Conditions(), list.Conditions());
    EXPECT_EQ(loaded.ToBytes(), onDisk);
}

TEST_F(FilterTest, LongValuesAndNonAsciiRoundTrip)
{
    // The bytes from offset 5 are pinned for the long value, and the non-ASCII line and the empty
    // One-Of line must come back unchanged through FromBytes.
    const QString longValue = QString(300, QChar('W'));
    Set(kName, FilterTypeText, OpEqual, longValue);
    Set(kNotes, FilterTypeText, OpOneOf, "", "", {QString::fromUtf8("\xc3\xa9t\xc3\xa9"), ""});
    const QByteArray bytes = list.ToBytes();
    EXPECT_EQ(bytes.mid(5, 5).toHex(), QByteArray("0c2c010000"));
    TFilterList loaded;
    ASSERT_TRUE(loaded.FromBytes(bytes));
    EXPECT_EQ(loaded.Conditions(), list.Conditions());
    EXPECT_EQ(loaded.ToBytes(), bytes);
}

TEST_F(FilterTest, DamagedFilesLeaveTheListEmpty)
{
    Set(kName, FilterTypeText, OpBetween, "b", "d");
    Set(kPrice, FilterTypeFloat, OpOneOf, "", "", {"5", "7"});
    const QByteArray bytes = list.ToBytes();
    // Every cut, down to an empty file, leaves the list empty.
    for (qsizetype n = 0; n < bytes.size(); ++n) {
        TFilterList loaded;
        // A condition is added before each load, so the check proves that a failed FromBytes
        // clears the list, not only that it adds nothing.
        loaded.AddCondition(kName);
        EXPECT_FALSE(loaded.FromBytes(bytes.left(n))) << n;
        EXPECT_EQ(loaded.Count(), 0) << n;
    }
    // A string tag where a value belongs, a length past the end.
    for (const char *hex : {"0102010005" "0201", "0102010005" "06ff41"}) {
        TFilterList loaded;
        EXPECT_FALSE(loaded.FromBytes(Hex(hex)));
        EXPECT_EQ(loaded.Count(), 0);
    }
    // A missing filter.dat empties the list too.
    EXPECT_FALSE(list.LoadFilterFile());
    EXPECT_EQ(list.Count(), 0);
}

TEST_F(FilterTest, SavingToAnUnwritablePlaceIsReported)
{
    // The settings directory points at a path that was never made, so the save fails with exactly
    // one message.
    Settings().SettingsDir = dbDir + "/missing/deeper";
    EXPECT_FALSE(list.SaveFilterFile(messages));
    EXPECT_EQ(messages.Texts(), QStringList{"Error Saving Filter to a file."});
}

// ---------------------------------------------------------------- templates

TEST_F(FilterTest, TemplatesSaveLoadAndRecoverFromDamage)
{
    InstallFilterTemplates();
    // SaveFilterTemplate and LoadFilterTemplate act on this global list, as the checks on its
    // bytes show.
    TFilterList &global = FilterList();
    global.ClearConditions();
    global.AddCondition(kName);
    global.SetCondition(*global.Condition(0), "abc", "", FilterTypeText, OpEqual);
    const QVector<TFilter> saved = global.Conditions();

    // An empty name is refused.
    EXPECT_FALSE(SaveFilterTemplate("", messages));
    ASSERT_TRUE(SaveFilterTemplate("Mine", messages));
    ASSERT_EQ(FilterTemplates().Entries().size(), 1);
    // The registry entry names the file, and the file lies in the fixture directory.
    const QString file = dbDir + "/" + FilterTemplates().Entries()[0].FileName;
    EXPECT_TRUE(file.endsWith(".flt"));
    EXPECT_EQ(ReadBytes(file), global.ToBytes());
    // A second save under the same name is refused with a message.
    EXPECT_FALSE(SaveFilterTemplate("Mine", messages));
    EXPECT_EQ(messages.Texts(), QStringList{"Duplicate name - Template Not Saved!"});

    global.ClearConditions();
    ASSERT_TRUE(LoadFilterTemplate("Mine", messages));
    EXPECT_EQ(global.Conditions(), saved);

    // A damaged template: filter.dat is loaded again and the error shown.
    global.ClearConditions();
    global.AddCondition(kPrice);
    ASSERT_TRUE(global.SaveFilterFile(messages));
    global.ClearConditions();
    WriteBytes(file, Hex("0102"));
    messages.shown.clear();
    EXPECT_FALSE(LoadFilterTemplate("Mine", messages));
    EXPECT_EQ(messages.Texts(), QStringList{"Error Loading Template."});
    ASSERT_EQ(global.Count(), 1);
    EXPECT_EQ(global.Condition(0)->FieldNo, kPrice);
    // Cleared because the global list outlives this test.
    global.ClearConditions();
}

// ---------------------------------------------------------------- the views

class FilterViewTest : public TablesTest {};

TEST_F(FilterViewTest, StatesShowTheMatchingOrTheOtherRecords)
{
    auto tables = OpenDatabase();
    TTable &records = tables->RecordTable;
    messages.shown.clear(); // the new database's notice
    TFilterList list;
    // The hook is set between Close and Open, so it is in force for the posts below.
    records.Close();
    records.BeforePost = list.BeforePostHook();
    records.Open();
    for (const char *title : {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j"})
        AddRecord(records, title);

    // Between c and g excludes both ends, so d, e and f match: 3 of the 10 titles.
    list.AddCondition(2);
    list.SetCondition(*list.Condition(0), "c", "g", FilterTypeText, OpBetween);
    ASSERT_TRUE(list.ApplyFilter(records, nullptr, messages));

    TIndex order;
    struct Step {
        TFilterState state;
        qint64 count;
        quint8 filtered;
    } steps[] = {{FilterNormal, 3, 1}, {FilterReversed, 7, 1}, {FilterAllRecords, 10, 0}, {FilterNormal, 3, 1}};
    // Filtered is 1 while a view by marks is shown and 0 for all records; returning to Normal
    // gives 3 again.
    for (const Step &step : steps) {
        ASSERT_TRUE(ChangeFilterState(list, order, records, step.state, messages));
        EXPECT_EQ(list.FilterState, step.state);
        EXPECT_EQ(order.Filtered, step.filtered);
        EXPECT_EQ(RecordCount(records), step.count) << int(step.state);
    }
    // The view ends on d.
    EXPECT_EQ(records.Cursor().getText("TITLE"), "d");

    // With no condition, a new record carries "2" and shows under "Normal Filter".
    list.ClearConditions();
    AddRecord(records, "new");
    ASSERT_TRUE(ChangeFilterState(list, order, records, FilterNormal, messages));
    // The 3 earlier matches plus the new record.
    EXPECT_EQ(RecordCount(records), 4);
    // No notice or warning appears through the switches.
    EXPECT_TRUE(messages.shown.empty()) << messages.Texts().join(" | ").toStdString();
}

TEST_F(FilterViewTest, AFailedTagKeepsTheOldView)
{
    auto tables = OpenDatabase();
    TTable &records = tables->RecordTable;
    TFilterList list;
    AddRecord(records, "a");
    TIndex order;
    // Sort messages are switched on so the index failure reaches messages, and switched back to
    // quiet at the end.
    SetSortMessagesQuiet(false);
    // Sorting by title filtered needs a new tag, which another user's open
    // table keeps from being made.
    order.SortField1 = 2;
    auto other = qb::engine::Cursor::open(DbFile("data.dbf"));
    // The refusal leaves FilterState at FilterAllRecords and Filtered at 0, with the table still
    // open and showing its one record.
    EXPECT_FALSE(ChangeFilterState(list, order, records, FilterReversed, messages));
    EXPECT_EQ(list.FilterState, FilterAllRecords);
    EXPECT_EQ(order.Filtered, 0);
    EXPECT_TRUE(records.Active());
    EXPECT_EQ(RecordCount(records), 1);
    ASSERT_FALSE(messages.shown.empty());
    EXPECT_TRUE(messages.shown.back().Text.startsWith("Unable to create Index!"));
    SetSortMessagesQuiet(true);
}

// ---------------------------------------------------------------- character sets

TEST(FilterCharSets, ParseAndAllow)
{
    struct Case {
        const char *text;
        bool valid;
        const char *allowed;
        const char *refused;
    } cases[] = {
        {"[]", true, "a1,' ", ""},
        {"['0'..'9',',']", true, "0189,", "a.- "},
        {"[a..c, 'x']", true, "abcx", "dX"},
        {"['''',' ']", true, "' ", "a"},
        {"[',']", true, ",", "a"},
        {"['a'..'c','A'..'C']", true, "abcABC", "dD"},
        {"", false, "", ""},
        {"0..9", false, "", ""},
        {"[a..]", false, "", ""},
        {"[c..a]", false, "", ""},
        {"[ab]", false, "", ""},
        {"['a]", false, "", ""},
        {"[a,]", false, "", ""},
    };
    // Parse takes a bracketed list of quoted or bare characters and a..b ranges, with '''' as a
    // quoted apostrophe; "[]" allows everything. A reversed range, bare letters without a comma,
    // an unclosed quote or a trailing comma is refused.
    for (const Case &c : cases) {
        const auto set = TFilterCharSet::Parse(c.text);
        ASSERT_EQ(set.has_value(), c.valid) << c.text;
        if (!set)
            continue;
        for (QChar ch : QString(c.allowed))
            EXPECT_TRUE(set->Allows(ch)) << c.text << " " << ch.toLatin1();
        for (QChar ch : QString(c.refused))
            EXPECT_FALSE(set->Allows(ch)) << c.text << " " << ch.toLatin1();
    }
    // Filter drops each character that the set refuses.
    EXPECT_EQ(TFilterCharSet::Parse("['0'..'9']")->Filter("a1b2"), "12");
}
