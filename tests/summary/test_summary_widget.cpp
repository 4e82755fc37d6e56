// The summary and graph windows, driven as a user does, on a small table.
#include "chart.h"
#include "pie_graph_dlg.h"
#include "print_output.h"
#include "scripted_messages.h"
#include "summary_dlg.h"
#include "summary_fixture.h"
#include "summary_graph.h"

#include <QAbstractItemModel>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTest>
#include <QToolButton>

using namespace qb::summary;

namespace {

// The fixture adds a summary dialog on the fixture table, a scripted message sink, and save and
// restore of the print hook. ItemsPerPage is set back to 10 because graph windows keep the value
// between uses.
class SummaryWindowTest : public SummaryTableTest {
protected:
    void SetUp() override
    {
        SummaryTableTest::SetUp();
        ItemsPerPage() = 10;
        // PrintRunner() returns an assignable hook, so saving it here and restoring it in TearDown
        // keeps a test's fake runner from reaching later tests.
        savedRunner_ = qb::print::PrintRunner();
    }
    void TearDown() override { qb::print::PrintRunner() = savedRunner_; }

    // The caption list replaces the names of known fields in the combo box, as the "Producer:"
    // item later shows; the filter state decides which marks the summary counts.
    std::unique_ptr<TSummaryDlg> Open(qb::store::TFilterState filter = qb::store::FilterAllRecords)
    {
        auto c = qb::engine::Cursor::open(path);
        auto dlg = std::make_unique<TSummaryDlg>(QString::fromStdString(path),
                                                 SummaryFieldsOf(c->fields(), {"Application Name:", "Producer:"}),
                                                 filter, qb::store::TLocaleFormats(), messages);
        dlg->show();
        return dlg;
    }

    // setCurrentIndex does not emit activated, which Qt emits only on user interaction, so the
    // signal is raised by hand to run the dialog's handler as a real pick would.
    static void Choose(TSummaryDlg &dlg, int fieldNo)
    {
        const int i = dlg.ComboBox1->findData(fieldNo);
        ASSERT_GE(i, 0);
        dlg.ComboBox1->setCurrentIndex(i);
        emit dlg.ComboBox1->activated(i);
    }

    // Column reads the display text of one grid column, row by row, from the view's model.
    static QStringList Column(const TSummaryDlg &dlg, int column)
    {
        QStringList out;
        const QAbstractItemModel *m = dlg.StringGrid1->model();
        for (int r = 0; r < m->rowCount(); ++r)
            out.append(m->index(r, column).data().toString());
        return out;
    }

    // ScriptedMessages records every message a dialog shows; tests read the records through shown
    // and Texts().
    ScriptedMessages messages;

private:
    qb::print::TPrintRunner savedRunner_;
};

// A graph window with `n` items of the given amounts, shown.
std::unique_ptr<TPieGraphDlg> OpenGraph(ScriptedMessages &messages, const QStringList &amounts)
{
    // Keys "Item 0", "Item 1" and so on pair by position with the given amount texts.
    QStringList keys;
    for (int i = 0; i < amounts.size(); ++i)
        keys.append(QStringLiteral("Item %1").arg(i));
    auto graph = std::make_unique<TPieGraphDlg>(messages);
    graph->SetData(keys, amounts, {});
    graph->SetTitle("Summary By Producer:");
    graph->show();
    return graph;
}

} // namespace

