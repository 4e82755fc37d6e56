// The find rules driven without a window on a small database: the field
// tests, step searches in both directions across fields and letters, the
// non-stop pass and its marks, Stop, and the failures the user can meet.
#include "find_fixture.h"

#include "filter_list.h"

#include <QRect>

using qb::search::FindSettings;
using qb::search::ReadSearchNumber;
using qb::search::TSearchKey;

TEST(FindRules, SearchNumbersReadAsDecimalLiteralsOnly)
{
    struct Case {
        const char *text;
        const char *value; // nullptr: not a number
    } cases[] = {
        {"12.5", "12.50"}, {"  -12.5", "-12.50"}, {"+7", "7.00"}, {".5", "0.50"},   {"1.25E1", "12.50"},
        {"125e-1", "12.50"}, {"1e2", "100.00"}, {"12,5", nullptr}, {"1,000", nullptr}, {"12.5 ", nullptr},
        {"12.5x", nullptr},  {"e5", nullptr},   {"1e", nullptr},   {"", nullptr},      {"1e-40", nullptr},
    };
    for (const Case &c : cases) {
        const auto n = ReadSearchNumber(QString::fromLatin1(c.text));
        if (!c.value) {
            EXPECT_FALSE(n) << c.text;
        } else {
            ASSERT_TRUE(n) << c.text;
            EXPECT_EQ(n->toString(2), c.value) << c.text;
        }
    }
}

TEST(FindRules, TextIsFoundWithOnlyAToZFolded)
{
    const qb::store::TLocaleFormats formats;
    struct Case {
        const char *text, *hay;
        std::ptrdiff_t at;
    } cases[] = {
        {"abc", "xABCy", 1},         {"ABC", "xabcy", 1},   {"abc", "ab", -1},      {"b", "abc", 1},
        {"straße", "STRAßE", 0},     {"é", "É", -1},        {"aab", "aaaab", 2},    {"x", "", -1},
        {"ing", "somethING", 6},     {"zz", "az zz", 3},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TSearchKey(QString::fromUtf8(c.text), false, formats).FindIn(c.hay), c.at) << c.text << " in " << c.hay;
}

TEST(FindRules, PlacementBesideTheMainWindow)
{
    const QSize screen(1280, 900);
    const QSize window(400, 300);
    // Room on the right: beside the right edge.
    EXPECT_EQ(qb::search::FindWindowPlace(QRect(10, 20, 700, 600), window, screen), QPoint(710, 20));
    // The main window right of the screen's centre: on its left.
    EXPECT_EQ(qb::search::FindWindowPlace(QRect(600, 50, 600, 600), window, screen), QPoint(200, 50));
    // No room on the left either: at the screen's left edge; a negative top is raised.
    EXPECT_EQ(qb::search::FindWindowPlace(QRect(200, -30, 1000, 600), window, screen), QPoint(0, 0));
    // A tall main window low on the screen: the window keeps its bottom on it.
    EXPECT_EQ(qb::search::FindWindowPlace(QRect(0, 800, 500, 600), window, screen), QPoint(500, 600));
}

TEST_F(FindTest, EachFieldTypeMatchesInItsOwnWay)
{
    Add("Version v12.5", {{"PRICE", "12.5"}, {"VDATE", "20200403"}});
    Add("Other 12,5", {{"PRICE", "125"}, {"CUSTOM4", "12.50"}});
    Add("Nothing", {{"PRICE", "0"}});
    auto &c = tables->RecordTable.Cursor();
    const int title = Field("TITLE"), price = Field("PRICE"), custom4 = Field("CUSTOM4"), vdate = Field("VDATE");
    auto matches = [&](int record, const char *text, int field) {
        c.goToPosition(uint64_t(record));
        return qb::search::FieldMatches(c, field, TSearchKey(QString::fromUtf8(text), false, find->Formats));
    };
    EXPECT_TRUE(matches(0, "12.5", price));
    EXPECT_TRUE(matches(0, "12.5", title));
    EXPECT_TRUE(matches(1, "12.5", custom4));
    EXPECT_FALSE(matches(1, "12,5", price));
    EXPECT_FALSE(matches(1, "12,5", custom4));
    EXPECT_TRUE(matches(1, "12,5", title));
    EXPECT_TRUE(matches(2, "0", price));      // a stored zero is a number
    EXPECT_FALSE(matches(0, "0", custom4));   // a blank one is not
    EXPECT_TRUE(matches(0, "04/03/2020", vdate));
    EXPECT_TRUE(matches(0, "4/3/20", vdate));
    EXPECT_FALSE(matches(0, "03/04/2020", vdate));
    EXPECT_FALSE(matches(1, "04/03/2020", vdate)); // blank date
    EXPECT_FALSE(matches(0, "2020", vdate));       // not a date: no message, no match
}

