// The list page's rules on a real database: column texts, paging with and
// without letter tabs, previous/next across letters, synchronising, the row
// popup's commands, and the find and report notifications; the geometry and
// label rules as tables.
#include "test_list_page_fixture.h"

#include "table.h"

using namespace qb::app;
using qb::store::TLocaleFormats;

// ---------------------------------------------------------------- pure rules

TEST(ListPageRules, GeometryOfRowsAndTheLetterBar)
{
    EXPECT_EQ(ListRowHeight(16, 13), 4 + 16 + 13 / 4);
    EXPECT_EQ(ListRowHeight(10, 13), 4 + 10 + 10 / 4);
    EXPECT_EQ(ListRowTop(0, 30, 20, 23), 58);
    EXPECT_EQ(ListRowTop(2, 30, 20, 23), 30 + 20 + 2 * 25 + 8);
    EXPECT_EQ(ListRowCount(400, 58, 40, 23), (400 - 58 - 40) / 25);
    EXPECT_EQ(ListRowCount(100, 58, 40, 23), 1);   // never fewer than one row

    TLetterBarGeometry tall{26 * 20, 0};
    EXPECT_EQ(tall.TabHeight(), 20);
    EXPECT_FALSE(tall.CanScrollUp());
    EXPECT_FALSE(tall.CanScrollDown());

    TLetterBarGeometry bar{200, 0};
    EXPECT_EQ(bar.TabHeight(), 14);   // at least 14
    EXPECT_EQ(bar.TabTop(1), 13);     // tabs overlap by one pixel
    EXPECT_TRUE(bar.CanScrollDown());
    bar.ScrollDown();
    EXPECT_EQ(bar.Offset, -13);
    EXPECT_TRUE(bar.CanScrollUp());
    while (bar.CanScrollDown())
        bar.ScrollDown();
    EXPECT_LE(bar.TabTop(25) + bar.TabHeight(), 200);
    bar.ScrollUp();
    EXPECT_TRUE(bar.CanScrollDown());
    while (bar.CanScrollUp())
        bar.ScrollUp();
    EXPECT_EQ(bar.Offset, 0);
}

