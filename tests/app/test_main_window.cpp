/*
 * Starts the whole program on a temporary data directory and checks the main window and the files
 * it leaves behind: shut.dat, wnd.dat, both options.dat, remind.dat, data.idx, header.dat and
 * filter.dat. The about box and the help window are also tested on their own. Start returns the
 * main window, or null on failure. Settings() is global state, so a test that starts a second run
 * first resets the program and store::TSettings, and that run then reads only what the files hold.
 * Dialogs are answered through window->RunDialog and message boxes through messages.answers, so no
 * test waits on a modal window.
 */
#include "about_box.h"
#include "help_window.h"
#include "main_window.h"
#include "program.h"

#include "filter_dlg.h"
#include "list_page.h"
#include "list_page_link.h"
#include "list_page_logic.h"
#include "record_page.h"
#include "settings.h"
#include "settings_files.h"
#include "sort_button.h"
#include "sort_dlg.h"
#include "sort_order.h"
#include "tables.h"
#include "tellar_header.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QTemporaryDir>
#include <QScreen>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <gtest/gtest.h>
#include "main_window_fixture.h"

using namespace qb;
using store::Settings;


// On an empty directory the missing record table is reported once, then created with its sibling
// tables and a BACKUP folder. Exit closes every table and writes shut.dat, wnd.dat and both
// options.dat. remind.dat only appears once Finish runs after the loop.
TEST_F(MainWindowTest, FirstRunCreatesTheDatabaseAndExitWritesEverySetting)
{
    app::TForm3 *window = Start();
    ASSERT_NE(window, nullptr);
    // The record table of a first run is missing, so it is made anew.
    EXPECT_EQ(messages.Texts(), QStringList{"Could not Open the database! A new database will be created."});
    // Cleared here so the final check sees only messages raised by the exit path.
    messages.shown.clear();
    EXPECT_TRUE(QFileInfo(dataDir + "/BACKUP").isDir());
    for (const char *table : {"data.dbf", "master.dbf", "copy.dbf"})
        EXPECT_TRUE(QFileInfo(dataDir + "/" + table).isFile()) << table;
    EXPECT_TRUE(window->DatabaseOpen());
    EXPECT_EQ(window->windowTitle(), "Tellarion Quillbook - Database: data.dbf");
    // A user who may only read the shared databases sees it in the caption.
    Settings().PublicAccess = 2;
    window->UpdateCaption();
    EXPECT_EQ(window->windowTitle(), "Tellarion Quillbook - Database: data.dbf [Read Only Mode]");
    // Set back straight away, so that Exit below runs with write access.
    Settings().PublicAccess = 1;
    EXPECT_TRUE(window->Tables().RecordTable.Active());
    // shut.dat holds one marker while a run is open and a different one after a clean exit. At the
    // next start, the running marker is how an unclean end is detected.
    EXPECT_EQ(Read(dataDir + "/shut.dat"), "#10*\r\n"); // running
    // The splash has gone.
    for (QWidget *w : QApplication::topLevelWidgets())
        EXPECT_FALSE(qobject_cast<app::TAboutBox *>(w) && w->isVisible());

    // Exit must hide the window, finish shutdown and close both the record table and the catalog
    // before any file check below.
    window->Commands.Exit->trigger();
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(window->ShutdownDone());
    EXPECT_FALSE(window->Tables().RecordTable.Active());
    EXPECT_FALSE(window->Tables().Catalog.Active());
    EXPECT_EQ(Read(dataDir + "/shut.dat"), "@a$)\r\n");
    // Only the size of wnd.dat is checked here. Its contents come from EncodeWindowPlacement,
    // which the placement tests use.
    EXPECT_EQ(Read(dataDir + "/wnd.dat").size(), 20);
    EXPECT_TRUE(QFileInfo(programDir + "/options.dat").isFile());
    EXPECT_TRUE(QFileInfo(dataDir + "/options.dat").isFile());
    EXPECT_FALSE(QFileInfo::exists(dataDir + "/remind.dat")); // written after the loop
    // Finish does the post-loop work, and only then is remind.dat written, with 32 bytes.
    program->Finish();
    EXPECT_EQ(Read(dataDir + "/remind.dat").size(), 32);
    EXPECT_TRUE(messages.shown.empty());
}

