/*
 * Drives the label dialog as a user would. Fields move between the field list and the label body,
 * stock files are read from the shipped program directory or from one written here, units and
 * orientation are switched, and the preview, template and print buttons are clicked. Hooks on the
 * dialog (ShowPreview, OnStatusWindow, AskTemplateName) and the global PrinterChooser replace
 * windows a user would see. ScriptedMessages records every message and supplies answers to
 * questions, so each test checks messages.shown. Each test starts from a fresh settings directory
 * and a 40-record table.
 */
#include "label_dlg.h"
#include "label_gen.h"
#include "label_stock.h"
#include "report_fixture.h"
#include "report_dlg.h"
#include "report_pages.h"
#include "scripted_messages.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace qb::reports;

namespace {

class LabelWindowTest : public ::testing::Test {
protected:
    // Builds the report context from a read-only cursor on the new table, so the dialog sees the
    // table's fields and the program's field labels. The definition starts from its defaults.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        UseLabelTestSettings(dir);
        path = dir.filePath("data.dbf").toStdString();
        MakeReportTable(path, 40);
        auto c = qb::engine::Cursor::open(path, qb::engine::OpenMode::ReadOnly);
        context.TablePath = path;
        context.Fields = c->fields();
        context.Labels = qb::store::FieldLabels();
        def = TLabelRec();
    }

