/*
 * Builds the summary graph dialog: a chart that shows the same data as bars, lines or a pie, with
 * paging for bars and lines and with printing. SetData stores keys and amount texts and marks the
 * chart as stale. The next showEvent runs FormShow, which turns the data into points and fills all
 * three series at once, so a later change of chart type only switches the active series. Each
 * control's handler changes one chart setting. Where the page can change, it calls UpdatePaging to
 * keep the Previous and Next buttons and the legend numbering in step.
 */
#include "pie_graph_dlg.h"

#include "chart.h"
#include "messages.h"
#include "print_output.h"
#include "summary_print.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QToolButton>
#include <QVBoxLayout>

namespace qb::summary {

namespace {

QPushButton *Button(const QString &text, const QString &hint, QWidget *parent)
{
    auto *b = new QPushButton(text, parent);
    b->setToolTip(hint);
    // Because the buttons are not auto-default, Enter in the items box runs the update through
    // returnPressed instead of pressing one of these buttons.
    b->setAutoDefault(false);
    return b;
}

} // namespace

TPieGraphDlg::TPieGraphDlg(store::TMessages &messages, QWidget *parent) : QDialog(parent), messages_(messages)
{
    setWindowTitle(QStringLiteral("Summary Graph"));
    setObjectName(QStringLiteral("PieGraphDlg"));
    resize(820, 560);

    Chart1 = new chart::TChart(this);
    Chart1->setObjectName(QStringLiteral("Chart1"));

    GraphType = new QGroupBox(QStringLiteral("Chart"), this);
    GraphBars = new QRadioButton(QStringLiteral("Bars"), GraphType);
    GraphPie = new QRadioButton(QStringLiteral("Pie"), GraphType);
    GraphLines = new QRadioButton(QStringLiteral("Lines"), GraphType);
    GraphBars->setChecked(true);
    auto *typeLayout = new QHBoxLayout(GraphType);
    typeLayout->addWidget(GraphBars);
    typeLayout->addWidget(GraphPie);
    typeLayout->addWidget(GraphLines);

    CheckBox1 = new QCheckBox(QStringLiteral("3D"), this);
    CheckBox1->setChecked(true);

    XLabels = new QGroupBox(QStringLiteral("X Axis Labels"), this);
    LabelsHorizontal = new QRadioButton(QStringLiteral("Horizontal"), XLabels);
    LabelsVertical = new QRadioButton(QStringLiteral("Vertical"), XLabels);
    LabelsNone = new QRadioButton(QStringLiteral("No Labels"), XLabels);
    LabelsHorizontal->setChecked(true);
    auto *labelsLayout = new QHBoxLayout(XLabels);
    labelsLayout->addWidget(LabelsHorizontal);
    labelsLayout->addWidget(LabelsVertical);
    labelsLayout->addWidget(LabelsNone);

    ItemsLabel = new QLabel(QStringLiteral("Items Per Page:"), this);
    Edit1 = new QLineEdit(this);
    // Up to two digits, with empty text included, can be typed. The value is read through
    // ReadItemsPerPage when it is applied.
    Edit1->setMaxLength(2);
    Edit1->setFixedWidth(34);
    Edit1->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,2}")), Edit1));
    ItemsLabel->setBuddy(Edit1);
    SpeedButton1 = new QToolButton(this);
    SpeedButton1->setText(QStringLiteral("Update"));
    SpeedButton1->setToolTip(QStringLiteral("Update Graph"));

    BitBtn1 = Button(QStringLiteral("&Previous"), QStringLiteral("Previous Page"), this);
    BitBtn2 = Button(QStringLiteral("&Next"), QStringLiteral("Next Page"), this);
    BitBtn3 = Button(QStringLiteral("P&rint"), QStringLiteral("Print Graph"), this);
    BitBtn4 = Button(QStringLiteral("&Close"), QStringLiteral("Close Graph Window"), this);

    auto *controls = new QHBoxLayout;
    controls->addWidget(GraphType);
    controls->addWidget(CheckBox1);
    controls->addWidget(XLabels);
    controls->addWidget(ItemsLabel);
    controls->addWidget(Edit1);
    controls->addWidget(SpeedButton1);
    controls->addStretch(1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    buttons->addWidget(BitBtn3);
    buttons->addWidget(BitBtn4);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Chart1, 1);
    layout->addLayout(controls);
    layout->addLayout(buttons);

    for (QRadioButton *b : {GraphBars, GraphPie, GraphLines})
        connect(b, &QRadioButton::toggled, this, [this](bool on) {
            if (on)
                GraphTypeClick();
        });
    for (QRadioButton *b : {LabelsHorizontal, LabelsVertical, LabelsNone})
        connect(b, &QRadioButton::toggled, this, [this](bool on) {
            if (on)
                XLabelsClick();
        });
    connect(CheckBox1, &QCheckBox::toggled, this, [this] { CheckBox1Click(); });
    connect(SpeedButton1, &QToolButton::clicked, this, [this] { SpeedButton1Click(); });
    connect(Edit1, &QLineEdit::returnPressed, this, [this] { SpeedButton1Click(); });
    connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    connect(BitBtn2, &QPushButton::clicked, this, [this] { BitBtn2Click(); });
    connect(BitBtn3, &QPushButton::clicked, this, [this] { BitBtn3Click(); });
    connect(BitBtn4, &QPushButton::clicked, this, &QDialog::accept);