// startupTips counts the fixture's tips hook. The 300 ms wait lets the deferred first-shown checks
// run before counting. Turning TipsOnStartup off before Exit gets it saved, and the second start
// reads it back from the files and shows no tips.
TEST_F(MainWindowTest, TipsAtStartFollowTheOption)
{
    app::TForm3 *window = Start();
    ASSERT_NE(window, nullptr);
    QTest::qWait(300);
    // After the first-shown checks, once.
    EXPECT_EQ(startupTips, 1);
    Settings().TipsOnStartup = false;
    window->Commands.Exit->trigger();
    program->Finish();
    // The program is destroyed and the global settings reset, so the second Start is not helped by
    // anything left in memory.
    program.reset();
    Settings() = store::TSettings();
    startupTips = 0;
    window = Start();
    ASSERT_NE(window, nullptr);
    QTest::qWait(300);
    EXPECT_EQ(startupTips, 0);
    window->Commands.Exit->trigger();
}

TEST_F(MainWindowTest, ClosingTheMainWindowEndsTheEventLoop)
{
    // Built directly instead of through Start, so that Run's own event loop is exercised.
    // ShowStartupTips is cleared so nothing is shown for tips during the run.
    program = std::make_unique<app::TProgram>(env, messages, NoLogin);
    program->ShowStartupTips = nullptr;
    bool closedByExit = false;
    // Fires inside the loop after 300 ms and triggers Exit only once the main window exists.
    QTimer::singleShot(300, [&] {
        if (app::TForm3 *window = program->MainWindow()) {
            closedByExit = true;
            window->Commands.Exit->trigger();
        }
    });
    // A loop that does not end fails the test instead of hanging it.
    QTimer guard;
    guard.setSingleShot(true);
    // Exiting the loop with 99 makes the EXPECT on Run's result fail instead of hanging the test.
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(99); });
    guard.start(10000);
    // Run returns 0 after Exit, and by then the post-loop write of remind.dat has happened as
    // well.
    EXPECT_EQ(program->Run(), 0);
    EXPECT_TRUE(closedByExit);
    EXPECT_EQ(Read(dataDir + "/shut.dat"), "@a$)\r\n");
    EXPECT_EQ(Read(dataDir + "/remind.dat").size(), 32); // written after the loop
}

TEST_F(MainWindowTest, UncleanEndOfThePreviousRunIsReportedOnce)
{
    // A completed run first, then the running marker is written back, as if that run had ended
    // without a clean exit.
    RunOnce();
    Write(dataDir + "/shut.dat", "#10*\r\n");
    app::TForm3 *window = Start();
    ASSERT_NE(window, nullptr);
    // Exactly one warning, carrying help topic 123. shut.dat shows the running marker again
    // because this run is now open.
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].Kind, store::MessageKind::Warning);
    EXPECT_EQ(messages.shown[0].HelpTopic, 123);
    EXPECT_TRUE(messages.shown[0].Text.startsWith("Tellarion Quillbook was not Closed normally!\r"));
    EXPECT_EQ(Read(dataDir + "/shut.dat"), "#10*\r\n");

    // Showing the window again asks nothing.
    window->hide();
    window->show();
    QTest::qWait(20);
    EXPECT_EQ(messages.shown.size(), 1u);
    // Closing the window writes the clean marker, just as Exit does.
    window->close();
    EXPECT_EQ(Read(dataDir + "/shut.dat"), "@a$)\r\n");
}

