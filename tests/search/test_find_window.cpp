// The "Search" window in the program as it starts: opened by the Find
// command, one window at a time, usable (Stop) while the main window is
// disabled by a search, and following the main window's changes.
#include "../app/main_window_fixture.h"

#include "find_dlg.h"
#include "find_logic.h"
#include "record_page.h"
#include "record_page_logic.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {

// Only visible Search windows are collected, so a dialog that has been closed but not yet deleted
// is not counted as open.
QList<search::TFindDlg *> FindWindows()
{
    QList<search::TFindDlg *> found;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *dlg = qobject_cast<search::TFindDlg *>(w); dlg && dlg->isVisible())
            found.append(dlg);
    return found;
}

class FindWindowTest : public MainWindowTest {
protected:
    // The shared find settings are reset first, so the last text and history of an earlier test do
    // not reach this one. It returns null if the program fails to start. Reopen makes the window
    // show the records just added, and the messages are cleared so that anything said at start-up
    // does not count against the test.
    app::TForm3 *StartWithRecords(const QStringList &titles)
    {
        search::FindSettings() = search::TFindSettings();
        RunOnce();
        app::TForm3 *window = Start();
        if (!window)
            return nullptr;
        AddRecords(window, titles);
        window->Reopen();
        messages.shown.clear();
        return window;
    }

    search::TFindDlg *OpenFind(app::TForm3 *window)
    {
        // The short wait lets the queued events run so the window can appear. Null comes back
        // unless exactly one Search window is visible, so a second window opened by Find fails the
        // caller's check.
        window->Commands.Find->trigger();
        QTest::qWait(10);
        const auto windows = FindWindows();
        return windows.size() == 1 ? windows.first() : nullptr;
    }

    static void Search(search::TFindDlg *dlg, const QString &text)
    {
        // The edit text is cleared before typing, because keyClicks would otherwise append to what
        // is already there. BitBtn1 is the button that starts the search.
        dlg->Edit1->setEditText(QString());
        QTest::keyClicks(dlg->Edit1, text);
        QTest::mouseClick(dlg->BitBtn1, Qt::LeftButton);
    }
};

TEST_F(FindWindowTest, FindOpensOneSearchWindowBesideTheMainWindowAndShowsTheHit)
{
    app::TForm3 *window = StartWithRecords({"Alpha", "Beta tools", "Gamma"});
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->Commands.Find->isEnabled());
    search::TFindDlg *dlg = OpenFind(window);
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(dlg->windowTitle(), "Search");
    // Before any search, buttons 2 to 4 are off. Later checks show that BitBtn2 comes on after a
    // hit and BitBtn4 only while a search runs.
    EXPECT_FALSE(dlg->BitBtn2->isEnabled());
    EXPECT_FALSE(dlg->BitBtn3->isEnabled());
    EXPECT_FALSE(dlg->BitBtn4->isEnabled());
    EXPECT_EQ(dlg->ComboBox1->itemText(0), "ALL FIELDS");
    EXPECT_EQ(dlg->ComboBox1->itemText(1), app::LabelText(1));

    // A second Find keeps the one window.
    EXPECT_EQ(OpenFind(window), dlg);

    // "TOOLS" matches "Beta tools" because letters a to z are compared without case. Label4 then
    // shows the hit's count, "2".
    Search(dlg, "TOOLS");
    EXPECT_TRUE(messages.shown.empty()) << messages.Texts().join("|").toStdString();
    EXPECT_EQ(window->RecordPage->Value(1).Text, "Beta tools");
    EXPECT_EQ(dlg->Label4->text(), "2");
    EXPECT_TRUE(dlg->BitBtn2->isEnabled());
    EXPECT_TRUE(window->isEnabled());
    // Going on from the only hit finds nothing more. That failure turns BitBtn2 off and empties
    // the counter.
    QTest::mouseClick(dlg->BitBtn2, Qt::LeftButton);
    EXPECT_EQ(messages.Texts(), QStringList{"Text Not Found!"});
    EXPECT_FALSE(dlg->BitBtn2->isEnabled());
    EXPECT_EQ(dlg->Label4->text(), "");

    // Close stores the settings for the next window.
    QPointer<search::TFindDlg> gone(dlg);
    // The QPointer becomes null only if the dialog is deleted, not just hidden. The reopened
    // window takes its text and a one-entry history from the stored settings.
    QTest::mouseClick(dlg->OKBtn, Qt::LeftButton);
    QTest::qWait(10);
    EXPECT_TRUE(gone.isNull());
    EXPECT_EQ(search::FindSettings().LastText, "TOOLS");
    dlg = OpenFind(window);
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(dlg->Edit1->currentText(), "TOOLS");
    EXPECT_EQ(dlg->Edit1->count(), 1);
}

