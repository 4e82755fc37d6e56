// The windows of export and import: the options dialog's lists, buttons and
// separator choices, the source dialog, and a whole import run through the
// commands with its progress window over the disabled main window.
#include "exchange_command_fixture.h"
#include "exchange_commands.h"
#include "exchange_dialogs.h"
#include "percent_dlg.h"
#include "sort_order_hooks.h"
#include "test_tables_fixture.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

using namespace qb;
using exchange::TExpImpDlg;
using exchange::TFieldEntry;

namespace {

QVector<TFieldEntry> ThreeFields()
{
    return {{"Name:", 2}, {"Maker:", 3}, {"Notes:", 24}};
}

QStringList Items(QListWidget *list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

// Runs the export dialog's two lists through include, reorder, exclude and the all-buttons,
// checking after each step which row is selected and which buttons are enabled.
TEST(ExpImpDlg, ListsMoveAndButtonsFollow)
{
    // The true flag gives the export caption, and the empty third argument adds nothing else. The
    // source list opens on its first row, so Include is the only move that can act. OK stays off
    // while the destination list is empty.
    TExpImpDlg dlg(true, ThreeFields(), {});
    EXPECT_EQ(dlg.windowTitle(), "Export Options");
    EXPECT_EQ(dlg.SrcList->currentRow(), 0);
    EXPECT_TRUE(dlg.IncludeBtn->isEnabled());
    for (QPushButton *b : {dlg.ExcludeBtn, dlg.ExAllBtn, dlg.MoveUpBtn, dlg.MoveDownBtn, dlg.OKBtn})
        EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();

    QTest::mouseClick(dlg.IncludeBtn, Qt::LeftButton);   // Name:, selection moves to Maker:
    QTest::mouseClick(dlg.IncludeBtn, Qt::LeftButton);   // Maker:
    // Including Name: a second time checks that a field already in the destination selects its
    // existing row (row 0) instead of being added again.
    dlg.SrcList->setCurrentRow(0);
    QTest::mouseClick(dlg.IncludeBtn, Qt::LeftButton);   // Name: again: not doubled, selected
    EXPECT_EQ(Items(dlg.DstList), QStringList({"Name:", "Maker:"}));
    EXPECT_EQ(dlg.DstList->currentRow(), 0);
    EXPECT_TRUE(dlg.OKBtn->isEnabled());

    QTest::mouseClick(dlg.MoveUpBtn, Qt::LeftButton);    // at the top: nothing
    // Move Down on row 0 swaps the two rows, and the selection follows the moved item to row 1.
    QTest::mouseClick(dlg.MoveDownBtn, Qt::LeftButton);
    EXPECT_EQ(Items(dlg.DstList), QStringList({"Maker:", "Name:"}));
    EXPECT_EQ(dlg.DstList->currentRow(), 1);
    QTest::mouseClick(dlg.ExcludeBtn, Qt::LeftButton);   // the last: the new last is selected
    EXPECT_EQ(Items(dlg.DstList), QStringList({"Maker:"}));
    EXPECT_EQ(dlg.DstList->currentRow(), 0);

    // Starting from just Maker:, Include All gives the source order (Name:, Maker:, Notes:) rather
    // than Maker:, Name:, Notes:. The destination is rebuilt in source order, not appended to.
    QTest::mouseClick(dlg.IncAllBtn, Qt::LeftButton);
    EXPECT_EQ(Items(dlg.DstList), QStringList({"Name:", "Maker:", "Notes:"}));
    // Fields carries the second member of each ThreeFields entry, in destination-list order.
    EXPECT_EQ(dlg.Format().Fields, std::vector<int>({2, 3, 24}));
    QTest::mouseClick(dlg.ExAllBtn, Qt::LeftButton);
    EXPECT_EQ(dlg.DstList->count(), 0);
    EXPECT_FALSE(dlg.OKBtn->isEnabled());
}

TEST(ExpImpDlg, SeparatorAndDelimiterChoices)
{
    // The false flag gives the import caption. The defaults are a tab separator and no delimiter
    // (0).
    TExpImpDlg dlg(false, ThreeFields(), {});
    EXPECT_EQ(dlg.windowTitle(), "Import Options");
    EXPECT_EQ(dlg.Format().Separator, '\t');
    EXPECT_EQ(dlg.Format().Delimiter, 0);

    QTest::keyClicks(dlg.Edit1, ";");         // typing selects "Other:"
    EXPECT_TRUE(dlg.RadioButton3->isChecked());
    EXPECT_EQ(dlg.Format().Separator, ';');
    QTest::mouseClick(dlg.RadioButton2, Qt::LeftButton);   // Commas empties the edit
    EXPECT_TRUE(dlg.Edit1->text().isEmpty());
    EXPECT_EQ(dlg.Format().Separator, ',');
    // Checking "Other:" directly leaves the edit empty, so Format() has no separator and Usable()
    // reports the format as unusable.
    dlg.RadioButton3->setChecked(true);       // "Other:" left empty: no separator
    EXPECT_EQ(dlg.Format().Separator, 0);
    EXPECT_FALSE(dlg.Format().Usable());

    // The delimiter radios act like the separator ones: one of them gives a double quote, and
    // typing into Edit2 checks RadioButton6 the way Edit1 checks RadioButton3.
    QTest::mouseClick(dlg.RadioButton5, Qt::LeftButton);
    EXPECT_EQ(dlg.Format().Delimiter, '"');
    QTest::keyClicks(dlg.Edit2, "'");
    EXPECT_TRUE(dlg.RadioButton6->isChecked());
    EXPECT_EQ(dlg.Format().Delimiter, '\'');
}

TEST(ImportSourceDlg, CaptionsFollowTheCommand)
{
    // The bool picks import (false) or export (true) captions for the window and the group box.
    // Text file is preselected.
    exchange::TImportSourceDlg import(false, {});
    EXPECT_EQ(import.windowTitle(), "Import Source");
    EXPECT_EQ(import.RadioGroup1->title(), "Import From:");
    EXPECT_TRUE(import.TextFileBtn->isChecked());
    exchange::TImportSourceDlg exportDlg(true, {});
    EXPECT_EQ(exportDlg.windowTitle(), "Export Target");
    EXPECT_EQ(exportDlg.RadioGroup1->title(), "Export To:");
}

class ExchangeCommandsTest : public ExchangeCommandFixture {};

// Writes 3000 tab-separated lines of two fields, each ending in CR LF. Every line must become a
// record.
TEST_F(ExchangeCommandsTest, TextImportShowsCountOverDisabledWindow)
{
    const QString path = root + "/in.txt";
    QByteArray text;
    for (int i = 0; i < 3000; ++i)
        text += "title " + QByteArray::number(i) + "\tmaker\r\n";
    WriteBytes(path, text);

    QStringList dialogs;
    // RunDialog stands in for modal execution and logs each dialog's title. On the options dialog,
    // two Include clicks move the first two fields across so OK can be used. Every dialog is
    // accepted.
    env.RunDialog = [&](QDialog &dlg) {
        dialogs << dlg.windowTitle();
        if (auto *options = qobject_cast<TExpImpDlg *>(&dlg)) {
            QTest::mouseClick(options->IncludeBtn, Qt::LeftButton);
            QTest::mouseClick(options->IncludeBtn, Qt::LeftButton);
        }
        return int(QDialog::Accepted);
    };
    // The file chooser logs its title after the two dialogs and must be asked for a file to open,
    // not one to save.
    env.ChooseTextFile = [&](const QString &title, bool save) -> std::optional<QString> {
        dialogs << title;
        EXPECT_FALSE(save);
        return path;
    };
    bool sawProgress = false, windowDisabled = false;
    QString caption, count;
    // OnProgress hands over the progress dialog before the run. The OnTurn set here is called
    // during the import, and the flags are or-ed so one visible, disabled-window turn is enough.
    env.OnProgress = [&](exchange::TExchangeProgressDlg &p) {
        p.OnTurn = [&] {
            sawProgress = sawProgress || p.isVisible();
            windowDisabled = windowDisabled || !window.isEnabled();
            caption = p.windowTitle();
            count = p.CountLabel->text();
            // Only the record count is shown, not a percent bar, and Stop stays clickable
            // throughout.
            EXPECT_FALSE(p.Percent1->isVisible());
            EXPECT_TRUE(p.StopBtn->isEnabled());
        };
    };
    exchange::RunImport(env);
    EXPECT_EQ(dialogs, QStringList({"Import Source", "Import Options", "Enter/Select Import File Name"}));
    EXPECT_TRUE(sawProgress);
    EXPECT_TRUE(windowDisabled);
    // The main window must be enabled again once the import returns.
    EXPECT_TRUE(window.isEnabled());
    EXPECT_EQ(caption, "Importing. Please Wait...");
    EXPECT_TRUE(count.startsWith("Record #: ")) << count.toStdString();
    EXPECT_EQ(store::RecordCount(tables->RecordTable), 3000);
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(ExchangeCommandsTest, DbfExportAsksForANameInExpImp)
{
    AddRecord(tables->RecordTable, "one");
    env.RunDialog = [&](QDialog &dlg) {
        // Choosing DBF leads to a TSelectFileDlg instead of the ChooseTextFile hook. Its name
        // field starts as "*.*".
        if (auto *source = qobject_cast<exchange::TImportSourceDlg *>(&dlg))
            source->DbfFileBtn->setChecked(true);
        if (auto *select = qobject_cast<exchange::TSelectFileDlg *>(&dlg)) {
            EXPECT_EQ(select->windowTitle(), "Enter/Select Export File Name");
            EXPECT_EQ(select->FileName->text(), "*.*");
            select->FileName->setText("list.one");
        }
        return int(QDialog::Accepted);
    };
    exchange::RunExport(env);
    EXPECT_TRUE(QFile::exists(dbDir + "/EXPIMP/LIST.DBF"));
    // The typed "list.one" becomes LIST.DBF under EXPIMP in the database directory: upper-cased,
    // with the extension replaced. The message joins text and path with a bare CR.
    EXPECT_EQ(messages.Texts(), QStringList({"Data Exported Successfully to: \r" + dbDir + "/EXPIMP/LIST.DBF"}));

    // The file list of the next choice shows it; a click copies the name.
    exchange::TSelectFileDlg select("Enter/Select Import File Name", dbDir + "/EXPIMP", {}, 25);
    // A new select dialog on that directory lists the one file, and choosing its row copies the
    // name into FileName.
    ASSERT_EQ(select.FileListBox1->count(), 1);
    select.FileListBox1->setCurrentRow(0);
    EXPECT_EQ(select.FileName->text(), "LIST.DBF");
}

} // namespace