TEST_F(FindTest, ARecordWithTheTextInTwoFieldsIsVisitedTwiceBeforeMovingOn)
{
    Add("Alpha", {{"PRODUCER", "Alpha Soft"}});
    Add("Beta");
    Add("Gamma", {{"STATUS", "alpha"}});
    const auto found = find->Notify.OnFound;
    find->Notify.OnFound = [&] {
        EXPECT_FALSE(find->IsSearching());
        found();
    };
    find->Text = "alpha";
    find->Find();
    EXPECT_EQ(Shown(), "Alpha");
    EXPECT_EQ(find->FieldCursor, Field("TITLE"));
    EXPECT_TRUE(find->NextEnabled);
    EXPECT_FALSE(find->PreviousEnabled);
    EXPECT_TRUE(mainEnabled);
    find->FindNext();
    EXPECT_EQ(find->FieldCursor, Field("PRODUCER"));
    EXPECT_EQ(find->Position, 0);
    EXPECT_TRUE(find->PreviousEnabled);
    find->FindNext();
    EXPECT_EQ(Shown(), "Gamma");
    EXPECT_EQ(find->FieldCursor, Field("STATUS"));
    EXPECT_EQ(find->CounterText(), "3");
    // Backward from there: the first record's fields in reverse order.
    find->FindPrevious();
    EXPECT_EQ(Shown(), "Alpha");
    EXPECT_EQ(find->FieldCursor, Field("PRODUCER"));
    find->FindPrevious();
    EXPECT_EQ(find->FieldCursor, Field("TITLE"));
    EXPECT_TRUE(messages.shown.empty()) << messages.Texts().join("|").toStdString();
    find->FindPrevious();
    EXPECT_EQ(messages.Texts(), QStringList{"Text Not Found!"});
    EXPECT_FALSE(find->PreviousEnabled);
    EXPECT_TRUE(find->NextEnabled);
    EXPECT_EQ(find->CounterText(), "");
    EXPECT_TRUE(mainEnabled);
    // Find Next goes on from the last hit, not from where the failed search ended.
    find->FindNext();
    EXPECT_EQ(find->FieldCursor, Field("PRODUCER"));
    EXPECT_EQ(highlights.size(), 6u);
}

TEST_F(FindTest, FindFromTheEndSearchesBackward)
{
    Add("one 12.5");
    Add("two", {{"PRICE", "12.5"}});
    Add("three");
    find->Text = "12.5";
    find->SetStartFromEnd(true);
    find->Find();
    EXPECT_EQ(Shown(), "two");
    EXPECT_EQ(find->Position, 1);
    EXPECT_TRUE(find->PreviousEnabled);
    EXPECT_FALSE(find->NextEnabled);
    find->FindPrevious();
    EXPECT_EQ(Shown(), "one 12.5");
    // 12,5 reads as no number: only text holding it would match.
    find->SetStartFromEnd(false);
    find->TextChanged("12,5");
    EXPECT_FALSE(find->PreviousEnabled);
    find->Find();
    EXPECT_EQ(messages.Texts().value(0), "Text Not Found!");
}

