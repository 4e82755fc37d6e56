// The record page's rules on a real database: loading, settling, locking,
// the commands and the copy buffer; the resize rules and label captions.
#include "record_page_fixture.h"

#include <QFile>

using qb::app::TFieldValue;
using qb::app::TRecordPageLogic;

TEST_F(RecordPageTest, EditingANewRecordAndLeavingItPostsItWithTheNextEntryNumber)
{
    page->NewRecord();
    EXPECT_TRUE(page->IsNewRecord);
    EXPECT_EQ(page->StatusText(), "New Record");
    EXPECT_EQ(page->CurrentEntryNo, -1);
    controls.SetText(1, "Editor");
    controls.SetText(23, "line one\nline two");
    TFieldValue price;
    price.Number = 12.5;
    controls.SetValue(6, price);
    TFieldValue date;
    date.Date = QDate(2024, 2, 29).toJulianDay();
    controls.SetValue(7, date);

    page->NewRecord(); // leaving the record settles it
    EXPECT_TRUE(messages.shown.empty()) << messages.Texts().join("|").toStdString();
    ASSERT_EQ(Column("TITLE"), std::vector<std::string>{"Editor"});
    // The new record takes entry number 2, which matches the catalog counter of 2 after the post.
    EXPECT_EQ(Column("ENTRYNO"), std::vector<std::string>{"2"}); // a new catalog entry starts at 1
    // The currency value 12.5 is stored with two decimals, as "12.50".
    EXPECT_EQ(Column("PRICE"), std::vector<std::string>{"12.50"});
    // Dates are stored in the DBF as YYYYMMDD, so 2024-02-29 becomes "20240229".
    EXPECT_EQ(Column("VDATE"), std::vector<std::string>{"20240229"});
    // A memo's "\n" is stored as "\r\n" and comes back as "\n" when the record is shown again.
    EXPECT_EQ(Column("NOTES"), std::vector<std::string>{"line one\r\nline two"});
    EXPECT_EQ(CatalogCounter(), 2);
    // Shown again: the values come back the way the controls hold them.
    ASSERT_TRUE(page->SettleRecord());
    page->ShowRecord(0);
    EXPECT_FALSE(page->IsNewRecord);
    EXPECT_EQ(page->CurrentEntryNo, 2);
    EXPECT_EQ(controls.Value(23).Text, "line one\nline two");
    EXPECT_EQ(controls.Value(6).Number, 12.5);
    EXPECT_EQ(controls.Value(7).Date, QDate(2024, 2, 29).toJulianDay());
    EXPECT_EQ(page->StatusText(), "Read/Write Access");
}

TEST_F(RecordPageTest, AnEmptyNewRecordStoresNothingButUsesAnEntryNumber)
{
    AddRecord("First");
    const qint64 counter = CatalogCounter();
    page->NewRecord();
    // A currency edit holding 0 and a date edit without a date count as empty.
    controls.SetValue(6, TFieldValue());
    page->ShowRecord(0);
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_EQ(Column("TITLE"), std::vector<std::string>{"First"});
    // Leaving the empty record stores no row, yet the catalog counter still advances by one.
    EXPECT_EQ(CatalogCounter(), counter + 1);
    page->NewRecord();
    controls.SetText(1, "Second");
    page->ShowRecord(0);
    // "First" took entry 2, the discarded empty record used 3, and "Second" took 4.
    EXPECT_EQ(Column("ENTRYNO"), (std::vector<std::string>{"2", "4"}));
}

TEST_F(RecordPageTest, EmptyingEveryControlOfAStoredRecordKeepsItsValues)
{
    AddRecord("Keep me", "Acme");
    page->ShowRecord(0);
    ASSERT_EQ(controls.Value(1).Text, "Keep me");
    // Emptying every control of a stored record and then leaving it does not overwrite the stored
    // values.
    page->ClearControls();
    page->NewRecord();
    EXPECT_EQ(Column("TITLE"), std::vector<std::string>{"Keep me"});
    EXPECT_EQ(Column("PRODUCER"), std::vector<std::string>{"Acme"});
}

