// The record page window driven headless over a real database.
#include "record_page.h"
#include "record_page_fixture.h"

#include "bmp_control.h"
#include "delete_dlg.h"

#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <QTimer>

using qb::app::TRecordPage;

// Fixture that puts a real TRecordPage window on screen over the base fixture's tables and message
// recorder, so that tests can drive its widgets with QTest key clicks and focus changes.
class RecordPageWidgetTest : public RecordPageTest {
protected:
    void SetUp() override
    {
        // The page is built on *tables and messages, so the base fixture's setup has to run first.
        RecordPageTest::SetUp();
        widget = std::make_unique<TRecordPage>(*tables, messages);
        widget->resize(400, 460);
        widget->show();
        widget->activateWindow();
        // Later tests read QApplication::focusWidget and send key clicks, and both need an active
        // window. The ASSERT ends SetUp if the window does not become active within the wait.
        ASSERT_TRUE(QTest::qWaitForWindowActive(widget.get()));
        // OpenTable has to succeed before a record can be shown or a new one started.
        ASSERT_TRUE(widget->OpenTable());
    }
    void TearDown() override
    {
        // The window is destroyed before the base teardown runs, so the page lets go of its table
        // before the fixture's own cleanup.
        widget.reset();
        RecordPageTest::TearDown();
    }
    // The field is cast without a check, so this is only valid for tags whose field is a line
    // edit, such as 1, 4 and 5 in these tests.
    QLineEdit *Edit(int tag) { return static_cast<QLineEdit *>(widget->Field(tag)); }

    std::unique_ptr<TRecordPage> widget;
};

TEST_F(RecordPageWidgetTest, TypingIntoANewRecordAndLeavingItStoresIt)
{
    std::vector<std::pair<char, char>> letters;
    QObject::connect(widget.get(), &TRecordPage::letterMoved, [&](char o, char n) { letters.push_back({o, n}); });
    // The first click starts a new record: the status reads "New Record" and the first tab page is
    // selected.
    widget->B_NewClick();
    EXPECT_EQ(widget->RStatus->text(), "New Record");
    EXPECT_EQ(widget->TabSet2->currentIndex(), 0);
    QTest::keyClicks(Edit(1), "Typed Title");
    QTest::keyClicks(Edit(4), "2.1");
    // The second click stores the typed record and starts another one. The stored row is expected
    // to get entry number 2, and the title edit is cleared for the next record.
    widget->B_NewClick();
    EXPECT_EQ(Column("TITLE"), std::vector<std::string>{"Typed Title"});
    EXPECT_EQ(Column("VERSION"), std::vector<std::string>{"2.1"});
    EXPECT_EQ(Column("ENTRYNO"), std::vector<std::string>{"2"});
    EXPECT_TRUE(Edit(1)->text().isEmpty());
}

TEST_F(RecordPageWidgetTest, ARecordInUseShowsDisabledFields)
{
    AddRecord("Held");
    auto other = qb::engine::Cursor::open(Path("data.dbf"));
    other->first();
    // A second cursor that is editing the same row holds its lock, so the page has to treat that
    // row as in use.
    other->edit();
    widget->ShowRecord(0);
    EXPECT_EQ(widget->RStatus->text(), "Read Only Access - Record In Use");
    // Every one of the 24 field tags is checked, and the tag is printed when one fails.
    for (int tag = 1; tag <= 24; ++tag)
        EXPECT_FALSE(widget->Field(tag)->isEnabled()) << tag;
    EXPECT_FALSE(widget->B_RDelete->isEnabled());
    EXPECT_FALSE(widget->B_RUndo->isEnabled());
    // Cancelling releases the lock before the fixture tears down the table.
    other->cancel();
}

TEST_F(RecordPageWidgetTest, DeleteAsksForTheTypedWord)
{
    AddRecord("One");
    AddRecord("Two");
    widget->ShowRecord(1);
    auto typeAndOk = [](const char *word) {
        return [word] {
            QTimer::singleShot(0, [word] {
                auto *dlg = qobject_cast<qb::app::TDeleteDlg1 *>(QApplication::activeModalWidget());
                ASSERT_NE(dlg, nullptr);
                QTest::keyClicks(dlg->Edit1, word);
                dlg->OKBtn->click();
            });
            return qb::app::TDeleteDlg1::Ask(nullptr);
        };
    };
    // "ye" is not the required word, so a "Record not Deleted." message is expected and both rows
    // stay.
    widget->ConfirmDelete = typeAndOk("ye");
    widget->B_RDeleteClick();
    EXPECT_EQ(messages.Texts().last(), "Record not Deleted.");
    EXPECT_EQ(Column("TITLE").size(), 2u);
    // With "yes" the shown second record is deleted, and the page moves to the remaining "One".
    widget->ConfirmDelete = typeAndOk("yes");
    widget->B_RDeleteClick();
    EXPECT_EQ(Column("TITLE"), std::vector<std::string>{"One"});
    EXPECT_EQ(Edit(1)->text(), "One");
}

TEST_F(RecordPageWidgetTest, PicturesKeepTheirStoredBytes)
{
    AddRecord("With picture");
    {
        // Bytes that are no picture at all still survive showing and posting.
        auto c = qb::engine::Cursor::open(Path("data.dbf"));
        // The inner scope closes this cursor before the page reads the row.
        c->first();
        c->edit();
        c->writeBlob("PICTURE", "not a bitmap");
        c->post();
    }
    widget->ShowRecord(0);
    QTest::keyClicks(Edit(5), "S-1");
    // B_NewClick posts the shown record with its new serial. The PICTURE blob must then read back
    // byte for byte.
    widget->B_NewClick();
    EXPECT_EQ(Column("SERIAL"), std::vector<std::string>{"S-1"});
    auto c = qb::engine::Cursor::open(Path("data.dbf"), qb::engine::OpenMode::ReadOnly);
    c->first();
    EXPECT_EQ(c->readBlob("PICTURE"), "not a bitmap");
}

