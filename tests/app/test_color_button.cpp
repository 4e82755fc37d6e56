// The coloured buttons: colours per state, the row button's column layout
// (cutting, right alignment, shared widths), selection within a parent, and
// mouse and key behaviour driven with Qt Test events.
#include "color_buttons.h"

#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

using namespace qb::app;

namespace {

// Every character 10 pixels wide, so layouts are exact.
int TenPerChar(const QString &text) { return static_cast<int>(text.size()) * 10; }

// Silver and gray as RGB values; the state colour checks and the pixel checks below compare
// against them.
const QColor kSilver(192, 192, 192);
const QColor kGray(128, 128, 128);

} // namespace

// The colour set reads {text, background, selected text, selected background}: an enabled button
// that is neither focused nor down uses the first pair, focus or a press switches to the selected
// pair, and the disabled case, though focused and down, still gets gray on silver.
TEST(ColorButtonLayout, ColoursForEachState)
{
    TButtonColorSet colors{Qt::blue, kSilver, Qt::white, kGray};
    struct Case {
        bool enabled, focused, down;
        TButtonColors expected;
    };
    const std::vector<Case> cases = {
        {true, false, false, {Qt::blue, kSilver}},
        {true, true, false, {Qt::white, kGray}},
        {true, false, true, {Qt::white, kGray}},
        {false, true, true, {kGray, kSilver}},
    };
    for (const Case &c : cases) {
        // The three flags print as 0/1 digits, so a failing case shows up as, for example, "110".
        SCOPED_TRACE(testing::Message() << c.enabled << c.focused << c.down);
        EXPECT_EQ(ColorsInUse(colors, c.enabled, c.focused, c.down), c.expected);
    }
}

// The caption is centred and pushed adds one pixel both ways. Too little room never gives a
// negative origin. A focus rectangle needs a height of at least 17.
TEST(ColorButtonLayout, CaptionCentredWithMinimumMargins)
{
    // (100 - 40) / 2 = 30 across and (30 - 10) / 2 = 10 down; pushed gives 31 and 11.
    EXPECT_EQ(CaptionOrigin(100, 30, 40, 10, false), (TPoint{30, 10}));
    EXPECT_EQ(CaptionOrigin(100, 30, 40, 10, true), (TPoint{31, 11}));
    // Text 40 wide in a 20-pixel button would centre at -10; the origin is held at 4 across and 1
    // down instead.
    EXPECT_EQ(CaptionOrigin(20, 8, 40, 10, false), (TPoint{4, 1}));
    EXPECT_EQ(ColumnTextTop(20, 10, false), 5);
    // Centring 10 in 12 would give a top of 1; the result is 2, and pushed adds one more to make
    // 3.
    EXPECT_EQ(ColumnTextTop(12, 10, false), 2);
    EXPECT_EQ(ColumnTextTop(12, 10, true), 3);
    int l = 0, t = 0, r = 0, b = 0;
    // At height 16 there is no focus rectangle; at 17 it is inset 6 from both sides (6..74 of 80),
    // 4 from the top, and ends at 13, that is 17 - 4.
    EXPECT_FALSE(FocusRectangle(80, 16, l, t, r, b));
    ASSERT_TRUE(FocusRectangle(80, 17, l, t, r, b));
    EXPECT_EQ(QList<int>({l, t, r, b}), QList<int>({6, 4, 74, 13}));
}