TEST_F(RecordPageTest, TextIsCutToTheFieldAndTo254Characters)
{
    page->NewRecord();
    // VERSION holds 20 characters, so 40 typed characters are cut to 20.
    controls.SetText(4, QString(40, 'v'));    // VERSION is 20 wide
    controls.SetText(22, QString(300, 'a'));  // ATTACH is 200 wide
    // Memo text is not cut: all 300 characters are stored.
    controls.SetText(23, QString(300, 'm'));  // memos are not cut
    page->ShowRecord(0);
    EXPECT_EQ(Column("VERSION")[0], std::string(20, 'v'));
    EXPECT_EQ(Column("ATTACH")[0], std::string(200, 'a'));
    EXPECT_EQ(Column("NOTES")[0], std::string(300, 'm'));
}

TEST_F(RecordPageTest, ARecordHeldByAnotherCursorIsShownReadOnlyAndNotWritten)
{
    AddRecord("Locked");
    auto other = qb::engine::Cursor::open(Path("data.dbf"));
    other->first();
    // The open edit on the other cursor holds the record lock, which makes the page treat the
    // record as in use.
    other->edit(); // holds the record lock, as another program's edit does
    page->ShowRecord(0);
    EXPECT_TRUE(page->IsRecordInUse);
    EXPECT_EQ(page->StatusText(), "Read Only Access - Record In Use");
    const auto b = page->Buttons();
    EXPECT_FALSE(b.FieldsEnabled);
    EXPECT_FALSE(b.Undo);
    EXPECT_FALSE(b.Delete);
    EXPECT_FALSE(b.Paste);
    // A record in use can still be copied, but it cannot be edited, undone, deleted or pasted
    // over.
    EXPECT_TRUE(b.Copy);
    controls.SetText(1, "Changed");
    // SettleRecord succeeds without writing anything: the title below is still "Locked".
    EXPECT_TRUE(page->SettleRecord());
    other->cancel();
    EXPECT_EQ(Column("TITLE"), std::vector<std::string>{"Locked"});
    // Shown again once the other edit is over, it is editable.
    page->ShowRecord(0);
    EXPECT_FALSE(page->IsRecordInUse);
    EXPECT_EQ(page->StatusText(), "Read/Write Access");
}

TEST_F(RecordPageTest, TheShownRecordIsLockedAgainstOtherWriters)
{
    AddRecord("Mine");
    page->ShowRecord(0);
    auto other = qb::engine::Cursor::open(Path("data.dbf"));
    other->first();
    // The page holds the lock on the record it shows, so a second cursor's edit throws EngineError
    // until the page settles.
    EXPECT_THROW(other->edit(), qb::engine::EngineError);
    page->NewRecord(); // settled: the lock is released
    EXPECT_NO_THROW(other->edit());
    other->cancel();
}

TEST_F(RecordPageTest, ReadOnlyModeShowsNewRecordsDisabledAndStoresNothing)
{
    AddRecord("Public");
    auto &s = qb::store::Settings();
    // With these two settings together, the page shows records read-only.
    s.PublicAccess = 2;
    s.SharedDataDir = s.DatabaseDir;
    page->ShowRecord(0);
    EXPECT_EQ(page->StatusText(), "Read Only Access");
    page->NewRecord();
    EXPECT_EQ(page->StatusText(), "New Record");
    const auto b = page->Buttons();
    EXPECT_FALSE(b.New);
    EXPECT_FALSE(b.FieldsEnabled);
    EXPECT_FALSE(b.Maintenance);
    // Text typed into a new record in read-only mode is dropped when the record is left.
    controls.SetText(1, "Typed anyway");
    page->ShowRecord(0);
    EXPECT_EQ(Column("TITLE"), std::vector<std::string>{"Public"});
}

