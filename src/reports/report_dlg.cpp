/*
 * Dialogs for standard reports: TPrtDlg picks between a report and labels, TReportDlg edits the
 * shared current TReportRec over five stacked pages and runs it, TRepLoadDlg loads or deletes
 * named templates, TReportForm shows printing progress and TPreviewForm shows pages from the work
 * file. TReportDlg keeps the definition in its controls; WindowToDef copies them into the
 * definition before a print, preview or save, and DefToWindow copies it back after a load or a
 * run. A run is handed as a callback to the status or preview window, which starts it once shown
 * and lets window events through from its page and working callbacks, so Cancel and Stop stay
 * served. RunReportWindow opens TReportDlg on the open record table.
 */
#include "report_dlg.h"

#include "dialog_parts.h"
#include "filter_list.h"
#include "messages.h"
#include "print_document.h"
#include "print_status.h"
#include "report_pages.h"
#include "settings.h"
#include "sort_order.h"
#include "tables.h"
#include "table.h"
#include "errors.h"

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTabBar>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace qb::reports {

using dialogs::Check;
using dialogs::RadioGroup;
using dialogs::StyleText;
using dialogs::TWorkFileGuard;

namespace {

constexpr int kReportHelpTopic = 24;
constexpr int kLoadHelpTopic = 100;
constexpr int kPreviewHelpTopic = 55;
// Item data of the included fields: the width in hundredths of the current units, and the field's
// 0-based row in the field list.
constexpr int kWidthRole = Qt::UserRole;
constexpr int kFieldRole = Qt::UserRole + 1;

// The separator can be empty, which is why UnitsText falls back to '.'.
QString DecimalSeparator() { return store::FilterList().Formats.DecimalSeparator; }

// With ',' as separator, 8.5 shows as "8,5".
QString UnitsText(double value) { return FormatUnits(value, DecimalSeparator().isEmpty() ? QLatin1Char('.') : DecimalSeparator()[0]); }

// The font colours offered, as 0x00BBGGRR.
struct TNamedColour {
    const char *Name;
    qint32 Bgr;
};
// Values are 0x00BBGGRR, so pure red is 0x0000FF; ShowFont may add one "Custom" entry after these
// sixteen.
constexpr TNamedColour kFontColours[] = {
    {"Black", 0x000000},  {"Maroon", 0x000080}, {"Green", 0x008000}, {"Olive", 0x008080},
    {"Navy", 0x800000},   {"Purple", 0x800080}, {"Teal", 0x808000},  {"Gray", 0x808080},
    {"Silver", 0xC0C0C0}, {"Red", 0x0000FF},    {"Lime", 0x00FF00},  {"Yellow", 0x00FFFF},
    {"Blue", 0xFF0000},   {"Fuchsia", 0xFF00FF}, {"Aqua", 0xFFFF00}, {"White", 0xFFFFFF},
};

// The low byte is red: 0x0000FF gives QColor(255, 0, 0).
QColor ColourOfBgr(qint32 bgr) { return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF); }

QIcon Swatch(const QColor &colour)
{
    // A 14 by 14 swatch with a one-pixel black frame.
    QPixmap pixmap(14, 14);
    pixmap.fill(colour);
    QPainter p(&pixmap);
    p.setPen(Qt::black);
    p.drawRect(0, 0, 13, 13);
    return QIcon(pixmap);
}

// A small sheet of paper with lines of text, upright or on its side.
QPixmap PagePicture(bool landscape)
{
    // Width and height swap for landscape, and the sheet is centred in the 48 by 48 picture.
    const QSize page = landscape ? QSize(44, 32) : QSize(32, 44);
    QPixmap pixmap(48, 48);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    const QRect sheet(QPoint((48 - page.width()) / 2, (48 - page.height()) / 2), page);
    const int fold = 7;
    // The outline cuts the top right corner by `fold` pixels; the polyline below draws the
    // turned-down flap.
    const QPolygon outline({sheet.topLeft(), QPoint(sheet.right() - fold, sheet.top()),
                            QPoint(sheet.right(), sheet.top() + fold), sheet.bottomRight(), sheet.bottomLeft()});
    p.setPen(Qt::black);
    p.setBrush(Qt::white);
    p.drawPolygon(outline);
    p.drawPolyline(QPolygon({QPoint(sheet.right() - fold, sheet.top()),
                             QPoint(sheet.right() - fold, sheet.top() + fold),
                             QPoint(sheet.right(), sheet.top() + fold)}));
    p.setPen(QColor(90, 90, 160));
    // Ruled lines every 4 pixels, starting below the flap and ending 3 pixels above the bottom
    // edge.
    for (int y = sheet.top() + fold + 4; y < sheet.bottom() - 3; y += 4)
        p.drawLine(sheet.left() + 4, y, sheet.right() - 4, y);
    return pixmap;
}

QLineEdit *NumberEdit(QWidget *parent)
{
    auto *edit = new QLineEdit(parent);
    const QString sep = QRegularExpression::escape(DecimalSeparator());
    // The separator is escaped because '.' is a pattern character; the pattern accepts digits with
    // at most one separator, so "12", "12.5", "12." and "" pass while "-1" or "1e2" are refused.
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*(%1[0-9]*)?").arg(sep)), edit));
    return edit;
}

} // namespace

// ------------------------------------------------------------------ TPrtDlg

