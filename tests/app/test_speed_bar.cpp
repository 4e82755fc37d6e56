// The speed bars and the paging panel: where the buttons go and when they
// drop their captions (pure rules), and the speed bar widget driven headless:
// a button runs its action without taking the focus, and the glyph-only mode
// holds across the actions' updates.
#include "speed_bar.h"
#include "speed_bar_layout.h"

#include <QAction>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTabBar>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace qb::app;

namespace {
using Places = std::vector<TButtonPlace>;
} // namespace

// ---------------------------------------------------------------- rules

TEST(SpeedBarLayout, GlyphOnlyWhenEitherPanelOverflowsAndCaptionsBackWithMargin)
{
    // Panel 3's row ends at 4 + 110 + 4 = 118, panel 4's at 4 + 120 + 8 = 132.
    const std::vector<int> narrow3 = {50, 60};
    const std::vector<int> wide4 = {40, 40, 40};
    // Panel 3's row ends at 4 + 140 + 4 = 148, past panel 4's.
    const std::vector<int> wide3 = {80, 60};
    // glyphOnlyNow is the bar's current mode. It decides whether the plain fit or the fit with a
    // margin applies.
    struct Case {
        const char *what;
        std::vector<int> p3;
        std::vector<int> p4;
        int width;
        bool glyphOnlyNow;
        bool expected;
    };
    // With narrow3 and wide4 the rows end at 118 and 132, so 132 keeps the captions and 131 turns
    // the bar glyph-only. Once glyph-only, each row needs its end plus 4 pixels: 132 to 135 stay
    // glyph-only, and 136 brings the captions back. With wide3 the same band runs from 148 to 151.
    // An empty panel counts in neither direction: 118 fits, and 118 + 4 = 122 is enough to return.
    const std::vector<Case> cases = {
        {"last button ends on the edge", narrow3, wide4, 132, false, false},
        {"panel 4 one pixel over", narrow3, wide4, 131, false, true},
        {"panel 3 one pixel over", wide3, wide4, 147, false, true},
        {"panel 3 fits exactly", wide3, wide4, 148, false, false},
        {"band: fits, but not with the margin", narrow3, wide4, 132, true, true},
        {"band: top of it", narrow3, wide4, 135, true, true},
        {"captions back with a 4-pixel margin", narrow3, wide4, 136, true, false},
        {"back needs the margin in each panel", wide3, wide4, 151, true, true},
        {"back in both panels", wide3, wide4, 152, true, false},
        {"still too narrow", narrow3, wide4, 60, true, true},
        {"an empty panel never overflows", narrow3, {}, 118, false, false},
        {"an empty panel does not hold captions back", narrow3, {}, 122, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The 24 is the glyph size; glyph-only buttons are squares of that width.
        EXPECT_EQ(LayoutSpeedBar(c.p3, c.p4, c.width, 24, c.glyphOnlyNow).GlyphOnly, c.expected);
    }
}

TEST(SpeedBarLayout, ButtonsSideBySideFromFourWithFourBetween)
{
    // At 200 both rows fit, so each button keeps its caption width and starts 4 pixels after the
    // previous one: 4, then 4 + 50 + 4 = 58.
    const TSpeedBarPlaces captions = LayoutSpeedBar({50, 60}, {40, 40, 40}, 200, 24, false);
    EXPECT_EQ(captions.Panel3, (Places{{4, 50}, {58, 60}}));
    EXPECT_EQ(captions.Panel4, (Places{{4, 40}, {48, 40}, {92, 40}}));

    // Glyph-only buttons are square.
    const TSpeedBarPlaces glyphs = LayoutSpeedBar({50, 60}, {40, 40, 40}, 100, 24, false);
    ASSERT_TRUE(glyphs.GlyphOnly);
    EXPECT_EQ(glyphs.Panel3, (Places{{4, 24}, {32, 24}}));
    EXPECT_EQ(glyphs.Panel4, (Places{{4, 24}, {32, 24}, {60, 24}}));
}

TEST(SpeedBarLayout, PagingPanelPlacesAndGlyphOnlyRule)
{
    // Full widths First 50, PgUp 50, PgDn 50, Last 40, home-page button 24:
    // captions need 190 + 24 + 12 = 226 pixels.
    const std::array<int, 4> full = {50, 50, 50, 40};
    struct Case {
        int width;
        bool glyphOnly;
        TButtonPlace first, pgUp, pgDn, last, sponsor;
    };
    // The paging panel keeps 4 pixels at each end and 2 between First and PgUp and between PgDn
    // and Last. PgDn and Last are placed from the right edge: at 300, Last starts at 300 − 4 − 40
    // = 256 and PgDn at 256 − 2 − 50 = 204. The sponsor is centred between PgUp's end and PgDn's
    // start, rounding down: (106 + 204) / 2 − 12 = 143, or (54 + 171) / 2 − 12 = 100 in glyph-only
    // mode. There is no margin band here, so at 227 the captions are back at once.
    const std::vector<Case> cases = {
        // Wide: PgUp ends at 106, PgDn starts at 204; the sponsor centred.
        {300, false, {4, 50}, {56, 50}, {204, 50}, {256, 40}, {143, 24}},
        // Exactly wide enough: the sponsor fills the gap.
        {226, false, {4, 50}, {56, 50}, {130, 50}, {182, 40}, {106, 24}},
        // One pixel short: square glyph-only buttons.
        {225, true, {4, 24}, {30, 24}, {171, 24}, {197, 24}, {100, 24}},
        // Wide again: captions back.
        {227, false, {4, 50}, {56, 50}, {131, 50}, {183, 40}, {106, 24}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.width);
        const TPagingPlaces p = LayoutPagingPanel(full, 24, c.width, 24);
        EXPECT_EQ(p.GlyphOnly, c.glyphOnly);
        EXPECT_EQ(p.First, c.first);
        EXPECT_EQ(p.PgUp, c.pgUp);
        EXPECT_EQ(p.PgDn, c.pgDn);
        EXPECT_EQ(p.Last, c.last);
        EXPECT_EQ(p.Sponsor, c.sponsor);
    }
}

// ---------------------------------------------------------------- widget

class SpeedBarWidgetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The line edit holds the keyboard focus, so the tests can show that clicking a speed
        // button or a tab leaves the focus where it was.
        window.setLayout(new QVBoxLayout);
        editor = new QLineEdit(&window);
        bar = new TSpeedBar(&window);
        window.layout()->addWidget(editor);
        window.layout()->addWidget(bar);
        // Standard actions go on the first page (Panel3) and advanced ones on the second (Panel4).
        // Each button is later looked up by its B_ name.
        const char *standard[] = {"Find", "Options", "Print", "New", "Load", "About", "Help", "Exit"};
        const char *advanced[] = {"Export", "Import", "Password"};
        for (const char *caption : standard)
            bar->AddButton(TSpeedBar::Standard, Action(caption), QStringLiteral("B_%1").arg(caption));
        for (const char *caption : advanced)
            bar->AddButton(TSpeedBar::Advanced, Action(caption), QStringLiteral("B_%1").arg(caption));
        // Forty pixels beyond the bar's preferred width is more than the 4-pixel margin, so the
        // bar starts with captions, as the glyph-only test asserts.
        window.resize(bar->sizeHint().width() + 40, 200);
        window.show();
        window.activateWindow();
        // The window must be active for setFocus and hasFocus to behave in the focus checks.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    // The menu text carries an accelerator and an ellipsis, while the icon text is the bare
    // caption, so a test can tell which of the two a button shows. The blank 16×16 pixmap gives
    // glyph-only buttons an icon to show.
    QAction *Action(const char *caption)
    {
        auto *action = new QAction(QStringLiteral("&%1...").arg(caption), &window);
        action->setIconText(QString::fromLatin1(caption));
        action->setToolTip(QStringLiteral("Hint of %1").arg(caption));
        action->setIcon(QIcon(QPixmap(16, 16)));
        return action;
    }

    QWidget window;
    QLineEdit *editor = nullptr;
    TSpeedBar *bar = nullptr;
};