TEST_F(RecordPageTest, MaintenanceIsForTheSupervisorInTheSharedDirectory)
{
    auto &s = qb::store::Settings();
    // For a non-supervisor, Maintenance is enabled until the shared data directory is the database
    // directory itself.
    s.IsSupervisor = false;
    EXPECT_TRUE(page->Buttons().Maintenance);
    s.SharedDataDir = s.DatabaseDir;
    EXPECT_FALSE(page->Buttons().Maintenance);
    EXPECT_TRUE(page->Buttons().New);
}

TEST_F(RecordPageTest, AFailingPostAsksAndYesDiscardsWhileNoStays)
{
    AddRecord("Stored");
    // The BeforePost hook refuses every post, and the table is opened again after the hook is set.
    tables->RecordTable.BeforePost = [](qb::engine::Cursor &) { return false; };
    ASSERT_TRUE(page->OpenTable());
    page->ShowRecord(0);
    controls.SetText(1, "Refused");
    // The queued answer false answers No to the "Could not Update" question, so the edited record
    // stays shown.
    messages.answers = {false};
    page->NewRecord();
    EXPECT_FALSE(page->IsNewRecord) << "No keeps the record";
    EXPECT_EQ(controls.Value(1).Text, "Refused");
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_TRUE(messages.Texts()[0].startsWith("Could not Update the record!\rDo you want to continue anyway?"));
    messages.answers = {true};
    page->NewRecord();
    EXPECT_TRUE(page->IsNewRecord);
    // Answering Yes discards the refused edit, so the stored title is unchanged.
    EXPECT_EQ(Column("TITLE"), std::vector<std::string>{"Stored"});
    // The discarded edit released the record.
    auto other = qb::engine::Cursor::open(Path("data.dbf"));
    other->first();
    // The discarded edit also released the lock, so another cursor can now edit the record.
    EXPECT_NO_THROW(other->edit());
}

TEST_F(RecordPageTest, DeleteNeedsConfirmationInAskModeAndShowsTheRecordBefore)
{
    AddRecord("A");
    AddRecord("B");
    AddRecord("C");
    page->ShowRecord(2);
    ASSERT_EQ(controls.Value(1).Text, "C");
    // When the confirm callback refuses, DeleteRecord returns Refused, says "Record not Deleted."
    // and removes nothing.
    EXPECT_EQ(page->DeleteRecord([] { return false; }), TRecordPageLogic::DeleteResult::Refused);
    EXPECT_EQ(messages.Texts().last(), "Record not Deleted.");
    EXPECT_EQ(Column("TITLE").size(), 3u);

    EXPECT_EQ(page->DeleteRecord([] { return true; }), TRecordPageLogic::DeleteResult::Deleted);
    EXPECT_EQ(Column("TITLE"), (std::vector<std::string>{"A", "B"}));
    // Deleting the last of three records shows the one before it, so RecordPosition becomes 2.
    EXPECT_EQ(controls.Value(1).Text, "B") << "the last record deleted: the one before it is shown";
    EXPECT_EQ(page->RecordPosition, 2);

    // With delete mode 1 there is no confirmation, so an empty callback is passed.
    qb::store::Settings().RecordDeleteMode = 1; // immediate
    page->ShowRecord(0);
    EXPECT_EQ(page->DeleteRecord({}), TRecordPageLogic::DeleteResult::Deleted);
    EXPECT_EQ(controls.Value(1).Text, "B");
    // Deleting the first record (A) shows the next one, B, now at position 1.
    EXPECT_EQ(page->RecordPosition, 1);
    EXPECT_EQ(page->DeleteRecord({}), TRecordPageLogic::DeleteResult::Deleted);
    EXPECT_TRUE(page->IsNewRecord) << "an empty view leaves a new record";
    EXPECT_TRUE(Column("TITLE").empty());
    // With no records left, DeleteRecord returns Empty.
    EXPECT_EQ(page->DeleteRecord({}), TRecordPageLogic::DeleteResult::Empty);
}