TEST_F(FindWindowTest, StopStaysUsableWhileTheMainWindowIsDisabledAndClosingWaitsForTheSearch)
{
    app::TForm3 *window = StartWithRecords({"one", "two", "three", "four"});
    ASSERT_NE(window, nullptr);
    search::TFindDlg *dlg = OpenFind(window);
    ASSERT_NE(dlg, nullptr);
    search::TFindLogic &logic = dlg->Logic();
    // A zero interval lets the event hook run even in this short search, and the turns > 0 check
    // depends on that.
    logic.ServeInterval = std::chrono::milliseconds(0);
    int turns = 0;
    // The original hook is kept so the wrapper can still serve events after its own checks.
    const auto serve = logic.Window.ServeEvents;
    logic.Window.ServeEvents = [&] {
        ++turns;
        EXPECT_FALSE(window->isEnabled());
        EXPECT_TRUE(dlg->BitBtn4->isEnabled());
        EXPECT_FALSE(dlg->BitBtn1->isEnabled());
        EXPECT_FALSE(dlg->Edit1->isEnabled());
        // Neither window closes while the search runs: the search stops.
        window->close();
        dlg->close();
        EXPECT_TRUE(window->isVisible());
        EXPECT_TRUE(dlg->isVisible());
        serve();
    };
    // "nowhere" matches no record, so the search walks every record and the hook gets its turns.
    Search(dlg, "nowhere");
    EXPECT_GT(turns, 0);
    EXPECT_EQ(messages.Texts(), QStringList{"Text Not Found!"});
    EXPECT_TRUE(window->isEnabled());
    EXPECT_TRUE(dlg->BitBtn1->isEnabled());
    EXPECT_FALSE(dlg->BitBtn4->isEnabled());

    // Stop itself, clicked while the search runs.
    messages.shown.clear();
    // Clicking Stop from inside the hook ends the search as a not-found result.
    logic.Window.ServeEvents = [&] { QTest::mouseClick(dlg->BitBtn4, Qt::LeftButton); };
    QTest::mouseClick(dlg->BitBtn1, Qt::LeftButton);
    EXPECT_EQ(messages.Texts(), QStringList{"Text Not Found!"});
}

