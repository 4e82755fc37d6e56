/*
 * Tests the main window's frame: its menus and speed bar, the keyboard table, the function-key
 * popups, the Ctrl+Alt letter jumps, the display settings, the minimum sizes, and switching
 * databases. Every test starts through StartWith, which seeds titled records and then reopens the
 * window. It also replaces each dialog, the home-page opener and the popup shower with recorders
 * that append to ran and popups. The tests then assert on those two lists instead of real dialogs
 * or menus, and clear them between presses because the recorders only ever append.
 */
#include "main_window_fixture.h"

#include "list_page.h"
#include "record_page.h"
#include "report_def.h"
#include "sort_button.h"
#include "speed_bar.h"
#include "tellar_header.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSplitter>
#include <QSplitterHandle>
#include <QToolButton>

#include <memory>

namespace {

constexpr int kTitle = 1; // the record page's first field: TITLE

// The recorders installed by StartWith capture this, so ran and popups belong to the test object
// and live as long as the window's hooks are used within a test.
class MainWindowFrameTest : public MainWindowTest {
protected:
    // A started window with `count` records titled "A000".."<letter>nnn"
    // spread over the letters, and every dialog replaced by a recorder.
    app::TForm3 *StartWith(int count)
    {
        // RunOnce comes before Start. When Start gives no window, the helper returns null and each
        // caller's ASSERT_NE ends the test.
        RunOnce();
        app::TForm3 *window = Start();
        if (!window)
            return nullptr;
        QStringList titles;
        // Letters cycle every 26 records while the number is the overall index padded to three
        // digits: i=0 gives "A000", i=12 gives "M012", i=27 gives "B027".
        for (int i = 0; i < count; ++i)
            titles << QString("%1%2").arg(QChar('A' + i % 26)).arg(i, 3, 10, QChar('0'));
        AddRecords(window, titles);
        // Reopened after the records are added, which is why StartWith(5) later shows a ViewCount
        // of 5.
        window->Reopen();
        // Export and Maintenance are left unset here; the speed bar test relies on that to see
        // their buttons disabled.
        app::TWindowDialogs dialogs;
        // Each recorder only appends its command's name. Those with results answer false, Cancel
        // or no name, so nothing goes further than the recorder.
        dialogs.Find = [this] { ran << "Find"; };
        dialogs.Options = [this] {
            ran << "Options";
            return false;
        };
        dialogs.Print = [this] {
            ran << "Print";
            return app::TPrintChoice::Cancel;
        };
        dialogs.LoadDatabase = [this]() -> std::optional<QString> {
            ran << "Load";
            return std::nullopt;
        };
        dialogs.Summary = [this] { ran << "Summary"; };
        window->SetDialogs(dialogs);
        window->OpenHomePage = [this] { ran << "HomePage"; };
        // Menus are captured with their position instead of being shown, so the F-key test can
        // compare both.
        window->ShowPopupMenu = [this](QMenu *menu, const QPoint &at) {
            popups << Popup{menu, at};
        };
        // Press sends keys to the focus widget, so the window must be active before any test
        // presses a key.
        window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window));
        return window;
    }

    // A key pressed where the focus is (the window when nothing has it).
    static void Press(app::TForm3 *window, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        // Falls back to the window, which then receives the key directly.
        QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : window;
        QTest::keyClick(target, Qt::Key(key), modifiers);
    }

    // One captured call of ShowPopupMenu: the menu passed and the global point it was given.
    struct Popup {
        QMenu *Menu;
        QPoint At;
    };
    QStringList ran;
    QList<Popup> popups;
};