TEST_F(RecordPageTest, DeletingARecordInUseIsRefused)
{
    AddRecord("Held");
    auto other = qb::engine::Cursor::open(Path("data.dbf"));
    other->first();
    other->edit();
    page->ShowRecord(0);
    qb::store::Settings().RecordDeleteMode = 1;
    // A record held by another cursor is not deleted, and the call returns InUse.
    EXPECT_EQ(page->DeleteRecord({}), TRecordPageLogic::DeleteResult::InUse);
    EXPECT_EQ(messages.Texts().last(), "Record in use - not Deleted!");
    other->cancel();
    EXPECT_EQ(Column("TITLE"), std::vector<std::string>{"Held"});
}

TEST_F(RecordPageTest, CopyAndPasteGoThroughTheCopyBufferWhichSurvivesARestart)
{
    page->NewRecord();
    // An empty record is not copied, and Paste stays disabled.
    EXPECT_FALSE(page->CopyRecord());
    EXPECT_EQ(messages.Texts().last(), "Empty Record - Not Copied!");
    EXPECT_FALSE(page->Buttons().Paste);

    AddRecord("Original", "Acme");
    page->ShowRecord(0);
    TFieldValue pic;
    pic.Picture = QByteArray("BM\x01\x02picture", 11);
    controls.SetValue(24, pic);
    ASSERT_TRUE(page->CopyRecord());
    EXPECT_TRUE(page->Buttons().Paste);
    const QStringList items = page->CopyBufferItems();
    ASSERT_EQ(items.size(), 24);
    EXPECT_EQ(items[0], "Original");
    // The copy buffer item at index i stands for field tag i + 1: tag 11 is an empty picture and
    // tag 24 the picture set above.
    EXPECT_EQ(items[10], "<PICTURE> - Empty");
    EXPECT_EQ(items[23], "<PICTURE> - Not Empty");

    // Open() rebuilds the tables and page, and the filled copy buffer is still there after it.
    Open(); // a restart
    EXPECT_TRUE(page->CopyBufferFilled);
    page->NewRecord();
    ASSERT_TRUE(page->PasteRecord());
    EXPECT_EQ(controls.Value(1).Text, "Original");
    EXPECT_EQ(controls.Value(2).Text, "Acme");
    EXPECT_EQ(controls.Value(24).Picture, pic.Picture);
    // Pasted values stay in the controls only, and are stored when the record is left.
    page->ShowRecord(0); // the pasted values are stored when the record is left
    EXPECT_EQ(Column("TITLE"), (std::vector<std::string>{"Original", "Original"}));
}

TEST_F(RecordPageTest, UndoReloadsTheStoredRecordOrClearsANewOne)
{
    AddRecord("Stored");
    page->ShowRecord(0);
    controls.SetText(1, "Edited");
    // Undo on a stored record reloads its stored values, while on a new record it clears the
    // controls.
    page->Undo();
    EXPECT_EQ(controls.Value(1).Text, "Stored");
    page->NewRecord();
    controls.SetText(1, "Typed");
    page->Undo();
    EXPECT_TRUE(page->IsEmptyRecord());
}