TEST_F(SummaryWindowTest, ListsTheGroupableFieldsAndFillsGridTotalsAndButtons)
{
    // Of the 50.00 total, acme has 30.00 (60 percent), Borland 10.00 plus a blank (20 percent) and
    // Zeta 10.00 (20 percent). The combo starts with no choice, so both buttons stay disabled
    // until a field is picked.
    Add({{"Borland", "10.00"}, {"acme", "30.00"}, {"BORLAND", ""}, {"Zeta", "10.00"}});
    auto dlg = Open();
    EXPECT_EQ(dlg->windowTitle(), "Summary");
    EXPECT_EQ(dlg->ComboBox1->currentIndex(), -1);
    // Every user field but the memo and the two pictures, captions where known.
    EXPECT_EQ(dlg->ComboBox1->count(), 21);
    EXPECT_EQ(dlg->ComboBox1->itemText(1), "Producer:");
    EXPECT_EQ(dlg->ComboBox1->findData(kNotes), -1);
    EXPECT_EQ(dlg->ComboBox1->findData(kPicture), -1);
    EXPECT_FALSE(dlg->BitBtn1->isEnabled());
    EXPECT_FALSE(dlg->BitBtn2->isEnabled());

    Choose(*dlg, kProducer);
    const QAbstractItemModel *m = dlg->StringGrid1->model();
    EXPECT_EQ(m->headerData(0, Qt::Horizontal).toString(), "Producer:");
    EXPECT_EQ(m->headerData(3, Qt::Horizontal).toString(), "   %");
    EXPECT_EQ(Column(*dlg, 0), QStringList({"acme", "Borland", "Zeta"}));
    EXPECT_EQ(Column(*dlg, 1), QStringList({"1", "2", "1"}));
    EXPECT_EQ(Column(*dlg, 3), QStringList({"60.0", "20.0", "20.0"}));
    // Key text aligns left and amounts align right; only the alignment bit is masked out.
    EXPECT_EQ(m->index(0, 0).data(Qt::TextAlignmentRole).toInt() & Qt::AlignLeft, Qt::AlignLeft);
    EXPECT_EQ(m->index(0, 2).data(Qt::TextAlignmentRole).toInt() & Qt::AlignRight, Qt::AlignRight);
    EXPECT_EQ(dlg->TotalCount->text(), "4");
    EXPECT_EQ(dlg->TotalAmount->text(), "50.00");
    EXPECT_TRUE(dlg->BitBtn1->isEnabled());
    EXPECT_TRUE(dlg->BitBtn2->isEnabled());

    // Value order: the later of the two equal amounts in name order comes first.
    QTest::mouseClick(dlg->SortByValue, Qt::LeftButton);
    // acme's 30.00 leads, and Zeta moves ahead of Borland, which ties it at 10.00.
    EXPECT_EQ(Column(*dlg, 0), QStringList({"acme", "Zeta", "Borland"}));
}

TEST_F(SummaryWindowTest, AllAmountsZeroKeepsGraphDisabledAndEmptyListsSayHow)
{
    // The amount total is zero, so the graph button BitBtn1 stays disabled while the print button
    // BitBtn2 stays enabled.
    Add({{"A", "0"}, {"B", ""}});
    auto dlg = Open();
    Choose(*dlg, kProducer);
    EXPECT_EQ(Column(*dlg, 3), QStringList({"0.0", "0.0"}));
    EXPECT_FALSE(dlg->BitBtn1->isEnabled());
    EXPECT_TRUE(dlg->BitBtn2->isEnabled());

    // A filter that admits nothing: no items; the commands explain.
    auto filtered = Open(qb::store::FilterReversed);
    Choose(*filtered, kProducer);
    // Every record takes the default mark "2" from Rec, so FilterReversed admits none of them.
    EXPECT_EQ(filtered->Summary().Count(), 0);
    EXPECT_FALSE(filtered->BitBtn2->isEnabled());
    // The handlers are called directly because a click on a disabled button does nothing; each one
    // shows the same empty-list message.
    filtered->BitBtn1Click();
    filtered->BitBtn2Click();
    EXPECT_EQ(messages.Texts(),
              QStringList(2, "List Empty!\rYou have to select the field from Summary By list first."));
}

TEST_F(SummaryWindowTest, ATableThatWillNotOpenIsReportedAndLeavesTheGridEmpty)
{
    Add({{"A", "1"}});
    auto dlg = Open();
    // Renaming the table after the dialog opens makes the read on field choice fail: one error is
    // shown, the grid stays empty, printing stays off and the dialog remains usable.
    QFile::rename(QString::fromStdString(path), QString::fromStdString(path) + ".gone");
    Choose(*dlg, kProducer);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].Kind, qb::store::MessageKind::Error);
    EXPECT_EQ(dlg->StringGrid1->model()->rowCount(), 0);
    EXPECT_FALSE(dlg->BitBtn2->isEnabled());
    EXPECT_TRUE(dlg->isEnabled());
}