TEST_F(MainWindowTest, SavedPlacementIsAppliedWithANarrowRecordPageWidened)
{
    RunOnce();
    // Requests a 700x500 window at (40, 30) with a record page only 100 wide. The start widens
    // that page to 230.
    Write(dataDir + "/wnd.dat", app::EncodeWindowPlacement({40, 30, 700, 500, 100}));
    app::TForm3 *window = Start();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->size(), QSize(700, 500));
    EXPECT_EQ(window->RightPageWidth(), 230);
    EXPECT_EQ(window->RightPage->width(), 230);

    // Widening the window widens the list page only.
    window->resize(900, 500);
    QTest::qWait(20);
    EXPECT_EQ(window->RightPage->width(), 230);

    window->close();
    // Closing saves the widened size along with the record page's width as it is now, 230, not the
    // 100 that was loaded.
    const std::optional<app::TWindowPlacement> saved = app::LoadWindowPlacement(dataDir);
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(saved->Width, 900);
    EXPECT_EQ(saved->Height, 500);
    EXPECT_EQ(saved->RightPageWidth, 230);
}

// A wnd.dat of huge numbers gives a window that fits the screen, at once.
TEST_F(MainWindowTest, HugePlacementIsFittedToTheScreen)
{
    RunOnce();
    // Every field is pushed to its extreme. The window must still be clamped into the screen's
    // available geometry, and the record page must leave at least kMinRightPageWidth of the
    // window's width.
    Write(dataDir + "/wnd.dat", app::EncodeWindowPlacement({50000, 50000, 2147483647, 2147483647, 2147483647}));
    app::TForm3 *window = Start();
    ASSERT_NE(window, nullptr);
    const QRect area = window->screen()->availableGeometry();
    EXPECT_LE(window->width(), area.width());
    EXPECT_LE(window->height(), area.height());
    EXPECT_TRUE(area.contains(window->pos())) << window->pos().x() << "," << window->pos().y();
    EXPECT_LE(window->RightPageWidth(), window->width() - app::kMinRightPageWidth);
    window->close();
}

// Settings naming the catalog as the record table: refused once with a
// message, the default database opens instead, and the next start is clean.
TEST_F(MainWindowTest, RecordTableThatIsNotOneGivesWayToTheDefault)
{
    RunOnce();
    // Options naming master.dbf as the record table are saved to the data directory. The globals
    // are then reset, so Start reads that name from the file.
    store::TSettings &s = Settings();
    s.SettingsDir = s.DatabaseDir = dataDir;
    s.CurrentTableName = "master.dbf";
    ASSERT_TRUE(store::SaveDatabaseOptions());
    Settings() = store::TSettings();
    app::TForm3 *window = Start();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->DatabaseOpen());
    // The fallback to data.dbf is what gets saved on exit, which is why the second start below
    // shows no message.
    EXPECT_EQ(Settings().CurrentTableName, "data.dbf");
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_TRUE(messages.shown[0].Text.startsWith("Could not Open the database!"));
    window->Commands.Exit->trigger();
    program->Finish();
    program.reset();
    messages.shown.clear();
    Settings() = store::TSettings();
    window = Start();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->DatabaseOpen());
    EXPECT_TRUE(messages.shown.empty()) << messages.Texts().join(" | ").toStdString();
    window->close();
}

TEST_F(MainWindowTest, RefusedSettleKeepsTheWindowOpenAndWritesNothing)
{
    app::TForm3 *window = Start();
    ASSERT_NE(window, nullptr);
    int asked = 0;
    bool settles = false;
    window->SetSettleRecord([&] {
        ++asked;
        return settles;
    });
    int saverRuns = 0;
    // A saver at the View stage counts how often the exit path reaches the savers.
    window->StateSavers().Add(app::SaveStage::View, [&] { ++saverRuns; });
    // A snapshot of every file, compared after the refused exit to prove nothing was written.
    const QMap<QString, QByteArray> before = Files();

    window->Commands.Exit->trigger();
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(window->ShutdownDone());
    EXPECT_TRUE(window->Tables().RecordTable.Active());
    EXPECT_EQ(saverRuns, 0);
    EXPECT_EQ(Files(), before);

    // Alt+F4 closes as Exit does, once the record settles.
    settles = true;
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    // Alt+F4 goes through the same settle hook and savers as Exit, now that the hook agrees.
    QTest::keyClick(window, Qt::Key_F4, Qt::AltModifier);
    EXPECT_EQ(asked, 2);
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(saverRuns, 1);
    EXPECT_EQ(Read(dataDir + "/shut.dat"), "@a$)\r\n");
}