TEST_F(SpeedBarWidgetTest, ButtonRunsItsActionFollowsItsStateAndLeavesTheFocus)
{
    QToolButton *find = bar->Button("B_Find");
    ASSERT_NE(find, nullptr);
    EXPECT_EQ(find->parentWidget(), bar->Panel3);
    EXPECT_EQ(bar->Button("B_Export")->parentWidget(), bar->Panel4);
    QAction *action = find->defaultAction();
    EXPECT_EQ(find->text(), "Find");   // the icon text, not the menu text
    EXPECT_EQ(find->toolTip(), "Hint of Find");
    // NoFocus is what keeps the editor's focus through the clicks below.
    EXPECT_EQ(find->focusPolicy(), Qt::NoFocus);

    editor->setFocus();
    QSignalSpy triggered(action, &QAction::triggered);
    QTest::mouseClick(find, Qt::LeftButton);
    EXPECT_EQ(triggered.size(), 1);
    EXPECT_TRUE(editor->hasFocus());

    // A disabled action disables its button, and a click on that button triggers nothing, so the
    // count stays at 1.
    action->setEnabled(false);
    EXPECT_FALSE(find->isEnabled());
    QTest::mouseClick(find, Qt::LeftButton);
    EXPECT_EQ(triggered.size(), 1);
    action->setEnabled(true);
    EXPECT_TRUE(find->isEnabled());

    // The tab set shows one page at a time.
    EXPECT_EQ(bar->TabSet1->toolTip(), "Click on Tabs to select Speed Bar pages");
    EXPECT_TRUE(bar->Panel3->isVisible());
    EXPECT_FALSE(bar->Panel4->isVisible());
    // The click lands on the centre of the second tab, which switches the bar to the Advanced
    // page.
    QTest::mouseClick(bar->TabSet1, Qt::LeftButton, {}, bar->TabSet1->tabRect(1).center());
    EXPECT_EQ(bar->CurrentPage(), TSpeedBar::Advanced);
    EXPECT_FALSE(bar->Panel3->isVisible());
    EXPECT_TRUE(bar->Panel4->isVisible());
    EXPECT_TRUE(editor->hasFocus());
}

