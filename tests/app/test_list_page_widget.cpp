// The list page widget driven headless: rows from the page height and the
// header, their texts, the letter bar's colours and clicks, the paging
// buttons and their panel's layout, rows rebuilt for a new font, and the
// letter bar moved out of the page.
#include "test_list_page_fixture.h"

#include "list_page.h"
#include "sort_button.h"
#include "tellar_header.h"

#include <QAction>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>

using namespace qb::app;

// Nine records, all priced 1500, and one label for each field control. The page is shown at
// 360x300 and sorted by title, so row geometry, letter tabs and paging can be measured on a real
// widget.
class ListPageWidgetTest : public ListPageTest {
protected:
    void SetUp() override
    {
        ListPageTest::SetUp();
        // Mixed case checks case-insensitive grouping. 'A' holds Amber and apple, and 'B' holds
        // six records (Bean, Berry, Blue, Box, Bravo, bison), more than a 4-row page fits.
        for (const char *t : {"apple", "Amber", "Bean", "Berry", "Blue", "Box", "Bravo", "bison", "Cat"})
            Add(t, {{"PRICE", "1500"}});
        // Tags run from 1 to kFieldControlCount, giving every field control a caption.
        for (int tag = 1; tag <= kFieldControlCount; ++tag)
            qb::store::FieldLabels().append(LabelText(tag));
        page = std::make_unique<TListPage>(*list);
        page->resize(360, 300);
        page->show();
        // Waiting for exposure makes the sizes measured below the real laid-out ones.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(page.get()));
        SortBy("TITLE");
    }

    // The page was built on *list, so it is destroyed before the base fixture tears down.
    void TearDown() override
    {
        page.reset();
        ListPageTest::TearDown();
    }

    // One entry per row button. QVector::value gives a default column for a row lacking that
    // column, so empty rows yield "".
    QStringList RowTexts(int column) const
    {
        QStringList texts;
        for (TFormatedButton *row : page->RowButtons())
            texts.append(row->Columns().value(column).Text);
        return texts;
    }

    std::unique_ptr<TListPage> page;
};

TEST_F(ListPageWidgetTest, RowsFillThePageBelowTheHeaderAndShowTheColumns)
{
    const auto &rows = page->RowButtons();
    // Row buttons and the logic's row count stay one to one.
    ASSERT_EQ(rows.size(), list->RowCount());
    ASSERT_GE(rows.size(), 3);
    const int h = rows[0]->height();
    // bottom()+1 is the first pixel below the header. Rows start 8 pixels under it and repeat
    // every height+2 pixels.
    EXPECT_EQ(rows[0]->y(), page->TellarHeader1->geometry().bottom() + 1 + 8);
    EXPECT_EQ(rows[1]->y() - rows[0]->y(), h + 2);
    EXPECT_EQ(rows[0]->width(), page->TellarHeader1->width());
    // The last row ends above the paging panel.
    EXPECT_LE(rows.last()->geometry().bottom(), page->Panel6->y());

    // The default header: title and producer; every row has both columns.
    EXPECT_EQ(RowTexts(0).mid(0, 2), (QStringList{"Amber", "apple"}));
    // 'A' holds two records, so row 2 is the first empty row and its title is empty.
    EXPECT_EQ(rows[0]->Columns().size(), 2);
    EXPECT_EQ(rows[2]->Columns().value(0).Text, "");

    // A column inserted in the header appears in every row, right-aligned
    // for a number.
    page->TellarHeader1->InsertField(Field("PRICE") - 2);
    EXPECT_EQ(rows[0]->Columns().size(), 3);
    // The stored 1500 is shown with a thousands separator, two decimals and a leading space.
    EXPECT_EQ(rows[0]->Columns()[2].Text, " 1,500.00");
    EXPECT_TRUE(rows[0]->Columns()[2].RightAligned);

    // A shorter page holds fewer rows.
    const int before = int(rows.size());
    // Taking away exactly three row pitches of height removes three rows from the widget and the
    // logic alike.
    page->resize(360, 300 - 3 * (h + 2));
    EXPECT_EQ(page->RowButtons().size(), before - 3);
    EXPECT_EQ(list->RowCount(), before - 3);
}

