/*
 * Tests the report definition window and the windows it opens: unit switching of widths and paper,
 * printing to a PDF, the live preview with its stop and close paths, the print status window, font
 * colour and page picture, and saved templates. Each test builds a table in a temporary directory,
 * wraps a TReportDlg around the fixture's definition and context, and drives it by clicking
 * buttons or calling its slots. Hooks such as PrinterChooser, ShowPreview, OnStatusWindow and
 * AskTemplateName are replaced by lambdas so no window waits for a user. ScriptedMessages records
 * shown messages and hands out queued answers. Screenshots are written only when QB_REPORT_SHOTS
 * names a directory.
 */
#include "report_dlg.h"
#include "report_fixture.h"
#include "report_pages.h"
#include "scripted_messages.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QComboBox>
#include <QImage>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

using namespace qb::reports;

namespace {

class ReportWindowTest : public ::testing::Test {
protected:
    // Program state is reset before SettingsDir is set, so the reset cannot undo it and anything
    // written under the settings directory stays in the temporary directory.
    void SetUp() override
    {
        // A temporary directory that could not be made ends SetUp here, before any path is built
        // from it.
        ASSERT_TRUE(dir.isValid());
        ResetProgramState();
        qb::store::Settings().SettingsDir = dir.path();
        path = dir.filePath("data.dbf").toStdString();
        MakeReportTable(path, 300);
        // The cursor is opened read-only only to copy the table's field list into the context the
        // dialogs read.
        auto c = qb::engine::Cursor::open(path, qb::engine::OpenMode::ReadOnly);
        context.TablePath = path;
        context.Fields = c->fields();
        context.Labels = qb::store::FieldLabels();
        // Each test starts from a default definition and fills only the parts it checks.
        def = TReportRec();
    }

    QTemporaryDir dir;
    std::string path;
    TReportContext context;
    TReportRec def;
    // Records every message the dialogs show and answers their questions from its queued answers.
    ScriptedMessages messages;
};

// Clicks the group's button with that id, so the group's handlers run as they would for a mouse
// click.
void Click(QButtonGroup *group, int id) { group->button(id)->click(); }

} // namespace

TEST_F(ReportWindowTest, UnitsSwitchConvertsWidthsAndPaperAndComesBack)
{
    // A width of 200 is shown as 2 inches, so widths are held in hundredths of an inch.
    def.Columns = {MakeColumn(0, 200)};
    TReportDlg dialog(def, context, messages);
    EXPECT_EQ(dialog.FieldWidthEd->text(), "2");
    EXPECT_EQ(dialog.WidthEd->text(), "8.5");
    EXPECT_EQ(dialog.HeightEd->text(), "11");
    // Button 1 switches to centimetres: 2 in × 2.54 = 5.08, the 8.5 in paper becomes 21.59 and a 1
    // in margin 2.54.
    Click(dialog.RadioGroup1, 1);
    EXPECT_EQ(dialog.FieldWidthEd->text(), "5.08");
    EXPECT_EQ(dialog.WidthEd->text(), "21.59");
    EXPECT_EQ(dialog.LeftEd->text(), "2.54");
    // Back in inches the texts match the first ones exactly, so a round trip adds no rounding
    // drift.
    Click(dialog.RadioGroup1, 0);
    EXPECT_EQ(dialog.FieldWidthEd->text(), "2");
    EXPECT_EQ(dialog.WidthEd->text(), "8.5");
    EXPECT_EQ(dialog.LeftEd->text(), "1");
    // The rows layout greys the grid and the width.
    Click(dialog.LayoutRG, 1);
    // The rows layout forces grid choice 1 and disables choice 0.
    EXPECT_EQ(dialog.GridRG->checkedId(), 1);
    EXPECT_FALSE(dialog.GridRG->button(0)->isEnabled());
    EXPECT_EQ(dialog.FieldWidthEd->text(), "not used");
    // The column keeps its stored width of 200 although its edit shows "not used".
    dialog.WindowToDef();
    EXPECT_EQ(def.Columns, std::vector<TReportColumn>{MakeColumn(0, 200)});
    // Everything inside this branch runs only when screenshots are asked for. WindowToDef has
    // already run, so switching the layout back here cannot change def.Layout.
    const QString shots = qEnvironmentVariable("QB_REPORT_SHOTS");
    if (!shots.isEmpty()) {
        Click(dialog.LayoutRG, 0);
        dialog.show();
        dialog.grab().save(shots + "/report_dialog_fields.png");
        dialog.SetPage(2);
        dialog.grab().save(shots + "/report_dialog_page.png");
        TPrtDlg print("Print", false);
        print.show();
        print.grab().save(shots + "/report_print_type.png");
    }
    EXPECT_EQ(def.Layout, 1);
}

