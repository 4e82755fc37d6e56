/*
 * Runs the summary window: choosing a field in ComboBox1 reads the record table through
 * ComputeSummary. ShowSummary then sorts the result, builds a fresh TSummaryTable and swaps it
 * into table_, which TSummaryModel shows in the grid by pointer. Long work goes through RunBusy,
 * which disables the window, shows a wait cursor and hands the work a serve function that
 * processes non-input events at most every 20 ms, while computing_ blocks re-entry and closing.
 * Graph and Print use the texts in table_, and the totals row follows the grid's columns.
 */
#include "summary_dlg.h"

#include "errors.h"
#include "messages.h"
#include "pie_graph_dlg.h"
#include "print_output.h"
#include "settings.h"
#include "table.h"
#include "tables.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTableView>
#include <QVBoxLayout>

namespace qb::summary {

namespace {

// The window system is served at least this often while the table is read.
constexpr int kServeIntervalMs = 20;

// Shown by CheckNotEmpty when Graph or Print is pressed with no items.
const QString kEmptyMessage =
    QStringLiteral("List Empty!\rYou have to select the field from Summary By list first.");

} // namespace

// The grid's contents: the summary table's rows under the header row.
class TSummaryModel : public QAbstractTableModel {
public:
    explicit TSummaryModel(QObject *parent) : QAbstractTableModel(parent) {}

    // Holds the pointer without owning it, so the table must outlive the model. The reset makes
    // views re-read rows and headers, so it is called again whenever the pointed-to table changes.
    void SetTable(const TSummaryTable *table)
    {
        beginResetModel();
        table_ = table;
        endResetModel();
    }

    int rowCount(const QModelIndex &parent = {}) const override
    {
        // Rows follow Keys; the other lists are filled alongside it, and value(r) yields an empty
        // text for a row past their end.
        return parent.isValid() || !table_ ? 0 : int(table_->Keys.size());
    }
    int columnCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : 4; }

    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!table_ || !index.isValid())
            return {};
        if (role == Qt::TextAlignmentRole)
            return int((index.column() == 0 ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter);
        if (role != Qt::DisplayRole)
            return {};
        const int r = index.row();
        switch (index.column()) {
        case 0: return table_->Keys.value(r);
        case 1: return table_->Counts.value(r);
        case 2: return table_->Amounts.value(r);
        default: return table_->Percents.value(r);
        }
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal)
            return {};
        if (role == Qt::TextAlignmentRole)
            return int((section == 0 ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter);
        if (role != Qt::DisplayRole)
            return {};
        // Header texts come from SummaryHeader for the current field label; value() gives an empty
        // text for a section it lacks.
        return SummaryHeader(table_ ? table_->Label : QString()).value(section);
    }

private:
    const TSummaryTable *table_ = nullptr;
};