TEST_F(MainWindowTest, ADatabaseThatWillNotOpenClosesTheWindowAtOnce)
{
    // A damaged master.dbf next to prewritten data.idx and header.dat, which must survive
    // untouched.
    ASSERT_TRUE(QDir().mkpath(dataDir + "/BACKUP"));
    const QByteArray damaged = "not a table at all";
    Write(dataDir + "/master.dbf", damaged);
    // The view's files of the database that would not open are kept as they are.
    const QByteArray order("\x05\x01\x00\x00", 4);
    Write(dataDir + "/data.idx", order);
    Write(dataDir + "/header.dat", "kept");
    // Answers the single question asked after the silent retries.
    messages.answers = {false}; // "Retry?" after the silent retries: No
    app::TForm3 *window = Start();
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(window->DatabaseOpen());
    EXPECT_TRUE(messages.Texts().contains("Could not Open the Master.dbf file!"))
        << messages.Texts().join(" | ").toStdString();
    // The window closes by itself, writes the clean marker, and neither replaces the damaged table
    // nor writes a filter.dat.
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(window->ShutdownDone());
    EXPECT_EQ(Read(dataDir + "/shut.dat"), "@a$)\r\n");
    EXPECT_EQ(Read(dataDir + "/master.dbf"), damaged); // never replaced
    EXPECT_EQ(Read(dataDir + "/data.idx"), order);
    EXPECT_EQ(Read(dataDir + "/header.dat"), "kept");
    EXPECT_FALSE(QFileInfo::exists(dataDir + "/filter.dat"));
}

TEST_F(MainWindowTest, MinimisingTheMainWindowMinimisesTheProgram)
{
    app::TForm3 *window = Start();
    ASSERT_NE(window, nullptr);
    // Opens the help window first, so it can be seen minimising and restoring along with the main
    // window.
    app::ShowHelp(123);
    app::THelpWindow *help = app::HelpWindow();
    ASSERT_NE(help, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(help));
    window->showMinimized();
    QTest::qWait(20);
    EXPECT_TRUE(help->isMinimized());
    window->showNormal();
    QTest::qWait(20);
    EXPECT_FALSE(help->isMinimized());
    help->close();
    window->close();
}

TEST_F(MainWindowTest, F1OpensTheHelpTopicOfTheFocusedControl)
{
    app::TForm3 *window = Start();
    ASSERT_NE(window, nullptr);
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    // The line edit has no topic of its own. Its parent RightPage carries 36, and F1 on the field
    // must yield 36, so the topic is found through the parents.
    auto *field = new QLineEdit(window->RightPage);
    window->RightPage->setProperty("helpTopic", 36);
    field->show();
    struct Case {
        QWidget *focus;
        int topic;
    } cases[] = {{field, 36}, {window->LeftPage, 1}, {window->ListPage->TellarHeader1, 104},
                 {window->ListPage->SortButton1, 103}};
    for (const Case &c : cases) {
        // StrongFocus lets controls that normally take no focus receive it, so each case can be
        // focused before F1.
        c.focus->setFocusPolicy(Qt::StrongFocus);
        c.focus->setFocus();
        QTest::keyClick(window, Qt::Key_F1);
        ASSERT_NE(app::HelpWindow(), nullptr);
        EXPECT_EQ(app::HelpWindow()->Topic(), c.topic);
        // Closing help and reactivating the main window makes the next F1 reach the main window
        // rather than help.
        app::HelpWindow()->close();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    }
    window->close();
}