// Checks the menu bar order, every item of four menus, and each speed bar button's caption,
// tooltip and icon.
TEST_F(MainWindowFrameTest, MenusAndSpeedBarsHoldEveryCommandInOrder)
{
    app::TForm3 *window = StartWith(0);
    ASSERT_NE(window, nullptr);
    QStringList menus;
    for (QAction *a : window->MainMenu1->actions())
        menus << a->text();
    EXPECT_EQ(menus, QStringList({"&File", "&Search", "&Options", "&Move", "&Advanced", "&Help"}));
    // Separators become "-" and only the text before a tab is kept, so "&Exit\tAlt+F4" would
    // compare as "&Exit".
    const auto items = [](QMenu *menu) {
        QStringList texts;
        for (QAction *a : menu->actions())
            texts << (a->isSeparator() ? QString("-") : a->text().section('\t', 0, 0));
        return texts;
    };
    EXPECT_EQ(items(window->FileMenu), QStringList({"&New Record", "&Load Database", "&Print", "&Exit"}));
    EXPECT_EQ(items(window->MoveMenu),
              QStringList({"&First", "Page&Up", "Page&Down", "&Last", "&Previous", "&Next"}));
    EXPECT_EQ(items(window->AdvancedMenu),
              QStringList({"&Export", "&Import", "&Password", "&Maintenance", "&Filter", "&Sort", "S&ummary"}));
    EXPECT_EQ(items(window->HelpMenu), QStringList({"&Help Contents", "&Tips", "-", "&About"}));

    const struct {
        const char *name, *caption, *hint;
    } buttons[] = {
        {"B_Search", "Find", "Find Text"},
        {"B_Options", "Options", "Set Options"},
        {"B_Print", "Print", "Create and Print Reports"},
        {"B_New", "New", "Add New Record"},
        {"B_Load", "Load", "Load Another Database"},
        {"B_About", "About", "Display Information About Authors"},
        {"B_Help", "Help", "Display Help Window"},
        {"B_Exit", "Exit", "Program Shutdown [Alt+F4]"},
        {"B_Export", "Export", "Export Data to Text File"},
        {"B_Import", "Import", "Import Data from Text File"},
        {"B_Password", "Password", "Change Password"},
        {"B_Maintenance", "Maintenance", "Database Maintenance Functions"},
        {"B_Filter", "Filter", "Define Filter"},
        {"B_Sort", "Sort", "Sort Data"},
        {"B_Summary", "Summary", "Display Summary"},
    };
    // The name streamed after each check labels a failure with the button that caused it.
    for (const auto &b : buttons) {
        QToolButton *button = window->SpeedBar->Button(b.name);
        ASSERT_NE(button, nullptr) << b.name;
        EXPECT_EQ(button->text(), b.caption) << b.name;
        EXPECT_EQ(button->toolTip(), b.hint) << b.name;
        EXPECT_FALSE(button->icon().isNull()) << b.name;
    }
    // Commands whose dialogs are not installed are disabled; installed ones are not.
    EXPECT_TRUE(window->SpeedBar->Button("B_Search")->isEnabled());
    EXPECT_FALSE(window->SpeedBar->Button("B_Export")->isEnabled());
    EXPECT_FALSE(window->SpeedBar->Button("B_Maintenance")->isEnabled());
    // Summary's recorder is installed, so a click runs it and leaves exactly one entry.
    window->SpeedBar->Button("B_Summary")->click();
    EXPECT_EQ(ran, QStringList{"Summary"});
}