TEST_F(ReportWindowTest, PrintNarrowsTheColumnsAndDropsTheOnesPastTheMargin)
{
    const QString pdf = dir.filePath("out.pdf");
    // The chooser sends the print to a PDF file with no printer dialog; returning true lets the
    // print go ahead.
    PrinterChooser() = [pdf](QPrinter &printer, QWidget *) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        return true;
    };
    // Four 3-inch columns cannot all fit on the 8.5-inch sheet; after the print the definition and
    // the field list both hold three.
    def.Columns = {MakeColumn(0, 300), MakeColumn(1, 300), MakeColumn(2, 300), MakeColumn(3, 300)};
    TReportDlg dialog(def, context, messages);
    dialog.PrintClick();
    // On failure the message texts are printed joined by "|".
    EXPECT_TRUE(messages.shown.empty()) << messages.Texts().join("|").toStdString();
    EXPECT_EQ(def.Columns.size(), 3u);
    EXPECT_EQ(dialog.ListBox2->count(), 3);
    EXPECT_TRUE(QFile::exists(pdf));
    // The chooser is shared state, so it is cleared for later tests.
    PrinterChooser() = nullptr;
}

// The preview is open while the report is made: its first page shows before
// the run ends and the page count grows behind it. Stop ends the run and
// keeps the pages made; closing the window ends it too, the window staying
// up until the run has ended. The work file is gone in every case once the
// preview has closed.
TEST_F(ReportWindowTest, PreviewShowsTheFirstPageWhileTheReportRuns)
{
    // A 3000-row table gives enough pages for the first page to appear well before the run ends.
    const std::string big = dir.filePath("big.dbf").toStdString();
    MakeReportTable(big, 3000);
    context.TablePath = big;
    def.Columns = {MakeColumn(0, 200), MakeColumn(5, 100), MakeColumn(22, 200)};
    def.Title = "Preview";
    enum class Action { Watch, Stop, Close };
    struct Case {
        Action action;
    } cases[] = {{Action::Watch}, {Action::Stop}, {Action::Close}};
    // Set by the Watch case, which must stay first in cases, since Stop and Close compare their
    // page counts with it.
    int fullCount = 0;
    for (const Case &c : cases) {
        // A fresh dialog for each case, so nothing left from one run reaches the next.
        TReportDlg dialog(def, context, messages);
        // -1 means the first page has not been seen yet.
        int firstCount = -1;
        bool runningAtFirst = false, shownAtFirst = false;
        QString firstLabel, status;
        int pages = 0;
        // running starts true so that a hook that never runs fails the check that the run has
        // ended.
        bool cancelled = false, running = true, hiddenWhileRunning = false;
        // The hook is given the preview form and runs its modal loop itself, so the test can watch
        // it while the report is made.
        dialog.ShowPreview = [&](TPreviewForm &preview) {
            // A zero-interval timer fires whenever the preview's event loop is idle, sampling the
            // preview while the run is still going.
            QTimer poll;
            QObject::connect(&poll, &QTimer::timeout, &preview, [&] {
                if (preview.Running() && !preview.isVisible())
                    hiddenWhileRunning = true;
                // The first time any page exists, the state is recorded once, and Stop or Close is
                // pressed mid-run.
                if (firstCount < 0 && preview.PageCount() > 0) {
                    firstCount = preview.PageCount();
                    runningAtFirst = preview.Running();
                    firstLabel = preview.PageLabel->text();
                    shownAtFirst = preview.isVisible();
                    if (c.action == Action::Stop)
                        preview.SBStop->click();
                    else if (c.action == Action::Close)
                        preview.SBDone->click();
                }
                // Once the run has ended with the window still up, the Stop and Close cases close
                // it, and Watch checks paging and zoom first.
                if (firstCount > 0 && !preview.Running() && preview.isVisible()) {
                    if (c.action != Action::Watch) {
                        preview.SBDone->click();
                        return;
                    }
                    preview.SetPage(2);
                    EXPECT_EQ(preview.PageEdit->text(), "2");
                    preview.ZoomEdit->setText("150");
                    emit preview.ZoomEdit->editingFinished();
                    EXPECT_DOUBLE_EQ(preview.Zoom(), 150);
                    // Text that is not a number leaves the zoom at 150.
                    preview.ZoomEdit->setText("abc");
                    emit preview.ZoomEdit->editingFinished();
                    EXPECT_DOUBLE_EQ(preview.Zoom(), 150);
                    const QString shots = qEnvironmentVariable("QB_REPORT_SHOTS");
                    if (!shots.isEmpty() && c.action == Action::Watch) {
                        preview.resize(900, 700);
                        preview.ZoomWholePage();
                        preview.grab().save(shots + "/report_preview.png");
                    }
                    // Done ends exec, so the values below are read from the preview before it is
                    // destroyed.
                    preview.SBDone->click();
                }
            });
            poll.start(0);
            preview.exec();
            pages = preview.PageCount();
            cancelled = preview.Cancelled();
            running = preview.Running();
            status = preview.StatusLabel->text();
            EXPECT_EQ(preview.PageLabel->text(), QStringLiteral("Page %1 of %2").arg(preview.Page()).arg(pages));
        };
        dialog.PreviewClick();
        EXPECT_TRUE(messages.shown.empty()) << messages.Texts().join("|").toStdString();
        EXPECT_FALSE(running);
        EXPECT_FALSE(hiddenWhileRunning) << "closed mid-run, the preview stays up until the run has ended";
        EXPECT_TRUE(runningAtFirst) << "the first page shows before the run ends";
        EXPECT_TRUE(shownAtFirst);
        // The first sample sees exactly one page, so its label reads "Page 1 of 1".
        EXPECT_EQ(firstCount, 1);
        EXPECT_EQ(firstLabel, "Page 1 of 1");
        if (c.action == Action::Watch) {
            fullCount = pages;
            EXPECT_GT(pages, 20);
            EXPECT_FALSE(cancelled);
            EXPECT_EQ(status, "Report Completed!");
        } else {
            EXPECT_TRUE(cancelled);
            EXPECT_GE(pages, 1);
            // A stopped or closed run keeps at least the first page but fewer than the full run
            // made.
            EXPECT_LT(pages, fullCount) << "the run stopped early";
            EXPECT_EQ(status, "Report Canceled!");
        }
        // The work file is removed once the preview has closed, whichever way the run ended.
        EXPECT_FALSE(QFile::exists(WorkFilePath()));
    }
}