TEST_F(MainWindowTest, ATitleTypedIntoTheRecordPageIsStoredListedAndShownNextRun)
{
    app::TForm3 *window = Start();
    ASSERT_NE(window, nullptr);
    messages.shown.clear();
    app::TRecordPage *page = window->RecordPage;
    ASSERT_TRUE(page->isVisible());
    ASSERT_TRUE(window->ListPage->isVisible());
    EXPECT_TRUE(page->Logic().IsNewRecord); // an empty database starts on a new record
    EXPECT_TRUE(ListTitles(window).isEmpty());

    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    page->Field(1)->setFocus();
    QTest::keyClicks(page->Field(1), "Zork");
    // Ctrl+N leaves the record for a new one: the typed one is stored.
    QTest::keyClick(window, Qt::Key_N, Qt::ControlModifier);
    EXPECT_TRUE(page->Logic().IsNewRecord);
    EXPECT_EQ(page->Value(1).Text, "");

    engine::Cursor &c = window->Tables().RecordTable.Cursor();
    ASSERT_EQ(c.recordCount(), 1u);
    ASSERT_TRUE(c.first());
    EXPECT_EQ(c.getText("TITLE"), "Zork");
    // Field 0 holds the same entry number the list row reports, 2 for this first stored record.
    EXPECT_EQ(c.getDecimal(0).truncated(), 2);
    EXPECT_EQ(ListTitles(window), QStringList{"Zork"});
    EXPECT_EQ(window->ListLogic().Rows()[0].EntryNo, 2);
    EXPECT_TRUE(messages.shown.empty()) << messages.Texts().join(" | ").toStdString();

    // The next run opens on it, in the list and on the record page.
    window->Commands.Exit->trigger();
    program->Finish();
    program.reset();
    Settings() = store::TSettings();
    window = Start();
    ASSERT_NE(window, nullptr);
    // The second run selects row 0, shows the title in both the row button and the record page,
    // and is not on a new record.
    EXPECT_EQ(ListTitles(window), QStringList{"Zork"});
    EXPECT_EQ(window->ListLogic().SelectedRow, 0);
    // The row on screen shows it too.
    const QVector<app::TButtonColumn> shown = window->ListPage->RowButtons().value(0)->Columns();
    ASSERT_FALSE(shown.isEmpty());
    EXPECT_EQ(shown[0].Text, "Zork");
    // and keeps showing it when the window is widened.
    window->resize(window->width() + 120, window->height());
    QTest::qWait(20);
    EXPECT_EQ(window->ListPage->RowButtons().value(0)->Columns().value(0).Text, "Zork");
    EXPECT_EQ(window->RecordPage->Value(1).Text, "Zork");
    EXPECT_FALSE(window->RecordPage->Logic().IsNewRecord);
    window->close();
}