TSummaryDlg::TSummaryDlg(const QString &tablePath, std::vector<TSummaryField> fields, store::TFilterState filter,
                         const store::TLocaleFormats &formats, store::TMessages &messages, QWidget *parent)
    : QDialog(parent), tablePath_(tablePath), fields_(std::move(fields)), filter_(filter), formats_(formats),
      messages_(messages)
{
    setWindowTitle(QStringLiteral("Summary"));
    setObjectName(QStringLiteral("SummaryDlg"));
    setProperty("helpTopic", kHelpTopic);
    resize(540, 460);

    auto *byLabel = new QLabel(QStringLiteral("Summary By:"), this);
    ComboBox1 = new QComboBox(this);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->setToolTip(QStringLiteral("Select 'Summary By' data field"));
    for (const TSummaryField &f : fields_)
        ComboBox1->addItem(f.Label, f.FieldNo);
    // No field starts chosen, so nothing is computed until the user picks one; index -1 also makes
    // ComboBox1Change return early.
    ComboBox1->setCurrentIndex(-1);
    byLabel->setBuddy(ComboBox1);

    model_ = new TSummaryModel(this);
    // The model points at table_ for the dialog's lifetime; ShowSummary replaces table_'s contents
    // and resets the model.
    model_->SetTable(&table_);
    StringGrid1 = new QTableView(this);
    StringGrid1->setObjectName(QStringLiteral("StringGrid1"));
    StringGrid1->setModel(model_);
    StringGrid1->verticalHeader()->hide();
    StringGrid1->verticalHeader()->setDefaultSectionSize(StringGrid1->fontMetrics().height() + 6);
    StringGrid1->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    StringGrid1->horizontalHeader()->setHighlightSections(false);
    StringGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    StringGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    StringGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    StringGrid1->setWordWrap(false);
    StringGrid1->setColumnWidth(0, 250);
    StringGrid1->setColumnWidth(1, 58);
    StringGrid1->setColumnWidth(2, 83);
    StringGrid1->setColumnWidth(3, 38);

    totals_ = new QWidget(this);
    totals_->setFixedHeight(fontMetrics().height() + 6);
    TotalLabel = new QLabel(QStringLiteral("Total:"), totals_);
    TotalCount = new QLabel(totals_);
    TotalAmount = new QLabel(totals_);
    TotalCount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    TotalAmount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QFont bold = TotalLabel->font();
    bold.setBold(true);
    for (QLabel *l : {TotalLabel, TotalCount, TotalAmount})
        l->setFont(bold);

    SortBy = new QGroupBox(QStringLiteral("Sort By"), this);
    SortByName = new QRadioButton(QStringLiteral("Name"), SortBy);
    SortByValue = new QRadioButton(QStringLiteral("Value"), SortBy);
    SortByName->setChecked(true);
    auto *sortLayout = new QHBoxLayout(SortBy);
    sortLayout->addWidget(SortByName);
    sortLayout->addWidget(SortByValue);

    auto button = [this](const QString &text, const QString &hint) {
        auto *b = new QPushButton(text, this);
        b->setToolTip(hint);
        // Not auto-default, so Enter in the dialog does not press these buttons.
        b->setAutoDefault(false);
        return b;
    };
    BitBtn1 = button(QStringLiteral("&Graph"), QStringLiteral("Display Graph"));
    BitBtn2 = button(QStringLiteral("&Print"), QStringLiteral("Print Summary"));
    OKBtn = button(QStringLiteral("&Close"), QStringLiteral("Close Summary Window"));
    HelpBtn = button(QStringLiteral("&Help"), QString());
    // Graph and Print stay disabled until a computed summary allows them.
    BitBtn1->setEnabled(false);
    BitBtn2->setEnabled(false);

    auto *top = new QHBoxLayout;
    top->addWidget(byLabel);
    top->addWidget(ComboBox1, 1);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(SortBy);
    bottom->addStretch(1);
    bottom->addWidget(BitBtn1);
    bottom->addWidget(BitBtn2);
    bottom->addWidget(OKBtn);
    bottom->addWidget(HelpBtn);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(StringGrid1, 1);
    layout->addWidget(totals_);
    layout->addLayout(bottom);

    // activated fires only on a user choice, not on programmatic index changes.
    connect(ComboBox1, &QComboBox::activated, this, [this] { ComboBox1Change(); });
    // The two radio buttons are exclusive, so a click on either toggles SortByName, and one
    // connection serves both.
    connect(SortByName, &QRadioButton::toggled, this, [this] { SortByClick(); });
    connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    connect(BitBtn2, &QPushButton::clicked, this, [this] { BitBtn2Click(); });
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(HelpBtn, &QPushButton::clicked, this, [this] {
        if (ShowHelp)
            ShowHelp(kHelpTopic);
    });
    // The totals labels follow column resizes and horizontal scrolling.
    connect(StringGrid1->horizontalHeader(), &QHeaderView::sectionResized, this, [this] { PlaceTotals(); });
    connect(StringGrid1->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] { PlaceTotals(); });
}

