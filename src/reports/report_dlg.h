// The report windows: the print type window (TPrtDlg), the report window
// (TReportDlg, "Print Report"), the template window (TRepLoadDlg), the
// report status window (TReportForm) and the preview window (TPreviewForm).
#pragma once

#include "report_def.h"
#include "report_source.h"
#include "print_status.h"

#include <QDialog>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

class QButtonGroup;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPrinter;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QTabBar;
class QTimer;

namespace qb::store {
class TMessages;
}

namespace qb::reports {

using TShowHelp = std::function<void(int topic)>;

// "Print" (or "Print Record"): "Standard Report" or "Labels".
class TPrtDlg : public QDialog {
    Q_OBJECT
public:
    enum TChoice { Cancel, Report, Labels };
    TPrtDlg(const QString &caption, bool labelsAvailable, QWidget *parent = nullptr);
    TChoice Choice() const;
    QButtonGroup *ReportType = nullptr;
};

// Chooses the printer for a run (the print dialog, which also offers a PDF
// file); false when the user cancels. Tests replace it.
using TPrinterChooser = std::function<bool(QPrinter &printer, QWidget *parent)>;
TPrinterChooser &PrinterChooser();
// True when a printer or a PDF file can be printed to (on Linux always).
bool CanPrint();
// The status format of a report run.
inline const QString kReportStatusFormat = QStringLiteral("Printing Page %p\r%0\r%1");
inline const QString kNoPrinterMessage =
    QStringLiteral("No printers installed on your system! Cannot perform this function.");

class TReportDlg : public QDialog {
    Q_OBJECT
public:
    TReportDlg(TReportRec &current, TReportContext context, store::TMessages &messages, QWidget *parent = nullptr);
    ~TReportDlg() override;

    // Controls to definition and back.
    void WindowToDef();
    void DefToWindow();

    void PrintClick();
    void PreviewClick();
    void SelectClick();
    void SaveClick();
    void LoadClick();
    void SetPage(int page);

    TShowHelp ShowHelp;
    // The template name asked for by Save (a test may answer it).
    std::function<std::optional<QString>()> AskTemplateName;
    // Runs the preview window, which makes the report's pages while it is
    // open (modal; a test may replace it).
    std::function<void(class TPreviewForm &)> ShowPreview;
    // The run's status window, when it was created (for tests).
    std::function<void(class TReportForm &)> OnStatusWindow;

    QListWidget *ListBox1 = nullptr, *ListBox2 = nullptr;
    QPushButton *IncludeBtn = nullptr, *IncAllBtn = nullptr, *ExcludeBtn = nullptr, *ExAllBtn = nullptr;
    QPushButton *MoveUpBtn = nullptr, *MoveDownBtn = nullptr;
    QLineEdit *FieldWidthEd = nullptr;
    QButtonGroup *LabelsRG = nullptr, *LayoutRG = nullptr, *GridRG = nullptr, *RadioGroup1 = nullptr,
                 *TotalRG = nullptr;
    QWidget *TotalBox = nullptr;
    QLineEdit *LeftEd = nullptr, *RightEd = nullptr, *TopEd = nullptr, *BottomEd = nullptr, *WidthEd = nullptr,
              *HeightEd = nullptr;
    QButtonGroup *SizeRG = nullptr, *OrientationRG = nullptr;
    // The small portrait or landscape page beside the orientation choice.
    QLabel *OrientationImage = nullptr;
    QLineEdit *FontEd = nullptr, *StyleEd = nullptr, *SizeEd = nullptr;
    // The report font's colour: the 16 standard colours, and the stored
    // colour itself when it is none of them.
    QComboBox *FontColorCB = nullptr;
    QPushButton *FontBtn = nullptr;
    QLineEdit *TitleEd = nullptr;
    QButtonGroup *TitleRG = nullptr, *PageNumRG = nullptr;
    QPushButton *PrintBtn = nullptr, *PreviewBtn = nullptr, *SaveBtn = nullptr, *LoadBtn = nullptr,
                *SelectBtn = nullptr, *CloseBtn = nullptr, *PrevBtn = nullptr, *NextBtn = nullptr;
    QTabBar *TabSet = nullptr;
    QStackedWidget *Pages = nullptr;

private:
    void BuildFieldsPage(QWidget *page);
    void BuildOptionsPage(QWidget *page);
    void BuildPagePage(QWidget *page);
    void BuildFontsPage(QWidget *page);
    void BuildTitlePage(QWidget *page);
    void Include(int labelIndex, bool select);
    void UpdateButtons();
    void ShowSelectedWidth();
    void WidthEdited(const QString &text);
    void LayoutChanged();
    void UnitsChanged();
    void PaperChanged();
    void ShowFont();
    void ShowOrientation();
    void Run(bool preview);
    bool Centimetres() const;