TEST_F(RecordPageTest, AnUnreadableMemoGivesTheCorruptMemoMessage)
{
    {
        auto &c = tables->RecordTable.Cursor();
        c.append();
        c.setText("TITLE", "Damaged");
        c.setText("PRODUCER", "Acme");
        c.setText("NOTES", std::string(600, 'n'));
        c.post();
    }
    // The memo's block pointer is sent far beyond the memo file.
    // (The file is patched behind the engine's back, so nothing of this
    // process may have read the record since the post: the engine keeps a
    // record it read until the table changes.)
    const QString dbf = dbDir + "/data.dbf";
    QFile f(dbf);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    const QByteArray all = f.readAll();
    // The DBF header length is a little-endian 16-bit value at bytes 8 and 9.
    const int headerLength = quint8(all[8]) | (quint8(all[9]) << 8);
    // Data offsets start at 1 because byte 0 of each record is the deletion flag.
    int offset = 1;
    int notes = -1;
    // Field descriptors are 32 bytes each, start at byte 32 and end at a '\r'. Each holds the
    // field name at its start and the field width at byte 16.
    for (int i = 0; 32 + i * 32 < headerLength - 1 && all[32 + i * 32] != '\r'; ++i) {
        if (QByteArray(all.constData() + 32 + i * 32) == "NOTES")
            notes = offset;
        offset += quint8(all[32 + i * 32 + 16]);
    }
    ASSERT_GT(notes, 0);
    // The memo pointer occupies 10 bytes of the record; it must hold a block number before it is
    // patched.
    ASSERT_NE(all.mid(headerLength + notes, 10).trimmed(), QByteArray()) << "the memo was stored";
    f.seek(headerLength + notes);
    // The 10-byte pointer is overwritten with block 999999, which lies beyond the memo file.
    f.write("    999999");
    f.close();

    page->ShowRecord(0);
    ASSERT_FALSE(messages.shown.empty());
    EXPECT_EQ(messages.shown[0].Text, "Corrupt Memo Field!!! You should delete record: Acme\rYou may have to use "
                                      "Advanced/Maintenance/Repair Data File function.");
    EXPECT_EQ(messages.shown[0].HelpTopic, 62);
    EXPECT_EQ(controls.Value(23).Text, "");
    // Loading stops at the damaged memo (tag 23), so the picture field after it (tag 24) stays
    // empty.
    EXPECT_EQ(controls.Value(24).Picture, QByteArray()) << "loading stops at the damaged field";
}

TEST_F(RecordPageTest, PostsReportLetterChangesOfTheFirstSortField)
{
    qb::store::StringFields().reset();
    qb::store::StringFields().set(2);
    // These settings make the title (field 2) the first sort field, which is a string field, so
    // its first letter is tracked.
    qb::store::SortOrder().SortField1 = 2; // the title
    page->NewRecord();
    controls.SetText(1, "banana");
    page->NewRecord();
    ASSERT_EQ(moves.size(), 1u);
    // Posting a new record reports its move from '\0' (no letter) to 'B', the uppercased first
    // letter of "banana".
    EXPECT_EQ(moves[0], std::make_pair('\0', 'B'));
    page->ShowRecord(0);
    EXPECT_EQ(page->RecordLetter, 'B');
    controls.SetText(1, "cherry");
    page->NewRecord();
    ASSERT_EQ(moves.size(), 2u);
    // Renaming "banana" to "cherry" moves the record from B to C.
    EXPECT_EQ(moves[1], std::make_pair('B', 'C'));
    page->ShowRecord(0);
    controls.SetText(1, "coconut"); // same letter: nothing moves
    page->NewRecord();
    EXPECT_EQ(moves.size(), 2u);
}

TEST_F(RecordPageTest, PrepareForDialogStoresANewRecordAndMakesItCurrent)
{
    AddRecord("One");
    page->NewRecord();
    controls.SetText(1, "Two");
    // PrepareForDialog posts the new record and makes it current at position 2, with its values
    // still in the controls.
    EXPECT_TRUE(page->PrepareForDialog());
    EXPECT_FALSE(page->IsNewRecord);
    EXPECT_EQ(page->RecordPosition, 2);
    EXPECT_EQ(controls.Value(1).Text, "Two");
    // Shown again for editing: not settled, so a later edit is stored too.
    EXPECT_FALSE(page->IsSettled);
    EXPECT_EQ(Column("TITLE"), (std::vector<std::string>{"One", "Two"}));
    controls.SetText(4, "2.0");
    page->ShowRecord(0);
    // Because the record was not settled, the VERSION typed after PrepareForDialog is stored when
    // the record is left.
    EXPECT_EQ(Column("VERSION"), (std::vector<std::string>{"", "2.0"}));
}

