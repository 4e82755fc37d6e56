// The list page wired to the real record page: previous/next and
// synchronise from the record page's buttons, their enabled states, the
// position labels, letter counts following the record page's posts.
#include "test_list_page_fixture.h"

#include "list_page.h"
#include "list_page_link.h"
#include "record_page.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

using namespace qb::app;

class ListPageLinkTest : public ListPageTest {
protected:
    void SetUp() override
    {
        ListPageTest::SetUp();
        for (const char *t : {"Apple", "Avocado", "Mango"})
            Add(t);
        // The record page window brings its own rules and cursor.
        list.reset();
        record.reset();
        recordPage = std::make_unique<TRecordPage>(*tables, messages);
        recordPage->ConfirmDelete = [] { return true; };
        auto &order = qb::store::SortOrder();
        order.SetSelection({quint8(Field("TITLE")), 0, 0, 0});
        ASSERT_TRUE(qb::store::SelectSortTag(order, tables->RecordTable, messages));
        ASSERT_TRUE(recordPage->OpenTable());
        logic = std::make_unique<TListPageLogic>(*tables, messages, recordPage->Logic());
        page = std::make_unique<TListPage>(*logic);
        ConnectPages(*page, *recordPage, &indicator);
        page->resize(300, 400);
        page->show();
        logic->ViewChanged();
        messages.shown.clear();
    }

    void TearDown() override
    {
        page.reset();
        logic.reset();
        recordPage.reset();
        ListPageTest::TearDown();
    }

    QString Title() const { return recordPage->Value(1).Text; }
    qint64 Count(char letter) const { return logic->LetterCounts[size_t(letter - 'A')]; }

    std::unique_ptr<TRecordPage> recordPage;
    std::unique_ptr<TListPageLogic> logic;
    std::unique_ptr<TListPage> page;
    TPositionIndicator indicator;
};

TEST_F(ListPageLinkTest, RecordButtonsMoveAcrossLettersAndShowThePosition)
{
    logic->RowClick(1);
    ASSERT_EQ(Title(), "Avocado") << messages.Texts().join("|").toStdString();
    EXPECT_EQ(indicator.PgR_Lbl->text(), "2");
    EXPECT_EQ(indicator.Perc_Lbl->text(), "100%");
    EXPECT_TRUE(recordPage->B_Prev->isEnabled());
    EXPECT_TRUE(recordPage->B_Next->isEnabled());   // 'M' has a record

    QTest::mouseClick(recordPage->B_Next, Qt::LeftButton);
    EXPECT_EQ(Title(), "Mango");
    EXPECT_EQ(indicator.PgR_Lbl->text(), "1");
    EXPECT_FALSE(recordPage->B_Next->isEnabled());
    EXPECT_EQ(logic->CurrentLetter, 'A');   // the list stays on its letter

    QTest::mouseClick(recordPage->B_RSynchro, Qt::LeftButton);
    EXPECT_EQ(logic->CurrentLetter, 'M');
    EXPECT_EQ(logic->SelectedRow, 0);

    QTest::mouseClick(recordPage->B_Prev, Qt::LeftButton);
    EXPECT_EQ(Title(), "Avocado");
    QTest::mouseClick(recordPage->B_Prev, Qt::LeftButton);
    EXPECT_EQ(Title(), "Apple");
    EXPECT_EQ(indicator.Perc_Lbl->text(), "50%");
    EXPECT_FALSE(recordPage->B_Prev->isEnabled());

    // A new record: no position, the percentage capped.
    recordPage->B_NewClick();
    EXPECT_EQ(indicator.PgR_Lbl->text(), "");
    EXPECT_EQ(indicator.Perc_Lbl->text(), "100%");
}

TEST_F(ListPageLinkTest, PostsOnTheRecordPageMoveTheLetterCounts)
{
    logic->RowClick(0);
    ASSERT_EQ(Title(), "Apple");
    TFieldValue v;
    v.Text = "Banana";
    recordPage->SetValue(1, v);
    ASSERT_TRUE(recordPage->SettleRecord());
    EXPECT_EQ(Count('A'), 1);
    EXPECT_EQ(Count('B'), 1);
    // The list's delete asks the record page's confirmation.
    ASSERT_TRUE(page->ConfirmDelete);
    EXPECT_TRUE(page->ConfirmDelete());
    EXPECT_TRUE(logic->DeleteRow(0, page->ConfirmDelete));   // "Avocado"
    EXPECT_EQ(Count('A'), 0);
}