TPrtDlg::TPrtDlg(const QString &caption, bool labelsAvailable, QWidget *parent) : QDialog(parent)
{
    setWindowTitle(caption);
    auto *layout = new QVBoxLayout(this);
    ReportType = RadioGroup(this, layout, QStringLiteral("Report Type"),
                            {QStringLiteral("Standard Report"), QStringLiteral("Labels")});
    // Standard Report starts checked, and Labels can be chosen only when `labelsAvailable`.
    Check(ReportType, 0);
    ReportType->button(1)->setEnabled(labelsAvailable);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

TPrtDlg::TChoice TPrtDlg::Choice() const
{
    // Any close other than OK counts as Cancel, whatever radio is checked.
    if (result() != QDialog::Accepted)
        return Cancel;
    return ReportType->checkedId() == 1 ? Labels : Report;
}

// ------------------------------------------------------------------ printing

TPrinterChooser &PrinterChooser()
{
    // A static returned by reference, so a chooser assigned through it stays in place for every
    // later print; the default shows Qt's print dialog with printing to a file offered.
    static TPrinterChooser chooser = [](QPrinter &printer, QWidget *parent) {
        QPrintDialog dialog(&printer, parent);
        dialog.setOptions(QAbstractPrintDialog::PrintToFile);
        return dialog.exec() == QDialog::Accepted;
    };
    return chooser;
}

bool CanPrint()
{
    // A PDF file can always be written.
    return true;
}

// ------------------------------------------------------------------ TReportDlg

TReportDlg::TReportDlg(TReportRec &current, TReportContext context, store::TMessages &messages, QWidget *parent)
    : QDialog(parent), current_(current), context_(std::move(context)), messages_(messages)
{
    // The title tells one-record mode apart.
    setWindowTitle(context_.OneRecord ? QStringLiteral("Print Report - One Record") : QStringLiteral("Print Report"));
    auto *main = new QVBoxLayout(this);
    Pages = new QStackedWidget(this);
    main->addWidget(Pages);
    const QStringList titles = {QStringLiteral("Fields"), QStringLiteral("Options"), QStringLiteral("Page"),
                                QStringLiteral("Fonts"), QStringLiteral("Title")};
    // The five pages are created in the order of `titles`, so tab index, page index and the
    // builders below line up.
    for (int i = 0; i < titles.size(); ++i)
        Pages->addWidget(new QWidget(Pages));
    BuildFieldsPage(Pages->widget(0));
    BuildOptionsPage(Pages->widget(1));
    BuildPagePage(Pages->widget(2));
    BuildFontsPage(Pages->widget(3));
    BuildTitlePage(Pages->widget(4));

    const dialogs::TPageTabs tabs = dialogs::AddPageTabs(this, main, titles);
    TabSet = tabs.Tabs;
    PrevBtn = tabs.Prev;
    NextBtn = tabs.Next;
    // Tabs and the Prev and Next buttons all go through SetPage, which keeps the three in step.
    connect(TabSet, &QTabBar::currentChanged, this, &TReportDlg::SetPage);
    connect(PrevBtn, &QPushButton::clicked, this, [this] { SetPage(Pages->currentIndex() - 1); });
    connect(NextBtn, &QPushButton::clicked, this, [this] { SetPage(Pages->currentIndex() + 1); });

    auto *buttons = new QHBoxLayout;
    CloseBtn = new QPushButton(QStringLiteral("&Close"), this);
    auto *help = new QPushButton(QStringLiteral("&Help"), this);
    PrintBtn = new QPushButton(QStringLiteral("&Print"), this);
    SelectBtn = new QPushButton(QStringLiteral("S&elect"), this);
    PreviewBtn = new QPushButton(QStringLiteral("Pre&view"), this);
    LoadBtn = new QPushButton(QStringLiteral("&Load"), this);
    SaveBtn = new QPushButton(QStringLiteral("&Save"), this);
    for (QPushButton *b : {PrintBtn, PreviewBtn, SelectBtn, LoadBtn, SaveBtn, help, CloseBtn}) {
        // With autoDefault off, taking focus does not make a button the dialog's default.
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    main->addLayout(buttons);
    connect(CloseBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(help, &QPushButton::clicked, this, [this] {
        // Help does nothing unless a ShowHelp handler was set.
        if (ShowHelp)
            ShowHelp(kReportHelpTopic);
    });
    connect(PrintBtn, &QPushButton::clicked, this, &TReportDlg::PrintClick);
    connect(PreviewBtn, &QPushButton::clicked, this, &TReportDlg::PreviewClick);
    connect(SelectBtn, &QPushButton::clicked, this, &TReportDlg::SelectClick);
    connect(LoadBtn, &QPushButton::clicked, this, &TReportDlg::LoadClick);
    connect(SaveBtn, &QPushButton::clicked, this, &TReportDlg::SaveClick);

    // Replaceable hooks: the defaults ask for a template name with a dialog and run the preview
    // modally.
    AskTemplateName = [this] { return dialogs::AskTemplateNameDialog(this); };
    ShowPreview = [](TPreviewForm &preview) { preview.exec(); };

    // The controls are filled from the definition before the first page is shown.
    DefToWindow();
    SetPage(0);
}

TReportDlg::~TReportDlg() = default;

// Radio id 1 is centimetres.
bool TReportDlg::Centimetres() const { return RadioGroup1->checkedId() == 1; }

void TReportDlg::BuildFieldsPage(QWidget *page)
{
    auto *grid = new QGridLayout(page);
    grid->addWidget(new QLabel(QStringLiteral("Data Fields"), page), 0, 0, 1, 3);
    const dialogs::TFieldLists lists = dialogs::AddFieldLists(page, grid, 1, context_.Labels);
    ListBox1 = lists.All;
    ListBox2 = lists.Included;
    QVBoxLayout *middle = lists.Buttons;
    IncludeBtn = dialogs::AddFieldButton(page, middle, QStringLiteral(">"), QStringLiteral("Include Selected Field"));
    IncAllBtn = dialogs::AddFieldButton(page, middle, QStringLiteral(">>"), QStringLiteral("Include All Fields"));
    ExcludeBtn = dialogs::AddFieldButton(page, middle, QStringLiteral("<"), QStringLiteral("Exclude Selected Field"));
    ExAllBtn = dialogs::AddFieldButton(page, middle, QStringLiteral("<<"), QStringLiteral("Exclude All Fields"));
    MoveUpBtn = dialogs::AddFieldButton(page, middle, QStringLiteral("Move Up"));
    MoveDownBtn = dialogs::AddFieldButton(page, middle, QStringLiteral("Move Down"));
    middle->addStretch();
    auto *widthRow = new QHBoxLayout;
    widthRow->addWidget(new QLabel(QStringLiteral("Width:"), page));
    FieldWidthEd = NumberEdit(page);
    FieldWidthEd->setToolTip(QStringLiteral("Selected Field Width in Units (only for Column Report Layout)"));
    widthRow->addWidget(FieldWidthEd);
    grid->addLayout(widthRow, 3, 2);

    connect(IncludeBtn, &QPushButton::clicked, this, [this] {
        // No field selected in the full list means nothing to include.
        const int row = ListBox1->currentRow();
        if (row < 0)
            return;
        Include(row, true);
        // Moving the selection one row on lets repeated clicks include consecutive fields.
        if (row + 1 < ListBox1->count())
            ListBox1->setCurrentRow(row + 1);
        UpdateButtons();
    });
    connect(IncAllBtn, &QPushButton::clicked, this, [this] {
        // Clearing first means the included fields are rebuilt in list order with default widths,
        // losing any order and widths set by hand.
        ListBox2->clear();
        for (int i = 0; i < ListBox1->count(); ++i)
            Include(i, false);
        ListBox2->setCurrentRow(0);
        UpdateButtons();
    });
    connect(ExcludeBtn, &QPushButton::clicked, this, [this] {
        const int row = ListBox2->currentRow();
        if (row < 0)
            return;
        // The taken item is freed; the selection stays at the same row, or the last row, and
        // becomes -1 once the list is empty.
        delete ListBox2->takeItem(row);
        ListBox2->setCurrentRow(std::min(row, ListBox2->count() - 1));
        UpdateButtons();
    });
    connect(ExAllBtn, &QPushButton::clicked, this, [this] {
        ListBox2->clear();
        FieldWidthEd->clear();
        UpdateButtons();
    });
    // A move past either end does nothing; taking and reinserting the item keeps its width and
    // field data.
    auto move = [this](int by) {
        const int row = ListBox2->currentRow();
        const int to = row + by;
        if (row < 0 || to < 0 || to >= ListBox2->count())
            return;
        QListWidgetItem *item = ListBox2->takeItem(row);
        ListBox2->insertItem(to, item);
        ListBox2->setCurrentRow(to);
    };
    connect(MoveUpBtn, &QPushButton::clicked, this, [move] { move(-1); });
    connect(MoveDownBtn, &QPushButton::clicked, this, [move] { move(1); });
    // Selecting an included field shows its width, and typing in the edit writes the width back to
    // that field.
    connect(ListBox2, &QListWidget::currentRowChanged, this, &TReportDlg::ShowSelectedWidth);
    connect(FieldWidthEd, &QLineEdit::textEdited, this, &TReportDlg::WidthEdited);
}

void TReportDlg::Include(int labelIndex, bool select)
{
    // A label already included, compared case-insensitively, is not added a second time.
    const QString label = ListBox1->item(labelIndex)->text();
    for (int i = 0; i < ListBox2->count(); ++i)
        if (ListBox2->item(i)->text().compare(label, Qt::CaseInsensitive) == 0)
            return;
    // The descriptor of a field sits two places after its row in the full list; a row with no
    // descriptor there is treated as type 'C'.
    const int fieldNo = labelIndex + 2;
    const char type = fieldNo < int(context_.Fields.size()) ? context_.Fields[size_t(fieldNo)].type : 'C';
    auto *item = new QListWidgetItem(label);
    // The starting width depends on the field type and the units checked now.
    item->setData(kWidthRole, DefaultColumnWidth(type, Centimetres()));
    item->setData(kFieldRole, labelIndex);
    ListBox2->addItem(item);
    if (select)
        ListBox2->setCurrentItem(item);
}

void TReportDlg::UpdateButtons()
{
    // Include buttons need fields to choose from; every other action, Print, Preview and Save
    // among them, needs at least one included field.
    const bool any = ListBox2->count() > 0;
    IncludeBtn->setEnabled(ListBox1->count() > 0);
    IncAllBtn->setEnabled(ListBox1->count() > 0);
    for (QPushButton *b : {ExcludeBtn, ExAllBtn, PrintBtn, PreviewBtn, SaveBtn, MoveUpBtn, MoveDownBtn})
        if (b)
            b->setEnabled(any);
}

void TReportDlg::ShowSelectedWidth()
{
    // Widths apply only to the column layout, so the rows layout shows "not used".
    if (LayoutRG && LayoutRG->checkedId() == 1) {
        FieldWidthEd->setText(QStringLiteral("not used"));
        return;
    }
    QListWidgetItem *item = ListBox2->currentItem();
    // Stored hundredths are shown in units: 150 shows as "1.5".
    FieldWidthEd->setText(item ? UnitsText(item->data(kWidthRole).toInt() / 100.0) : QString());
}

void TReportDlg::WidthEdited(const QString &text)
{
    QString t = text;
    const int sep = t.indexOf(DecimalSeparator());
    // At most two decimals are kept, matching the hundredths stored: "1.257" becomes "1.25";
    // setting the text from code does not raise textEdited again.
    if (sep >= 0 && t.size() - sep - 1 > 2) {
        t.truncate(sep + 3);
        FieldWidthEd->setText(t);
    }
    if (QListWidgetItem *item = ListBox2->currentItem())
        item->setData(kWidthRole, std::clamp(RoundEven(ReadUnits(t) * 100), 0, 65535));
}

void TReportDlg::BuildOptionsPage(QWidget *page)
{
    auto *layout = new QGridLayout(page);
    auto *col1 = new QVBoxLayout, *col2 = new QVBoxLayout;
    layout->addWidget(new QLabel(QStringLiteral("Report Options"), page), 0, 0, 1, 2);
    layout->addLayout(col1, 1, 0);
    layout->addLayout(col2, 1, 1);
    LabelsRG = RadioGroup(page, col1, QStringLiteral("Field Names"),
                          {QStringLiteral("Print Field Names"), QStringLiteral("Don't Print Field Names")});
    LayoutRG = RadioGroup(page, col1, QStringLiteral("Report Layout"),
                          {QStringLiteral("Fields In Columns"), QStringLiteral("Fields In Rows")});
    GridRG = RadioGroup(page, col1, QStringLiteral("Grid"), {QStringLiteral("Print Grid"), QStringLiteral("Don't Print Grid")});
    RadioGroup1 = RadioGroup(page, col2, QStringLiteral("Units Of Measure"),
                             {QStringLiteral("inches"), QStringLiteral("centimeters")});
    TotalRG = RadioGroup(page, col2, QStringLiteral("Totals"),
                         {QStringLiteral("Total Numeric Fields"), QStringLiteral("Don't Total Numeric Fields")},
                         &TotalBox);
    bool numeric = false;
    // The Totals choice is shown only when a field is of type 'F' or 'Y', or 'N' with decimals.
    for (const engine::FieldDescriptor &f : context_.Fields)
        numeric = numeric || f.type == 'F' || f.type == 'Y' || (f.type == 'N' && f.decimals > 0);
    TotalBox->setVisible(numeric);
    col2->addStretch();
    // Only clicks reach these handlers; DefToWindow calls LayoutChanged itself.
    connect(LayoutRG, &QButtonGroup::idClicked, this, &TReportDlg::LayoutChanged);
    connect(RadioGroup1, &QButtonGroup::idClicked, this, &TReportDlg::UnitsChanged);
}

void TReportDlg::LayoutChanged()
{
    const bool rows = LayoutRG->checkedId() == 1;
    // The rows layout forces "Don't Print Grid" and locks the grid choice and the width edit.
    Check(GridRG, rows ? 1 : 0);
    for (QAbstractButton *b : GridRG->buttons())
        b->setEnabled(!rows);
    FieldWidthEd->setEnabled(!rows);
    ShowSelectedWidth();
}

void TReportDlg::UnitsChanged()
{
    // `units_` holds the units the values are in now, so clicking the already checked unit
    // converts nothing; `filling_` keeps a refill from converting.
    if (filling_ || RadioGroup1->checkedId() == units_)
        return;
    const bool toCm = RadioGroup1->checkedId() == 1;
    units_ = RadioGroup1->checkedId();
    for (int i = 0; i < ListBox2->count(); ++i) {
        QListWidgetItem *item = ListBox2->item(i);
        const int w = item->data(kWidthRole).toInt();
        // Column widths convert in hundredths: 150 inches-hundredths becomes 381.
        item->setData(kWidthRole, toCm ? WidthToCentimetres(w) : WidthToInches(w));
    }
    const double f = toCm ? 2.54 : kInchesPerCm;
    // Margins and sizes convert as numbers: a 1 inch margin becomes "2.54"; text that does not
    // convert becomes "0".
    for (QLineEdit *e : {LeftEd, RightEd, TopEd, BottomEd, WidthEd, HeightEd})
        e->setText(UnitsText(ReadUnits(e->text()) * f));
    // The converted size becomes the remembered custom size, so switching to Custom later keeps
    // the new units.
    customWidth_ = WidthEd->text();
    customHeight_ = HeightEd->text();
    // A standard paper then gets its exact size in the new units instead of a converted, possibly
    // rounded, one.
    PaperChanged(); // exact sizes for the standard papers
    ShowSelectedWidth();
}

void TReportDlg::BuildPagePage(QWidget *page)
{
    auto *layout = new QGridLayout(page);
    layout->addWidget(new QLabel(QStringLiteral("Page Settings"), page), 0, 0, 1, 3);
    auto *margins = new QGroupBox(QStringLiteral("Margins in Units"), page);
    auto *mg = new QGridLayout(margins);
    LeftEd = NumberEdit(margins);
    RightEd = NumberEdit(margins);
    TopEd = NumberEdit(margins);
    BottomEd = NumberEdit(margins);
    const QList<QPair<QString, QLineEdit *>> medits = {{QStringLiteral("Left:"), LeftEd},
                                                        {QStringLiteral("Right:"), RightEd},
                                                        {QStringLiteral("Top:"), TopEd},
                                                        {QStringLiteral("Bottom:"), BottomEd}};
    for (int i = 0; i < medits.size(); ++i) {
        mg->addWidget(new QLabel(medits[i].first, margins), i, 0);
        mg->addWidget(medits[i].second, i, 1);
    }
    layout->addWidget(margins, 1, 0);
    auto *size = new QGroupBox(QStringLiteral("Page Size in Units"), page);
    auto *sg = new QVBoxLayout(size);
    auto *wh = new QGridLayout;
    WidthEd = NumberEdit(size);
    HeightEd = NumberEdit(size);
    wh->addWidget(new QLabel(QStringLiteral("Width:"), size), 0, 0);
    wh->addWidget(WidthEd, 0, 1);
    wh->addWidget(new QLabel(QStringLiteral("Height:"), size), 1, 0);
    wh->addWidget(HeightEd, 1, 1);
    sg->addLayout(wh);
    QWidget *sizeBox = nullptr;
    SizeRG = RadioGroup(size, sg, QString(),
                        {QStringLiteral("Letter"), QStringLiteral("Legal"), QStringLiteral("A4"),
                         QStringLiteral("Envelope #10"), QStringLiteral("Custom")},
                        &sizeBox);
    sizeBox->setToolTip(QStringLiteral("Some Page Sizes may not be accepted by your Printer"));
    layout->addWidget(size, 1, 1);
    auto *orientation = new QVBoxLayout;
    QWidget *orientationBox = nullptr;
    OrientationRG = RadioGroup(page, orientation, QStringLiteral("Page Orientation"),
                               {QStringLiteral("Portrait"), QStringLiteral("Landscape")}, &orientationBox);
    OrientationImage = new QLabel(orientationBox);
    OrientationImage->setAlignment(Qt::AlignCenter);
    OrientationImage->setFixedSize(52, 52);
    // The picture goes into the orientation group's own layout, under its two radios.
    static_cast<QVBoxLayout *>(orientationBox->layout())->addWidget(OrientationImage, 0, Qt::AlignHCenter);
    connect(OrientationRG, &QButtonGroup::idToggled, this, [this](int, bool on) {
        if (on)
            ShowOrientation();
    });
    orientation->addStretch();
    layout->addLayout(orientation, 1, 2);
    connect(SizeRG, &QButtonGroup::idClicked, this, [this] {
        // Before a standard paper's size replaces the size edits, their text is kept as the custom
        // size for a later return to Custom.
        if (SizeRG->checkedId() != kPaperCustom) {
            customWidth_ = WidthEd->text();
            customHeight_ = HeightEd->text();
        }
        PaperChanged();
    });
}

void TReportDlg::ShowOrientation()
{
    const bool landscape = OrientationRG->checkedId() == 1;
    OrientationImage->setPixmap(PagePicture(landscape));
    OrientationImage->setToolTip(landscape ? QStringLiteral("Landscape") : QStringLiteral("Portrait"));
}

void TReportDlg::PaperChanged()
{
    const int paper = SizeRG->checkedId();
    const bool cm = Centimetres();
    const double f = cm ? 2.54 : 1;
    QString w, h;
    switch (paper) {
    // Letter is 8.5 by 11 inches, 21.59 by 27.94 centimetres after the factor.
    case kPaperLetter: w = UnitsText(8.5 * f), h = UnitsText(11 * f); break;
    case kPaperLegal: w = UnitsText(8.5 * f), h = UnitsText(14 * f); break;
    case kPaperA4:
        // A4 takes its exact values in both units, 21 by 29.7 centimetres.
        w = cm ? UnitsText(21) : UnitsText(8.26771653543307);
        h = cm ? UnitsText(29.7) : UnitsText(11.6929133858268);
        break;
    case kPaperEnvelope10: w = UnitsText(9.5 * f), h = UnitsText(4.125 * f); break;
    default:
        // Custom restores the remembered size, or keeps the edits' text when nothing was
        // remembered.
        if (!customWidth_.isEmpty())
            w = customWidth_;
        else
            w = WidthEd->text();
        if (!customHeight_.isEmpty())
            h = customHeight_;
        else
            h = HeightEd->text();
        break;
    }
    WidthEd->setText(w);
    HeightEd->setText(h);
    const bool custom = paper == kPaperCustom;
    // The size edits can be typed in only for Custom.
    for (QLineEdit *e : {WidthEd, HeightEd}) {
        e->setReadOnly(!custom);
        e->setEnabled(custom);
    }
}

void TReportDlg::BuildFontsPage(QWidget *page)
{
    auto *layout = new QGridLayout(page);
    FontEd = new QLineEdit(page);
    StyleEd = new QLineEdit(page);
    SizeEd = new QLineEdit(page);
    const QList<QPair<QString, QLineEdit *>> rows = {
        {QStringLiteral("Font:"), FontEd}, {QStringLiteral("Style:"), StyleEd}, {QStringLiteral("Size:"), SizeEd}};
    for (int i = 0; i < rows.size(); ++i) {
        rows[i].second->setReadOnly(true);
        layout->addWidget(new QLabel(rows[i].first, page), i, 0);
        layout->addWidget(rows[i].second, i, 1);
    }
    FontColorCB = new QComboBox(page);
    FontColorCB->setToolTip(QStringLiteral("Font Color"));
    for (const TNamedColour &c : kFontColours)
        FontColorCB->addItem(Swatch(ColourOfBgr(c.Bgr)), QString::fromLatin1(c.Name), int(c.Bgr));
    layout->addWidget(new QLabel(QStringLiteral("Color:"), page), 3, 0);
    layout->addWidget(FontColorCB, 3, 1);
    connect(FontColorCB, &QComboBox::activated, this, [this](int index) {
        // Only a user's choice arrives here; the entry's data is the 0x00BBGGRR value kept in
        // `fontColour_`.
        fontColour_ = FontColorCB->itemData(index).toInt();
        ShowFont();
    });
    FontBtn = new QPushButton(QStringLiteral("Change Font"), page);
    FontBtn->setAutoDefault(false);
    layout->addWidget(FontBtn, 4, 1);
    layout->setRowStretch(5, 1);
    connect(FontBtn, &QPushButton::clicked, this, [this] {
        const std::optional<QFont> chosen =
            dialogs::AskFont(this, dialogs::StyledFont(fontName_, fontSize_, fontStyle_));
        if (!chosen)
            return;
        fontName_ = chosen->family();
        // QFont::pointSize is -1 for a font sized in pixels, so the size is kept at 1 or more.
        fontSize_ = std::max(1, chosen->pointSize());
        fontStyle_ = dialogs::StyleBits(*chosen);
        ShowFont();
    });
}

void TReportDlg::ShowFont()
{
    FontEd->setText(fontName_);
    StyleEd->setText(StyleText(fontStyle_));
    SizeEd->setText(QString::number(fontSize_));
    // A colour of none of the standard ones (from a stored definition) is
    // offered as it is, so that showing the window never changes it.
    const qint32 bgr = fontColour_ & 0xFFFFFF;
    // Only the low 24 bits are looked up, and `fontColour_` itself is left as it was.
    int index = FontColorCB->findData(int(bgr));
    if (index < 0) {
        const QColor c = ColourOfBgr(bgr);
        // For 0x336699 the entry reads "Custom (153, 102, 51)".
        const QString name = QStringLiteral("Custom (%1, %2, %3)").arg(c.red()).arg(c.green()).arg(c.blue());
        // Any earlier custom entry sits after the sixteen standard ones and is replaced, so at
        // most one exists.
        if (FontColorCB->count() > int(std::size(kFontColours)))
            FontColorCB->removeItem(FontColorCB->count() - 1);
        FontColorCB->addItem(Swatch(c), name, int(bgr));
        index = FontColorCB->count() - 1;
    }
    FontColorCB->setCurrentIndex(index);
    // The name shows in the chosen colour.
    QPalette p = FontEd->palette();
    p.setColor(QPalette::Text, ColourOfBgr(bgr));
    FontEd->setPalette(p);
}

void TReportDlg::BuildTitlePage(QWidget *page)
{
    auto *layout = new QVBoxLayout(page);
    layout->addWidget(new QLabel(QStringLiteral("Report Title"), page));
    layout->addWidget(new QLabel(QStringLiteral("Report Title:"), page));
    TitleEd = new QLineEdit(page);
    // The title is capped at 255 characters.
    TitleEd->setMaxLength(255);
    layout->addWidget(TitleEd);
    auto *row = new QHBoxLayout;
    TitleRG = RadioGroup(page, row, QStringLiteral("Title Options"),
                         {QStringLiteral("Print On First Page Only"), QStringLiteral("Print On All Pages")});
    PageNumRG = RadioGroup(page, row, QStringLiteral("Page Numbers/Date"),
                           {QStringLiteral("Do Not Print"), QStringLiteral("Print At The Top"),
                            QStringLiteral("Print At The Bottom")});
    layout->addLayout(row);
    layout->addStretch();
}

void TReportDlg::SetPage(int page)
{
    dialogs::ShowPage(Pages, {TabSet, PrevBtn, NextBtn}, page);
}

void TReportDlg::WindowToDef()
{
    TReportRec &d = current_;
    // Each radio id is stored as it stands: the choices are built in the order of the record's
    // values, such as 0 printing field names and 1 not.
    d.FieldNames = LabelsRG->checkedId();
    d.Layout = LayoutRG->checkedId();
    d.Grid = GridRG->checkedId();
    d.Totals = TotalRG->checkedId();
    d.Orientation = OrientationRG->checkedId();
    d.LeftMargin = LeftEd->text();
    d.RightMargin = RightEd->text();
    d.TopMargin = TopEd->text();
    d.BottomMargin = BottomEd->text();
    d.PageWidth = WidthEd->text();
    d.PageHeight = HeightEd->text();
    d.PaperSize = SizeRG->checkedId();
    d.FontName = fontName_;
    d.FontStyle = fontStyle_;
    d.FontSize = fontSize_;
    d.FontColor = fontColour_;
    d.PageNumOption = PageNumRG->checkedId();
    d.Title = TitleEd->text();
    d.TitleOption = TitleRG->checkedId();
    d.Units = quint8(RadioGroup1->checkedId());
    // Columns are rebuilt in the order of the included list, from each item's field row and width.
    d.Columns.clear();
    for (int i = 0; i < ListBox2->count(); ++i) {
        const QListWidgetItem *item = ListBox2->item(i);
        d.Columns.push_back(MakeColumn(item->data(kFieldRole).toInt(), item->data(kWidthRole).toInt()));
    }
}

void TReportDlg::DefToWindow()
{
    // Set for the whole refill so that a units change raised meanwhile converts nothing.
    filling_ = true;
    const TReportRec &d = current_;
    Check(LabelsRG, d.FieldNames == 1 ? 1 : 0);
    Check(LayoutRG, d.Layout == 1 ? 1 : 0);
    Check(RadioGroup1, d.Units == 1 ? 1 : 0);
    // The next unit click converts from the units just loaded.
    units_ = d.Units == 1 ? 1 : 0;
    // LayoutChanged forces the grid choice for the rows layout, so it runs before the stored grid
    // choice is checked.
    LayoutChanged();
    // Any value other than 1 maps to choice 0.
    Check(GridRG, d.Layout == 1 ? 1 : (d.Grid == 1 ? 1 : 0));
    Check(TotalRG, d.Totals == 1 ? 1 : 0);
    Check(OrientationRG, d.Orientation == 1 ? 1 : 0);
    ShowOrientation();
    LeftEd->setText(d.LeftMargin);
    RightEd->setText(d.RightMargin);
    TopEd->setText(d.TopMargin);
    BottomEd->setText(d.BottomMargin);
    WidthEd->setText(d.PageWidth);
    HeightEd->setText(d.PageHeight);
    // The stored size is remembered as the custom size, so PaperChanged shows it when the paper is
    // Custom.
    customWidth_ = d.PageWidth;
    customHeight_ = d.PageHeight;
    fontName_ = d.FontName;
    fontStyle_ = d.FontStyle;
    fontSize_ = d.FontSize;
    fontColour_ = d.FontColor;
    ShowFont();
    TitleEd->setText(d.Title);
    Check(TitleRG, d.TitleOption == 1 ? 1 : 0);
    Check(PageNumRG, std::clamp(int(d.PageNumOption), 0, 2));
    ListBox2->clear();
    for (const TReportColumn c : d.Columns) {
        // A column whose field row is past the end of the field list is dropped.
        if (ColumnField(c) >= ListBox1->count())
            continue;
        auto *item = new QListWidgetItem(ListBox1->item(ColumnField(c))->text());
        item->setData(kWidthRole, int(ColumnWidth(c)));
        item->setData(kFieldRole, int(ColumnField(c)));
        ListBox2->addItem(item);
    }
    // Out-of-range stored values are clamped into the choices offered.
    Check(SizeRG, std::clamp(int(d.PaperSize), 0, int(kPaperCustom)));
    // For a standard paper this replaces the stored size with that paper's exact size.
    PaperChanged();
    ListBox1->setCurrentRow(ListBox1->count() > 0 ? 0 : -1);
    ListBox2->setCurrentRow(ListBox2->count() > 0 ? 0 : -1);
    ShowSelectedWidth();
    UpdateButtons();
    filling_ = false;
}

void TReportDlg::SelectClick() { dialogs::SelectPrinter(this, messages_, printer_); }

void TReportDlg::PrintClick() { Run(false); }
void TReportDlg::PreviewClick() { Run(true); }

void TReportDlg::Run(bool preview)
{
    // The shared definition takes the window's state before it is checked and run, even when the
    // run is later cancelled.
    WindowToDef();
    const QString problem = CheckPage(current_);
    if (!problem.isEmpty()) {
        messages_.Warning(problem);
        return;
    }
    // The job name is the title's first 31 characters, or "Report" when empty.
    const QString jobName = current_.Title.left(31);
    // The pages go to a printer (chosen now unless S&elect chose one) or to
    // the work file.
    std::unique_ptr<QPrinter> printer;
    TWorkFileGuard guard;
    std::unique_ptr<TPageFileWriter> writer;
    if (preview) {
        guard.Path = WorkFilePath();
        // The writer puts the pages in the work file that the preview reads.
        writer = std::make_unique<TPageFileWriter>(guard.Path, ReportPageLayout(current_));
        if (!writer->Ok()) {
            messages_.Error(QStringLiteral("Cannot write the file ") + guard.Path);
            return;
        }
    } else {
        printer = dialogs::RunPrinter(this, messages_, printer_.get(),
                                      jobName.isEmpty() ? QStringLiteral("Report") : jobName,
                                      ReportPageLayout(current_));
        // No printer means the user cancelled or it could not be set up.
        if (!printer)
            return;
    }
    bool outputFailed = false;
    // RunReportJob works on this copy, not on the window's context.
    TReportContext context = context_;
    // Runs the report into `add` page by page; false when it failed (the
    // user is told of an engine error) or was stopped.
    const auto runInto = [&](const std::function<bool(const QPicture &)> &add,
                             const std::function<bool(int)> &pageDone, const std::function<void()> &working) {
        try {
            RunReportJob(
                current_, context,
                [&](const QPicture &page) {
                    // A page the output refuses marks the run failed, and the next page callback
                    // then returns false, stopping the run after that page.
                    if (!add(page))
                        outputFailed = true;
                },
                [&](int page) { return !outputFailed && pageDone(page); }, QString(), working);
        } catch (const engine::EngineError &e) {
            // An engine error is shown to the user and counts as a failed run.
            messages_.Error(QString::fromStdString(e.what()));
            return false;
        }
        return !outputFailed;
    };
    if (preview) {
        // The preview makes the pages while it is open: the first shows as
        // soon as it is written.
        TPreviewForm form(
            guard.Path,
            [&](const std::function<bool(int)> &pageDone, const std::function<void()> &working) {
                // The writer stays alive in this scope for as long as the preview can run.
                return runInto([&](const QPicture &page) { return writer->Add(page); }, pageDone, working);
            },
            this);
        form.ShowHelp = ShowHelp;
        if (ShowPreview)
            ShowPreview(form);
        // Closing the work file can fail too, which also counts as failed output.
        if (!writer->Close())
            outputFailed = true;
        if (outputFailed)
            messages_.Error(QStringLiteral("The report's pages could not be written."));
        // Columns the fitting rule dropped are gone from the window too.
        DefToWindow();
        return;
    }
    std::unique_ptr<print::TPagePlayer> player = printer ? std::make_unique<print::TPagePlayer>(*printer) : nullptr;
    // "&Cancel" stays served inside a long page too.
    QElapsedTimer events;
    events.start();
    // While a page is made, window events are let through at most once every 25 ms.
    const auto working = [&events] {
        if (events.elapsed() < 25)
            return;
        QApplication::processEvents();
        events.restart();
    };
    TReportForm status(
        [&](const std::function<bool(int)> &pageDone) {
            // The status window starts this run once it is shown, with every page going to the
            // printer.
            return runInto([&](const QPicture &page) { return player->Add(page); }, pageDone, working);
        },
        this);
    // A handler can act on the status window before it opens.
    if (OnStatusWindow)
        OnStatusWindow(status);
    status.exec();
    // Finish can still fail after every page was added.
    if (player && !player->Finish())
        outputFailed = true;
    if (outputFailed)
        messages_.Error(QStringLiteral("The report could not be printed."));
    // Columns the fitting rule dropped are gone from the window too.
    DefToWindow();
}

void TReportDlg::SaveClick()
{
    TReportList list;
    // The stored list is read afresh, so the name is checked against what the file holds now.
    LoadTemplates(list);
    const std::optional<QString> name = dialogs::AskNewTemplateName(
        AskTemplateName, messages_, [&](const QString &n) { return FindTemplate(list, n) >= 0; });
    if (!name)
        return;
    // The window is copied into the definition only once a name was given; the copy is appended
    // and the whole list written.
    WindowToDef();
    auto copy = std::make_unique<TReportRec>();
    CopyDefinition(*copy, current_);
    copy->Name = *name;
    list.push_back(std::move(copy));
    if (!SaveTemplates(list))
        messages_.Error(QStringLiteral("Cannot write the file ") + TemplateFilePath());
}

void TReportDlg::LoadClick()
{
    TRepLoadDlg dialog(current_, messages_, this);
    // When accepted, the load dialog has already replaced `current_`.
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The window shows the loaded definition, starting again at the first page.
    DefToWindow();
    SetPage(0);
}

// ------------------------------------------------------------------ TRepLoadDlg

TRepLoadDlg::TRepLoadDlg(TReportRec &current, store::TMessages &messages, QWidget *parent)
    : QDialog(parent), current_(current), messages_(messages)
{
    // The list is read once here, and the names are shown in file order.
    LoadTemplates(list_);
    QStringList names;
    for (const auto &rec : list_)
        names << rec->Name;
    const dialogs::TTemplateWindow parts = dialogs::BuildTemplateWindow(
        this, QStringLiteral("Load Report Template"), QStringLiteral("Report Templates:"),
        QStringLiteral("All Report Templates"), QStringLiteral("Load Selected Report Template"),
        QStringLiteral("Delete Selected Report Template"), names);
    ListBox1 = parts.List;
    OKBtn = parts.Ok;
    Delete_Btn = parts.Delete;
    BitBtn1 = parts.Cancel;
    connect(OKBtn, &QPushButton::clicked, this, &TRepLoadDlg::OkClick);
    connect(Delete_Btn, &QPushButton::clicked, this, &TRepLoadDlg::DeleteClick);
    // A double-click acts as OK.
    connect(ListBox1, &QListWidget::itemDoubleClicked, this, &TRepLoadDlg::OkClick);
}

void TRepLoadDlg::DeleteClick()
{
    dialogs::DeleteChosenTemplate(ListBox1, messages_, list_, DeleteTemplate);
}

void TRepLoadDlg::OkClick()
{
    // The dialog is accepted whatever the take did, so the report window refills from `current_`
    // in every case.
    dialogs::TakeChosenTemplate(ListBox1, messages_, list_, current_, SaveTemplates, TemplateFilePath, CopyDefinition);
    accept();
}

// ------------------------------------------------------------------ TReportForm

TReportForm::TReportForm(TRun run, QWidget *parent) : QDialog(parent), run_(std::move(run))
{
    setWindowTitle(QStringLiteral("Report Status Screen"));
    auto *layout = new QVBoxLayout(this);
    Label1 = new QLabel(QStringLiteral("Printing Status"), this);
    Label1->setAlignment(Qt::AlignCenter);
    Label1->setMinimumSize(280, 70);
    layout->addWidget(Label1);
    BitBtn1 = new QPushButton(QStringLiteral("&Cancel"), this);
    layout->addWidget(BitBtn1, 0, Qt::AlignHCenter);
    Timer1 = new QTimer(this);
    // Fires once, 500 ms after a completed run, to close the window.
    Timer1->setSingleShot(true);
    Timer1->setInterval(500);
    connect(Timer1, &QTimer::timeout, this, &QDialog::accept);
    connect(BitBtn1, &QPushButton::clicked, this, &TReportForm::CancelClick);
}

void TReportForm::CancelClick()
{
    // During a run Cancel only asks; the page callback stops the run after the page in hand.
    if (running_) {
        cancelRequested_ = true;
        return;
    }
    // A click before the run starts marks it cancelled, so Start does nothing.
    if (!finished_)
        cancelled_ = true;
    Timer1->stop();
    accept();
}

// Escape and the close box go through the same path, so the window cannot close mid-run.
void TReportForm::reject() { CancelClick(); }

void TReportForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!started_) {
        started_ = true;
        // Starting from a zero timer lets the window show first; `started_` keeps a second show
        // from starting again.
        QTimer::singleShot(0, this, &TReportForm::Start);
    }
}

void TReportForm::Start()
{
    if (cancelled_)
        return;
    if (!CanPrint()) {
        // The timer then closes the window half a second after the warning.
        QMessageBox::warning(this, windowTitle(), kNoPrinterMessage);
        cancelled_ = true;
        Timer1->start();
        return;
    }
    // Set before the run so a Cancel click only asks the run to stop.
    running_ = true;
    // The report's own status format from here on; %p is the first page
    // while it is made, then the last page finished.
    status_.Format = kReportStatusFormat;
    status_.Line0 = QStringLiteral("Printing Report Page");
    status_.Page = 1;
    ShowStatus();
    QApplication::processEvents();
    // After each page the count is shown and events are let through; returning false after a
    // Cancel stops the run.
    const bool ok = run_([this](int page) {
        status_.Page = page;
        ShowStatus();
        QApplication::processEvents();
        return !cancelRequested_;
    });
    running_ = false;
    finished_ = true;
    // A stopped or failed run both count as cancelled.
    cancelled_ = cancelRequested_ || !ok;
    BitBtn1->setText(QStringLiteral("OK"));
    status_.Format = cancelled_ ? QStringLiteral("\rReport Canceled!") : QStringLiteral("\rReport Completed!");
    ShowStatus();
    // A completed run closes after 500 ms; a cancelled one waits for OK.
    if (!cancelled_)
        Timer1->start();
}

void TReportForm::ShowStatus() { Label1->setText(status_.Text()); }

// ------------------------------------------------------------------ TPreviewForm

class TPreviewForm::TPages {
public:
    // The reader of the work file, and the clock that spaces out event handling during a run.
    explicit TPages(const QString &path) : reader(path) {}
    TPageFileReader reader;
    QElapsedTimer events; // since window events were last let through
};

// Without a run the window only shows the pages already in the work file.
TPreviewForm::TPreviewForm(const QString &workFile, QWidget *parent)
    : QDialog(parent), pages_(std::make_unique<TPages>(workFile))
{
    Build();
}

// With a run the window makes the pages itself once shown.
TPreviewForm::TPreviewForm(const QString &workFile, TRun run, QWidget *parent)
    : QDialog(parent), pages_(std::make_unique<TPages>(workFile)), run_(std::move(run))
{
    Build();
}

void TPreviewForm::Build()
{
    setWindowTitle(QStringLiteral("Report Preview Window"));
    resize(900, 700);
    auto *layout = new QVBoxLayout(this);
    auto *bar = new QHBoxLayout;
    auto button = [this, bar](const QString &text, const QString &hint) {
        auto *b = new QPushButton(text, this);
        b->setToolTip(hint);
        b->setAutoDefault(false);
        bar->addWidget(b);
        return b;
    };
    SBZoomIn = button(QStringLiteral("+"), QStringLiteral("Zoom In"));
    SBZoomOut = button(QStringLiteral("-"), QStringLiteral("Zoom Out"));
    ZoomEdit = new QLineEdit(this);
    ZoomEdit->setToolTip(QStringLiteral("Zoom %"));
    ZoomEdit->setMaximumWidth(70);
    // Room for the widest zoom ("1000.0") however the tool bar is squeezed.
    ZoomEdit->setMinimumWidth(ZoomEdit->fontMetrics().horizontalAdvance(QStringLiteral("1000.0")) + 12);
    bar->addWidget(ZoomEdit);
    SBZoomPageWidth = button(QStringLiteral("Width"), QStringLiteral("Zoom Page Width"));
    SBZoomPage = button(QStringLiteral("Page"), QStringLiteral("Zoom Whole Page"));
    SBPrevPage = button(QStringLiteral("<"), QStringLiteral("Previous Page"));
    PageEdit = new QLineEdit(this);
    PageEdit->setToolTip(QStringLiteral("Page #"));
    PageEdit->setMaximumWidth(60);
    bar->addWidget(PageEdit);
    SBNextPage = button(QStringLiteral(">"), QStringLiteral("Next Page"));
    PageLabel = new QLabel(QStringLiteral("Page 1 of 1"), this);
    bar->addWidget(PageLabel);
    bar->addStretch();
    SBStop = button(QStringLiteral("&Stop"), QStringLiteral("Stop The Report"));
    // Stop and the status line exist only for a window that runs the report.
    SBStop->setVisible(bool(run_));
    SBPrint = button(QStringLiteral("&Print"), QStringLiteral("Print"));
    SBDone = button(QStringLiteral("&Close"), QStringLiteral("Close This Window"));
    SpeedButton1 = button(QStringLiteral("&Help"), QStringLiteral("Help"));
    layout->addLayout(bar);
    scroll_ = new QScrollArea(this);
    scroll_->setAlignment(Qt::AlignCenter);
    scroll_->setBackgroundRole(QPalette::Dark);
    view_ = new QLabel;
    scroll_->setWidget(view_);
    layout->addWidget(scroll_, 1);
    StatusLabel = new QLabel(this);
    StatusLabel->setVisible(bool(run_));
    layout->addWidget(StatusLabel);
    connect(SBStop, &QPushButton::clicked, this, &TPreviewForm::StopClick);

    // Each step multiplies or divides by 1.25, and SetZoom keeps the result between 5 and 800.
    connect(SBZoomIn, &QPushButton::clicked, this, [this] { SetZoom(zoom_ * 1.25); });
    connect(SBZoomOut, &QPushButton::clicked, this, [this] { SetZoom(zoom_ / 1.25); });
    connect(SBZoomPageWidth, &QPushButton::clicked, this, &TPreviewForm::ZoomPageWidth);
    connect(SBZoomPage, &QPushButton::clicked, this, &TPreviewForm::ZoomWholePage);
    connect(SBPrevPage, &QPushButton::clicked, this, [this] { SetPage(page_ - 1); });
    connect(SBNextPage, &QPushButton::clicked, this, [this] { SetPage(page_ + 1); });
    connect(SBPrint, &QPushButton::clicked, this, &TPreviewForm::PrintClick);
    connect(SBDone, &QPushButton::clicked, this, &QDialog::accept);
    connect(SpeedButton1, &QPushButton::clicked, this, [this] {
        if (ShowHelp)
            ShowHelp(kPreviewHelpTopic);
    });
    connect(ZoomEdit, &QLineEdit::editingFinished, this, [this] {
        bool ok = false;
        const double v = QLocale().toDouble(ZoomEdit->text(), &ok);
        // A value that does not parse, is not positive or is unchanged puts the current zoom back
        // into the edit.
        if (ok && v > 0 && std::abs(v - zoom_) > 1e-9)
            SetZoom(v);
        else
            ZoomEdit->setText(QString::number(zoom_, 'f', 1));
    });
    connect(PageEdit, &QLineEdit::editingFinished, this, [this] {
        bool ok = false;
        const int v = PageEdit->text().toInt(&ok);
        // SetPage clamps the number, so any page typed lands within the pages written.
        if (ok && v != page_)
            SetPage(v);
        else
            PageEdit->setText(QString::number(page_));
    });
    // Both calls redraw, so the window opens at 100% on page 1.
    SetZoom(100);
    SetPage(1);
}

TPreviewForm::~TPreviewForm()
{
    // The work file is closed before the window goes.
    pages_->reader.Close();
}

int TPreviewForm::PageCount() const { return pages_->reader.PageCount(); }

void TPreviewForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Only a window with a run starts it, once, from a zero timer after the first show.
    if (run_ && !started_) {
        started_ = true;
        QTimer::singleShot(0, this, &TPreviewForm::StartRun);
    }
}