TEST_F(FindWindowTest, NonStopModeFiltersTheListAndResettingTheFilterEndsFindNext)
{
    app::TForm3 *window = StartWithRecords({"Alpha kit", "Beta", "Gamma kit"});
    ASSERT_NE(window, nullptr);
    search::TFindDlg *dlg = OpenFind(window);
    ASSERT_NE(dlg, nullptr);
    Search(dlg, "kit");
    EXPECT_TRUE(dlg->BitBtn2->isEnabled());

    // CheckBox2 turns on the non-stop mode, which disables Find Next (BitBtn2) and RadioGroup1.
    QTest::mouseClick(dlg->CheckBox2, Qt::LeftButton);
    EXPECT_FALSE(dlg->BitBtn2->isEnabled());
    EXPECT_FALSE(dlg->RadioGroup1->isEnabled());
    QTest::mouseClick(dlg->BitBtn1, Qt::LeftButton);
    EXPECT_EQ(messages.Texts(),
              QStringList{"2 Record(s) Found!\rTo return later to All-Record-Display set Filter to All Records."});
    EXPECT_EQ(ListTitles(window), (QStringList{"Alpha kit", "Gamma kit"}));
    EXPECT_EQ(store::FilterList().FilterState, store::FilterNormal);
    EXPECT_TRUE(window->isEnabled());

    // Back to step mode: a hit, then the filter reset to all records.
    QTest::mouseClick(dlg->CheckBox2, Qt::LeftButton);
    // After unchecking, a step search again gives a hit and turns Find Next back on.
    QTest::mouseClick(dlg->BitBtn1, Qt::LeftButton);
    EXPECT_TRUE(dlg->BitBtn2->isEnabled());
    // Putting the main window's filter back to all records turns Find Next off, so it never goes
    // on from a hit in a list that has since changed.
    EXPECT_TRUE(window->ApplyFilterState(store::FilterAllRecords));
    EXPECT_FALSE(dlg->BitBtn2->isEnabled());
    EXPECT_EQ(ListTitles(window).size(), 3);
}

TEST_F(FindWindowTest, RenamedCaptionsReachTheOpenWindowAndAMemoChoiceClearsTheMultilineCheck)
{
    app::TForm3 *window = StartWithRecords({"Alpha"});
    ASSERT_NE(window, nullptr);
    search::TFindDlg *dlg = OpenFind(window);
    ASSERT_NE(dlg, nullptr);
    // CheckBox1 is ticked while all fields are chosen; index 2 then picks a single field.
    QTest::mouseClick(dlg->CheckBox1, Qt::LeftButton);
    EXPECT_TRUE(dlg->CheckBox1->isChecked());
    dlg->ComboBox1->setCurrentIndex(2);
    // ChangeLabelText returns an empty string on success. Emitting labelsChanged makes the open
    // window rebuild its captions, and the choice stays on index 2.
    ASSERT_TRUE(app::ChangeLabelText(1, "Program Title:").isEmpty());
    emit window->RecordPage->labelsChanged();
    EXPECT_EQ(dlg->ComboBox1->itemText(1), "Program Title:");
    EXPECT_EQ(dlg->ComboBox1->currentIndex(), 2);
    // With a single field chosen, the check is disabled and shown off. Choosing all fields again
    // brings back the ticked value, which was kept all along.
    EXPECT_FALSE(dlg->CheckBox1->isEnabled());
    EXPECT_FALSE(dlg->CheckBox1->isChecked());
    dlg->ComboBox1->setCurrentIndex(0);
    EXPECT_TRUE(dlg->CheckBox1->isEnabled());
    EXPECT_TRUE(dlg->CheckBox1->isChecked());
}

TEST_F(FindWindowTest, AMemoHitShowsTheNotesPageWithTheMatchingTextSelected)
{
    app::TForm3 *window = StartWithRecords({"Alpha"});
    ASSERT_NE(window, nullptr);
    engine::Cursor &c = window->Tables().RecordTable.Cursor();
    // The record is written straight through the cursor with a \r\n in the notes. Reopen makes the
    // main window see it.
    c.append();
    c.setText("TITLE", "Krita");
    c.setText("NOTES", "Digital painting.\r\nBrushes and a Wrap-around mode.");
    c.post();
    window->Reopen();
    search::TFindDlg *dlg = OpenFind(window);
    ASSERT_NE(dlg, nullptr);
    Search(dlg, "wrap");
    EXPECT_TRUE(messages.shown.empty()) << messages.Texts().join("|").toStdString();
    // The test uses field 23 as the notes field. The hit must switch the record page to that
    // field's page and select the match with its case as stored.
    const int notes = 23;
    EXPECT_EQ(window->RecordPage->CurrentPage(), app::FieldSpec(notes).Page);
    auto *memo = qobject_cast<QPlainTextEdit *>(window->RecordPage->Field(notes));
    ASSERT_NE(memo, nullptr);
    EXPECT_EQ(memo->textCursor().selectedText(), "Wrap");
}

} // namespace