TEST_F(FindTest, ASingleFieldIsSearchedAloneAndTheMultilineCheckFollowsTheChoice)
{
    Add("memo here", {{"NOTES", "nothing"}});
    Add("plain", {{"NOTES", "Line one\r\nthe memo text"}});
    find->SetSkipMemo(true);
    find->SetFieldChoice(Choice("NOTES"));
    EXPECT_FALSE(find->SkipMemoEnabled());
    EXPECT_FALSE(find->SkipMemoChecked());
    find->Text = "MEMO";
    find->Find();
    EXPECT_EQ(Shown(), "plain");
    ASSERT_EQ(highlights.size(), 1u);
    // "Line one\nthe " comes before the hit in the editor's text.
    EXPECT_EQ(highlights[0], (Highlight{Field("NOTES"), 13, 4}));

    // All fields with the check on: the memo is not looked at.
    find->SetFieldChoice(0);
    EXPECT_TRUE(find->SkipMemoChecked());
    find->Find();
    EXPECT_EQ(Shown(), "memo here");
    find->FindNext();
    EXPECT_EQ(messages.Texts(), QStringList{"Text Not Found!"});
    find->SetSkipMemo(false);
    find->Find();
    find->FindNext();
    EXPECT_EQ(Shown(), "plain");
    EXPECT_EQ(highlights.back(), (Highlight{Field("NOTES"), 13, 4}));
}

TEST_F(FindTest, AMemoHitCountsCharactersOfTheTextAsEdited)
{
    Add("x", {{"NOTES", "Grüße\r\nzwei\rdrei ABC"}});
    find->Text = "abc";
    find->Find();
    ASSERT_EQ(highlights.size(), 1u);
    EXPECT_EQ(highlights[0], (Highlight{Field("NOTES"), 16, 3}));
}

TEST_F(FindTest, ALostLastHitResumesByPosition)
{
    Add("first");
    const qint64 lost = Add("hit one");
    Add("hit two");
    Add("last");
    find->SetFieldChoice(Choice("TITLE"));
    find->Text = "hit";
    find->Find();
    ASSERT_EQ(Shown(), "hit one");
    ASSERT_EQ(find->Position, 1);

    // Another user deletes the record of the hit (the record page has
    // moved on, so it no longer holds it).
    record->ShowRecord(3);
    auto other = qb::engine::Cursor::open(tables->RecordTable.Path().toStdString());
    for (bool on = other->first(); on && !other->eof(); on = other->next())
        if (other->getDecimal(0).truncated() == lost) {
            other->deleteRecord();
            break;
        }
    other.reset();

    // The record that took its place is searched, not skipped.
    find->FindNext();
    EXPECT_EQ(Shown(), "hit two");
    EXPECT_EQ(find->Position, 1);
    find->FindNext();
    EXPECT_EQ(messages.Texts(), QStringList{"Text Not Found!"});
}

TEST_F(FindTest, WithLetterTabsAForwardSearchRunsThroughTheLettersAndFailsBackToTheLastHit)
{
    qb::store::Settings().LetterTabs = 0;
    for (const char *t : {"Apple x", "Mango x", "Zebra"})
        Add(t);
    SortBy("TITLE");
    list->SelectLetter('C');
    find->SetFieldChoice(Choice("TITLE"));
    find->Text = "x";
    find->Find();
    EXPECT_EQ(Shown(), "Apple x");
    EXPECT_EQ(list->CurrentLetter, 'A');
    EXPECT_EQ(find->LetterText(), "A");
    find->FindNext();
    EXPECT_EQ(Shown(), "Mango x");
    EXPECT_EQ(find->LetterText(), "M");
    EXPECT_EQ(find->CounterText(), "1");
    find->FindNext();
    EXPECT_EQ(messages.Texts(), QStringList{"Text Not Found!"});
    EXPECT_EQ(list->CurrentLetter, 'M');
    // Backward from 'Z' down to the hit in 'M'.
    find->SetStartFromEnd(true);
    find->Find();
    EXPECT_EQ(Shown(), "Mango x");
    EXPECT_EQ(list->CurrentLetter, 'M');
}