void TPreviewForm::StartRun()
{
    // A close before the deferred start set this, so the run never begins.
    if (stopRequested_) {
        cancelled_ = true;
        return;
    }
    running_ = true;
    // Printing is blocked while pages are still being written.
    SBPrint->setEnabled(false);
    status_.Format = QStringLiteral("%0 %p");
    status_.Line0 = QStringLiteral("Printing Report Page");
    status_.Page = 1;
    StatusLabel->setText(status_.Text());
    // With no page yet written, Redraw shows the placeholder text.
    Redraw();
    pages_->events.start();
    const bool ok = run_([this](int page) { return PageWritten(page); }, [this] { Working(); });
    running_ = false;
    failed_ = !ok;
    cancelled_ = stopRequested_ || !ok;
    // The reader is refreshed so it sees every page written, including the last.
    pages_->reader.Refresh();
    SBStop->setVisible(false);
    // Print needs at least one page.
    SBPrint->setEnabled(PageCount() > 0);
    status_.Format = cancelled_ ? QStringLiteral("Report Canceled!") : QStringLiteral("Report Completed!");
    StatusLabel->setText(status_.Text());
    ShowPageState();
    if (!shownPage_)
        Redraw();
    // A close asked for during the run is carried out now that the run has ended.
    if (closeResult_) {
        QDialog::done(*closeResult_);
        return;
    }
    // A run that failed before its first page leaves nothing to look at.
    if (failed_ && PageCount() == 0 && isVisible())
        QDialog::done(QDialog::Rejected);
}