TEST(ColorButtonLayout, RowColumnsCutAndAlign)
{
    struct Case {
        const char *what;
        QVector<TButtonColumn> columns;
        int width;
        int gap;
        bool pushed;
        QVector<TPlacedColumn> expected;
    };
    // A placed column reads {text, text x, left, right}. In "gap between columns" the first runs
    // 6..36, and the second starts 4 later at 40 and ends at 80. Its right-aligned "cd " is 30
    // pixels wide, so its text starts at 80 - 30 = 50. In "equal shares" each column gets (100 - 4
    // - 8) / 2 = 44, whatever width it asks for. The second then runs 54..98 and is clipped to 94.
    const std::vector<Case> cases = {
        {"fits", {{"abc", 50, false}}, 200, 4, false, {{"abc", 6, 6, 56}}},
        {"cut at its end", {{"abcdefgh", 50, false}}, 200, 4, false, {{"abcde", 6, 6, 56}}},
        {"right-aligned keeps one trailing blank", {{"12", 50, true}}, 200, 4, false, {{"12 ", 26, 6, 56}}},
        // A number too wide is elided, never cut into another number ("1234").
        {"right-aligned elided before its blank", {{"123456", 50, true}}, 200, 4, false,
         {{QString::fromUtf8("123\u2026 "), 6, 6, 56}}},
        {"right-aligned with room for nothing but the ellipsis", {{"99", 20, true}}, 200, 4, false,
         {{QString::fromUtf8("\u2026 "), 6, 6, 26}}},
        {"gap between columns",
         {{"ab", 30, false}, {"cd", 40, true}},
         200, 4, false,
         {{"ab", 6, 6, 36}, {"cd ", 50, 40, 80}}},
        {"no gap", {{"ab", 30, false}, {"cd", 40, false}}, 200, 0, false, {{"ab", 6, 6, 36}, {"cd", 36, 36, 76}}},
        {"pushed shifts right",
         {{"ab", 30, false}, {"cd", 40, true}},
         200, 4, true,
         {{"ab", 7, 7, 37}, {"cd ", 51, 41, 81}}},
        // A column without a width: all share (width - gaps - 8) equally.
        {"equal shares",
         {{"abc", 0, false}, {"defgh", 90, false}},
         100, 4, false,
         {{"abc", 6, 6, 50}, {"defg", 54, 54, 94}}},
        // Nothing reaches beyond width - 6; a column starting there is left out.
        {"clipped at the right",
         {{"abcdef", 60, false}, {"xyz", 60, true}, {"gone", 50, false}},
         100, 4, false,
         {{"abcdef", 6, 6, 66}, {QString::fromUtf8("\u2026 "), 74, 70, 94}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // TenPerChar makes every width exact, so the expected texts and positions can be worked
        // out by hand.
        EXPECT_EQ(LayoutColumns(c.columns, c.width, c.gap, c.pushed, TenPerChar), c.expected);
    }
    // "ab" takes 20 of the 25 pixels. The emoji is two UTF-16 units and does not fit, and no half
    // of it is kept.
    EXPECT_EQ(CutToWidth(QString::fromUtf8("ab\xF0\x9F\x98\x80"), 25, TenPerChar), "ab");
}

// Three 80x30 buttons captioned A, B and C, 40 pixels apart, in a parent that is shown and active,
// so the focus and key tests get real focus.
class ColorButtonTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        parent.resize(300, 200);
        for (int i = 0; i < 3; ++i) {
            auto *button = new TColorButton(&parent);
            button->setGeometry(10, 10 + i * 40, 80, 30);
            button->SetCaption(QString(QChar('A' + i)));
            buttons.append(button);
        }
        parent.show();
        parent.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&parent));
    }

    QWidget parent;
    QVector<TColorButton *> buttons;
};

// Selecting a second button under the same parent deselects the first. A button under another
// parent keeps its own selection.
TEST_F(ColorButtonTest, OneSelectedPerParent)
{
    QWidget other;
    TColorButton elsewhere(&other);
    elsewhere.SetSelected(true);

    buttons[0]->SetSelected(true);
    buttons[1]->SetSelected(true);
    EXPECT_FALSE(buttons[0]->Selected());
    EXPECT_TRUE(buttons[1]->Selected());
    EXPECT_FALSE(buttons[2]->Selected());
    EXPECT_TRUE(elsewhere.Selected());
    buttons[1]->SetSelected(false);
    EXPECT_FALSE(buttons[1]->Selected());
}