TEST_F(FindTest, StopEndsAStepSearchAsNotFound)
{
    for (int i = 0; i < 20; ++i)
        Add("record " + std::to_string(i));
    Add("needle");
    int turns = 0;
    find->Window.ServeEvents = [&] {
        if (++turns == 5)
            find->Stop();
    };
    std::vector<bool> searching;
    find->Window.Searching = [&](bool on) { searching.push_back(on); };
    find->Text = "needle";
    find->Find();
    EXPECT_EQ(messages.Texts(), QStringList{"Text Not Found!"});
    EXPECT_TRUE(highlights.empty());
    EXPECT_TRUE(mainEnabled);
    EXPECT_EQ(searching, (std::vector<bool>{true, false}));
    // Without a stop the record is found.
    find->Window.ServeEvents = {};
    find->Find();
    EXPECT_EQ(Shown(), "needle");
}

TEST_F(FindTest, NonStopMarksEveryRecordAndTheListShowsTheHits)
{
    Add("Alpha tool");
    Add("Beta");
    Add("Gamma", {{"NOTES", "a TOOL in the notes"}});
    Add("Delta", {{"PRODUCER", "Tools Inc"}});
    Add("Epsilon");
    find->SetNonStop(true);
    EXPECT_FALSE(find->StartEnabled());
    // The window is usable again, and the count shown, before the main
    // window applies the marks.
    const auto markDone = find->Notify.OnMarkDone;
    find->Notify.OnMarkDone = [&] {
        EXPECT_FALSE(find->IsSearching());
        EXPECT_EQ(messages.shown.size(), 1u);
        markDone();
    };
    find->Text = "tool";
    find->Find();
    EXPECT_EQ(messages.Texts(),
              QStringList{"3 Record(s) Found!\rTo return later to All-Record-Display set Filter to All Records."});
    EXPECT_EQ(find->HitCount, 3);
    EXPECT_EQ(qb::store::FilterList().FilterState, qb::store::FilterNormal);
    EXPECT_EQ(qb::store::FilterList().MarksFollowConditions, 0);
    EXPECT_EQ(list->ViewCount(), 3);
    EXPECT_TRUE(mainEnabled);
    EXPECT_EQ(Shown(), "Alpha tool");

    // A post keeps the marks of the find.
    record->ShowRecord(1);
    controls.SetText(2, "edited");
    ASSERT_TRUE(record->SettleRecord());
    EXPECT_EQ(list->ViewCount(), 3);

    // Nothing found: all records.
    messages.shown.clear();
    find->TextChanged("nowhere");
    find->Find();
    EXPECT_EQ(messages.Texts(), QStringList{"No Records Found!"});
    EXPECT_EQ(qb::store::FilterList().FilterState, qb::store::FilterAllRecords);
    EXPECT_EQ(list->ViewCount(), 5);
}

TEST_F(FindTest, StopDuringANonStopPassEndsSilentlyWithAllRecordsShown)
{
    for (int i = 0; i < 10; ++i)
        Add(i % 2 ? "odd" : "even");
    int turns = 0;
    find->Window.ServeEvents = [&] {
        if (++turns == 4)
            find->Stop();
    };
    find->SetNonStop(true);
    find->Text = "odd";
    find->Find();
    EXPECT_TRUE(messages.shown.empty()) << messages.Texts().join("|").toStdString();
    EXPECT_EQ(find->HitCount, 0);
    EXPECT_EQ(find->CounterText(), "0");
    EXPECT_EQ(qb::store::FilterList().FilterState, qb::store::FilterAllRecords);
    EXPECT_EQ(list->ViewCount(), 10);
    EXPECT_TRUE(mainEnabled);
}

TEST_F(FindTest, ARecordHeldByAnotherUserStopsTheNonStopPassWithAMessage)
{
    Add("one");
    Add("two");
    Add("three");
    auto other = qb::engine::Cursor::open(tables->RecordTable.Path().toStdString());
    other->first();
    other->next();
    other->edit(); // "two" is being edited elsewhere: its mark must change
    find->SetNonStop(true);
    find->Text = "one";
    find->Find();
    EXPECT_EQ(messages.Texts(), QStringList{QString::fromLatin1(qb::search::kRecordInUseMessage)});
    EXPECT_EQ(find->HitCount, 0);
    EXPECT_EQ(qb::store::FilterList().FilterState, qb::store::FilterAllRecords);
    EXPECT_EQ(list->ViewCount(), 3);
    other->cancel();
}