TEST_F(SummaryWindowTest, GraphGetsTheKeysAmountsAndTitle)
{
    Add({{"Big", "98.00"}, {"Small", "2.00"}});
    auto dlg = Open();
    Choose(*dlg, kProducer);
    QStringList pie, bars;
    QString title;
    // RunGraph receives the built graph dialog in place of running it, so the test reads the chart
    // title and the series labels from inside the hook.
    dlg->RunGraph = [&](QDialog &d) {
        auto &graph = static_cast<TPieGraphDlg &>(d);
        graph.show();
        title = graph.Chart1->Title();
        for (const auto &p : graph.Chart1->Series(qb::chart::TSeriesKind::Pie).Points())
            pie.append(p.Label);
        for (const auto &p : graph.Chart1->Series(qb::chart::TSeriesKind::Bar).Points())
            bars.append(p.Label);
    };
    QTest::mouseClick(dlg->BitBtn1, Qt::LeftButton);
    EXPECT_EQ(title, "Summary By Producer:");
    // The bars keep both items, while Small's share of exactly 2 percent is pooled into the pie's
    // OTHER slice.
    EXPECT_EQ(bars, QStringList({"Big", "Small"}));
    EXPECT_EQ(pie, QStringList({"Big", "OTHER"})); // exactly 2 %
}

TEST_F(SummaryWindowTest, PrintsTheSummaryAndTheGraphToPdf)
{
    Add({{"A", "1.00"}, {"B", "3.00"}});
    auto dlg = Open();
    Choose(*dlg, kProducer);
    QTemporaryDir dir;
    QStringList jobs, files;
    // The fake runner records each job name and prints it through PrintToPdf to a numbered file,
    // returning Printed or Failed according to the result.
    qb::print::PrintRunner() = [&](QWidget *, const QString &job, const qb::print::TDocumentBuilder &build) {
        jobs.append(job);
        const QString file = dir.path() + QStringLiteral("/%1.pdf").arg(jobs.size());
        files.append(file);
        return qb::print::PrintToPdf(file, qb::print::DefaultPageLayout(), build) ? qb::print::TPrintResult::Printed
                                                                                : qb::print::TPrintResult::Failed;
    };
    QTest::mouseClick(dlg->BitBtn2, Qt::LeftButton);
    // The graph window is opened on its own with the same amounts, and BitBtn3 prints it as a
    // second job.
    auto graph = OpenGraph(messages, {"1.00", "3.00"});
    QTest::mouseClick(graph->BitBtn3, Qt::LeftButton);
    EXPECT_EQ(jobs, QStringList({"Summary", "Summary Graph"}));
    for (const QString &file : files) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << file.toStdString();
        // Over 1000 bytes is a loose check that each file holds drawn pages and not only a PDF
        // header.
        EXPECT_GT(f.size(), 1000);
    }
    EXPECT_TRUE(messages.shown.empty());

    // A job that fails says so.
    qb::print::PrintRunner() = [](QWidget *, const QString &, const qb::print::TDocumentBuilder &) {
        return qb::print::TPrintResult::Failed;
    };
    // With a runner that always fails, the dialog shows exactly one message.
    QTest::mouseClick(dlg->BitBtn2, Qt::LeftButton);
    EXPECT_EQ(messages.Texts(), QStringList({"Printing failed."}));
}