TEST_F(RecordPageTest, ATemplateTodayMarkerLoadsAsToday)
{
    auto &c = tables->CopyBuffer.Cursor();
    c.first();
    c.edit();
    c.setText("TITLE", "Template");
    // The copy buffer's first row serves as a template whose date is the "today" marker.
    c.setDate("VDATE", qb::app::TemplateTodayMarker());
    c.post();
    page->Today = [] { return QDate(2026, 12, 12); };
    page->TemplateLoad = true;
    c.first();
    page->LoadControls(tables->CopyBuffer);
    // With TemplateLoad set, the marker loads as the date the Today hook returns.
    EXPECT_EQ(controls.Value(7).Date, QDate(2026, 12, 12).toJulianDay());
    page->TemplateLoad = false;
    page->LoadControls(tables->CopyBuffer);
    // Without TemplateLoad, the marker loads as its own date, 1899-12-31.
    EXPECT_EQ(controls.Value(7).Date, QDate(1899, 12, 31).toJulianDay());
}

TEST(RecordPageLayout, MemosTakeTheFreeHeightAndLinesShareTheWidth)
{
    using qb::app::TLayoutItem;
    // Two fields on a line, one alone, a memo below them.
    std::vector<TLayoutItem> items(4);
    items[0] = {1, false, false, 10, 10, 100, 24, true, 10, 0};
    items[1] = {2, false, false, 120, 12, 100, 24, true, 120, 0};
    items[2] = {3, false, false, 10, 50, 210, 24, true, 10, 40};
    items[3] = {4, true, false, 10, 90, 210, 60, true, 10, 80};
    // A width growth of 31 is split over a line's fields. Field 1 gets 31 / 2 = 15, so its width
    // is 115. Field 2 moves right by 15 to 135 and takes the remaining 16, so its width is 116.
    // Each field alone on its line gets all 31, giving 241.
    qb::app::LayoutPage(items, 31, 0, 300);
    EXPECT_EQ(items[0].W, 115);                // dw / 2 truncated
    EXPECT_EQ(items[1].X, 135);
    EXPECT_EQ(items[1].LX, 135);
    EXPECT_EQ(items[1].W, 116);                // the rest
    EXPECT_EQ(items[2].W, 241);
    EXPECT_EQ(items[3].W, 241);
    // The memo's bottom is at 90 + 60 = 150, plus 8, which leaves 300 - 158 = 142 of free height.
    // The memo grows by that to 202.
    EXPECT_EQ(items[3].H, 60 + (300 - (150 + 8)));
    // A page too low for the memo: it keeps an ordinary field's height.
    qb::app::LayoutPage(items, 0, 0, 60);
    EXPECT_EQ(items[3].H, 24);

    // A lone picture follows both changes; a shared one keeps to its column.
    std::vector<TLayoutItem> alone(1);
    alone[0] = {24, false, true, 5, 5, 200, 200, false, 0, 0};
    // A picture alone on its line takes both changes: width 200 - 20 = 180 and height 200 + 30 =
    // 230.
    qb::app::LayoutPage(alone, -20, 30, 400);
    EXPECT_EQ(alone[0].W, 180);
    EXPECT_EQ(alone[0].H, 230);
    std::vector<TLayoutItem> shared(2);
    shared[0] = {10, false, false, 10, 10, 100, 24, true, 10, 0};
    shared[1] = {11, false, true, 150, 10, 80, 80, true, 150, 0};
    // A picture that shares its line moves right by the whole 10, to 160, and gets the ordinary
    // field height of 24.
    qb::app::LayoutPage(shared, 10, 10, 400);
    EXPECT_EQ(shared[1].X, 160);
    EXPECT_EQ(shared[1].H, 24);
}

