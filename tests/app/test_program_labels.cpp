// Labels as the program installs them: Print and Print Record offer
// "Labels", which opens the label window on the open database (one label of
// the current record for Print Record).
#include "main_window_fixture.h"

#include "label_dlg.h"
#include "report_dlg.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QComboBox>
#include <QListWidget>

namespace {
class ProgramLabelsTest : public MainWindowTest {};
} // namespace

TEST_F(ProgramLabelsTest, PrintAndPrintRecordOpenTheLabelWindow)
{
    app::TForm3 *window = Start();
    ASSERT_NE(window, nullptr);
    messages.shown.clear(); // the new database's notice
    QStringList seen;
    window->RunDialog = [&](QDialog &dialog) {
        if (auto *print = qobject_cast<reports::TPrtDlg *>(&dialog)) {
            EXPECT_TRUE(print->ReportType->button(1)->isEnabled());
            print->ReportType->button(1)->setChecked(true);
            seen << print->windowTitle();
            print->accept();
            return int(QDialog::Accepted);
        }
        if (auto *labels = qobject_cast<reports::TLabelDlg *>(&dialog)) {
            seen << labels->windowTitle();
            // The shipped stock list is found beside the program.
            EXPECT_GT(labels->AveryType->count(), 5);
            EXPECT_EQ(labels->ListBox1->count(), 24);
            labels->reject();
            return int(QDialog::Rejected);
        }
        ADD_FAILURE() << "unexpected window " << dialog.windowTitle().toStdString();
        return int(QDialog::Rejected);
    };
    window->Commands.Print->trigger();
    ASSERT_TRUE(window->Dialogs().PrintRecord);
    window->Dialogs().PrintRecord();
    EXPECT_EQ(seen, QStringList({"Print", "Print Labels", "Print Record", "Print Labels - One Record"}));
    EXPECT_TRUE(messages.shown.empty()) << messages.Texts().join("|").toStdString();
}