TSummaryDlg::~TSummaryDlg() = default;

void TSummaryDlg::ComboBox1Change()
{
    const int i = ComboBox1->currentIndex();
    if (i < 0 || computing_)
        return;
    const int fieldNo = ComboBox1->itemData(i).toInt();
    QString failure;
    // Exceptions are caught inside the work so RunBusy always restores the cursor and the window.
    // ComputeSummary leaves summary_ empty after a failure, so the empty result is still shown
    // under the chosen label.
    RunBusy([&](const TServeFn &serve) {
        try {
            ComputeSummary(tablePath_.toStdString(), fieldNo, filter_, summary_, serve, formats_);
        } catch (const std::exception &e) {
            failure = QString::fromStdString(e.what());
        }
        table_.Label = ComboBox1->itemText(i);
        ShowSummary(serve);
    });
    BitBtn2->setEnabled(summary_.CanPrint());
    BitBtn1->setEnabled(summary_.CanGraph());
    // The error appears only once the window is enabled again.
    if (!failure.isEmpty())
        messages_.Error(failure);
}

void TSummaryDlg::SortByClick()
{
    // Re-sorts and redisplays the summary already read, without reading the table again.
    if (!computing_)
        RunBusy([this](const TServeFn &serve) { ShowSummary(serve); });
}

void TSummaryDlg::RunBusy(const std::function<void(const TServeFn &)> &work)
{
    // computing_ is set first so closeEvent and the handlers refuse while the work runs.
    computing_ = true;
    // The window stays painted while the work runs; input waits.
    setEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QElapsedTimer sinceTurn;
    sinceTurn.start();
    // serve holds sinceTurn by reference, so it is valid only during this call of work.
    const TServeFn serve = [&sinceTurn] {
        if (sinceTurn.elapsed() >= kServeIntervalMs) {
            // User input is excluded, so clicks and keys wait until the work ends while paints
            // still happen. Even when work calls serve on every record, events are processed only
            // once 20 ms have passed.
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            sinceTurn.restart();
        }
    };
    // Nothing here catches, so work must not throw, or the window would stay disabled under the
    // wait cursor.
    work(serve);
    QApplication::restoreOverrideCursor();
    setEnabled(true);
    computing_ = false;
}

void TSummaryDlg::ShowSummary(const TServeFn &serve)
{
    // Sorting reorders summary_ itself, so the order persists until the next sort or computation.
    summary_.Sort(SortByValue->isChecked() ? TSummaryOrder::Value : TSummaryOrder::Name, serve);
    // The grid keeps showing the old rows until the new ones are complete.
    TSummaryTable table;
    // FillTable leaves Label as it is, so the current one is carried over.
    table.Label = table_.Label;
    summary_.FillTable(table, formats_, serve);
    table_ = std::move(table);
    // The pointer is unchanged but the contents are new, so the model is reset for the grid to
    // re-read them.
    model_->SetTable(&table_);
    TotalCount->setText(table_.TotalCount);
    TotalAmount->setText(table_.TotalAmount);
    FitColumns();
}

bool TSummaryDlg::CheckNotEmpty()
{
    if (summary_.Count() > 0)
        return true;
    messages_.Information(kEmptyMessage);
    return false;
}

void TSummaryDlg::BitBtn1Click()
{
    if (!CheckNotEmpty())
        return;
    // The graph gets the displayed amount texts, read back with formats_, not the exact amounts. A
    // RunGraph hook, when set, runs the dialog instead of a plain modal exec.
    TPieGraphDlg graph(messages_, this);
    graph.SetData(table_.Keys, table_.Amounts, formats_);
    graph.SetTitle(QStringLiteral("Summary By ") + table_.Label);
    if (RunGraph)
        RunGraph(graph);
    else
        graph.exec();
}