// A taller single-line font moves every line down by the growth of the
// lines above it; fields beside each other (and the logo beside a field)
// move together; going back to the old height gives the design back; memos
// and pictures keep their heights.
TEST(RecordPageLayout, FieldsMoveWithTheChangeOfTheSingleLineHeight)
{
    using qb::app::TLayoutItem;
    const auto item = [](int tag, int x, int y, int h, bool picture = false, bool memo = false) {
        // Each field is 100 wide, with its label at the same x and 16 pixels above it.
        return TLayoutItem{tag, memo, picture, x, y, 100, h, true, x, y - 16};
    };
    // Out of order on purpose: lines go by their tops, not by the list.
    const std::vector<TLayoutItem> design = {
        item(1, 8, 20, 22),   item(3, 132, 64, 22), item(2, 8, 64, 22),
        item(4, 8, 108, 22),  item(5, 134, 110, 22), // a line may be a little uneven
        item(11, 132, 152, 60, true), item(7, 8, 152, 22), item(8, 8, 196, 22),
    };
    std::vector<TLayoutItem> items = design;
    // Growing from 22 to 28 adds 6 for every line above. The lines start at 20, 64, 108/110, 152
    // and 196, so they move by 0, 6, 12, 18 and 24. The uneven field at 110 moves to 122 and the
    // picture keeps its height of 60.
    qb::app::ChangeFieldHeight(items, 28);
    struct Expect {
        int index, y, h;
    } expected[] = {{0, 20, 28}, {1, 70, 28}, {2, 70, 28}, {3, 120, 28}, {4, 122, 28},
                    {5, 170, 60}, {6, 170, 28}, {7, 220, 28}};
    for (const Expect &e : expected) {
        EXPECT_EQ(items[size_t(e.index)].Y, e.y) << "tag " << items[size_t(e.index)].Tag;
        EXPECT_EQ(items[size_t(e.index)].LY, e.y - 16);
        EXPECT_EQ(items[size_t(e.index)].H, e.h);
        EXPECT_EQ(items[size_t(e.index)].X, design[size_t(e.index)].X);
    }
    // Smaller than the design moves them up.
    std::vector<TLayoutItem> smaller = design;
    qb::app::ChangeFieldHeight(smaller, 18);
    // Shrinking to 18 takes 4 per line. The fifth line has four lines above it, so it moves up by
    // 16.
    EXPECT_EQ(smaller[7].Y, 196 - 4 * 4);
    // Going back to the design height of 22 restores every Y and H exactly.
    qb::app::ChangeFieldHeight(items, 22);
    for (size_t i = 0; i < design.size(); ++i) {
        EXPECT_EQ(items[i].Y, design[i].Y);
        EXPECT_EQ(items[i].H, design[i].H);
    }
    // A page of one memo has nothing to move.
    std::vector<TLayoutItem> memo = {item(23, 8, 20, 240, false, true)};
    // A page with only a memo has no single-line field to resize, so nothing moves.
    qb::app::ChangeFieldHeight(memo, 40);
    EXPECT_EQ(memo[0].Y, 20);
    EXPECT_EQ(memo[0].H, 240);
}

TEST(RecordPageLabels, CaptionsAreCheckedBeforeTheyAreStored)
{
    qb::store::FieldLabels().clear();
    EXPECT_EQ(qb::app::LabelText(2), "Producer:");
    // ChangeLabelText returns an error text on refusal and an empty string when it accepts the new
    // caption. "Category:" is refused here because another field already uses it.
    EXPECT_EQ(qb::app::ChangeLabelText(2, ""), "Empty Labels are not Allowed!");
    EXPECT_EQ(qb::app::ChangeLabelText(2, "Category:"), "Duplicate Labels are not Allowed!");
    EXPECT_EQ(qb::app::ChangeLabelText(2, "Maker:"), "");
    // After a change, FieldLabels holds all 24 captions.
    EXPECT_EQ(qb::store::FieldLabels().size(), 24);
    EXPECT_EQ(qb::app::LabelText(2), "Maker:");
    EXPECT_EQ(qb::app::ChangeLabelText(2, "Maker:"), "") << "its own text again is no duplicate";
}