// The print run's status window shows the engine's status text: the page
// and the status line while it runs, then the end.
TEST_F(ReportWindowTest, PrintStatusShowsThePageWhileItRunsAndCancelStopsIt)
{
    const QString pdf = dir.filePath("status.pdf");
    PrinterChooser() = [pdf](QPrinter &printer, QWidget *) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        return true;
    };
    def.Columns = {MakeColumn(0, 200), MakeColumn(5, 100)};
    // The same print is run to the end, then cancelled once page 2 starts.
    for (bool cancel : {false, true}) {
        TReportDlg dialog(def, context, messages);
        QStringList seen;
        dialog.OnStatusWindow = [&](TReportForm &status) {
            // Parented to the status window, the timer goes away with it.
            auto *timer = new QTimer(&status);
            QObject::connect(timer, &QTimer::timeout, &status, [&status, &seen, cancel] {
                const QString text = status.Label1->text();
                // Only changes are recorded, so seen holds the distinct texts in the order they
                // appeared.
                if (seen.isEmpty() || seen.last() != text)
                    seen << text;
                // Cancelling on "Report Canceled!" as well presses Cancel again if that text is
                // already showing.
                if (cancel && (text.startsWith("Printing Page 2") || text.contains("Report Canceled!")))
                    status.CancelClick();
            });
            timer->start(0);
        };
        dialog.PrintClick();
        ASSERT_FALSE(seen.isEmpty());
        EXPECT_TRUE(seen.contains("Printing Page 2\nPrinting Report Page\n")) << seen.join("|").toStdString();
        EXPECT_EQ(seen.last(), cancel ? "\nReport Canceled!" : "\nReport Completed!");
    }
    PrinterChooser() = nullptr;
}