TEST_F(RecordPageWidgetTest, TabMovesAcrossPagesAndAltNumberSelectsOne)
{
    widget->B_NewClick();
    // Page index 1 holds field 22. Tab from 22 crosses to page 2 and field 23. Tab from 23 wraps
    // to page 0 and field 1. Backtab from field 1 lands on field 23, not 24.
    widget->SelectPage(1);
    widget->Field(22)->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), widget->Field(22));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(widget->TabSet2->currentIndex(), 2);
    EXPECT_EQ(QApplication::focusWidget(), widget->Field(23));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(widget->TabSet2->currentIndex(), 0) << "past the last field: back to the first page";
    EXPECT_EQ(QApplication::focusWidget(), widget->Field(1));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), widget->Field(23)) << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "none");
    EXPECT_EQ(widget->TabSet2->currentIndex(), 3 - 1) << "the memo is the last field that takes the focus";
    // Alt+4 selects page index 3, so the digit counts pages from 1.
    QTest::keyClick(widget.get(), Qt::Key_4, Qt::AltModifier);
    EXPECT_EQ(widget->TabSet2->currentIndex(), 3);
}

// A taller single-line font makes the fields taller and moves the lines
// below down by the change; no field overlaps another; the default font
// gives the design back.
TEST_F(RecordPageWidgetTest, ASingleLineFontChangeMovesTheFieldsByTheHeightChange)
{
    const auto geometry = [&](int tag) { return widget->Field(tag)->geometry(); };
    const QRect title = geometry(1), producer = geometry(2), category = geometry(3), version = geometry(4);
    const int versionLabel = widget->Label(4)->y();
    QFont standard("Arial");
    standard.setPointSize(10);
    standard.setBold(true);
    QFont big = standard;
    big.setPointSize(16);
    // growth is the difference in line height between 16pt and 10pt bold Arial. For example,
    // heights of 16 and 25 give 9: the title keeps its top and grows by 9, producer moves down 9,
    // and version, two rows lower, moves down 18.
    const int growth = QFontMetrics(big).height() - QFontMetrics(standard).height();
    ASSERT_GT(growth, 0);
    widget->ApplyOneLineFont(big);
    EXPECT_EQ(geometry(1).top(), title.top());
    EXPECT_EQ(geometry(1).height(), title.height() + growth);
    EXPECT_EQ(geometry(2).top(), producer.top() + growth);
    EXPECT_EQ(geometry(3).top(), category.top() + growth) << "a field beside another moves with it";
    EXPECT_EQ(geometry(4).top(), version.top() + 2 * growth);
    EXPECT_EQ(widget->Label(4)->y(), versionLabel + 2 * growth) << "labels move with their fields";
    // Each pair of the first 11 fields is compared once.
    for (int a = 1; a <= 11; ++a)
        for (int b = a + 1; b <= 11; ++b)
            EXPECT_FALSE(geometry(a).intersects(geometry(b))) << a << " and " << b;
    // Going back to the standard font must restore the exact rectangles, not just close ones.
    widget->ApplyOneLineFont(standard);
    EXPECT_EQ(geometry(2), producer);
    EXPECT_EQ(geometry(4), version);
}

TEST_F(RecordPageWidgetTest, LabelsShowTheCaptionsAndTheLayoutKeepsThemApart)
{
    EXPECT_EQ(widget->Label(1)->text(), "Application Name:");
    EXPECT_EQ(widget->Label(24)->text(), "Picture:");
    // Every caption's text and every field stay clear of each other, at the
    // default page size and at the smallest.
    auto textRect = [&](int tag) {
        QLabel *l = widget->Label(tag);
        // The width comes from sizeHint, not from the label's geometry, so the rectangle covers
        // the text the caption actually needs rather than a stretched box.
        return QRect(l->pos(), QSize(l->sizeHint().width(), l->height()));
    };
    // 430 and 232 are the two page widths checked: the default size and the smallest.
    for (int width : {430, 232}) {
        widget->resize(width, 460);
        QApplication::processEvents();
        for (int a = 1; a <= 24; ++a)
            for (int b = 1; b <= 24; ++b) {
                // Only fields on the same tab page are compared, because fields on different pages
                // share coordinates but are never shown together.
                if (a == b || qb::app::FieldSpec(a).Page != qb::app::FieldSpec(b).Page)
                    continue;
                const QRect fa = widget->Field(a)->geometry();
                EXPECT_FALSE(fa.intersects(widget->Field(b)->geometry()))
                    << "fields " << a << " and " << b << " at width " << width;
                EXPECT_FALSE(textRect(a).intersects(textRect(b)))
                    << "labels " << a << " and " << b << " at width " << width;
                EXPECT_FALSE(textRect(a).intersects(widget->Field(b)->geometry()))
                    << "label " << a << " and field " << b << " at width " << width;
            }
        for (int tag = 1; tag <= 24; ++tag) {
            // Each field and its caption must lie fully inside the page widget that holds the
            // field.
            QWidget *page = widget->Field(tag)->parentWidget();
            EXPECT_TRUE(page->rect().contains(widget->Field(tag)->geometry())) << tag << " at width " << width;
            EXPECT_TRUE(page->rect().contains(textRect(tag))) << "label " << tag << " at width " << width;
        }
    }
}
