// The record page's own controls: the picture field, the edit menu, the find
// highlight and the page menu.
#include "record_page.h"
#include "record_page_fixture.h"

#include "bmp_control.h"
#include "field_controls.h"

#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <QToolButton>

using qb::editors::TBmpControl;

TEST(BmpControl, ButtonsNarrowToOneLetterWhenFiveDoNotFit)
{
    // For five buttons the switch falls between 220 and 221 pixels: 221 gives a full width of 44,
    // while 220 drops to the narrow width of 24.
    EXPECT_EQ(TBmpControl::ButtonWidth(221, 5), 44);
    EXPECT_EQ(TBmpControl::ButtonWidth(220, 5), 24);
    TBmpControl control;
    control.resize(200, 150);
    control.show();
    QApplication::processEvents();
    QStringList captions;
    for (QToolButton *b : {control.ClearBtn, control.LoadBtn, control.SaveBtn, control.ScaleBtn, control.CaptureBtn})
        captions << b->text();
    // At a width of 200 each of the five buttons shows a single letter, and together they read
    // "CLSZC".
    EXPECT_EQ(captions.join(""), "CLSZC");
    control.resize(400, 150);
    QApplication::processEvents();
    EXPECT_EQ(control.LoadBtn->text(), "Load");
}

TEST(BmpControl, ZoomFitsThePictureAndDoesNothingWhenEmpty)
{
    TBmpControl control;
    control.show();
    // Zoom on an empty control does nothing, so zoomed stays false.
    control.Zoom();
    EXPECT_FALSE(control.zoomed());
    QImage img(100, 50, QImage::Format_RGB32);
    img.fill(Qt::red);
    control.setImage(img);
    ASSERT_FALSE(control.pictureData().isEmpty());
    control.resize(400, 300);
    QApplication::processEvents();
    // Until it is zoomed, the 100x50 picture is shown at its own size, even in a 400x300 control.
    EXPECT_EQ(control.shownSize(), QSize(100, 50));
    control.Zoom();
    EXPECT_TRUE(control.zoomed());
    // Zoom keeps the picture's 2:1 shape and enlarges it past 300 pixels wide.
    EXPECT_EQ(control.shownSize().width(), 2 * control.shownSize().height());
    EXPECT_GT(control.shownSize().width(), 300);
    control.Clear();
    EXPECT_TRUE(control.isEmpty());
    // The stored form reads back as the same picture.
    control.setImage(img);
    TBmpControl other;
    // The stored bytes read back as a picture of the same 100x50 size.
    other.setPictureData(control.pictureData());
    EXPECT_EQ(other.image().size(), QSize(100, 50));
}

TEST(EditMenu, ItemsFollowTheFieldAndMemosLoadAndSaveText)
{
    QLineEdit edit;
    // Passing false here gives a menu with no LoadItem; the lookup variant below passes true.
    qb::app::TEditMenu menu(&edit, false, &edit);
    menu.UpdateItems();
    EXPECT_FALSE(menu.SelectAllItem->isEnabled());
    EXPECT_FALSE(menu.CopyItem->isEnabled());
    EXPECT_EQ(menu.LoadItem, nullptr);
    edit.setText("abc");
    menu.UpdateItems();
    EXPECT_TRUE(menu.SelectAllItem->isEnabled());
    edit.selectAll();
    menu.UpdateItems();
    EXPECT_TRUE(menu.CopyItem->isEnabled());
    EXPECT_TRUE(menu.CutItem->isEnabled());
    // Once all of the text is selected, Select All is disabled and Cut and Copy are enabled.
    EXPECT_FALSE(menu.SelectAllItem->isEnabled());

    QLineEdit lookupEdit;
    qb::app::TEditMenu lookupMenu(&lookupEdit, true, &lookupEdit);
    EXPECT_FALSE(lookupMenu.UndoItem->isVisible());
    ASSERT_NE(lookupMenu.EditListItem, nullptr);
    const auto items = lookupMenu.actions();
    // In the lookup menu, EditListItem is fourth from the end and AutoFillItem third from the end.
    EXPECT_EQ(items[items.size() - 4], lookupMenu.EditListItem);
    EXPECT_EQ(items[items.size() - 3], lookupMenu.AutoFillItem);

    QTemporaryDir dir;
    QPlainTextEdit memo;
    // This memo constructor gives a menu with SaveMemo and LoadMemo.
    qb::app::TEditMenu memoMenu(&memo, &memo);
    memo.setPlainText("first\nsecond");
    const QString path = dir.path() + "/notes.txt";
    ASSERT_TRUE(memoMenu.SaveMemo(path));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // SaveMemo writes CRLF line ends and ends the last line with one as well.
    EXPECT_EQ(f.readAll(), QByteArray("first\r\nsecond\r\n"));
    memo.clear();
    ASSERT_TRUE(memoMenu.LoadMemo(path));
    // LoadMemo turns CRLF back into "\n" and keeps the trailing line break.
    EXPECT_EQ(memo.toPlainText(), "first\nsecond\n");
}

class RecordPageMenusTest : public RecordPageTest {
protected:
    void SetUp() override
    {
        RecordPageTest::SetUp();
        // The page is built after the base SetUp, which provides tables and messages. OpenTable
        // must succeed before any test runs.
        widget = std::make_unique<qb::app::TRecordPage>(*tables, messages);
        widget->resize(430, 460);
        widget->show();
        ASSERT_TRUE(widget->OpenTable());
    }
    void TearDown() override
    {
        // The page is destroyed before the base TearDown releases the tables it refers to.
        widget.reset();
        RecordPageTest::TearDown();
    }
    std::unique_ptr<qb::app::TRecordPage> widget;
};

TEST_F(RecordPageMenusTest, AFindHitShowsItsPageAndSelectsTheMemoText)
{
    AddRecord("Found");
    {
        auto &c = tables->RecordTable.Cursor();
        c.edit();
        c.setText("NOTES", "alpha beta gamma");
        c.post();
    }
    widget->ShowRecord(0);
    // Tag 23 is the memo. Offset 6 and length 4 pick "beta" out of "alpha beta gamma", and the
    // memo lives on tab page 2.
    widget->HighlightFound(23, 6, 4);
    EXPECT_EQ(widget->TabSet2->currentIndex(), 2);
    auto *memo = static_cast<QPlainTextEdit *>(widget->Field(23));
    EXPECT_EQ(memo->textCursor().selectedText(), "beta");
    EXPECT_EQ(memo->palette().color(QPalette::Base), QColor(Qt::red));
    // Showing a record again clears the red find highlight.
    widget->ShowRecord(0); // the next record (or refresh) clears it
    EXPECT_NE(memo->palette().color(QPalette::Base), QColor(Qt::red));
}

TEST_F(RecordPageMenusTest, PasteAndTheCopyBufferMenuWaitForACopy)
{
    AddRecord("Copied");
    widget->ShowRecord(0);
    EXPECT_FALSE(widget->B_RPaste->isEnabled());
    // Copying fills the copy buffer and enables Paste. The buffer's menu builds one action per
    // field (24 in all) when it is about to show.
    widget->B_RCopyClick();
    EXPECT_TRUE(widget->B_RPaste->isEnabled());
    emit widget->ViewCopyBuffer->aboutToShow();
    ASSERT_EQ(widget->ViewCopyBuffer->actions().size(), 24);
    EXPECT_EQ(widget->ViewCopyBuffer->actions()[0]->text(), "Copied");
}