// The font colour is chosen on the Fonts page and stored with the
// definition; a stored colour that is none of the offered ones survives the
// window unchanged. The page picture follows the orientation.
TEST_F(ReportWindowTest, FontColourIsChosenAndKeptAndThePagePictureFollowsTheOrientation)
{
    def.Columns = {MakeColumn(0, 200)};
    // 0x123456 is not one of the offered colours, so the box shows an entry starting with
    // "Custom", and the value survives WindowToDef.
    def.FontColor = 0x123456;
    TReportDlg dialog(def, context, messages);
    EXPECT_TRUE(dialog.FontColorCB->currentText().startsWith("Custom")) << dialog.FontColorCB->currentText().toStdString();
    dialog.WindowToDef();
    EXPECT_EQ(def.FontColor, 0x123456);

    const int red = dialog.FontColorCB->findText("Red");
    ASSERT_GE(red, 0);
    dialog.FontColorCB->setCurrentIndex(red);
    // setCurrentIndex does not emit activated, which is a user-choice signal, so the test emits it
    // by hand.
    emit dialog.FontColorCB->activated(red);
    dialog.WindowToDef();
    // Red sits in the low byte: 0x0000FF.
    EXPECT_EQ(def.FontColor, 0x0000FF) << "red is stored as 0x00BBGGRR";
    dialog.DefToWindow();
    EXPECT_EQ(dialog.FontColorCB->currentText(), "Red");

    const QImage portrait = dialog.OrientationImage->pixmap().toImage();
    Click(dialog.OrientationRG, 1);
    const QImage landscape = dialog.OrientationImage->pixmap().toImage();
    ASSERT_FALSE(portrait.isNull());
    EXPECT_NE(portrait, landscape);
    // The sheet is taller than wide upright and wider than tall on its side.
    const auto sheet = [](const QImage &image) {
        QRect box;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qAlpha(image.pixel(x, y)) > 0)
                    box |= QRect(x, y, 1, 1);
        return box;
    };
    EXPECT_GT(sheet(portrait).height(), sheet(portrait).width());
    EXPECT_GT(sheet(landscape).width(), sheet(landscape).height());
    Click(dialog.OrientationRG, 0);
    // Switching back gives the same portrait picture pixel for pixel.
    EXPECT_EQ(dialog.OrientationImage->pixmap().toImage(), portrait);
}

TEST_F(ReportWindowTest, SavedTemplatesRefuseUsedNamesAndLoadBackIntoTheWindow)
{
    def.Columns = {MakeColumn(0, 200)};
    TReportDlg dialog(def, context, messages);
    // Answers in order: the first save takes "First"; the second is offered "", then "First", both
    // refused with the same message, then "first", which differs only in case and is accepted.
    QStringList names = {"First", "", "First", "first"};
    // An empty queue answers nullopt, which ends the asking.
    dialog.AskTemplateName = [&]() -> std::optional<QString> {
        if (names.isEmpty())
            return std::nullopt;
        return names.takeFirst();
    };
    dialog.TitleEd->setText("Kept");
    dialog.SaveClick(); // "First"
    dialog.SaveClick(); // "" and "First" refused, then "first"
    EXPECT_EQ(messages.Texts(), QStringList(2, "This Name Is Already In Use. Please Try Again."));
    TReportList list;
    LoadTemplates(list);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[1]->Name, "first");
    EXPECT_EQ(list[1]->Title, "Kept");
    // Saving a template leaves the definition's own name empty.
    EXPECT_TRUE(def.Name.isEmpty());

    // Deleting and cancelling keeps the file; OK writes the shorter list and
    // loads the selected template.
    const QByteArray before = EncodeTemplates(list);
    {
        TRepLoadDlg load(def, messages);
        load.ListBox1->setCurrentRow(0);
        // The queued true answers the delete confirmation.
        messages.answers.push_back(true);
        load.DeleteClick();
        // Rejecting the window throws the deletion away, so the template file is byte for byte as
        // before.
        load.reject();
    }
    TReportList again;
    LoadTemplates(again);
    EXPECT_EQ(EncodeTemplates(again), before);
    {
        TRepLoadDlg load(def, messages);
        load.ListBox1->setCurrentRow(0);
        messages.answers.push_back(true);
        load.DeleteClick();
        load.ListBox1->setCurrentRow(0);
        // After "First" at row 0 is deleted, row 0 is "first"; OK saves the one-entry list and
        // loads it into def.
        load.OkClick();
    }
    LoadTemplates(again);
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(def.Name, "first");
}
