// The summary as the program installs it: the main window's command opens
// the summary window on the open record table.
#include "main_window_fixture.h"

#include "summary_dlg.h"

#include <QAbstractItemModel>
#include <QComboBox>
#include <QPushButton>
#include <QTableView>
#include <QTimer>

namespace {
class ProgramSummaryTest : public MainWindowTest {};
} // namespace

TEST_F(ProgramSummaryTest, SummaryCommandSummarisesTheOpenDatabase)
{
    app::TForm3 *window = Start();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(window->Commands.Summary->isEnabled());
    // Two producers differ only in case ("Corel", "corel"), which tests that grouping ignores
    // case.
    engine::Cursor &c = window->Tables().RecordTable.Cursor();
    for (auto [producer, price] : {std::pair{"Corel", "20"}, {"corel", "10"}, {"Adobe", "70"}}) {
        c.append();
        c.setText("PRODUCER", producer);
        c.setText("PRICE", price);
        c.post();
    }

    QStringList keys;
    QString caption;
    bool graphEnabled = false;
    // The check is queued before the command is triggered, because the Summary command runs the
    // dialog modally and returns only after OKBtn closes it.
    QTimer::singleShot(0, [&] {
        auto *dlg = qobject_cast<summary::TSummaryDlg *>(QApplication::activeModalWidget());
        ASSERT_NE(dlg, nullptr);
        caption = dlg->windowTitle();
        const int producer = dlg->ComboBox1->findText("Producer:");
        dlg->ComboBox1->setCurrentIndex(producer);
        // setCurrentIndex does not emit activated, so the signal is emitted by hand to make the
        // dialog regroup by producer.
        emit dlg->ComboBox1->activated(producer);
        const QAbstractItemModel *m = dlg->StringGrid1->model();
        for (int r = 0; r < m->rowCount(); ++r)
            keys.append(m->index(r, 0).data().toString() + " " + m->index(r, 2).data().toString());
        graphEnabled = dlg->BitBtn1->isEnabled();
        dlg->OKBtn->click();
    });
    window->Commands.Summary->trigger();
    EXPECT_EQ(caption, "Summary");
    // Corel's rows add up to 20 + 10 = 30.00 and Adobe's to 70.00. Column 2 holds the total with
    // two decimals, and Adobe comes first.
    EXPECT_EQ(keys, QStringList({"Adobe 70.00", "Corel 30.00"}));
    EXPECT_TRUE(graphEnabled);
}