bool TPreviewForm::PageWritten(int page)
{
    // Refreshing first lets the page count include the page just written.
    pages_->reader.Refresh();
    // The page shown is one past the finished page, the one now being made.
    status_.Page = page + 1;
    StatusLabel->setText(status_.Text());
    if (!shownPage_)
        SetPage(page_);
    else
        ShowPageState();
    QApplication::processEvents();
    pages_->events.restart();
    // False after Stop, so the run ends after this page.
    return !stopRequested_;
}

void TPreviewForm::Working()
{
    // The window stays served while a page is being made.
    if (pages_->events.elapsed() < 25)
        return;
    QApplication::processEvents();
    pages_->events.restart();
}

void TPreviewForm::StopClick()
{
    // Stop does nothing when no run is going.
    if (running_)
        stopRequested_ = true;
}

void TPreviewForm::done(int result)
{
    // Closing the window stops a run. The window stays up until the page in
    // hand is finished and closes then: hidden mid-run, it would hand the
    // report window (and the record table behind it) to the user while the
    // run still reads the table and writes the work file.
    if (running_) {
        stopRequested_ = true;
        closeResult_ = result;
        return;
    }
    // A close before the deferred start keeps the run from starting at all.
    if (run_ && !started_)
        stopRequested_ = true;
    QDialog::done(result);
}