    TReportRec &current_;
    TReportContext context_;
    store::TMessages &messages_;
    QString fontName_;
    quint8 fontStyle_ = 0;
    int fontSize_ = 10;
    qint32 fontColour_ = 0;
    bool filling_ = false;
    int units_ = 0;
    QString customWidth_, customHeight_;
    std::unique_ptr<QPrinter> printer_;
};

// "Load Report Template".
class TRepLoadDlg : public QDialog {
    Q_OBJECT
public:
    TRepLoadDlg(TReportRec &current, store::TMessages &messages, QWidget *parent = nullptr);
    QListWidget *ListBox1 = nullptr;
    QPushButton *Delete_Btn = nullptr, *OKBtn = nullptr, *BitBtn1 = nullptr;
    void DeleteClick();
    void OkClick();

private:
    TReportRec &current_;
    store::TMessages &messages_;
    TReportList list_;
};

// "Report Status Screen": runs a report while showing its progress.
class TReportForm : public QDialog {
    Q_OBJECT
public:
    // `run` produces the pages; it calls the page callback after each page
    // and stops when it returns false. It returns false when the run failed.
    using TRun = std::function<bool(const std::function<bool(int page)> &pageDone)>;
    TReportForm(TRun run, QWidget *parent = nullptr);
    bool Cancelled() const { return cancelled_; }
    // While the report runs: asks it to stop after the current page. Before
    // it ran: the run is cancelled. After it: closes the window.
    void CancelClick();
    void reject() override;

    QLabel *Label1 = nullptr;
    QPushButton *BitBtn1 = nullptr;
    QTimer *Timer1 = nullptr;

    // The status text while the report runs: %p the page, %0 and %1 the
    // two status lines.
    const print::TPrintStatus &Status() const { return status_; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void Start();
    void ShowStatus();
    TRun run_;
    print::TPrintStatus status_;
    bool started_ = false, running_ = false, finished_ = false, cancelRequested_ = false, cancelled_ = false;
};

// "Report Preview Window" on a work file.
class TPreviewForm : public QDialog {
    Q_OBJECT
public:
    TPreviewForm(const QString &workFile, QWidget *parent = nullptr);
    // A preview of a report that is still being made: `run` writes the pages
    // to the work file, calling `pageDone` after each (false stops it after
    // that page) and `working` between records. It starts when the window is
    // first shown; the first page shows as soon as it is written, later ones
    // join the page count while the user looks at it. "&Stop" or closing the
    // window stops the run. The window must outlive the run (exec() does).
    using TRun = std::function<bool(const std::function<bool(int page)> &pageDone,
                                    const std::function<void()> &working)>;
    TPreviewForm(const QString &workFile, TRun run, QWidget *parent = nullptr);
    ~TPreviewForm() override;
    bool Running() const { return running_; }
    // The run ended before its last page (stopped, closed or failed).
    bool Cancelled() const { return cancelled_; }
    bool Failed() const { return failed_; }
    void StopClick();
    void done(int result) override;
    void SetZoom(double percent);
    void SetPage(int page);
    void ZoomPageWidth();
    void ZoomWholePage();
    void PrintClick();
    double Zoom() const { return zoom_; }
    int Page() const { return page_; }
    int PageCount() const;

    TShowHelp ShowHelp;
    QLineEdit *ZoomEdit = nullptr, *PageEdit = nullptr;
    QLabel *PageLabel = nullptr;
    QPushButton *SBZoomIn = nullptr, *SBZoomOut = nullptr, *SBZoomPageWidth = nullptr, *SBZoomPage = nullptr,
                *SBPrevPage = nullptr, *SBNextPage = nullptr, *SBPrint = nullptr, *SBDone = nullptr,
                *SpeedButton1 = nullptr, *SBStop = nullptr;
    // The run's status (hidden when there is no run).
    QLabel *StatusLabel = nullptr;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void Build();
    void Redraw();
    void ShowPageState();
    void StartRun();
    bool PageWritten(int page);
    void Working();
    class TPages;
    std::unique_ptr<TPages> pages_;
    QScrollArea *scroll_ = nullptr;
    QLabel *view_ = nullptr;
    double zoom_ = 100;
    int page_ = 1;
    TRun run_;
    print::TPrintStatus status_;
    bool started_ = false, running_ = false, stopRequested_ = false, cancelled_ = false, failed_ = false;
    std::optional<int> closeResult_; // the window was closed during the run
    bool shownPage_ = false; // a page has been drawn
};

// The whole Print Report command: the report window for the record table's
// view (or its current record), modal.
void RunReportWindow(QWidget *parent, store::TMessages &messages, bool oneRecord, const TShowHelp &showHelp);

} // namespace qb::reports