TEST_F(FindTest, ARecordDeletedByAnotherUserDuringTheNonStopPassIsPassedOver)
{
    Add("hit one");
    const qint64 doomed = Add("miss");
    Add("hit two");
    Add("miss again");
    int turns = 0;
    find->Window.ServeEvents = [&] {
        // Once "miss" has been read (its mark must change), another user
        // deletes it.
        if (++turns != 4)
            return;
        auto other = qb::engine::Cursor::open(tables->RecordTable.Path().toStdString());
        for (bool on = other->first(); on && !other->eof(); on = other->next())
            if (other->getDecimal(0).truncated() == doomed) {
                other->deleteRecord();
                break;
            }
    };
    find->SetNonStop(true);
    find->Text = "hit";
    find->Find();
    EXPECT_EQ(messages.Texts(),
              QStringList{"2 Record(s) Found!\rTo return later to All-Record-Display set Filter to All Records."});
    EXPECT_EQ(list->ViewCount(), 2);
}

TEST_F(FindTest, EmptyTextRefusedAndARefusedCommitStartsNothing)
{
    Add("one");
    bool asked = false;
    find->Notify.OnFindStart = [&](bool) { return asked = true, false; };
    find->Text.clear();
    find->Find();
    EXPECT_EQ(messages.Texts(), QStringList{"You have to enter Text!"});
    EXPECT_FALSE(asked);
    EXPECT_TRUE(find->History.isEmpty());
    find->Text = "one";
    find->Find();
    EXPECT_TRUE(asked);
    EXPECT_TRUE(highlights.empty());
    EXPECT_EQ(messages.shown.size(), 1u);
}

TEST_F(FindTest, SettingsAndHistoryAreKeptForTheRun)
{
    find->Text = "Beta";
    find->Find();
    find->Text = "alpha";
    find->Find();
    find->Text = "BETA";
    find->Find();
    EXPECT_EQ(find->History, (QStringList{"BETA", "alpha"}));
    find->SetSkipMemo(true);
    find->SetFieldChoice(3);
    find->SetStartFromEnd(true);
    find->StoreSettings();

    qb::search::TFindLogic again(tables->RecordTable, messages);
    again.SetFieldList(find->Fields());
    again.LoadSettings();
    EXPECT_EQ(again.Text, "BETA");
    EXPECT_EQ(again.History, (QStringList{"BETA", "alpha"}));
    EXPECT_EQ(again.FieldChoice, 3);
    EXPECT_TRUE(again.StartFromEnd);
    EXPECT_TRUE(again.SkipMemo);
    EXPECT_FALSE(again.NonStop);
    EXPECT_FALSE(again.NextEnabled);
}

TEST_F(FindTest, TheFieldListLeavesOutPicturesAndFollowsChangedCaptions)
{
    const auto &fields = find->Fields();
    EXPECT_EQ(fields.size(), qb::store::UserFieldCount - 2);
    for (const auto &f : fields)
        EXPECT_NE(f.FieldNo, Field("LOGO"));
    Add("x", {{"STATUS", "found"}});
    find->SetFieldChoice(Choice("STATUS"));
    // The captions change while the window is open: the choice stays on its field.
    auto renamed = qb::search::FindFieldList(tables->RecordTable.Cursor().fields(),
                                             [](int f) { return QStringLiteral("Field %1").arg(f); });
    find->SetFieldList(renamed);
    EXPECT_EQ(find->FieldCaptions().value(find->FieldChoice), QStringLiteral("Field %1").arg(Field("STATUS")));
    find->Text = "found";
    find->Find();
    EXPECT_EQ(find->FieldCursor, Field("STATUS"));
    // A list that no longer fits the table is refused with a message.
    find->SetFieldList({{"Gone", 99}});
    find->SetFieldChoice(1);
    find->Find();
    EXPECT_EQ(messages.Texts().value(0), "The list of fields has changed.\rChoose the fields to search again.");
    EXPECT_EQ(find->FieldChoice, 0);
}