    // A program directory of our own with the given North-American stock file.
    void StockFile(const QByteArray &bytes)
    {
        // Points the program directory at the temporary directory, so the dialog reads the
        // av_na.ini written here instead of the shipped stock file.
        qb::store::Settings().ProgramDir = dir.path();
        QFile f(dir.filePath("av_na.ini"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    // Returns the body list's row texts from top to bottom as the dialog shows them, with "+ "
    // before a field that continues the line above.
    QStringList Body(const TLabelDlg &dialog)
    {
        QStringList out;
        for (int i = 0; i < dialog.ListBox2->count(); ++i)
            out << dialog.ListBox2->item(i)->text();
        return out;
    }

    QTemporaryDir dir;
    std::string path;
    TReportContext context;
    TLabelRec def;
    ScriptedMessages messages;
};

// Selects a row of the field list, then clicks Include to start a new body line or InLine to
// continue the current one.
void Include(TLabelDlg &dialog, int field, bool sameLine = false)
{
    dialog.ListBox1->setCurrentRow(field);
    (sameLine ? dialog.InLineBtn : dialog.IncludeBtn)->click();
}

} // namespace

TEST_F(LabelWindowTest, OpensOnTheDefaultStockAndBuildsTheBodyLines)
{
    TLabelDlg dialog(def, context, messages);
    EXPECT_TRUE(messages.shown.empty()) << messages.Texts().join("|").toStdString();
    EXPECT_EQ(dialog.windowTitle(), "Print Labels");
    // The default stock is loaded from the shipped file and locked.
    EXPECT_EQ(dialog.AveryType->currentText(), "AV 12_294");
    EXPECT_EQ(dialog.LabelShape->checkedId(), kShapeRound);
    EXPECT_EQ(dialog.WidthEd->text(), "2.5");
    EXPECT_EQ(dialog.NumAcross->text(), "3");
    EXPECT_FALSE(dialog.WidthEd->isEnabled());
    EXPECT_FALSE(dialog.LabelShape->button(0)->isEnabled());
    // Print and same-line inclusion stay disabled while the body is empty.
    EXPECT_FALSE(dialog.PrintBtn->isEnabled());
    EXPECT_FALSE(dialog.InLineBtn->isEnabled());

    Include(dialog, 0);                 // Application Name
    Include(dialog, 3, true);           // + Version #
    // Version # is already on the label, so the second add leaves the body unchanged.
    Include(dialog, 3, true);           // already there: refused
    Include(dialog, 1);                 // Producer
    Include(dialog, 22);                // Notes (a memo)
    EXPECT_FALSE(dialog.InLineBtn->isEnabled()); // nothing continues a memo
    // InLine is disabled after a memo, so this click adds nothing and Price stays out of the body.
    Include(dialog, 5, true);
    EXPECT_EQ(Body(dialog), QStringList({"Application Name", "+ Version #", "Producer", "Notes"}));
    EXPECT_TRUE(dialog.PrintBtn->isEnabled());
    // The line with its continuation moves below the next line.
    dialog.ListBox2->setCurrentRow(0);
    dialog.MoveDownBtn->click();
    EXPECT_EQ(Body(dialog), QStringList({"Producer", "Application Name", "+ Version #", "Notes"}));
    EXPECT_EQ(dialog.ListBox2->currentRow(), 1);
    dialog.WindowToDef();
    EXPECT_EQ(def.Body, (std::vector<qint32>{101, 200, 203, 322}));
    // Excluding a line takes its continuation.
    dialog.ExcludeBtn->click();
    EXPECT_EQ(Body(dialog), QStringList({"Producer", "Notes"}));
    dialog.ExAllBtn->click();
    EXPECT_FALSE(dialog.PreviewBtn->isEnabled());

    // Screenshots are taken only when QB_REPORT_SHOTS names a directory; page 2 of the window
    // shows the sheet settings.
    const QString shots = qEnvironmentVariable("QB_REPORT_SHOTS");
    if (!shots.isEmpty()) {
        Include(dialog, 0);
        Include(dialog, 1);
        Include(dialog, 3, true);
        Include(dialog, 5);
        dialog.resize(640, 430);
        dialog.show();
        dialog.grab().save(shots + "/labels_dialog_fields.png");
        dialog.SetPage(2);
        dialog.grab().save(shots + "/labels_dialog_labels.png");
    }
}

TEST_F(LabelWindowTest, StockFilesThatCannotBeUsedFallBackToCustom)
{
    // Each case makes the North-American stock unusable in a different way. The dialog must show
    // exactly one error, switch to a custom label and keep the definition's own sizes.
    struct Case {
        const char *what;
        QByteArray file;
        QString message;
    } cases[] = {
        {"missing file", QByteArray(), kLabelFileMessage},
        {"not an index", "AV 12_294\r\n", kLabelFileMessage},
        {"no section", "[Index]\r\nAV 12_294\r\n\r\n[AV 9]\r\nWidth=1\r\n", kLabelParamsMessage},
        {"zero pitch",
         "[Index]\r\nAV 12_294\r\n\r\n[AV 12_294]\r\nWidth=2\r\nHeight=1\r\nSpacingWidth=0\r\nSpacingHeight=1\r\n"
         "SpacingLeft=0.2\r\nSpacingTop=0.5\r\nAcross=3\r\nDown=10\r\n",
         kLabelParamsMessage + "\rThe label pitch"},
        {"negative margin",
         "[Index]\r\nAV 12_294\r\n\r\n[AV 12_294]\r\nWidth=2\r\nHeight=1\r\nSpacingWidth=2\r\nSpacingHeight=1\r\n"
         "SpacingLeft=-0.2\r\nSpacingTop=0.5\r\nAcross=3\r\nDown=10\r\n",
         kLabelParamsMessage + "\rThe page margins"},
        {"label larger than the page",
         "[Index]\r\nAV 12_294\r\n\r\n[AV 12_294]\r\nWidth=12\r\nHeight=1\r\nSpacingWidth=12\r\nSpacingHeight=1\r\n"
         "SpacingLeft=0\r\nSpacingTop=0\r\nAcross=1\r\nDown=1\r\n",
         kLabelParamsMessage + "\rA label is larger than the page"},
    };
    for (const Case &c : cases) {
        messages.shown.clear();
        // Removes the previous case's file, so the case with no bytes meets a missing file.
        QFile::remove(dir.filePath("av_na.ini"));
        if (c.file.isNull())
            qb::store::Settings().ProgramDir = dir.path();
        else
            StockFile(c.file);
        def = TLabelRec();
        // A width that any stock would replace, so a stock applied before the refusal would show
        // up in WidthEd.
        def.LabelWidth = "1.5";
        TLabelDlg dialog(def, context, messages);
        ASSERT_EQ(messages.shown.size(), 1u) << c.what;
        EXPECT_EQ(messages.shown[0].Kind, qb::store::MessageKind::Error);
        EXPECT_TRUE(messages.shown[0].Text.startsWith(c.message)) << c.what << ": " << messages.shown[0].Text.toStdString();
        if (c.message == kLabelFileMessage) {
            // The message for a missing or unreadable file ends with the path that was tried.
            EXPECT_EQ(messages.shown[0].Text, kLabelFileMessage + dir.filePath("av_na.ini"));
        }
        // Custom: the fields are open for typing, the window stays usable.
        EXPECT_EQ(dialog.LabelType->checkedId(), kLabelCustom) << c.what;
        EXPECT_TRUE(dialog.WidthEd->isEnabled());
        EXPECT_FALSE(dialog.AveryType->isVisibleTo(&dialog));
        EXPECT_EQ(dialog.WidthEd->text(), "1.5"); // a refused stock changes nothing
    }
    // The European type is still there to choose.
    qb::store::Settings().ProgramDir = qEnvironmentVariable("QB_PROGRAM_DIR");
    messages.shown.clear();
    TLabelDlg dialog(def, context, messages);
    dialog.LabelType->button(kLabelEurope)->click();
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_EQ(dialog.AveryType->currentText(), "AV 21_L7160");
    EXPECT_EQ(dialog.WidthEd->text(), "2.5"); // 6.35 cm in the window's inches
}

TEST_F(LabelWindowTest, OrientationUnitsAndKeys)
{
    def.LabelType = kLabelCustom;
    def.LabelWidth = "4";
    def.LabelHeight = "2";
    def.PitchX = "4.1875";
    def.PitchY = "2";
    def.PageLeft = "0.15625";
    def.PageTop = "0.5";
    def.Across = "2";
    def.Down = "5";
    TLabelDlg dialog(def, context, messages);
    // Landscape swaps widths with heights, pitches with each other, the two margins and the two
    // counts. The 4 by 2 in labels, 2 across and 5 down, become 2 by 4, 5 across and 2 down.
    dialog.OrientationRG->button(1)->click();
    EXPECT_EQ(dialog.WidthEd->text(), "2");
    EXPECT_EQ(dialog.HeightEd->text(), "4");
    EXPECT_EQ(dialog.SpaceW->text(), "2");
    EXPECT_EQ(dialog.SpaceH->text(), "4.1875");
    EXPECT_EQ(dialog.SpaceL->text(), "0.5");
    EXPECT_EQ(dialog.SpaceT->text(), "0.15625");
    EXPECT_EQ(dialog.NumAcross->text(), "5");
    EXPECT_EQ(dialog.NumDown->text(), "2");
    dialog.OrientationRG->button(0)->click();
    EXPECT_EQ(dialog.WidthEd->text(), "4");
    EXPECT_EQ(dialog.NumAcross->text(), "2");

    // Centimetres: 4 in times 2.54 is 10.16, Letter's 8.5 in width is 21.59, the 0.5 in body
    // margin is 1.27 and the logo's 2 in is 5.08. Counts do not change.
    dialog.RadioGroup1->button(1)->click();
    EXPECT_EQ(dialog.WidthEd->text(), "10.16");
    EXPECT_EQ(dialog.PgWidthEd->text(), "21.59");
    EXPECT_EQ(dialog.LabelLM->text(), "1.27");
    EXPECT_EQ(dialog.LogoLEd->text(), "5.08");
    EXPECT_EQ(dialog.NumAcross->text(), "2");
    // A4 fixes the page width at 21 cm and locks the field.
    dialog.SizeRG->button(kLabelPaperA4)->click();
    EXPECT_EQ(dialog.PgWidthEd->text(), "21");
    EXPECT_FALSE(dialog.PgWidthEd->isEnabled());
    dialog.RadioGroup1->button(0)->click();
    EXPECT_EQ(dialog.WidthEd->text(), "4");
    // Back in inches, 21 cm / 2.54 gives 8.26771653543307, written at full precision.
    EXPECT_EQ(dialog.PgWidthEd->text(), "8.26771653543307");
    EXPECT_EQ(dialog.LabelLM->text(), "0.5");

    // Counts take digits only; lengths digits and the decimal separator.
    dialog.show();
    // Key clicks go to the shown window on page 2, where the count and margin fields are.
    dialog.SetPage(2);
    dialog.NumAcross->clear();
    // A count drops both the letter and the point, so "3a.1" becomes "31". A length drops only the
    // letter.
    QTest::keyClicks(dialog.NumAcross, "3a.1");
    EXPECT_EQ(dialog.NumAcross->text(), "31");
    dialog.SpaceL->clear();
    QTest::keyClicks(dialog.SpaceL, "0x.25");
    EXPECT_EQ(dialog.SpaceL->text(), "0.25");
    // Closing stores the window into the definition.
    dialog.reject();
    EXPECT_EQ(def.Across, "31");
    EXPECT_EQ(def.PaperSize, kLabelPaperA4);
}

TEST_F(LabelWindowTest, PreviewRunsSheetsAndImpossibleSizesAreRefused)
{
    def.LabelType = kLabelCustom;
    SetThirtyUpSheet(def);
    // Eleven 1 in rows below a 0.5 in top margin need 11.5 in, past Letter's 11.
    def.Down = "11"; // one row too many for Letter
    def.Body = {100, 201};
    TLabelDlg dialog(def, context, messages);
    bool previewed = false;
    int pages = 0;
    // Replaces the preview window. The hook gets the work file's path and counts pages by loading
    // it.
    dialog.ShowPreview = [&](const QString &work) {
        previewed = true;
        EXPECT_TRUE(work.endsWith("label.tmp"));
        TPreviewForm preview(work);
        pages = preview.PageCount();
    };
    dialog.PreviewClick();
    // The size check refuses the sheet before any preview is made.
    EXPECT_FALSE(previewed);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_TRUE(messages.shown[0].Text.startsWith("The labels do not fit on the page"));
    messages.shown.clear();
    dialog.NumDown->setText("10");
    dialog.PreviewClick();
    EXPECT_TRUE(messages.shown.empty()) << messages.Texts().join("|").toStdString();
    EXPECT_TRUE(previewed);
    // 40 records starting at label 1 fill 30 labels on the first sheet and 10 on the second.
    EXPECT_EQ(pages, 2); // 40 records, 30 a sheet
    // The work file is deleted once the preview hook returns.
    EXPECT_FALSE(QFile::exists(QFileInfo(WorkFilePath()).dir().filePath("label.tmp")));
    // Cancelled in the status window mid-run: no preview, no work file left.
    previewed = false;
    QStringList seen;
    // A zero-interval timer reads the status text whenever the event loop runs during the job. It
    // presses Cancel once the text shows a page being printed or the cancel notice.
    dialog.OnStatusWindow = [&seen](TReportForm &status) {
        auto *timer = new QTimer(&status);
        QObject::connect(timer, &QTimer::timeout, &status, [&status, &seen] {
            const QString text = status.Label1->text();
            seen << text;
            if (text.startsWith("Printing Page") || text.contains("Report Canceled!"))
                status.CancelClick();
        });
        timer->start(0);
    };
    dialog.PreviewClick();
    EXPECT_TRUE(messages.shown.empty()) << messages.Texts().join("|").toStdString();
    ASSERT_FALSE(seen.isEmpty());
    // The last status text seen must be the cancel notice, and neither a preview nor a work file
    // may follow.
    EXPECT_TRUE(seen.last().contains("Report Canceled!")) << seen.join("|").toStdString();
    EXPECT_FALSE(previewed);
    EXPECT_FALSE(QFile::exists(QFileInfo(WorkFilePath()).dir().filePath("label.tmp")));
}

TEST_F(LabelWindowTest, TemplatesSaveAndLoadBack)
{
    def.LabelType = kLabelCustom;
    def.Body = {100};
    TLabelDlg dialog(def, context, messages);
    QStringList names = {"Mailing", "Mailing", "Small"};
    // Hands out the listed names in order, then nullopt, as if the user cancelled.
    dialog.AskTemplateName = [&]() -> std::optional<QString> {
        if (names.isEmpty())
            return std::nullopt;
        return names.takeFirst();
    };
    dialog.HFText->setPlainText("From:\nQuill Works");
    dialog.SaveClick();
    dialog.FromLabelEd->setText("7");
    // This save first gets "Mailing", which is in use. The dialog shows the message once and asks
    // again, getting "Small".
    dialog.SaveClick(); // "Mailing" refused, then "Small"
    EXPECT_EQ(messages.Texts(), QStringList({"This Name Is Already In Use. Please Try Again."}));
    TLabelList list;
    LoadLabelTemplates(list);
    ASSERT_EQ(list.size(), 2u);
    // Each saved template keeps the header text split into lines and the From Label value at the
    // time of its save.
    EXPECT_EQ(list[0]->HeaderText, QStringList({"From:", "Quill Works"}));
    EXPECT_EQ(list[1]->FirstLabel, "7");

    // Delete the first in the template window and take the other.
    messages.answers = {true};
    TLabelLoadDlg load(def, messages);
    EXPECT_EQ(load.windowTitle(), "Load Label Template");
    EXPECT_EQ(load.ListBox1->currentRow(), 0);
    load.DeleteClick();
    // After "Mailing" is deleted, row 0 holds "Small".
    load.ListBox1->setCurrentRow(0);
    load.OkClick();
    EXPECT_EQ(def.Name, "Small");
    LoadLabelTemplates(list);
    EXPECT_EQ(list.size(), 1u);
    dialog.DefToWindow(def);
    // Loading "Small" back into the window restores the From Label value saved with it.
    EXPECT_EQ(dialog.FromLabelEd->text(), "7");
}

TEST_F(LabelWindowTest, PrintGoesToTheChosenPrinterAndAnEmptyViewSaysSo)
{
    const QString pdf = dir.filePath("labels.pdf");
    const TPrinterChooser saved = PrinterChooser();
    // The chooser sets the printer to write a PDF into the temporary directory and returns true,
    // as a confirmed dialog would. The previous chooser is put back at the end.
    PrinterChooser() = [pdf](QPrinter &printer, QWidget *) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        return true;
    };
    def.Body = {100};
    {
        TLabelDlg dialog(def, context, messages);
        dialog.PrintClick();
        EXPECT_TRUE(messages.shown.empty()) << messages.Texts().join("|").toStdString();
        EXPECT_TRUE(QFile::exists(pdf));
    }
    // No record in the view: nothing is printed and the user is told.
    QFile::remove(pdf);
    const std::string empty = dir.filePath("empty.dbf").toStdString();
    // A table with no records, so PrintClick only shows its message.
    MakeReportTable(empty, 0);
    context.TablePath = empty;
    TLabelDlg dialog(def, context, messages);
    dialog.PrintClick();
    EXPECT_EQ(messages.Texts(), QStringList({"There are no records to print."}));
    PrinterChooser() = saved;
}