TEST(ListPageRules, PositionAndPercentLabels)
{
    struct Case {
        qint64 position, count;
        const char *percent;
    };
    const Case cases[] = {
        {1, 8, "12%"},   // 12.5: halves go to even
        {3, 8, "38%"},   // 37.5
        {1, 3, "33%"},
        {8, 8, "100%"},
        {9, 8, "100%"},  // a new record after the last: capped
        {0, 0, "100%"},  // empty view
        {1, 0, "100%"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(PercentLabelText(c.position, c.count), c.percent) << c.position << "/" << c.count;
    EXPECT_EQ(PositionLabelText(42, false), "42");
    EXPECT_EQ(PositionLabelText(1234567, false), "123456");
    EXPECT_EQ(PositionLabelText(42, true), "");
}

TEST(ListPageRules, NumbersWithSeparatorsAndTwoDecimalsOnlyWhenDeclared)
{
    const auto dec = [](const char *text) { return *qb::engine::Decimal::parse(text); };
    TLocaleFormats us;
    TLocaleFormats de;
    de.ThousandSeparator = ".";
    de.DecimalSeparator = ",";
    EXPECT_EQ(FormatListNumber(dec("1234567.891"), 2, us), "1,234,567.89");
    EXPECT_EQ(FormatListNumber(dec("1234567.891"), 2, de), "1.234.567,89");
    EXPECT_EQ(FormatListNumber(dec("-1234"), 0, us), "-1,234");
    EXPECT_EQ(FormatListNumber(dec("999"), 0, us), "999");
    EXPECT_EQ(FormatListNumber(dec("100000"), 3, us), "100,000.00");
    EXPECT_EQ(FormatListNumber(dec("-0.5"), 1, us), "-0.50");
}

// ---------------------------------------------------------------- rows

TEST_F(ListPageTest, ColumnsReadEachFieldInItsOwnWayAndDatesInTheirOwnFormat)
{
    // date.dat: VDATE day first, IDATE year first, CUSTOM6 month first.
    qb::store::DateFormats() = QStringList{"1", "2", "0"};
    Add("Alpha", {{"VDATE", "20240305"}, {"CUSTOM6", "20231225"}, {"PRICE", "1234567.5"}, {"NOTES", "a memo"},
                  {"CUSTOM4", "-42"}});
    // The header lists the dates in another order than the record page,
    // then a number, a memo, the title, a caption that is no field's.
    list->SetColumns({Field("CUSTOM6") - 2, Field("VDATE") - 2, Field("PRICE") - 2, Field("NOTES") - 2, 0,
                      qb::store::NoFieldIndex, Field("CUSTOM4") - 2});
    list->RefreshList();
    const QVector<TListColumn> expected = {
        {"12/25/2023", false}, {" 05/03/2024", false}, {" 1,234,567.50", true}, {" ", false},
        {" Alpha", false},     {" ", false},           {" -42.00", true},
    };
    ASSERT_TRUE(list->Row(0).HasRecord);
    EXPECT_EQ(list->Row(0).Columns, expected);
    EXPECT_FALSE(list->Row(1).HasRecord);
    EXPECT_TRUE(list->Row(1).Columns.isEmpty());
}

TEST_F(ListPageTest, AViewOfExactlyOneFullPageIsFollowedByAnEmptyPage)
{
    for (const char *t : {"e1", "e2", "e3", "e4", "e5"})
        Add(t);
    list->ViewChanged();   // entry order: no letter tabs
    EXPECT_FALSE(list->LetterTabsActive());
    EXPECT_EQ(Titles(), (std::vector<std::string>{"e1", "e2", "e3", "e4", "e5"}));
    EXPECT_EQ(list->Paging(), (TPagingState{false, false, true, false}));

    list->LastPage();   // stays on the full page
    EXPECT_EQ(list->FirstRow, 0);
    list->PageDown();
    EXPECT_EQ(list->FirstRow, 5);
    EXPECT_TRUE(Titles().empty());
    EXPECT_EQ(list->Paging(), (TPagingState{true, true, false, false}));
    // A row of the empty page starts a new record.
    list->RowClick(0);
    EXPECT_TRUE(record->IsNewRecord);
    list->LastPage();
    EXPECT_EQ(list->FirstRow, 0);
    EXPECT_EQ(Titles().size(), 5u);

    Add("e6");
    list->LastPage();
    EXPECT_EQ(list->FirstRow, 5);
    EXPECT_EQ(Titles(), std::vector<std::string>{"e6"});
    list->PageUp();
    EXPECT_EQ(list->FirstRow, 0);
}

TEST_F(ListPageTest, RowsMarkTheRecordPageRecordAndAClickShowsIt)
{
    for (const char *t : {"e1", "e2", "e3", "e4", "e5", "e6", "e7"})
        Add(t);
    list->ViewChanged();
    list->RowClick(3);
    EXPECT_EQ(Shown(), "e4");
    EXPECT_EQ(record->RecordPosition, 4);
    EXPECT_EQ(list->SelectedRow, 3);
    list->PageDown();
    EXPECT_EQ(list->SelectedRow, -1);
    list->RowClick(1);
    EXPECT_EQ(Shown(), "e7");
    EXPECT_EQ(list->SelectedRow, 1);
    // The list reads no more than its page.
    EXPECT_EQ(Titles(), (std::vector<std::string>{"e6", "e7"}));
}

// ---------------------------------------------------------------- letters

class LetterPagingTest : public ListPageTest {
protected:
    void SetUp() override
    {
        ListPageTest::SetUp();
        for (const char *t : {"apple", "1st place", "banana", "Bean", "Beta", "Bravo", "bison", "Blue", "Box", "Cat",
                              "cow"})
            Add(t);
        SortBy("TITLE");
    }
};

TEST_F(LetterPagingTest, LettersHoldTheirRecordsDigitsUnderAAndLowerCaseUnderItsCapital)
{
    EXPECT_TRUE(list->LetterTabsActive());
    EXPECT_TRUE(list->TabsEnabled);
    EXPECT_EQ(list->CurrentLetter, 'A');
    EXPECT_EQ(Titles(), (std::vector<std::string>{"1st place", "apple"}));
    EXPECT_EQ(Count('A'), 2);
    EXPECT_EQ(Count('B'), 7);
    EXPECT_EQ(Count('C'), 2);
    EXPECT_EQ(Count('D'), 0);
    EXPECT_EQ(list->LookOfTab('A'), TListPageLogic::TabLook::Selected);
    EXPECT_EQ(list->LookOfTab('B'), TListPageLogic::TabLook::NotEmpty);
    EXPECT_EQ(list->LookOfTab('D'), TListPageLogic::TabLook::Empty);
    // On the first page of 'A' there is no earlier letter to page to.
    EXPECT_EQ(list->Paging(), (TPagingState{false, false, true, false}));
    list->SelectLetter('C');
    EXPECT_EQ(Titles(), (std::vector<std::string>{"Cat", "cow"}));
}

TEST_F(LetterPagingTest, PagingCrossesLettersBothWays)
{
    list->SelectLetter('C');
    EXPECT_TRUE(list->Paging().PgUp);   // first page, but not letter 'A'
    list->PageUp();                     // to the last page of 'B'
    EXPECT_EQ(list->CurrentLetter, 'B');
    EXPECT_EQ(list->FirstRow, 5);
    EXPECT_EQ(Titles(), (std::vector<std::string>{"Box", "Bravo"}));
    list->PageUp();
    EXPECT_EQ(list->FirstRow, 0);
    EXPECT_EQ(Titles().size(), 5u);
    list->PageDown();
    list->PageDown();                   // past the last page of 'B': letter 'C'
    EXPECT_EQ(list->CurrentLetter, 'C');
    EXPECT_EQ(list->FirstRow, 0);

    // An empty letter on the way is shown as an empty page.
    list->SelectLetter('E');
    list->PageUp();
    EXPECT_EQ(list->CurrentLetter, 'D');
    EXPECT_TRUE(Titles().empty());
    EXPECT_EQ(list->FirstRow, 0);

    list->SelectLetter('Z');
    EXPECT_FALSE(list->Paging().PgDn);
    list->PageDown();                   // the last page of 'Z': nothing
    EXPECT_EQ(list->CurrentLetter, 'Z');
    EXPECT_EQ(list->FirstRow, 0);
}

TEST_F(LetterPagingTest, PostsAndDeletesOnTheRecordPageMoveTheCounts)
{
    list->SelectLetter('C');
    list->RowClick(0);   // "Cat"
    controls.SetText(1, "Dog");
    ASSERT_TRUE(record->SettleRecord());
    EXPECT_EQ(Count('C'), 1);
    EXPECT_EQ(Count('D'), 1);
    list->SelectLetter('D');
    list->RowClick(0);
    EXPECT_EQ(Shown(), "Dog");
    record->DeleteRecord([] { return true; });
    EXPECT_EQ(Count('D'), 0);
    // A recount agrees with the counts kept along the way.
    const auto kept = list->LetterCounts;
    list->RecountLetters();
    EXPECT_EQ(list->LetterCounts, kept);
}

TEST_F(ListPageTest, NextAndPreviousCrossLettersAndWrapAtTheEnds)
{
    for (const char *t : {"Apple", "Avocado", "Mango", "Melon"})
        Add(t);
    SortBy("TITLE");
    list->SelectLetter('M');
    list->RowClick(1);
    ASSERT_EQ(Shown(), "Melon");
    EXPECT_FALSE(list->NextEnabled());   // the last record, no later letter has records
    EXPECT_TRUE(list->PreviousEnabled());

    // Next on the last record of 'M' with no later letter: the first record
    // of the last letter that has records.
    list->NextRecord();
    EXPECT_EQ(Shown(), "Mango");
    EXPECT_EQ(record->RecordPosition, 1);
    // Previous on the first of 'M': the last record of 'A'; the list stays on 'M'.
    list->PreviousRecord();
    EXPECT_EQ(Shown(), "Avocado");
    EXPECT_EQ(record->RecordPosition, 2);
    EXPECT_EQ(list->CurrentLetter, 'M');
    EXPECT_EQ(Titles(), (std::vector<std::string>{"Mango", "Melon"}));
    list->PreviousRecord();
    EXPECT_EQ(Shown(), "Apple");
    EXPECT_FALSE(list->PreviousEnabled());
    EXPECT_TRUE(list->NextEnabled());
    list->NextRecord();
    list->NextRecord();
    EXPECT_EQ(Shown(), "Mango");

    // A new record goes back to the last record of the current letter.
    record->NewRecord();
    list->PreviousRecord();
    EXPECT_EQ(Shown(), "Melon");
}

TEST_F(ListPageTest, NextAndPreviousWithoutLetterTabsStopAtTheEnds)
{
    for (const char *t : {"e1", "e2", "e3"})
        Add(t);
    list->ViewChanged();
    list->RowClick(2);
    list->NextRecord();
    EXPECT_EQ(Shown(), "e3");
    EXPECT_FALSE(list->NextEnabled());
    list->PreviousRecord();
    list->PreviousRecord();
    EXPECT_EQ(Shown(), "e1");
    EXPECT_FALSE(list->PreviousEnabled());
    list->PreviousRecord();
    EXPECT_EQ(Shown(), "e1");
}

TEST_F(ListPageTest, SynchroniseGoesToTheLetterAndPageOfTheRecord)
{
    Add("Apple");
    for (int i = 0; i < 12; ++i)
        Add("B" + std::to_string(10 + i));
    SortBy("TITLE");
    list->SelectLetter('B');
    list->PageDown();
    list->RowClick(2);   // B17, index 7 of 'B'
    ASSERT_EQ(Shown(), "B17");
    list->SelectLetter('A');
    EXPECT_EQ(list->SelectedRow, -1);

    list->Synchronise();
    EXPECT_EQ(list->CurrentLetter, 'B');
    EXPECT_EQ(list->FirstRow, 5);
    EXPECT_EQ(list->SelectedRow, 2);
    EXPECT_EQ(record->RecordPosition, 8);
    EXPECT_EQ(Shown(), "B17");
}

// ---------------------------------------------------------------- row popup

TEST_F(ListPageTest, RowPopupCommandsOnEmptyRowsSayWhy)
{
    Add("Alpha");
    list->ViewChanged();
    EXPECT_FALSE(list->CopyRow(3));
    EXPECT_FALSE(list->DeleteRow(3, [] { return true; }));
    list->PrintRow(3);
    EXPECT_TRUE(list->QuickViewItems(3).isEmpty());
    EXPECT_EQ(messages.Texts(), (QStringList{"Empty Record - Not Copied!", "Empty Record cannot be Deleted.",
                                             "Empty Record cannot be Printed."}));
    qint64 printed = -1;
    list->Notify.PrintRecord = [&](qint64 n) { printed = n; };
    list->PrintRow(0);
    EXPECT_EQ(printed, 0);
    const QStringList items = list->QuickViewItems(0);
    ASSERT_EQ(items.size(), qb::store::UserFieldCount);
    EXPECT_EQ(items[0], "Alpha");
    EXPECT_EQ(items[10], "<PICTURE> - Empty");
}

TEST_F(ListPageTest, DeleteFromTheListConfirmsRefusesLockedRecordsAndKeepsCounts)
{
    for (const char *t : {"Alpha", "Apex", "Beta"})
        Add(t);
    SortBy("TITLE");
    list->SelectLetter('B');
    list->RowClick(0);
    ASSERT_EQ(Shown(), "Beta");
    list->SelectLetter('A');

    EXPECT_FALSE(list->DeleteRow(1, [] { return false; }));
    EXPECT_EQ(messages.Texts().value(0), "Record not Deleted.");

    // Held by another program: refused.
    auto other = qb::engine::Cursor::open(tables->RecordTable.Path().toStdString());
    other->selectTag(tables->RecordTable.IndexName.toStdString());
    ASSERT_TRUE(other->findKey("APEX"));
    other->edit();
    EXPECT_FALSE(list->DeleteRow(1, [] { return true; }));
    EXPECT_EQ(messages.Texts().value(1), "Record in use - not Deleted!");
    other->cancel();

    EXPECT_TRUE(list->DeleteRow(1, [] { return true; }));
    EXPECT_EQ(Titles(), std::vector<std::string>{"Alpha"});
    EXPECT_EQ(Count('A'), 1);
    // The record page's record is unaffected.
    EXPECT_EQ(Shown(), "Beta");
    EXPECT_EQ(record->RecordPosition, 1);

    // The record page's own record is deleted as the record page deletes.
    list->SelectLetter('B');
    EXPECT_TRUE(list->DeleteRow(0, [] { return true; }));
    EXPECT_EQ(Count('B'), 0);
}

TEST_F(ListPageTest, CopyAndPasteFromTheListMoveCountsAndKeepTheRecordPagePosition)
{
    for (const char *t : {"A0", "C1", "E9"})
        Add(t, {{"PRODUCER", "Maker"}});
    qb::store::Settings().LetterTabs = 1;   // one view, no letter ranges
    SortBy("TITLE");
    ASSERT_TRUE(list->CopyRow(2));          // "E9" into the copy buffer
    EXPECT_TRUE(list->CanPaste());
    list->RowClick(1);
    ASSERT_EQ(Shown(), "C1");
    ASSERT_EQ(record->RecordPosition, 2);

    // Pasting over "A0" makes it a second "E9": "C1" moves up to the top.
    ASSERT_TRUE(list->PasteRow(0));
    EXPECT_EQ(Titles(), (std::vector<std::string>{"C1", "E9", "E9"}));
    EXPECT_EQ(record->RecordPosition, 1);
    EXPECT_EQ(list->SelectedRow, 0);

    // Pasting on an empty row appends a record.
    ASSERT_TRUE(list->PasteRow(4));
    EXPECT_EQ(Titles().size(), 4u);
    EXPECT_EQ(record->RecordPosition, 1);
    EXPECT_TRUE(messages.shown.empty()) << messages.Texts().join("|").toStdString();

    // Pasting on the record page's own row pastes into the record page.
    ASSERT_TRUE(list->PasteRow(0));
    EXPECT_EQ(Shown(), "E9");
    EXPECT_EQ(controls.Value(2).Text, "Maker");
}

TEST_F(ListPageTest, PasteWithLetterTabsMovesTheLetterCount)
{
    for (const char *t : {"Alpha", "Beta"})
        Add(t);
    SortBy("TITLE");
    ASSERT_TRUE(list->CopyRow(0));   // "Alpha"
    list->SelectLetter('B');
    ASSERT_TRUE(list->PasteRow(0));  // "Beta" becomes "Alpha"
    EXPECT_EQ(Count('A'), 2);
    EXPECT_EQ(Count('B'), 0);
    EXPECT_TRUE(Titles().empty());
}

// ---------------------------------------------------------------- find and report

TEST_F(ListPageTest, FindStepsThroughLettersAndReturnsToTheSearchLetter)
{
    for (const char *t : {"Apple", "Mango"})
        Add(t);
    SortBy("TITLE");
    list->SelectLetter('C');
    std::vector<bool> enabled;
    list->Notify.EnableWindow = [&](bool e) { enabled.push_back(e); };

    ASSERT_TRUE(list->OnFindStart(true));
    EXPECT_EQ(list->CurrentLetter, 'A');
    EXPECT_FALSE(list->OnRangeEnd(true));   // 'B' .. 'L' are empty: on to 'M'
    EXPECT_EQ(list->CurrentLetter, 'M');
    EXPECT_EQ(list->ViewCount(), 1);
    EXPECT_TRUE(list->OnRangeEnd(true));    // the letters ran out
    list->OnNotFound(false);
    EXPECT_EQ(list->CurrentLetter, 'C');
    EXPECT_EQ(list->ViewCount(), 0);
    EXPECT_EQ(enabled, (std::vector<bool>{false, true}));

    ASSERT_TRUE(list->OnFindStart(false));
    EXPECT_EQ(list->CurrentLetter, 'Z');
    EXPECT_FALSE(list->OnRangeEnd(false));
    EXPECT_EQ(list->CurrentLetter, 'M');
    list->OnFound(0);
    EXPECT_EQ(Shown(), "Mango");
    list->OnNotFound(false);                // back to the letter of the hit
    EXPECT_EQ(list->CurrentLetter, 'M');
}

TEST_F(ListPageTest, PrintingTheViewLiftsTheLetterRangeAndRestoresIt)
{
    for (const char *t : {"Apple", "Berry", "Bean"})
        Add(t);
    SortBy("TITLE");
    list->SelectLetter('B');
    EXPECT_EQ(list->ViewCount(), 2);
    list->BeforePrinting();
    EXPECT_EQ(qb::store::Settings().LetterTabs, 1);
    EXPECT_EQ(list->ViewCount(), 3);
    list->AfterPrinting();
    EXPECT_EQ(qb::store::Settings().LetterTabs, 0);
    EXPECT_EQ(list->CurrentLetter, 'B');
    EXPECT_EQ(list->ViewCount(), 2);
}