TEST(RecordPageTabs, TabWrapsAndSkipsFieldsWithoutTabStop)
{
    auto all = [](int) { return true; };
    // Tab wraps around: forward from 24 goes to 1, and backward from 1 goes to 24.
    EXPECT_EQ(qb::app::NextFieldTag(24, true, all), 1);
    EXPECT_EQ(qb::app::NextFieldTag(1, false, all), 24);
    auto noPictures = [](int t) { return t != 11 && t != 24; };
    // Tags 11 and 24 have no tab stop, so forward from 10 gives 12. Backward from 1 wraps past 24
    // to 23.
    EXPECT_EQ(qb::app::NextFieldTag(10, true, noPictures), 12);
    EXPECT_EQ(qb::app::NextFieldTag(1, false, noPictures), 23);
    // With no field that takes a tab stop, the result is 0.
    EXPECT_EQ(qb::app::NextFieldTag(5, true, [](int) { return false; }), 0);
    // Tab reads the first page as it stands: Version Date, left of Price, first.
    EXPECT_EQ(qb::app::NextFieldTag(5, true, all), 7);
    EXPECT_EQ(qb::app::NextFieldTag(7, true, all), 6);
    EXPECT_EQ(qb::app::NextFieldTag(6, true, all), 8);
    EXPECT_EQ(qb::app::NextFieldTag(8, false, all), 6);
    EXPECT_EQ(qb::app::NextFieldTag(6, false, all), 7);
}

TEST(RecordPageTextWidth, TextIsCutToTheBytesItsFieldStores)
{
    using qb::engine::CodePage;
    const QString han = QString::fromUtf8("\xE6\xBC\xA2");      // three bytes in UTF-8
    const QString smile = QString::fromUtf8("\xF0\x9F\x98\x80"); // a surrogate pair, four bytes
    const struct {
        const char *what;
        QString text;
        int cursor;
        int width;
        CodePage codePage;
        QString kept;
        int cursorAfter;
    } cases[] = {
        {"fits", "abc", 3, 3, CodePage::Utf8, "abc", 3},
        {"typed at the end is refused", "abcd", 4, 3, CodePage::Utf8, "abc", 3},
        {"pasted in the middle loses its own end", "aXYZbc", 4, 4, CodePage::Utf8, "aXbc", 2},
        {"UTF-8 counts bytes", han + han + "a", 3, 6, CodePage::Utf8, han + han, 2},
        {"one byte a character elsewhere", han + han + "a", 3, 3, CodePage::Cp1252, han + han + "a", 3},
        {"never half a surrogate pair", "a" + smile, 3, 4, CodePage::Utf8, "a", 1},
        {"too long after the cursor: cut from the end", "abcdef", 0, 4, CodePage::Utf8, "abcd", 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        int cursor = c.cursor;
        EXPECT_EQ(qb::app::CutToStoredWidth(c.text, cursor, c.width, c.codePage), c.kept);
        EXPECT_EQ(cursor, c.cursorAfter);
        // Every kept text fits within the width, counted in the bytes of its code page. In the
        // UTF-8 case, 3 + 3 + 1 = 7 bytes is over 6, so the "a" is cut and the cursor goes to 2.
        // In "aXYZbc", the pasted "YZ" before the cursor is cut, keeping "aXbc" with the cursor at
        // 2. "a" plus the smile is 5 bytes, and half a surrogate pair is never kept, so only "a"
        // remains.
        EXPECT_LE(qb::app::StoredTextLength(c.kept, c.codePage), c.width);
    }
}