TEST_F(ListPageWidgetTest, LetterTabsShowTheirCountsAndAClickSelectsTheLetter)
{
    const TListColors colors;
    TLetterBar *bar = page->Panel5;
    EXPECT_TRUE(bar->Tab('A')->isEnabled());
    EXPECT_TRUE(bar->Tab('A')->Selected());
    EXPECT_EQ(bar->Tab('B')->TextColor(), colors.TabText);
    // 'D' has no records, so its tab uses the empty-tab text colour.
    EXPECT_EQ(bar->Tab('D')->TextColor(), colors.EmptyTabText);
    EXPECT_EQ(bar->Tab('A')->ColorsNow().Background, colors.SelTabBgnd);

    QTest::mouseClick(bar->Tab('B'), Qt::LeftButton);
    EXPECT_EQ(list->CurrentLetter, 'B');
    EXPECT_TRUE(bar->Tab('B')->Selected());
    EXPECT_FALSE(bar->Tab('A')->Selected());
    EXPECT_EQ(RowTexts(0).value(0), "Bean");

    // Paging buttons follow the page: 'B' holds 6 records, the page 4 rows.
    const TFormatedButton *row0 = page->RowButtons()[0];
    // The height is chosen so exactly four rows fit: the first row's top, four pitches, then the
    // paging panel.
    page->resize(360, row0->y() + 4 * (row0->height() + 2) + page->Panel6->height());
    const int rows = int(page->RowButtons().size());
    ASSERT_EQ(rows, 4);
    EXPECT_FALSE(page->B_First->isEnabled());
    EXPECT_TRUE(page->B_PgUp->isEnabled());
    EXPECT_TRUE(page->B_Last->isEnabled());
    QTest::mouseClick(page->B_PgDn, Qt::LeftButton);
    // PgDn advances the first row by a whole page, 4.
    EXPECT_EQ(list->FirstRow, rows);
    EXPECT_TRUE(page->B_First->isEnabled());

    // Entry order: no letter tabs.
    record->CloseTable();
    qb::store::SortOrder().SetSelection({});
    ASSERT_TRUE(qb::store::SelectSortTag(qb::store::SortOrder(), tables->RecordTable, messages));
    ASSERT_TRUE(record->OpenTable());
    list->ViewChanged();
    EXPECT_FALSE(bar->Tab('A')->isEnabled());
    EXPECT_FALSE(bar->Tab('B')->Selected());
}

TEST_F(ListPageWidgetTest, ClickingARowShowsItsRecordAndAFontChangeRebuildsTheRows)
{
    // Row 1 of letter 'A' is apple, because Amber sorts before it.
    QTest::mouseClick(page->RowButtons()[1], Qt::LeftButton);
    EXPECT_EQ(Shown(), "apple");
    EXPECT_EQ(list->SelectedRow, 1);
    EXPECT_TRUE(page->RowButtons()[1]->Selected());

    const int oldHeight = page->RowButtons()[0]->height();
    const int oldCount = int(page->RowButtons().size());
    QFont big = page->ListFont();
    // Doubling the point size makes rows taller and fewer, while the selection stays on row 1.
    big.setPointSize(big.pointSize() * 2);
    page->SetListFont(big);
    EXPECT_GT(page->RowButtons()[0]->height(), oldHeight);
    EXPECT_LT(page->RowButtons().size(), oldCount);
    EXPECT_EQ(page->RowButtons()[0]->font().pointSize(), big.pointSize());
    EXPECT_EQ(RowTexts(0).value(1), "apple");
    EXPECT_TRUE(page->RowButtons()[1]->Selected());
}

TEST_F(ListPageWidgetTest, RowPopupOffersWhatTheRowAndCopyBufferAllow)
{
    // Rebuilds the popup for row r and maps each non-separator caption to whether it is enabled. A
    // missing caption reads as false through operator[].
    const auto actions = [this](int r) {
        page->BuildPopup(r);
        std::map<QString, bool> enabled;
        for (QAction *a : page->PopupMenu1->actions())
            if (!a->isSeparator())
                enabled[a->text()] = a->isEnabled();
        return enabled;
    };
    auto onRecord = actions(0);
    EXPECT_TRUE(onRecord["&Quick View"]);
    EXPECT_TRUE(onRecord["&Copy Record"]);
    EXPECT_FALSE(onRecord["&Paste Record"]);   // nothing copied yet
    EXPECT_FALSE(onRecord["&View Copy Buffer"]);
    // The first action opens a submenu whose first entry is the row's title.
    EXPECT_EQ(page->PopupMenu1->actions().value(0)->menu()->actions().value(0)->text(), "Amber");
    EXPECT_FALSE(actions(4)["&Quick View"]);   // 'A' holds two records

    // Once a row is copied, paste is offered even on an empty row.
    ASSERT_TRUE(list->CopyRow(1));
    EXPECT_TRUE(actions(4)["&Paste Record"]);
    const int before = int(list->Rows().size());
    ASSERT_GT(before, 2);
    // "&Paste Record" on the empty row below the records appends a copy.
    for (QAction *a : page->PopupMenu1->actions())
        if (a->text() == "&Paste Record")
            a->trigger();
    // The copy lands in 'A', which grows to three, with the copy sorted next to its source.
    EXPECT_EQ(RowTexts(0).mid(0, 3), (QStringList{"Amber", "apple", "apple"}));
    EXPECT_EQ(Count('A'), 3);
}