void TPreviewForm::SetZoom(double percent)
{
    // The zoom is kept between 5% and 800% and shown with one decimal.
    zoom_ = std::clamp(percent, 5.0, 800.0);
    ZoomEdit->setText(QString::number(zoom_, 'f', 1));
    Redraw();
}

void TPreviewForm::SetPage(int page)
{
    // With no pages, or while none are written yet, the page is 1.
    page_ = std::clamp(page, 1, std::max(1, PageCount()));
    ShowPageState();
    Redraw();
}

void TPreviewForm::ShowPageState()
{
    PageEdit->setText(QString::number(page_));
    PageLabel->setText(QStringLiteral("Page %1 of %2").arg(page_).arg(std::max(1, PageCount())));
    SBPrevPage->setEnabled(page_ > 1);
    // Next is enabled only while there is a later page.
    SBNextPage->setEnabled(page_ < PageCount());
}

void TPreviewForm::ZoomPageWidth()
{
    const QSizeF paper = pages_->reader.Layout().fullRect(QPageLayout::Inch).size();
    const double room = scroll_->viewport()->width() - 2;
    // The 1.05 leaves room for the 2.5% margin Redraw draws on each side: an 8.5 inch page at 96
    // dpi in a 900 pixel viewport gives 100 × 898 / 856.8, about 104.8%.
    SetZoom(100.0 * room / (paper.width() * logicalDpiX() * 1.05));
}