TEST_F(SummaryWindowTest, GraphPagesByTheItemsPerPageWhichTheRunRemembers)
{
    // 12 items at 10 per page make 2 pages; on page 1 the back button BitBtn1 is disabled and the
    // forward button BitBtn2 is enabled.
    const QStringList amounts(12, "5.00");
    auto graph = OpenGraph(messages, amounts);
    EXPECT_EQ(graph->Edit1->text(), "10");
    EXPECT_EQ(graph->Chart1->PageCount(), 2);
    EXPECT_TRUE(graph->BitBtn2->isVisible());
    EXPECT_FALSE(graph->BitBtn1->isEnabled());
    EXPECT_TRUE(graph->BitBtn2->isEnabled());

    // Page 2 shows the remaining 2 items, and the legend counts from 10, the number of items on
    // earlier pages.
    QTest::mouseClick(graph->BitBtn2, Qt::LeftButton);
    EXPECT_EQ(graph->Chart1->Page(), 2);
    EXPECT_EQ(graph->Chart1->LegendFirstValue(), 10);
    EXPECT_EQ(graph->Chart1->ShownPoints().size(), 2u);
    EXPECT_TRUE(graph->BitBtn1->isEnabled());
    EXPECT_FALSE(graph->BitBtn2->isEnabled());

    // Only digits go in; an empty edit becomes 1; the value is kept.
    graph->Edit1->clear();
    // The edit rejects the x and keeps 5; applying it with SpeedButton1 gives 5 per page, and 12
    // items then need 3 pages.
    QTest::keyClicks(graph->Edit1, "x5");
    EXPECT_EQ(graph->Edit1->text(), "5");
    QTest::mouseClick(graph->SpeedButton1, Qt::LeftButton);
    EXPECT_EQ(graph->Chart1->PointsPerPage(), 5);
    EXPECT_EQ(graph->Chart1->PageCount(), 3);
    // Applying an empty edit writes 1 back into it.
    graph->Edit1->clear();
    QTest::mouseClick(graph->SpeedButton1, Qt::LeftButton);
    EXPECT_EQ(graph->Edit1->text(), "1");
    // The 5 applied just before closing is the value the next window must open with, on page 1.
    graph->Edit1->setText("5");
    QTest::mouseClick(graph->SpeedButton1, Qt::LeftButton);
    graph->close();
    graph.reset();

    auto next = OpenGraph(messages, amounts);
    EXPECT_EQ(next->Edit1->text(), "5");
    EXPECT_EQ(next->Chart1->PointsPerPage(), 5);
    EXPECT_EQ(next->Chart1->Page(), 1);

    // Everything on one page: no paging buttons.
    next->Edit1->setText("20");
    // 20 per page holds all 12 items, so both paging buttons are hidden.
    QTest::mouseClick(next->SpeedButton1, Qt::LeftButton);
    EXPECT_FALSE(next->BitBtn1->isVisible());
    EXPECT_FALSE(next->BitBtn2->isVisible());
}

TEST_F(SummaryWindowTest, GraphControlsSwitchSeriesLookAndLabels)
{
    // Twelve items of 5.00 and one of 1.00 make a 61.00 total; the window opens on a 3D bar chart.
    auto graph = OpenGraph(messages, QStringList(12, "5.00") << "1.00");
    EXPECT_EQ(graph->Chart1->ActiveSeries(), qb::chart::TSeriesKind::Bar);
    EXPECT_TRUE(graph->Chart1->Is3D());

    QTest::mouseClick(graph->GraphPie, Qt::LeftButton);
    EXPECT_EQ(graph->Chart1->ActiveSeries(), qb::chart::TSeriesKind::Pie);
    // The pie has no paging, so the x labels, paging buttons and items-per-page controls are all
    // hidden, and the legend counts from 0.
    const std::vector<QWidget *> paging = {graph->XLabels, graph->BitBtn1,    graph->BitBtn2,
                                           graph->Edit1,   graph->ItemsLabel, graph->SpeedButton1};
    for (QWidget *w : paging)
        EXPECT_FALSE(w->isVisible()) << w->metaObject()->className();
    EXPECT_EQ(graph->Chart1->LegendFirstValue(), 0);
    // 1.00 of 61.00 is below 2 %: the pie has the twelve items and "OTHER".
    EXPECT_EQ(graph->Chart1->ShownPoints().size(), 13u);
    EXPECT_EQ(graph->Chart1->ShownPoints().back().Label, "OTHER");

    // The line series brings the x labels and paging back.
    QTest::mouseClick(graph->GraphLines, Qt::LeftButton);
    EXPECT_EQ(graph->Chart1->ActiveSeries(), qb::chart::TSeriesKind::Line);
    EXPECT_TRUE(graph->XLabels->isVisible());
    EXPECT_TRUE(graph->BitBtn2->isVisible());

    // CheckBox1 turns 3D off; LabelsVertical shows the bottom labels at 90 degrees, and LabelsNone
    // hides them.
    QTest::mouseClick(graph->CheckBox1, Qt::LeftButton);
    EXPECT_FALSE(graph->Chart1->Is3D());
    QTest::mouseClick(graph->LabelsVertical, Qt::LeftButton);
    EXPECT_TRUE(graph->Chart1->BottomLabelsVisible());
    EXPECT_EQ(graph->Chart1->BottomLabelsAngle(), 90);
    QTest::mouseClick(graph->LabelsNone, Qt::LeftButton);
    EXPECT_FALSE(graph->Chart1->BottomLabelsVisible());
}