// Drives every entry of the keyboard table through Press and checks the command's effect: recorder
// entries, list paging, record movement, part selection, signals, copy, undo, paste and new
// record.
TEST_F(MainWindowFrameTest, EveryKeyOfTheKeyboardTableReachesItsCommand)
{
    app::TForm3 *window = StartWith(60);
    ASSERT_NE(window, nullptr);
    app::TRecordPage *page = window->RecordPage;
    app::TListPageLogic &list = window->ListLogic();
    // With all 60 records fitting on one page, the paging expectations below could not tell the
    // keys apart.
    ASSERT_LT(list.RowCount(), 60) << "paging needs more records than rows";
    QSignalSpy printed(page, &app::TRecordPage::printRequested);
    QSignalSpy synchronised(page, &app::TRecordPage::synchroniseRequested);

    // Commands with a dialog or an outside effect: pressed in the memo field,
    // which would take Ctrl+Home and Ctrl+End itself.
    const struct {
        int key;
        Qt::KeyboardModifiers modifiers;
        const char *command;
    } commands[] = {
        {Qt::Key_F, Qt::ControlModifier, "Find"},
        {Qt::Key_O, Qt::ControlModifier, "Options"},
        {Qt::Key_P, Qt::ControlModifier, "Print"},
        {Qt::Key_G, Qt::ControlModifier, "HomePage"},
    };
    // Takes the last QPlainTextEdit found on the record page as the memo field.
    QPlainTextEdit *memo = nullptr;
    for (QPlainTextEdit *edit : page->findChildren<QPlainTextEdit *>())
        memo = edit;
    ASSERT_NE(memo, nullptr);
    for (const auto &c : commands) {
        // Index 3 is the part that Alt+4 selects further down.
        page->SelectPage(3);
        memo->setFocus();
        // Cleared so each expectation sees only the command of this press.
        ran.clear();
        Press(window, c.key, c.modifiers);
        EXPECT_EQ(ran, QStringList{c.command}) << c.command;
    }

    // Paging, seen by the list's first row.
    memo->setFocus();
    Press(window, Qt::Key_PageDown, Qt::ControlModifier);
    EXPECT_EQ(list.FirstRow, list.RowCount());
    Press(window, Qt::Key_End, Qt::ControlModifier);
    // Start of the last whole page. With 12 rows, (60-1)/12 = 4 gives 48, showing rows 48..59;
    // PageUp then gives 36.
    const qint64 last = list.RowCount() * ((60 - 1) / list.RowCount()); // whole pages
    EXPECT_EQ(list.FirstRow, last);
    Press(window, Qt::Key_PageUp, Qt::ControlModifier);
    EXPECT_EQ(list.FirstRow, last - list.RowCount());
    Press(window, Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(list.FirstRow, 0);
    EXPECT_EQ(memo->toPlainText(), QString()) << "the keys never reached the field";

    // Record keys: next/previous, parts, print, synchronise, copy.
    page->ShowRecord(0);
    // ShowRecord(0) shows position 1, so positions here count from one and Alt+PgDn moves to 2.
    Press(window, Qt::Key_PageDown, Qt::AltModifier);
    EXPECT_EQ(page->Logic().RecordPosition, 2);
    Press(window, Qt::Key_PageUp, Qt::AltModifier);
    EXPECT_EQ(page->Logic().RecordPosition, 1);
    for (int part = 1; part <= 4; ++part) {
        // Key codes of the digits are consecutive, so Alt+1..Alt+4 select parts 0..3.
        Press(window, Qt::Key_0 + part, Qt::AltModifier);
        EXPECT_EQ(page->CurrentPage(), part - 1);
    }
    Press(window, Qt::Key_9, Qt::AltModifier); // no such part: nothing changes
    EXPECT_EQ(page->CurrentPage(), 3);
    Press(window, Qt::Key_P, Qt::AltModifier);
    EXPECT_EQ(printed.count(), 1);
    Press(window, Qt::Key_Y, Qt::AltModifier);
    EXPECT_EQ(synchronised.count(), 1);
    // Paste stays disabled until something has been copied.
    EXPECT_FALSE(page->B_RPaste->isEnabled());
    Press(window, Qt::Key_C, Qt::AltModifier);
    EXPECT_TRUE(page->B_RPaste->isEnabled()) << "Alt+C copied the record";

    // Undo and paste: an edited title comes back, then the copy is pasted.
    auto *title = qobject_cast<QLineEdit *>(page->Field(kTitle));
    ASSERT_NE(title, nullptr);
    // Alt+C above was pressed at position 1, so the copy holds the record whose title is stored
    // here.
    const QString stored = title->text();
    title->setFocus();
    title->selectAll();
    QTest::keyClicks(title, "Changed");
    // Alt+U must bring back the stored title after "Changed" replaced the selected text.
    Press(window, Qt::Key_U, Qt::AltModifier);
    EXPECT_EQ(title->text(), stored);
    page->ShowRecord(1);
    // Pasting the copy into the second record gives it the first record's title. The Alt+U that
    // follows is not checked.
    Press(window, Qt::Key_T, Qt::AltModifier);
    EXPECT_EQ(title->text(), stored);
    Press(window, Qt::Key_U, Qt::AltModifier);

    // Ctrl+N starts a new record.
    Press(window, Qt::Key_N, Qt::ControlModifier);
    EXPECT_TRUE(page->Logic().IsNewRecord);
}

// Each function key must show exactly one non-empty menu at a fixed point relative to the window
// or to the widget the menu serves.
TEST_F(MainWindowFrameTest, FunctionKeysOpenTheirPopupsWhereTheyBelong)
{
    app::TForm3 *window = StartWith(5);
    ASSERT_NE(window, nullptr);
    // For a top-level window, geometry() gives the client area's position on screen, which the
    // expected points are built from.
    const QRect client = window->geometry();
    store::TSortButton *sort = window->ListPage->SortButton1;
    // F6, F7 and F8 share the sort button and differ only by thirds of its width: for a 90-wide
    // button they open at offsets 0, 30 and 60.
    const QPoint sortAt = sort->mapToGlobal(QPoint(0, 10));
    const struct {
        int key;
        QObject *owner; // the menu, or the widget it was made for
        QPoint at;
    } cases[] = {
        {Qt::Key_F2, window->PopupMenu2, client.topLeft() + QPoint(50, 100)},
        {Qt::Key_F4, window->RecordPage->PopupMenu3, client.topLeft() + QPoint(client.width() / 2 + 50, 200)},
        {Qt::Key_F5, window->ListPage->TellarHeader1, window->ListPage->TellarHeader1->mapToGlobal(QPoint(0, 10))},
        {Qt::Key_F6, sort, sortAt},
        {Qt::Key_F7, sort, sortAt + QPoint(sort->width() / 3, 0)},
        {Qt::Key_F8, sort, sortAt + QPoint(sort->width() * 2 / 3, 0)},
    };
    for (const auto &c : cases) {
        popups.clear();
        Press(window, c.key);
        ASSERT_EQ(popups.size(), 1) << c.key;
        // A case names either the menu itself or the widget it was made for, so either match is
        // accepted.
        EXPECT_TRUE(popups[0].Menu == c.owner || popups[0].Menu->parent() == c.owner) << c.key;
        EXPECT_EQ(popups[0].At, c.at) << c.key;
        EXPECT_FALSE(popups[0].Menu->actions().isEmpty()) << c.key;
    }

    // F3: the focused row's popup; row 0 when no row has the focus.
    window->RecordPage->Field(kTitle)->setFocus();
    popups.clear();
    Press(window, Qt::Key_F3);
    ASSERT_EQ(popups.size(), 1);
    EXPECT_EQ(popups[0].Menu, window->ListPage->PopupMenu1);
    EXPECT_EQ(window->ListPage->PopupRow(), 0);
    const QVector<app::TFormatedButton *> &rows = window->ListPage->RowButtons();
    // x is 50 in from the client's left edge, y is 10 below the top of the row's button.
    EXPECT_EQ(popups[0].At, QPoint(client.left() + 50, rows[0]->mapToGlobal(QPoint(0, 0)).y() + 10));
    rows[2]->setFocus();
    popups.clear();
    Press(window, Qt::Key_F3);
    ASSERT_EQ(popups.size(), 1);
    EXPECT_EQ(window->ListPage->PopupRow(), 2);
}

// Ctrl+Alt+letter moves the list to that letter only while letter tabs are active; the title field
// must receive no text in either case.
TEST_F(MainWindowFrameTest, CtrlAltLettersFollowTheLetterTabs)
{
    app::TForm3 *window = StartWith(30);
    ASSERT_NE(window, nullptr);
    app::TListPageLogic &list = window->ListLogic();
    // Entry order: letter tabs are not in use and every Ctrl+Alt key is eaten.
    ASSERT_FALSE(list.LetterTabsActive());
    auto *title = qobject_cast<QLineEdit *>(window->RecordPage->Field(kTitle));
    title->setFocus();
    QSignalSpy edited(title, &QLineEdit::textEdited);
    Press(window, Qt::Key_M, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(list.CurrentLetter, 'A');

    // Sorted by title, Ctrl+Alt+M goes to the letter M.
    store::TSortSelection byTitle;
    // With 30 records, M appears only once, as "M012", which must become the first row.
    byTitle.SortField1 = store::SystemFieldCount; // TITLE
    ASSERT_TRUE(window->ApplySortOrder(byTitle));
    ASSERT_TRUE(list.LetterTabsActive());
    Press(window, Qt::Key_M, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(list.CurrentLetter, 'M');
    ASSERT_FALSE(list.Rows().isEmpty());
    EXPECT_TRUE(list.Rows()[0].Columns.value(0).Text.startsWith('M'));
    // Counts edits over both presses, including the one made before letter tabs were active.
    EXPECT_EQ(edited.count(), 0);
}

// Alt+PgUp and Alt+PgDn ignore whether B_Prev is enabled, while Alt+Delete runs only when
// B_RDelete is enabled.
TEST_F(MainWindowFrameTest, RecordKeysFollowTheirButtonsExceptPreviousAndNext)
{
    app::TForm3 *window = StartWith(3);
    ASSERT_NE(window, nullptr);
    app::TRecordPage *page = window->RecordPage;
    Settings().RecordDeleteMode = 1; // immediate
    page->ShowRecord(0);
    ASSERT_FALSE(page->B_Prev->isEnabled());
    // Alt+PgUp works while B_Prev is disabled: at the first record it stays there.
    Press(window, Qt::Key_PageDown, Qt::AltModifier);
    ASSERT_EQ(page->Logic().RecordPosition, 2);
    // Disabled again explicitly, since moving to position 2 may have enabled it.
    page->B_Prev->setEnabled(false);
    Press(window, Qt::Key_PageUp, Qt::AltModifier);
    EXPECT_EQ(page->Logic().RecordPosition, 1);

    // Alt+Delete does nothing while B_RDelete is disabled.
    page->B_RDelete->setEnabled(false);
    Press(window, Qt::Key_Delete, Qt::AltModifier);
    // Still three records: the disabled button blocks the key.
    EXPECT_EQ(store::RecordCount(window->Tables().RecordTable), 3);
    page->B_RDelete->setEnabled(true);
    Press(window, Qt::Key_Delete, Qt::AltModifier);
    EXPECT_EQ(store::RecordCount(window->Tables().RecordTable), 2);
}

// BeforePost answers false, so every post of the edited record fails; commands that need the
// record saved first must then stop.
TEST_F(MainWindowFrameTest, ACommandWhosePreparationFailsOpensNothing)
{
    app::TForm3 *window = StartWith(2);
    ASSERT_NE(window, nullptr);
    app::TRecordPage *page = window->RecordPage;
    window->Tables().RecordTable.BeforePost = [](engine::Cursor &) { return false; };
    ASSERT_TRUE(page->OpenTable());
    page->ShowRecord(0);
    auto *title = qobject_cast<QLineEdit *>(page->Field(kTitle));
    title->setFocus();
    // Typing one character leaves the record with unsaved changes.
    QTest::keyClicks(title, "x");
    // Two answers are queued because both Ctrl+F and Print ask once, and each false keeps the
    // record instead of running the command.
    messages.answers = {false, false}; // keep the record at "Could not Update the record!"
    Press(window, Qt::Key_F, Qt::ControlModifier);
    window->Commands.Print->trigger();
    EXPECT_TRUE(ran.isEmpty()) << ran.join(",").toStdString();
    ASSERT_EQ(messages.shown.size(), 2u);
    EXPECT_TRUE(messages.shown[0].Text.startsWith("Could not Update the record!"));
    // Letting the changes go lets the command run.
    messages.answers = {true};
    window->Commands.Print->trigger();
    EXPECT_EQ(ran, QStringList{"Print"});
}

// Each display setting must move or hide parts of the window at once and be kept in Settings.
TEST_F(MainWindowFrameTest, DisplaySettingsRearrangeTheWindow)
{
    app::TForm3 *window = StartWith(5);
    ASSERT_NE(window, nullptr);
    window->resize(800, 600);
    // The short waits let the layouts settle before sizes and positions are read.
    QTest::qWait(20);
    ASSERT_TRUE(window->MainMenu1->isVisible());
    ASSERT_TRUE(window->SpeedBar->isVisible());
    const int menuHeight = window->MainMenu1->height();
    const int height = window->height();

    // Menus off: the window loses the menu's height; both back: it gets it back.
    window->SetDisplaySetting(app::TDisplaySetting::MenusAndSpeedBars, 2);
    QTest::qWait(20);
    EXPECT_FALSE(window->MainMenu1->isVisible());
    EXPECT_TRUE(window->SpeedBar->isVisible());
    EXPECT_EQ(window->height(), height - menuHeight);
    window->SetDisplaySetting(app::TDisplaySetting::MenusAndSpeedBars, 1);
    QTest::qWait(20);
    EXPECT_TRUE(window->MainMenu1->isVisible());
    EXPECT_FALSE(window->SpeedBar->isVisible());
    window->SetDisplaySetting(app::TDisplaySetting::MenusAndSpeedBars, 0);
    QTest::qWait(20);
    EXPECT_EQ(window->height(), height);
    EXPECT_EQ(Settings().MenusAndSpeedBars, 0);

    // The speed bar at the top and at the bottom.
    const int pagesTop = window->Splitter->mapTo(window, QPoint(0, 0)).y();
    window->SetDisplaySetting(app::TDisplaySetting::SpeedBarLocation, 0);
    QTest::qWait(20);
    EXPECT_LT(window->SpeedBar->mapTo(window, QPoint(0, 0)).y(), window->Splitter->mapTo(window, QPoint(0, 0)).y());
    window->SetDisplaySetting(app::TDisplaySetting::SpeedBarLocation, 1);
    QTest::qWait(20);
    EXPECT_GT(window->SpeedBar->mapTo(window, QPoint(0, 0)).y(), window->Splitter->mapTo(window, QPoint(0, 0)).y());
    EXPECT_EQ(window->Splitter->mapTo(window, QPoint(0, 0)).y(), pagesTop);

    // The letter bar on the right of the record page, and back between the pages.
    app::TLetterBar *bar = window->ListPage->Panel5;
    window->SetDisplaySetting(app::TDisplaySetting::LetterTabsLocation, 1);
    QTest::qWait(20);
    EXPECT_TRUE(bar->isVisible());
    // Location 1 puts the letter bar right of the record page's right edge; location 0 puts it
    // left of that page.
    EXPECT_GE(bar->mapTo(window, QPoint(0, 0)).x(), window->RightPage->mapTo(window, QPoint(0, 0)).x() +
                                                          window->RightPage->width());
    window->SetDisplaySetting(app::TDisplaySetting::LetterTabsLocation, 0);
    QTest::qWait(20);
    EXPECT_TRUE(bar->isVisible());
    EXPECT_LT(bar->mapTo(window, QPoint(0, 0)).x(), window->RightPage->mapTo(window, QPoint(0, 0)).x());

    // Letter tabs off and on again: the view is rebuilt each time.
    store::TSortSelection byTitle;
    byTitle.SortField1 = store::SystemFieldCount;
    ASSERT_TRUE(window->ApplySortOrder(byTitle));
    ASSERT_TRUE(window->ListLogic().LetterTabsActive());
    window->SetDisplaySetting(app::TDisplaySetting::LetterTabs, 1);
    EXPECT_FALSE(window->ListLogic().LetterTabsActive());
    // Without letter tabs the view holds all 5 records.
    EXPECT_EQ(window->ListLogic().ViewCount(), 5);
    window->SetDisplaySetting(app::TDisplaySetting::LetterTabs, 0);
    EXPECT_TRUE(window->ListLogic().LetterTabsActive());
    // The five titles are A000..E004, so the A tab counts one record.
    EXPECT_EQ(window->ListLogic().LetterCounts[0], 1);

    // The popup offers each group with the value in force marked.
    Settings().RecordDeleteMode = 1;
    // Emitting aboutToShow directly makes the menu mark its choices without opening it.
    emit window->PopupMenu2->aboutToShow();
    QStringList marked;
    for (QAction *group : window->PopupMenu2->actions())
        if (QMenu *sub = group->menu())
            for (QAction *choice : sub->actions())
                if (choice->isChecked())
                    marked << choice->text();
    // Each marked text matches a value set above; for example, RecordDeleteMode 1 gives "Immediate
    // Delete".
    EXPECT_EQ(marked, QStringList({"Show Both", "Speed Bar At The Bottom", "Enabled", "Display In Center", "Show",
                                   "Immediate Delete"}));

    // The window goes away cleanly with the letter bar outside the list page.
    window->SetDisplaySetting(app::TDisplaySetting::LetterTabsLocation, 1);
}

// Checks that HintMessages 1 stops tooltip events for speed bar buttons and 0 lets them through
// again.
TEST_F(MainWindowFrameTest, HiddenHintsShowNoToolTip)
{
    app::TForm3 *window = StartWith(0);
    ASSERT_NE(window, nullptr);
    QWidget *button = window->SpeedBar->Button("B_Exit");
    ASSERT_NE(button, nullptr);
    const auto tipEventEaten = [&] {
        // Sent synchronously, so delivery is known as soon as sendEvent returns.
        QHelpEvent tip(QEvent::ToolTip, QPoint(2, 2), button->mapToGlobal(QPoint(2, 2)));
        // An application event filter that eats the event stops its delivery.
        bool delivered = false;
        // Qt runs application event filters before an object's own filters. The probe on the
        // button therefore sees the event only if no earlier filter ate it.
        struct TProbe : QObject {
            bool *seen;
            bool eventFilter(QObject *, QEvent *e) override
            {
                if (e->type() == QEvent::ToolTip)
                    *seen = true;
                // Never eats the event, so the probe itself changes nothing.
                return false;
            }
        } probe;
        probe.seen = &delivered;
        button->installEventFilter(&probe);
        QApplication::sendEvent(button, &tip);
        button->removeEventFilter(&probe);
        return !delivered;
    };
    EXPECT_FALSE(tipEventEaten());
    window->SetDisplaySetting(app::TDisplaySetting::HintMessages, 1);
    EXPECT_TRUE(tipEventEaten());
    window->SetDisplaySetting(app::TDisplaySetting::HintMessages, 0);
    EXPECT_FALSE(tipEventEaten());
}

// A 300x200 request must grow to at least 400x300, with the list page at least 180 wide and the
// record page at least 230.
TEST_F(MainWindowFrameTest, MinimumSizesHoldAgainstResizesAndTheSplitter)
{
    app::TForm3 *window = StartWith(0);
    ASSERT_NE(window, nullptr);
    window->resize(300, 200);
    QTest::qWait(20);
    EXPECT_GE(window->width(), 400);
    EXPECT_GE(window->height(), 300);
    EXPECT_GE(window->LeftPage->width(), 180);
    EXPECT_GE(window->RightPage->width(), 230);

    // Dragging the splitter to leave the record page 100 wide gives it 230.
    window->resize(800, 600);
    QTest::qWait(20);
    QSplitterHandle *handle = window->Splitter->handle(1);
    const QPoint grip(handle->width() / 2, handle->height() / 2);
    // Dragging right by the record page's width minus 100 would leave it 100 wide: at a width of
    // 400 that is a 300-pixel drag.
    const int travel = window->RightPage->width() - 100;
    QTest::mousePress(handle, Qt::LeftButton, Qt::NoModifier, grip);
    // The move carries LeftButton in its buttons, so the handle treats it as a drag in progress.
    QMouseEvent move(QEvent::MouseMove, grip + QPoint(travel, 0), handle->mapToGlobal(grip + QPoint(travel, 0)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(handle, &move);
    QTest::mouseRelease(handle, Qt::LeftButton, Qt::NoModifier, grip + QPoint(travel, 0));
    QTest::qWait(20);
    EXPECT_EQ(window->RightPage->width(), 230);
    // The width the window reports must match the clamped width, not the requested 100.
    EXPECT_EQ(window->RightPageWidth(), 230);
    // And to the other side the list page keeps 180.
    QTest::mousePress(handle, Qt::LeftButton, Qt::NoModifier, grip);
    // An 800-pixel drag left would push the list page below zero; it must stop at 180.
    QMouseEvent back(QEvent::MouseMove, grip - QPoint(800, 0), handle->mapToGlobal(grip - QPoint(800, 0)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(handle, &back);
    QTest::mouseRelease(handle, Qt::LeftButton, Qt::NoModifier, grip - QPoint(800, 0));
    QTest::qWait(20);
    EXPECT_EQ(window->LeftPage->width(), 180);
}

} // namespace

namespace {

// Load Database must switch tables, reset the filter, write the old table's order, refuse the
// already open table, and keep the open database when a name fails.
TEST_F(MainWindowFrameTest, LoadDatabaseSwitchesTablesAndComesBack)
{
    app::TForm3 *window = StartWith(3);
    ASSERT_NE(window, nullptr);
    QString chosen = "games.dbf";
    app::TWindowDialogs dialogs = window->Dialogs();
    dialogs.LoadDatabase = [&]() -> std::optional<QString> { return chosen; };
    window->SetDialogs(dialogs);
    // Set to Normal so the switch can be seen resetting it to AllRecords.
    store::FilterList().FilterState = store::FilterNormal;

    window->Commands.LoadDatabase->trigger();
    EXPECT_EQ(Settings().CurrentTableName, "games.dbf");
    EXPECT_EQ(window->windowTitle(), "Tellarion Quillbook - Database: games.dbf");
    // The newly opened table holds no records.
    EXPECT_EQ(window->ListLogic().ViewCount(), 0);
    EXPECT_EQ(store::FilterList().FilterState, store::FilterAllRecords);
    EXPECT_TRUE(QFileInfo::exists(dataDir + "/data.idx")) << "the old table's order was written";

    chosen = "DATA.DBF"; // the catalog's spelling does not matter
    window->Commands.LoadDatabase->trigger();
    // Coming back shows the three seeded records again, positioned on the first.
    EXPECT_EQ(window->ListLogic().ViewCount(), 3);
    EXPECT_EQ(window->RecordPage->Logic().RecordPosition, 1);

    // Choosing the open database does nothing.
    chosen = Settings().CurrentTableName;
    window->Commands.LoadDatabase->trigger();
    EXPECT_EQ(window->ListLogic().ViewCount(), 3);

    // A name that is not a plain file name never reaches outside the data
    // directory: it fails, and the open database stays.
    chosen = "../outside.dbf";
    // Three false answers are queued for the prompts the failed switch may show.
    messages.answers = {false, false, false};
    EXPECT_FALSE(window->LoadDatabase(chosen));
    // The relative name must create no file in the program directory.
    EXPECT_FALSE(QFileInfo::exists(programDir + "/outside.dbf"));
    EXPECT_EQ(messages.Texts().last(), "Could not Open the new database!");
    EXPECT_TRUE(window->DatabaseOpen());
    // Compared in lower case because the name was last chosen as "DATA.DBF".
    EXPECT_EQ(Settings().CurrentTableName.toLower(), "data.dbf");
    EXPECT_EQ(window->ListLogic().ViewCount(), 3);
}

// The catalog dialog may choose a database of another directory (it leaves
// DatabaseDir there): the window switches even to a table of the same name,
// writes the old one's order in the old directory, and Cancel's directory
// (DatabaseDir put back) switches nothing.
TEST_F(MainWindowFrameTest, LoadDatabaseOfAnotherDirectory)
{
    // Here the dialog changes Settings().DatabaseDir before returning a name, so the same file
    // name can still refer to another table.
    app::TForm3 *window = StartWith(3);
    ASSERT_NE(window, nullptr);
    const QString otherDir = programDir + "/USER0001";
    ASSERT_TRUE(QDir().mkpath(otherDir));
    QString chosenDir = otherDir;
    app::TWindowDialogs dialogs = window->Dialogs();
    dialogs.LoadDatabase = [&]() -> std::optional<QString> {
        Settings().DatabaseDir = chosenDir;
        return QString("data.dbf");
    };
    window->SetDialogs(dialogs);

    window->Commands.LoadDatabase->trigger();
    EXPECT_EQ(Settings().DatabaseDir, otherDir);
    EXPECT_EQ(window->Tables().RecordTable.DatabaseName, otherDir);
    EXPECT_EQ(window->ListLogic().ViewCount(), 0);
    EXPECT_TRUE(QFileInfo::exists(dataDir + "/data.idx"));
    // The order file goes only to the directory being left.
    EXPECT_FALSE(QFileInfo::exists(otherDir + "/data.idx"));

    chosenDir = dataDir;
    window->Commands.LoadDatabase->trigger();
    EXPECT_EQ(window->Tables().RecordTable.DatabaseName, dataDir);
    EXPECT_EQ(window->ListLogic().ViewCount(), 3);
    // The same database again: nothing reopens, a new name shows.
    dialogs.LoadDatabase = [&]() -> std::optional<QString> {
        engine::Cursor &c = window->Tables().Catalog.Cursor();
        c.edit();
        c.setText(1, "My titles");
        c.post();
        return QString("data.dbf");
    };
    window->SetDialogs(dialogs);
    window->Commands.LoadDatabase->trigger();
    EXPECT_EQ(Settings().DatabaseDir, dataDir);
    EXPECT_EQ(window->ListLogic().ViewCount(), 3);
    EXPECT_EQ(window->windowTitle(), "Tellarion Quillbook - Database: My titles");
}

// Load Database writes the report definition (rep.dat) while the old
// database is still open in its directory, and reads it once the new one is
// open: a definition stored in between is the one in force afterwards.
TEST_F(MainWindowFrameTest, LoadDatabaseWritesTheReportDefinitionAndReadsItForTheNewOne)
{
    app::TForm3 *window = StartWith(3);
    ASSERT_NE(window, nullptr);
    const QString otherDir = programDir + "/USER0001";
    ASSERT_TRUE(QDir().mkpath(otherDir));
    app::TWindowDialogs dialogs = window->Dialogs();
    dialogs.LoadDatabase = [&]() -> std::optional<QString> {
        Settings().DatabaseDir = otherDir;
        return QString("data.dbf");
    };
    window->SetDialogs(dialogs);
    const QString repDat = Settings().SettingsDir + "/rep.dat";
    reports::TReportRec &current = reports::CurrentReport();
    current.Title = "Before the switch";
    current.Columns = {reports::MakeColumn(3, 150)};
    const QByteArray written = reports::EncodeReport(current);

    reports::TReportRec later;
    later.Title = "Stored for the new database";
    later.Columns = {reports::MakeColumn(1, 200), reports::MakeColumn(4, 100)};
    // The hooks outlive this body (the window's closing writes run them).
    struct Seen {
        QStringList steps;
        QByteArray onDisk;
    };
    auto seen = std::make_shared<Seen>();
    // Describes the moment as the current directory plus whether the record table is open, e.g.
    // "<dataDir> open".
    const auto state = [window] {
        return Settings().DatabaseDir + (window->Tables().RecordTable.Active() ? " open" : " closed");
    };
    // Runs after the program's own writer: it sees what that wrote, then
    // leaves another definition for the reader.
    const QByteArray laterBytes = reports::EncodeReport(later);
    // Reads back what the program's own writer just put in rep.dat, then replaces it with the
    // later definition. The new database's reader must then load the later one.
    window->StateSavers().Add(app::SaveStage::Definitions, [seen, state, repDat, laterBytes] {
        QFile file(repDat);
        seen->onDisk = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        file.close();
        seen->steps << "save " + state();
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            file.write(laterBytes);
    });
    window->AddDatabaseLoader([seen, state] { seen->steps << "load " + state(); });
    QStringList &steps = seen->steps;
    const QByteArray &onDisk = seen->onDisk;

    window->Commands.LoadDatabase->trigger();
    EXPECT_EQ(window->Tables().RecordTable.DatabaseName, otherDir);
    // The save runs in the old directory and the load in the new one, with the table open both
    // times.
    EXPECT_EQ(steps, QStringList({"save " + dataDir + " open", "load " + otherDir + " open"}));
    EXPECT_EQ(onDisk, written) << "the old database's definition was written before it closed";
    EXPECT_EQ(current.Title, "Stored for the new database");
    EXPECT_EQ(current.Columns, later.Columns);

    // A switch that fails brings the old database back and reads its
    // definition again.
    steps.clear();
    messages.answers = {false, false, false};
    EXPECT_FALSE(window->LoadDatabase("../outside.dbf"));
    // In the failed switch the old directory is saved and loaded again. The title stays the later
    // one because the saver rewrote it before the read.
    EXPECT_EQ(steps, QStringList({"save " + otherDir + " open", "load " + otherDir + " open"}));
    EXPECT_EQ(current.Title, "Stored for the new database");
}

// After Maintenance and Options, the pages must show the current data and settings without a
// restart.
TEST_F(MainWindowFrameTest, MaintenanceAndOptionsBringThePagesUpToDate)
{
    app::TForm3 *window = StartWith(2);
    ASSERT_NE(window, nullptr);
    app::TWindowDialogs dialogs = window->Dialogs();
    bool table1Closed = false;
    dialogs.Maintenance = [&](store::TTable &table) {
        // Records whether the record page's table was closed while the maintenance dialog ran.
        table1Closed = !window->RecordPage->Logic().Table1.Active();
        engine::Cursor &c = table.Cursor();
        c.append();
        c.setText("TITLE", "Added in maintenance");
        c.post();
        // DataChanged set to true makes the window reload; the appended record raises the view to
        // 3.
        app::TMaintenanceResult result;
        result.DataChanged = true;
        return result;
    };
    dialogs.Options = [] {
        Settings().StayOnTop = true;
        Settings().MenusAndSpeedBars = 1;
        return true;
    };
    window->SetDialogs(dialogs);

    window->Commands.Maintenance->trigger();
    EXPECT_TRUE(table1Closed);
    EXPECT_EQ(window->ListLogic().ViewCount(), 3);
    EXPECT_TRUE(window->RecordPage->Logic().Table1.Active());
    EXPECT_EQ(window->windowTitle(), "Tellarion Quillbook - Database: data.dbf");

    // The Options recorder answers true after changing StayOnTop and MenusAndSpeedBars, so the
    // window must apply both.
    window->Commands.Options->trigger();
    EXPECT_TRUE(window->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    // Changing window flags hides a Qt widget, so the window must have been shown again.
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(window->SpeedBar->isVisible());
    EXPECT_EQ(window->ListLogic().ViewCount(), 3);
}

} // namespace