TEST_F(ListPageWidgetTest, PagingPanelKeepsItsEdgesAndDropsCaptionsWhenNarrow)
{
    TSpeedButton *const buttons[] = {page->B_First, page->B_PgUp, page->B_PgDn, page->B_Last};
    // Checks 4-pixel outer margins, 2-pixel gaps between each pair of buttons, and the home-page
    // button centred between PgUp and PgDn to within a pixel of rounding.
    const auto checkEdges = [this] {
        EXPECT_EQ(page->B_First->x(), 4);
        EXPECT_EQ(page->B_PgUp->x(), page->B_First->geometry().right() + 1 + 2);
        EXPECT_EQ(page->B_Last->geometry().right() + 1, page->Panel6->width() - 4);
        EXPECT_EQ(page->B_PgDn->geometry().right() + 1 + 2, page->B_Last->x());
        // The home-page button is centred in the gap (to a pixel).
        const int before = page->SponsorBtn->x() - (page->B_PgUp->geometry().right() + 1);
        const int after = page->B_PgDn->x() - (page->SponsorBtn->geometry().right() + 1);
        EXPECT_LE(std::abs(before - after), 1);
    };
    EXPECT_EQ((QStringList{buttons[0]->text(), buttons[1]->text(), buttons[2]->text(), buttons[3]->text()}),
              (QStringList{"First", "PgUp", "PgDn", "Last"}));
    ASSERT_FALSE(page->PagingGlyphOnly());
    checkEdges();
    EXPECT_EQ(page->B_First->width(), page->B_First->FullSizeHint().width());

    // At width 200 the captions no longer fit, so all four buttons turn into square icon-only
    // buttons and keep the same edges.
    page->resize(200, 300);
    ASSERT_TRUE(page->PagingGlyphOnly());
    for (TSpeedButton *b : buttons) {
        EXPECT_EQ(b->width(), b->height());
        EXPECT_EQ(b->toolButtonStyle(), Qt::ToolButtonIconOnly);
    }
    checkEdges();
    page->resize(360, 300);
    EXPECT_FALSE(page->PagingGlyphOnly());
    EXPECT_EQ(page->B_First->toolButtonStyle(), Qt::ToolButtonTextBesideIcon);

    EXPECT_EQ(page->SponsorBtn->toolTip(), "Go To Tellarion Home Page [Ctrl+G]");
    EXPECT_EQ(page->SponsorBtn->focusPolicy(), Qt::NoFocus);
    // Counts HomePageRequested; one click must emit it exactly once.
    QSignalSpy homePage(page.get(), &TListPage::HomePageRequested);
    QTest::mouseClick(page->SponsorBtn, Qt::LeftButton);
    EXPECT_EQ(homePage.size(), 1);
}

TEST_F(ListPageWidgetTest, LetterBarOutsideLeavesTheFullWidthToTheList)
{
    // Stored so the width with the bar inside can be compared after the bar returns.
    const int insideWidth = page->RowButtons()[0]->width();
    page->SetLetterBarInside(false);
    // The main window takes the bar into a column of its own.
    QWidget column;
    // Reparenting the bar imitates the main window taking it; the page must leave it where it was
    // put.
    page->Panel5->setParent(&column);
    page->Panel5->setGeometry(0, 0, 22, 200);
    page->resize(400, 300);
    EXPECT_EQ(page->Panel5->geometry(), QRect(0, 0, 22, 200));
    // Without the bar, every control spans the page width less 10 pixels.
    const int full = page->width() - 10;
    EXPECT_EQ(page->SortButton1->width(), full);
    EXPECT_EQ(page->TellarHeader1->width(), full);
    EXPECT_EQ(page->Panel6->width(), full);
    for (const TFormatedButton *row : page->RowButtons())
        EXPECT_EQ(row->width(), full);
    // New widths cleared the columns: the page was read again.
    EXPECT_EQ(RowTexts(0).mid(0, 2), (QStringList{"Amber", "apple"}));

    page->resize(360, 300);
    // Putting the bar back reparents it to the page against its right edge and restores the rows'
    // earlier width and texts.
    page->SetLetterBarInside(true);
    EXPECT_EQ(page->Panel5->parentWidget(), page.get());
    EXPECT_EQ(page->Panel5->geometry().right() + 1, page->width());
    EXPECT_EQ(page->RowButtons()[0]->width(), insideWidth);
    EXPECT_EQ(RowTexts(0).mid(0, 2), (QStringList{"Amber", "apple"}));
}