    // The box starts with the stored items-per-page value, which SpeedButton1Click writes back.
    Edit1->setText(QString::number(ItemsPerPage()));
}

void TPieGraphDlg::SetData(const QStringList &keys, const QStringList &amountTexts,
                           const store::TLocaleFormats &formats)
{
    keys_ = keys;
    amounts_ = amountTexts;
    formats_ = formats;
    // Clearing filled_ makes the next show rebuild the chart from the new data. Data set while the
    // dialog is already visible waits for the next show.
    filled_ = false;
}

void TPieGraphDlg::SetTitle(const QString &title) { Chart1->SetTitle(title); }

void TPieGraphDlg::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Later shows of the same data keep the chart, its page and its settings as they were.
    if (!filled_)
        FormShow();
}

void TPieGraphDlg::FormShow()
{
    filled_ = true;
    const TGraphData data = BuildGraphData(keys_, amounts_, formats_);
    Chart1->BeginUpdate();
    // All three series are emptied before they are refilled, so a repeated fill does not add to
    // old points. Bars and lines share the same points, and the pie takes the slices.
    for (chart::TSeriesKind kind : {chart::TSeriesKind::Bar, chart::TSeriesKind::Line, chart::TSeriesKind::Pie})
        Chart1->ClearSeries(kind);
    for (const TGraphPoint &p : data.Points) {
        Chart1->AddPoint(chart::TSeriesKind::Bar, p.Value, p.Label);
        Chart1->AddPoint(chart::TSeriesKind::Line, p.Value, p.Label);
    }
    for (const TGraphPoint &p : data.Slices)
        Chart1->AddPoint(chart::TSeriesKind::Pie, p.Value, p.Label);
    Edit1->setText(QString::number(ItemsPerPage()));
    // Points per page are set before GraphTypeClick, because its UpdatePaging reads the page
    // count.
    Chart1->SetPointsPerPage(ItemsPerPage());
    GraphTypeClick();
    Chart1->EndUpdate();
}

void TPieGraphDlg::UpdatePaging()
{
    const bool pie = GraphPie->isChecked();
    // The pie shows all slices at once, so the paging buttons appear only for bars or lines with
    // more than one page.
    const bool paged = !pie && Chart1->PageCount() > 1;
    BitBtn1->setEnabled(Chart1->Page() > 1);
    BitBtn2->setEnabled(Chart1->Page() < Chart1->PageCount());
    BitBtn1->setVisible(paged);
    BitBtn2->setVisible(paged);
    // The legend counts from the first point on the page. For example, page 3 with 10 points per
    // page starts at 20.
    Chart1->SetLegendFirstValue(pie ? 0 : (Chart1->Page() - 1) * Chart1->PointsPerPage());
}

void TPieGraphDlg::GraphTypeClick()
{
    const bool pie = GraphPie->isChecked();
    Chart1->SetActiveSeries(pie ? chart::TSeriesKind::Pie
                                : GraphLines->isChecked() ? chart::TSeriesKind::Line
                                                          : chart::TSeriesKind::Bar);
    Chart1->SetAxesVisible(!pie);
    // X-axis labels and items per page apply only to charts with axes, so they are hidden for the
    // pie.
    for (QWidget *w : std::initializer_list<QWidget *>{XLabels, ItemsLabel, Edit1, SpeedButton1})
        w->setVisible(!pie);
    UpdatePaging();
}

void TPieGraphDlg::CheckBox1Click() { Chart1->Set3D(CheckBox1->isChecked()); }

void TPieGraphDlg::XLabelsClick()
{
    if (LabelsNone->isChecked())
        Chart1->SetBottomLabels(false, Chart1->BottomLabelsAngle());
    else
        Chart1->SetBottomLabels(true, LabelsVertical->isChecked() ? 90 : 0);
}

void TPieGraphDlg::SpeedButton1Click()
{
    const int items = ReadItemsPerPage(Edit1->text());
    // The normalised value is written back so the box shows what is applied. It is also stored so
    // that later fills use it.
    Edit1->setText(QString::number(items));
    ItemsPerPage() = items;
    Chart1->SetPointsPerPage(items);
    UpdatePaging();
}

void TPieGraphDlg::BitBtn1Click()
{
    Chart1->PreviousPage();
    // Paging is recomputed after each step so that Previous and Next are disabled at the first and
    // last pages.
    UpdatePaging();
}

void TPieGraphDlg::BitBtn2Click()
{
    Chart1->NextPage();
    UpdatePaging();
}

void TPieGraphDlg::BitBtn3Click()
{
    const QSizeF window = Chart1->size();
    // busy records whether the drawing callback ran, so the wait cursor is restored only when it
    // was set, and only once.
    bool busy = false;
    const print::TPrintResult result =
        print::RunPrintJob(this, windowTitle(), [this, window, &busy](print::TPrintDocument &document) {
            // The hourglass from the printer's choice to the end of the job.
            QApplication::setOverrideCursor(Qt::WaitCursor);
            busy = true;
            // The print area is derived from the paper rectangle and the chart's on-screen size.
            const QRectF rect = GraphPrintRect(document.PaperRect(), window);
            document.DrawPicture(rect, [this](QPainter &painter, const QRectF &r) { Chart1->DrawInto(painter, r); });
        });
    if (busy)
        QApplication::restoreOverrideCursor();
    // Only a failed job reports an error; any other result ends without a message.
    if (result == print::TPrintResult::Failed)
        messages_.Error(QStringLiteral("Printing failed."));
}

} // namespace qb::summary