void TPreviewForm::ZoomWholePage()
{
    const QSizeF paper = pages_->reader.Layout().fullRect(QPageLayout::Inch).size();
    const QSize room = scroll_->viewport()->size() - QSize(2, 2);
    const double zx = room.width() / (paper.width() * logicalDpiX() * 1.05);
    const double zy = room.height() / (paper.height() * logicalDpiY() * 1.05);
    // The smaller of the two fits keeps the whole page in view.
    SetZoom(100.0 * std::min(zx, zy));
}

void TPreviewForm::Redraw()
{
    // The text placeholder depends on whether pages are still being made.
    if (!pages_->reader.Ok() || PageCount() == 0) {
        view_->setText(running_ ? QStringLiteral("Printing Report Page...") : QStringLiteral("No pages"));
        view_->adjustSize();
        return;
    }
    // Once a page has been drawn, new pages from the run no longer move the view.
    shownPage_ = true;
    const QSizeF paper = pages_->reader.Layout().fullRect(QPageLayout::Inch).size();
    const double scale = zoom_ / 100.0;
    // The page's size in screen pixels at the zoom, with a grey border of 2.5% of that size on
    // each side.
    const QSize pageSize(int(paper.width() * logicalDpiX() * scale), int(paper.height() * logicalDpiY() * scale));
    const int mx = int(pageSize.width() * 0.025), my = int(pageSize.height() * 0.025);
    QImage image(pageSize + QSize(2 * mx, 2 * my), QImage::Format_RGB32);
    image.fill(palette().color(QPalette::Dark));
    QPainter p(&image);
    p.fillRect(QRect(QPoint(mx, my), pageSize), Qt::white);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.translate(mx, my);
    const QPicture page = pages_->reader.Page(page_ - 1);
    // Pages are recorded at the picture resolution; scale to the screen.
    const double unitsPerInch = QPicture().logicalDpiX();
    p.scale(logicalDpiX() * scale / unitsPerInch, logicalDpiY() * scale / unitsPerInch);
    p.drawPicture(0, 0, page);
    p.end();
    view_->setPixmap(QPixmap::fromImage(image));
    view_->adjustSize();
}