TEST_F(MainWindowTest, SortDialogMakesOrReusesTheTagAndExitWritesTheOrder)
{
    app::TForm3 *window = Start();
    ASSERT_NE(window, nullptr);
    messages.shown.clear();
    // Two titles start with 'a' in different cases, so the letter view shows case-insensitive
    // grouping.
    AddRecords(window, {"Mango", "apple", "Kiwi", "Avocado"});
    const int title = window->Tables().RecordTable.Cursor().fieldIndex("TITLE");
    ASSERT_GE(title, 2);

    // The dialog is driven as a user would: the field by its caption, a direction.
    struct Choice {
        QString field;
        bool descending;
    };
    Choice choice;
    int dialogs = 0;
    // Replaces the modal run: picks the field by its caption and the chosen direction, then
    // accepts the dialog.
    window->RunDialog = [&](QDialog &dialog) {
        ++dialogs;
        auto *sort = qobject_cast<store::TSortDlg *>(&dialog);
        if (!sort) {
            ADD_FAILURE() << "not the sort dialog";
            return int(QDialog::Rejected);
        }
        const int i = sort->Sort_CB->findText(choice.field);
        EXPECT_GE(i, 0) << choice.field.toStdString();
        sort->Sort_CB->setCurrentIndex(i);
        (choice.descending ? sort->Descending1 : sort->Ascending1)->setChecked(true);
        return int(QDialog::Accepted);
    };
    const auto tagCount = [&] {
        // The index definitions are refreshed before counting, so tags made by the sort show up.
        window->Tables().RecordTable.UpdateIndexDefs();
        return window->Tables().RecordTable.IndexDefs.size();
    };
    const size_t tagsAtStart = tagCount();

    // Title ascending makes one new tag. The view becomes letter 'A' (apple, then Avocado), with
    // the record page on its first record.
    choice = {"Application Name:", false};
    window->Commands.Sort->trigger();
    EXPECT_EQ(store::SortOrder().SortField1, title);
    EXPECT_EQ(tagCount(), tagsAtStart + 1);
    // Letter tabs: the view is letter 'A', the record page on its first record.
    EXPECT_EQ(ListTitles(window), (QStringList{"apple", "Avocado"}));
    EXPECT_EQ(window->RecordPage->Value(1).Text, "apple");
    EXPECT_EQ(window->PositionIndicator->PgR_Lbl->text(), "1");
    EXPECT_EQ(window->ListPage->SortButton1->Label1(), "Application Name:");

    // Back to entry order and to the title again: the title's tag is reused.
    choice = {"Entry Order", false};
    window->Commands.Sort->trigger();
    EXPECT_EQ(store::SortOrder().SortField1, 0);
    EXPECT_EQ(ListTitles(window), (QStringList{"Mango", "apple", "Kiwi", "Avocado"}));
    choice = {"Application Name:", true};
    window->Commands.Sort->trigger();
    choice = {"Application Name:", false};
    window->Commands.Sort->trigger();
    EXPECT_EQ(dialogs, 4);
    // Four dialogs, but only two tags: descending needed its own, while ascending reused the
    // first.
    EXPECT_EQ(tagCount(), tagsAtStart + 2); // one more for the descending order only
    EXPECT_TRUE(messages.shown.empty()) << messages.Texts().join(" | ").toStdString();

    window->Commands.Exit->trigger();
    // Only byte 0 is set, to the title's field index; the other three bytes stay zero.
    QByteArray order(4, '\0'); // title ascending, no second field
    order[0] = char(title);
    EXPECT_EQ(Read(dataDir + "/data.idx"), order);
    EXPECT_TRUE(QFileInfo(dataDir + "/header.dat").isFile());
    EXPECT_TRUE(QFileInfo(dataDir + "/filter.dat").isFile());
}

TEST_F(MainWindowTest, FilterScopeChosenInTheDialogChangesTheView)
{
    app::TForm3 *window = Start();
    ASSERT_NE(window, nullptr);
    messages.shown.clear();
    AddRecords(window, {"Alpha", "Beta"});
    window->Reopen();
    ASSERT_EQ(ListTitles(window), (QStringList{"Alpha", "Beta"}));

    // With no condition every record is marked as matching: the reversed
    // view is empty and the record page offers a new record.
    store::TFilterState scope = store::FilterReversed;
    window->RunDialog = [&](QDialog &dialog) {
        auto *filter = qobject_cast<store::TFilterDlg *>(&dialog);
        if (!filter) {
            ADD_FAILURE() << "not the filter dialog";
            return int(QDialog::Rejected);
        }
        // "&Populate" reads a lookup field's list; a plain text field has none.
        const engine::Cursor &c = window->Tables().RecordTable.Cursor();
        // Only a lookup field such as PRODUCER has a list for "&Populate" to read.
        EXPECT_TRUE(filter->LookupValues(c.fieldIndex("PRODUCER")).has_value());
        EXPECT_FALSE(filter->LookupValues(c.fieldIndex("TITLE")).has_value());
        filter->ScopeButtons->button(scope)->click();
        filter->CancelBtn->click(); // "&OK"
        // The dialog's own result is returned, so the window sees the outcome the clicked button
        // set.
        return filter->result();
    };
    window->Commands.Filter->trigger();
    EXPECT_EQ(store::FilterList().FilterState, store::FilterReversed);
    // The sort button mirrors the reversed filter state as well.
    EXPECT_EQ(window->ListPage->SortButton1->FilterState(), store::fsReversed);
    EXPECT_TRUE(ListTitles(window).isEmpty());
    EXPECT_TRUE(window->RecordPage->Logic().IsNewRecord);

    // The normal scope brings both records back, with the record page on the first one, Alpha.
    scope = store::FilterNormal;
    window->Commands.Filter->trigger();
    EXPECT_EQ(ListTitles(window), (QStringList{"Alpha", "Beta"}));
    EXPECT_EQ(window->RecordPage->Value(1).Text, "Alpha");
    EXPECT_TRUE(messages.shown.empty()) << messages.Texts().join(" | ").toStdString();
    window->close();
}