// A stay-down click selects the button, shows it down and gives it focus. A button without
// StayDown still emits clicked but leaves the selection where it was.
TEST_F(ColorButtonTest, MouseClickSelectsAStayDownButton)
{
    for (TColorButton *b : buttons)
        b->SetStayDown(true);
    buttons[2]->SetStayDown(false);
    QSignalSpy clicks0(buttons[0], &QAbstractButton::clicked);
    QSignalSpy clicks2(buttons[2], &QAbstractButton::clicked);

    QTest::mouseClick(buttons[0], Qt::LeftButton);
    EXPECT_EQ(clicks0.count(), 1);
    EXPECT_TRUE(buttons[0]->Selected());
    EXPECT_TRUE(buttons[0]->IsShownDown());
    EXPECT_TRUE(buttons[0]->hasFocus());

    // Selecting B (a letter tab) deselects A.
    QTest::mouseClick(buttons[1], Qt::LeftButton);
    EXPECT_FALSE(buttons[0]->Selected());
    EXPECT_TRUE(buttons[1]->Selected());

    // Without StayDown a click selects nothing.
    QTest::mouseClick(buttons[2], Qt::LeftButton);
    EXPECT_EQ(clicks2.count(), 1);
    EXPECT_FALSE(buttons[2]->Selected());
    EXPECT_TRUE(buttons[1]->Selected());
}

TEST_F(ColorButtonTest, LeavingWhilePressedReleasesWithoutAClick)
{
    TColorButton *b = buttons[0];
    b->SetStayDown(true);
    QSignalSpy clicks(b, &QAbstractButton::clicked);
    // The press is inside the 80x30 button; the move to x = 200 leaves it, so the press is dropped
    // and the release emits no click.
    QTest::mousePress(b, Qt::LeftButton, {}, {20, 15});
    EXPECT_TRUE(b->isDown());
    QTest::mouseMove(b, {200, 15});
    EXPECT_FALSE(b->isDown());
    QTest::mouseMove(b, {20, 15}); // coming back does not press it again
    EXPECT_FALSE(b->isDown());
    QTest::mouseRelease(b, Qt::LeftButton, {}, {20, 15});
    EXPECT_EQ(clicks.count(), 0);
    EXPECT_FALSE(b->Selected());

    // The next press works as usual.
    QTest::mouseClick(b, Qt::LeftButton, {}, {20, 15});
    EXPECT_EQ(clicks.count(), 1);
}

// Space presses the button on key press and clicks it on release. Return clicks only after
// SetIsDefault(true), so the count stays at 1 until then.
TEST_F(ColorButtonTest, SpaceClicksEnterOnlyADefaultButton)
{
    TColorButton *b = buttons[1];
    b->SetStayDown(true);
    QSignalSpy clicks(b, &QAbstractButton::clicked);
    b->setFocus();
    QTest::keyPress(b, Qt::Key_Space);
    EXPECT_TRUE(b->isDown());
    EXPECT_EQ(clicks.count(), 0);
    QTest::keyRelease(b, Qt::Key_Space);
    EXPECT_EQ(clicks.count(), 1);
    EXPECT_TRUE(b->Selected());

    QTest::keyClick(b, Qt::Key_Return);
    EXPECT_EQ(clicks.count(), 1);
    b->SetIsDefault(true);
    QTest::keyClick(b, Qt::Key_Return);
    EXPECT_EQ(clicks.count(), 2);
}

// With tab stop off, a click leaves focus in the line edit. TNoFocusBitBtn also clicks without
// taking focus.
TEST_F(ColorButtonTest, NoFocusFromAClickWithoutTabStop)
{
    QLineEdit edit(&parent);
    edit.setGeometry(100, 10, 80, 20);
    edit.show();
    edit.setFocus();
    buttons[0]->SetTabStop(false);
    QTest::mouseClick(buttons[0], Qt::LeftButton);
    EXPECT_TRUE(edit.hasFocus());

    TNoFocusBitBtn bit(&parent);
    bit.setGeometry(100, 50, 40, 24);
    bit.show();
    QSignalSpy clicks(&bit, &QAbstractButton::clicked);
    QTest::mouseClick(&bit, Qt::LeftButton);
    EXPECT_EQ(clicks.count(), 1);
    EXPECT_TRUE(edit.hasFocus());
}