void TPreviewForm::PrintClick()
{
    // The file's layout is set before the dialog so it shows the right paper, and again after so
    // the pages print on that layout whatever was picked.
    QPrinter printer(QPrinter::HighResolution);
    printer.setFullPage(true);
    printer.setPageLayout(pages_->reader.Layout());
    if (!PrinterChooser()(printer, this))
        return;
    printer.setFullPage(true);
    printer.setPageLayout(pages_->reader.Layout());
    print::TPagePlayer player(printer);
    // Printing stops at the first page the printer refuses; Finish then tells whether the job
    // succeeded.
    for (int i = 0; i < PageCount(); ++i)
        if (!player.Add(pages_->reader.Page(i)))
            break;
    if (!player.Finish())
        QMessageBox::warning(this, windowTitle(), QStringLiteral("The report could not be printed."));
}

// ------------------------------------------------------------------ the command

void RunReportWindow(QWidget *parent, store::TMessages &messages, bool oneRecord, const TShowHelp &showHelp)
{
    store::TTableSet *tables = store::CurrentTables();
    // Nothing opens without an active record table.
    if (!tables || !tables->RecordTable.Active())
        return;
    // The dialog edits the shared current definition directly.
    TReportDlg dialog(CurrentReport(), dialogs::ViewContext(tables->RecordTable, oneRecord), messages, parent);
    dialog.ShowHelp = showHelp;
    dialog.exec();
}

} // namespace qb::reports