// A plain about box starts its icon at 1x1 and grows it on a 20 ms timer to 64x64, then stops.
// Marked as the splash, it shows the full icon at once, has no button and runs no timer.
TEST(AboutBox, TheIconGrowsEvery20msUnlessTheBoxIsTheSplash)
{
    app::TAboutBox about;
    EXPECT_EQ(about.windowTitle(), "About");
    EXPECT_EQ(about.size(), QSize(303, 179));
    EXPECT_EQ(about.ProductName->text(), "Tellarion Quillbook");
    EXPECT_EQ(about.Version->text(), "Version 2.0 (32-bit)");
    about.show();
    EXPECT_EQ(about.PictureSize(), QSize(1, 1));
    EXPECT_EQ(about.Timer1->interval(), 20);
    EXPECT_TRUE(about.Timer1->isActive());
    // After 200 ms the icon must be part way, larger than 1 and smaller than 64, and still square.
    QTest::qWait(200);
    const QSize grown = about.PictureSize();
    EXPECT_GT(grown.width(), 1);
    EXPECT_LT(grown.width(), 64);
    EXPECT_EQ(grown.width(), grown.height());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !about.Timer1->isActive(); }, 5000));
    EXPECT_EQ(about.PictureSize(), QSize(64, 64));
    EXPECT_FALSE(about.ProgramIcon->pixmap().isNull());
    QTest::mouseClick(about.BitBtn1, Qt::LeftButton);
    EXPECT_FALSE(about.isVisible());

    app::TAboutBox splash;
    splash.MarkAsSplash();
    splash.show();
    EXPECT_EQ(splash.windowTitle(), "Welcome");
    EXPECT_FALSE(splash.BitBtn1->isVisible());
    EXPECT_EQ(splash.PictureSize(), QSize(64, 64));
    EXPECT_FALSE(splash.Timer1->isActive());
}

TEST(HelpWindow, OpensAtATopicOrTheContents)
{
    // The help files are read from the program directory given in the environment. Topic 123 has
    // its own page, while 4242 falls back to contents.html and still reports 4242 as its topic.
    Settings().ProgramDir = qEnvironmentVariable("QB_PROGRAM_DIR");
    for (int topic : {123, 4242}) {
        app::ShowHelp(topic);
        app::THelpWindow *help = app::HelpWindow();
        ASSERT_NE(help, nullptr);
        EXPECT_TRUE(help->isVisible());
        EXPECT_EQ(help->Topic(), topic);
        const QString page = help->Browser->source().fileName();
        EXPECT_EQ(page, topic == 123 ? "topic_123.html" : "contents.html");
        EXPECT_FALSE(help->Browser->toPlainText().isEmpty());
    }
    // One window serves every topic.
    app::THelpWindow *first = app::HelpWindow();
    app::ShowHelp(1);
    EXPECT_EQ(app::HelpWindow(), first);
    first->close();
    // The global settings are reset so the changed ProgramDir does not leak into later tests.
    Settings() = store::TSettings();
}