// The face is yellow when unfocused. A selected stay-down button paints the selected background
// with sunken edges, and a disabled one paints silver.
TEST_F(ColorButtonTest, PaintsTheColoursOfItsState)
{
    TColorButton *b = buttons[0];
    b->SetCaption(QString());
    b->SetTextColor(Qt::blue);
    b->SetBgndColor(Qt::yellow);
    b->SetSelTextColor(Qt::white);
    b->SetSelBgndColor(QColor(0, 0, 128));
    b->clearFocus();
    const QPoint inside(20, 15);
    // grab() repaints each time, so every pixel read reflects the state set just before it.
    auto pixel = [&](QPoint p) { return QColor(b->grab().toImage().pixel(p)); };

    EXPECT_EQ(pixel({0, 0}), QColor(Qt::black)); // the frame
    EXPECT_EQ(pixel({2, 15}), QColor(Qt::black));
    EXPECT_EQ(pixel({3, 10}), QColor(Qt::white)); // raised face: light upper-left edge
    EXPECT_EQ(pixel({76, 10}), kGray);            // and a gray lower-right edge
    EXPECT_EQ(pixel(inside), QColor(Qt::yellow));

    b->SetStayDown(true);
    b->SetSelected(true);
    EXPECT_EQ(pixel(inside), QColor(0, 0, 128));
    EXPECT_EQ(pixel({3, 10}), kGray); // sunken: gray upper-left edge

    b->setEnabled(false);
    EXPECT_EQ(pixel(inside), kSilver);
}

// With antialiasing off, glyph pixels have exactly the text colour. The count skips a 4-pixel
// border so that frame and edge pixels are not counted.
TEST_F(ColorButtonTest, CaptionInTheTextColourOfItsState)
{
    TColorButton *b = buttons[0];
    QFont font = b->font();
    font.setPixelSize(18);
    font.setBold(true);
    font.setStyleStrategy(QFont::NoAntialias);
    b->setFont(font);
    b->SetCaption("MW");
    b->SetTextColor(Qt::red);
    b->SetBgndColor(Qt::yellow);
    b->SetSelTextColor(Qt::green);
    b->SetSelBgndColor(Qt::blue);
    b->clearFocus();
    auto count = [&](const QColor &color) {
        const QImage image = b->grab().toImage();
        int n = 0;
        for (int y = 4; y < image.height() - 4; ++y) {
            for (int x = 4; x < image.width() - 4; ++x)
                n += QColor(image.pixel(x, y)) == color;
        }
        return n;
    };
    EXPECT_GT(count(Qt::red), 20);
    EXPECT_EQ(count(Qt::green), 0);
    b->setFocus();
    ASSERT_TRUE(b->hasFocus());
    // Focus switches to the selected colours: green caption on a blue face, with no red left.
    EXPECT_EQ(count(Qt::red), 0);
    EXPECT_GT(count(Qt::green), 20);
    EXPECT_GT(count(Qt::blue), 100);
}

// The gap is 4, so column 1 starts at 6 + 100 + 4 = 110. Its 90 pixels would reach 200 but are
// clipped at 200 - 6 = 194. Its right-aligned text, with a trailing blank, ends exactly there in
// the widget's real font.
TEST_F(ColorButtonTest, RowButtonLaysOutItsColumns)
{
    TFormatedButton row(&parent);
    row.setGeometry(10, 150, 200, 24);
    EXPECT_EQ(row.Gap(), 4);
    row.SetColumns({{QString(), 100, false}, {QString(), 90, true}});
    row.SetColumnText(0, "Word Processor");
    row.SetColumnText(1, "1,234.50", true);
    const QVector<TPlacedColumn> placed = row.PlacedColumns();
    ASSERT_EQ(placed.size(), 2);
    EXPECT_EQ(placed[0].Left, 6);
    EXPECT_EQ(placed[1].Left, 110);
    EXPECT_EQ(placed[1].Right, 194);
    EXPECT_TRUE(placed[1].Text.endsWith(' '));
    EXPECT_EQ(placed[1].TextX + row.fontMetrics().horizontalAdvance(placed[1].Text), 194);
    row.ClearTexts();
    EXPECT_TRUE(row.PlacedColumns()[0].Text.isEmpty());
}