TEST_F(SpeedBarWidgetTest, GlyphOnlyFollowsTheWidthAndSurvivesActionUpdates)
{
    // The cast reaches FullSizeHint, which the generic button lookup does not offer.
    auto *find = static_cast<TSpeedButton *>(bar->Button("B_Find"));
    auto *exit = bar->Button("B_Exit");
    ASSERT_FALSE(bar->GlyphOnly());
    // The full width worked out for the caption is the button's own size.
    EXPECT_EQ(find->FullSizeHint(), find->sizeHint());
    EXPECT_EQ(find->x(), 4);
    // geometry().right() is the last pixel column, so + 1 gives the button's end and + 4 adds the
    // gap.
    EXPECT_EQ(bar->Button("B_Options")->x(), find->geometry().right() + 1 + 4);
    EXPECT_EQ(bar->Panel3->width(), bar->width());
    EXPECT_EQ(bar->TabSet1->width(), bar->width());
    EXPECT_EQ(bar->TabSet1->y(), bar->Panel3->geometry().bottom() + 1);
    const int fullWidth = find->width();

    // At 200 pixels the captions cannot fit, so every button on both pages becomes a square.
    window.resize(200, 200);
    ASSERT_TRUE(bar->GlyphOnly());
    EXPECT_EQ(find->width(), find->height());
    EXPECT_EQ(find->toolButtonStyle(), Qt::ToolButtonIconOnly);
    EXPECT_EQ(bar->Button("B_Export")->width(), find->height());   // the other page too

    // The action's update re-applies its texts; the button stays glyph-only.
    find->defaultAction()->setIconText("Search");
    EXPECT_EQ(find->toolButtonStyle(), Qt::ToolButtonIconOnly);
    EXPECT_EQ(find->width(), find->height());
    // The caption is put back so the restored width can be compared with fullWidth.
    find->defaultAction()->setIconText("Find");

    window.resize(bar->sizeHint().width() + 40, 200);
    EXPECT_FALSE(bar->GlyphOnly());
    EXPECT_EQ(find->toolButtonStyle(), Qt::ToolButtonTextBesideIcon);
    EXPECT_EQ(find->width(), fullWidth);
    // The last standard button must end with the 4-pixel gap and the margin still inside the bar,
    // the condition for captions to stay.
    EXPECT_EQ(exit->geometry().right() + 1 + 4 + 4 <= bar->width(), true);
}