void TSummaryDlg::BitBtn2Click()
{
    if (!CheckNotEmpty())
        return;
    // busy records whether RunPrintJob called the builder, so the wait cursor is restored only
    // when it was set, and once.
    bool busy = false;
    // The report is built from a copy of the rows as shown when Print was pressed.
    const TSummaryTable table = table_;
    const print::TPrintResult result =
        print::RunPrintJob(this, windowTitle(), [&table, &busy](print::TPrintDocument &document) {
            QApplication::setOverrideCursor(Qt::WaitCursor);
            busy = true;
            BuildSummaryReport(document, table);
        });
    if (busy)
        QApplication::restoreOverrideCursor();
    if (result == print::TPrintResult::Failed)
        messages_.Error(QStringLiteral("Printing failed."));
}

void TSummaryDlg::FitColumns()
{
    // The first column takes what the other three leave, less 26 pixels.
    const int others = StringGrid1->columnWidth(1) + StringGrid1->columnWidth(2) + StringGrid1->columnWidth(3);
    // Example: a 500-pixel grid with the other columns at 58, 83 and 38 gives 500 - 179 - 26 =
    // 295; the first column never drops below 80.
    StringGrid1->setColumnWidth(0, std::max(80, StringGrid1->width() - others - 26));
    PlaceTotals();
}

void TSummaryDlg::PlaceTotals()
{
    const int x0 = StringGrid1->x() + StringGrid1->frameWidth();
    const int h = totals_->height();
    // A column's rectangle starts at its viewport position, which shifts with horizontal
    // scrolling, offset by the grid's position and frame.
    auto column = [&](int c) {
        return QRect(x0 + StringGrid1->columnViewportPosition(c), 0, StringGrid1->columnWidth(c), h);
    };
    // Labels are inset 4 pixels on their text side; the percent column has no total.
    TotalLabel->setGeometry(column(0).adjusted(4, 0, 0, 0));
    TotalCount->setGeometry(column(1).adjusted(0, 0, -4, 0));
    TotalAmount->setGeometry(column(2).adjusted(0, 0, -4, 0));
}

void TSummaryDlg::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    FitColumns();
}

void TSummaryDlg::closeEvent(QCloseEvent *event)
{
    // Closing is refused while work runs, since that work still uses the dialog's members.
    if (computing_) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void TSummaryDlg::keyPressEvent(QKeyEvent *event)
{
    // F1 shows help only when a handler is set; otherwise the key gets the dialog's default
    // handling.
    if (event->key() == Qt::Key_F1 && ShowHelp) {
        ShowHelp(kHelpTopic);
        return;
    }
    QDialog::keyPressEvent(event);
}

std::vector<TSummaryField> SummaryFieldsOf(const std::vector<engine::FieldDescriptor> &fields,
                                           const QStringList &labels)
{
    std::vector<TSummaryField> out;
    for (int f : SummaryFields(fields)) {
        // User field f has label f - SystemFieldCount; a missing or empty label falls back to the
        // engine's field name.
        const int line = f - store::SystemFieldCount;
        QString label = line < labels.size() ? labels[line] : QString();
        if (label.isEmpty())
            label = QString::fromStdString(fields[size_t(f)].name);
        out.push_back({f, label});
    }
    return out;
}

void RunSummary(QWidget *parent, store::TMessages &messages, const std::function<void(int)> &showHelp)
{
    store::TTableSet *tables = store::CurrentTables();
    // Without current tables or an active record table, nothing opens.
    if (!tables || !tables->RecordTable.Active())
        return;
    store::TTable &table = tables->RecordTable;
    // The dialog gets the table path, filter state and formats as they are now, and reads the file
    // itself.
    TSummaryDlg dialog(table.Path(), SummaryFieldsOf(table.Cursor().fields(), store::FieldLabels()),
                       store::FilterList().FilterState, store::FilterList().Formats, messages, parent);
    dialog.ShowHelp = showHelp;
    dialog.exec();
}

} // namespace qb::summary
