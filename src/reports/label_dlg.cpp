/*
 * Drives the label window: six pages (fields, page, label stock, body, header/footer, logo) edit
 * one label definition, which is read into the edits by DefToWindow and written back by
 * WindowToDef. The definition passed in stays bound for the window's life; it is written on every
 * close, before printing or previewing, and before saving a template, and it is reloaded from a
 * chosen template. The body list is kept in `body_` and redrawn whole by ShowBody after each
 * change. Unit, orientation and stock changes rebuild a temporary definition from the window,
 * transform it and write back only the affected edits. Printing runs the label job under a status
 * window, either to a printer or to a page file that is then previewed.
 */
#include "label_dlg.h"

#include "dialog_parts.h"
#include "errors.h"
#include "filter_list.h"
#include "label_gen.h"
#include "label_stock.h"
#include "messages.h"
#include "print_document.h"
#include "report_pages.h"
#include "settings.h"
#include "table.h"
#include "tables.h"

#include <QApplication>
#include <QButtonGroup>
#include <QColorDialog>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>

#include <algorithm>

namespace qb::reports {

using dialogs::Check;
using dialogs::RadioGroup;
using dialogs::StyleText;
using dialogs::TWorkFileGuard;

namespace {

// Topic number passed to ShowHelp by the main window's Help button.
constexpr int kLabelHelpTopic = 117;
// Topic number passed to ShowHelp by the load window's Help button.
constexpr int kLoadHelpTopic = 100;
// Dynamic property set on the filtered edits; eventFilter reads it to decide which characters a
// key press may type.
const char *const kKeysProperty = "labelKeys"; // "length" or "count"

// The decimal separator allowed in length edits and used when lengths are converted or filled in:
// the first character of the filter list's separator, falling back to '.' when that text is empty.
QChar Separator()
{
    const QString sep = store::FilterList().Formats.DecimalSeparator;
    return sep.isEmpty() ? QLatin1Char('.') : sep[0];
}

// Puts captioned edits into a titled group box as a grid. Item i goes to row i / columns and to
// columns 2*(i % columns) for the caption and the next one for the edit. With two columns the
// second pair sits beside the first on row 0; with one column, three edits fill rows 0 to 2. Each
// edit is reparented into the box.
QGroupBox *EditBox(QWidget *parent, QLayout *into, const QString &title,
                   const QList<QPair<QString, QLineEdit *>> &edits, int columns = 2)
{
    auto *box = new QGroupBox(title, parent);
    auto *grid = new QGridLayout(box);
    for (int i = 0; i < edits.size(); ++i) {
        const int row = i / columns, col = (i % columns) * 2;
        auto *caption = new QLabel(edits[i].first, box);
        caption->setBuddy(edits[i].second);
        edits[i].second->setParent(box);
        grid->addWidget(caption, row, col);
        grid->addWidget(edits[i].second, row, col + 1);
    }
    into->addWidget(box);
    return box;
}

} // namespace

// ------------------------------------------------------------------ TLabelDlg

TLabelDlg::TLabelDlg(TLabelRec &current, TReportContext context, store::TMessages &messages, QWidget *parent)
    : QDialog(parent), current_(current), context_(std::move(context)), messages_(messages)
{
    setWindowTitle(context_.OneRecord ? QStringLiteral("Print Labels - One Record") : QStringLiteral("Print Labels"));
    auto *main = new QVBoxLayout(this);
    // Every page widget is created first, so each Build function has its own page to fill.
    Pages = new QStackedWidget(this);
    main->addWidget(Pages, 1);
    const QStringList titles = {QStringLiteral("Fields"), QStringLiteral("Page"),          QStringLiteral("Labels"),
                                QStringLiteral("Body"),   QStringLiteral("Header/Footer"), QStringLiteral("Logo")};
    for (int i = 0; i < titles.size(); ++i)
        Pages->addWidget(new QWidget(Pages));
    BuildFieldsPage(Pages->widget(0));
    BuildPagePage(Pages->widget(1));
    BuildLabelsPage(Pages->widget(2));
    BuildBodyPage(Pages->widget(3));
    BuildHeaderPage(Pages->widget(4));
    BuildLogoPage(Pages->widget(5));

    // The tab bar and the Prev/Next buttons all lead to SetPage, which keeps tab, page and buttons
    // in step.
    const dialogs::TPageTabs tabs = dialogs::AddPageTabs(this, main, titles);
    TabSet = tabs.Tabs;
    PrevBtn = tabs.Prev;
    NextBtn = tabs.Next;
    PrevBtn->setAutoDefault(false);
    NextBtn->setAutoDefault(false);
    connect(TabSet, &QTabBar::currentChanged, this, &TLabelDlg::SetPage);
    connect(PrevBtn, &QPushButton::clicked, this, [this] { SetPage(Pages->currentIndex() - 1); });
    connect(NextBtn, &QPushButton::clicked, this, [this] { SetPage(Pages->currentIndex() + 1); });

    auto *buttons = new QHBoxLayout;
    PrintBtn = new QPushButton(QStringLiteral("&Print"), this);
    PreviewBtn = new QPushButton(QStringLiteral("Pre&view"), this);
    SelectBtn = new QPushButton(QStringLiteral("S&elect"), this);
    LoadBtn = new QPushButton(QStringLiteral("&Load"), this);
    SaveBtn = new QPushButton(QStringLiteral("&Save"), this);
    HelpBtn = new QPushButton(QStringLiteral("&Help"), this);
    CloseBtn = new QPushButton(QStringLiteral("&Close"), this);
    PrintBtn->setToolTip(QStringLiteral("Print Labels"));
    PreviewBtn->setToolTip(QStringLiteral("Preview Labels"));
    SelectBtn->setToolTip(QStringLiteral("Select Printer"));
    LoadBtn->setToolTip(QStringLiteral("Load Label Template"));
    SaveBtn->setToolTip(QStringLiteral("Save Label Template"));
    for (QPushButton *b : {PrintBtn, PreviewBtn, SelectBtn, LoadBtn, SaveBtn, HelpBtn, CloseBtn}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    main->addLayout(buttons);
    connect(CloseBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(HelpBtn, &QPushButton::clicked, this, [this] {
        if (ShowHelp)
            ShowHelp(kLabelHelpTopic);
    });
    connect(PrintBtn, &QPushButton::clicked, this, &TLabelDlg::PrintClick);
    connect(PreviewBtn, &QPushButton::clicked, this, &TLabelDlg::PreviewClick);
    connect(SelectBtn, &QPushButton::clicked, this, &TLabelDlg::SelectClick);
    connect(LoadBtn, &QPushButton::clicked, this, &TLabelDlg::LoadClick);
    connect(SaveBtn, &QPushButton::clicked, this, &TLabelDlg::SaveClick);

    // Replaceable hooks for the template name prompt, the preview window and the logo file
    // chooser; the defaults below open the real dialogs.
    AskTemplateName = [this] { return dialogs::AskTemplateNameDialog(this); };
    ShowPreview = [this](const QString &path) {
        TPreviewForm preview(path, this);
        preview.ShowHelp = ShowHelp;
        preview.exec();
    };
    AskLogoFile = [this] {
        return QFileDialog::getOpenFileName(this, QStringLiteral("Select Logo File"), LogoFEd->text(),
                                            QStringLiteral("Bitmaps (*.bmp *.BMP);;Pictures (*.bmp *.png *.jpg *.jpeg *.gif);;All Files (*)"));
    };

    // Filling runs only now because DefToWindow writes to every edit and button group built above;
    // SetPage(0) then opens on the fields page.
    DefToWindow(current_);
    SetPage(0);
}

TLabelDlg::~TLabelDlg() = default;

// Creates an edit whose key presses pass through eventFilter; `kind` decides whether the decimal
// separator is accepted as well as digits.
QLineEdit *TLabelDlg::KeyEdit(QWidget *parent, const QString &kind)
{
    auto *edit = new QLineEdit(parent);
    edit->setProperty(kKeysProperty, kind);
    edit->installEventFilter(this);
    edit->setMaximumWidth(110);
    return edit;
}

QLineEdit *TLabelDlg::LengthEdit(QWidget *parent) { return KeyEdit(parent, QStringLiteral("length")); }
QLineEdit *TLabelDlg::CountEdit(QWidget *parent) { return KeyEdit(parent, QStringLiteral("count")); }

bool TLabelDlg::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const QString kind = watched->property(kKeysProperty).toString();
        auto *key = static_cast<QKeyEvent *>(event);
        const QString text = key->text();
        // Keys without text (moving, deleting, shortcuts) pass; typed
        // characters must be digits (or the decimal separator in lengths).
        if (!kind.isEmpty() && !text.isEmpty() && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            const QChar c = text[0];
            const bool control = c == QLatin1Char('\b') || c == QLatin1Char('\t') || c.category() == QChar::Other_Control;
            const bool allowed = control || c.isDigit() || (kind == QLatin1String("length") && c == Separator());
            if (!allowed) {
                QApplication::beep();
                // Returning true consumes the key, so the edit never sees it.
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

// ------------------------------------------------------------------ Fields page

void TLabelDlg::BuildFieldsPage(QWidget *page)
{
    auto *grid = new QGridLayout(page);
    // The left list shows every field label of the context; the right list shows `body_` through
    // ShowBody.
    const dialogs::TFieldLists lists = dialogs::AddFieldLists(page, grid, 0, context_.Labels);
    ListBox1 = lists.All;
    ListBox2 = lists.Included;
    QVBoxLayout *middle = lists.Buttons;
    IncludeBtn = dialogs::AddFieldButton(page, middle, QStringLiteral(">"), QStringLiteral("Include Selected Field"));
    InLineBtn = dialogs::AddFieldButton(page, middle, QStringLiteral("+>"), QStringLiteral("Include In The Same Line"));
    IncAllBtn = dialogs::AddFieldButton(page, middle, QStringLiteral(">>"), QStringLiteral("Include All Fields"));
    ExcludeBtn = dialogs::AddFieldButton(page, middle, QStringLiteral("<"), QStringLiteral("Exclude Selected Field"));
    ExAllBtn = dialogs::AddFieldButton(page, middle, QStringLiteral("<<"), QStringLiteral("Exclude All Fields"));
    MoveUpBtn = dialogs::AddFieldButton(page, middle, QStringLiteral("Move Up"));
    MoveDownBtn = dialogs::AddFieldButton(page, middle, QStringLiteral("Move Down"));
    middle->addStretch();

    connect(IncludeBtn, &QPushButton::clicked, this, [this] { IncludeField(false); });
    connect(InLineBtn, &QPushButton::clicked, this, [this] { IncludeField(true); });
    connect(ListBox1, &QListWidget::itemDoubleClicked, this, [this] { IncludeField(false); });
    // Includes every field as its own line, in list order, replacing whatever was in the body.
    connect(IncAllBtn, &QPushButton::clicked, this, [this] {
        body_.clear();
        for (int i = 0; i < ListBox1->count(); ++i)
            body_.push_back({i, false});
        ShowBody(0);
    });
    connect(ExAllBtn, &QPushButton::clicked, this, [this] {
        body_.clear();
        ShowBody(-1);
    });
    connect(ExcludeBtn, &QPushButton::clicked, this, [this] {
        const int row = ListBox2->currentRow();
        // RemoveBodyItem gives back the row to select, so the selection stays near the removed
        // item.
        if (row >= 0)
            ShowBody(RemoveBodyItem(body_, row));
    });
    connect(MoveUpBtn, &QPushButton::clicked, this, [this] {
        const int row = ListBox2->currentRow();
        if (row >= 0)
            ShowBody(MoveBodyItem(body_, row, -1));
    });
    connect(MoveDownBtn, &QPushButton::clicked, this, [this] {
        const int row = ListBox2->currentRow();
        if (row >= 0)
            ShowBody(MoveBodyItem(body_, row, 1));
    });
}

// Maps a row of the label list to context_.Fields, whose entries sit two places further on. Rows
// outside that range count as neither memo nor picture.
bool TLabelDlg::IsMemoOrPicture(int field) const
{
    const size_t fieldNo = size_t(field) + 2;
    if (field < 0 || fieldNo >= context_.Fields.size())
        return false;
    const TFieldKind kind = KindOfType(context_.Fields[fieldNo].type);
    return kind == TFieldKind::Memo || kind == TFieldKind::Picture;
}

// Adds the selected field of the left list. A field already in the body, as a line or a
// continuation, is refused. A continuation needs an existing item, and neither the new field nor
// the last body item may be a memo or picture.
void TLabelDlg::IncludeField(bool sameLine)
{
    const int row = ListBox1->currentRow();
    if (row < 0 || BodyContains(body_, row))
        return;
    if (sameLine && (body_.empty() || IsMemoOrPicture(row) || IsMemoOrPicture(body_.back().Field)))
        return;
    body_.push_back({row, sameLine});
    ShowBody(int(body_.size()) - 1);
    // Selection moves to the next field, so repeated clicks add consecutive fields.
    if (row + 1 < ListBox1->count())
        ListBox1->setCurrentRow(row + 1);
}

// Rebuilds the right list from `body_`, so the list rows always equal the item indexes used by
// remove and move. Out-of-range selections become no selection.
void TLabelDlg::ShowBody(int select)
{
    ListBox2->clear();
    for (const TBodyItem &item : body_)
        ListBox2->addItem(BodyItemText(item, context_.Labels));
    ListBox2->setCurrentRow(select >= 0 && select < ListBox2->count() ? select : -1);
    UpdateButtons();
}

void TLabelDlg::UpdateButtons()
{
    // Printing, previewing, saving and every body edit need at least one body item. The same-line
    // button also needs the last item to accept a continuation.
    const bool any = !body_.empty();
    IncludeBtn->setEnabled(ListBox1->count() > 0);
    IncAllBtn->setEnabled(ListBox1->count() > 0);
    // Null buttons are skipped, so this does no harm if a button has not been created yet.
    for (QPushButton *b : {PrintBtn, PreviewBtn, SaveBtn, ExcludeBtn, ExAllBtn, MoveUpBtn, MoveDownBtn})
        if (b)
            b->setEnabled(any);
    InLineBtn->setEnabled(any && !IsMemoOrPicture(body_.back().Field));
}

// ------------------------------------------------------------------ Page page

void TLabelDlg::BuildPagePage(QWidget *page)
{
    auto *layout = new QHBoxLayout(page);
    auto *left = new QVBoxLayout;
    OrientationRG = RadioGroup(page, left, QStringLiteral("Page Orientation"),
                               {QStringLiteral("Portrait"), QStringLiteral("Landscape")});
    RadioGroup1 = RadioGroup(page, left, QStringLiteral("Units Of Measure"),
                             {QStringLiteral("inches"), QStringLiteral("centimeters")});
    left->addStretch();
    layout->addLayout(left);
    auto *size = new QGroupBox(QStringLiteral("Page Size in Units"), page);
    auto *sg = new QVBoxLayout(size);
    auto *wh = new QGridLayout;
    PgWidthEd = LengthEdit(size);
    PgHeightEd = LengthEdit(size);
    wh->addWidget(new QLabel(QStringLiteral("Width:"), size), 0, 0);
    wh->addWidget(PgWidthEd, 0, 1);
    wh->addWidget(new QLabel(QStringLiteral("Height:"), size), 1, 0);
    wh->addWidget(PgHeightEd, 1, 1);
    sg->addLayout(wh);
    SizeRG = RadioGroup(size, sg, QString(),
                        {QStringLiteral("Letter"), QStringLiteral("Legal"), QStringLiteral("A4"), QStringLiteral("Custom")});
    size->setToolTip(QStringLiteral("Some Page Sizes may not be accepted by your Printer"));
    sg->addStretch();
    layout->addWidget(size);
    layout->addStretch();
    // A Custom page size is enabled only while Custom was checked, so the enabled test catches
    // leaving Custom. The texts typed there are kept for a later return to Custom.
    connect(SizeRG, &QButtonGroup::idClicked, this, [this] {
        if (SizeRG->checkedId() != kLabelPaperCustom && PgWidthEd->isEnabled()) {
            customWidth_ = PgWidthEd->text();
            customHeight_ = PgHeightEd->text();
        }
        PaperChanged();
    });
    connect(RadioGroup1, &QButtonGroup::idClicked, this, &TLabelDlg::UnitsChanged);
    connect(OrientationRG, &QButtonGroup::idClicked, this, &TLabelDlg::OrientationChanged);
}

// Custom restores the remembered sizes, unless both are empty, in which case the edits keep their
// current text. Any other paper shows its exact size in the current units. The page size edits can
// be edited only for Custom.
void TLabelDlg::PaperChanged()
{
    const int paper = SizeRG->checkedId();
    const bool custom = paper == kLabelPaperCustom;
    if (custom) {
        if (!customWidth_.isEmpty() || !customHeight_.isEmpty()) {
            PgWidthEd->setText(customWidth_);
            PgHeightEd->setText(customHeight_);
        }
    } else {
        const auto [w, h] = LabelPaperText(paper, RadioGroup1->checkedId() == 1, Separator());
        PgWidthEd->setText(w);
        PgHeightEd->setText(h);
    }
    for (QLineEdit *e : {PgWidthEd, PgHeightEd}) {
        e->setReadOnly(!custom);
        e->setEnabled(custom);
    }
}

// The radio already shows the new units when this runs. The definition built from the window is
// therefore marked with the old units so that ConvertLabelUnits converts from old to new. Nothing
// happens while the window is being filled or when the units did not change.
void TLabelDlg::UnitsChanged()
{
    const int units = RadioGroup1->checkedId();
    if (filling_ || units == units_)
        return;
    TLabelRec def;
    WindowToDef(def);
    def.Units = quint8(units_);
    ConvertLabelUnits(def, units, Separator());
    units_ = units;
    filling_ = true;
    // Only the edits that hold lengths are written back; fonts, body and texts are untouched.
    ShowSheet(def);
    PgWidthEd->setText(def.PageWidth);
    PgHeightEd->setText(def.PageHeight);
    LabelLM->setText(def.BodyLeft);
    LabelTM->setText(def.BodyTop);
    HFLeft->setText(def.HeaderLeft);
    HFTop->setText(def.HeaderTop);
    LogoLEd->setText(def.LogoLeft);
    LogoTEd->setText(def.LogoTop);
    // The remembered Custom sizes live outside the definition and are scaled on their own.
    // Example: 8.5 inches going to centimetres is multiplied by 2.54, giving 21.59.
    const double f = units == 1 ? 2.54 : kInchesPerCm;
    customWidth_ = ScaleLength(customWidth_, f, Separator());
    customHeight_ = ScaleLength(customHeight_, f, Separator());
    filling_ = false;
}

void TLabelDlg::OrientationChanged()
{
    const int orientation = OrientationRG->checkedId();
    // `orientation_` records the orientation the sheet edits currently show. A click on the same
    // orientation, or one made during filling, does not swap again.
    if (filling_ || orientation == orientation_)
        return;
    orientation_ = orientation;
    TLabelRec def;
    WindowToDef(def);
    // Only the eight sheet values are swapped and shown; the page size edits keep their texts.
    SwapLabelOrientation(def);
    ShowSheet(def);
}

// Writes the label size, pitches, page margins and counts of a definition into the stock edits,
// the values a stock or an orientation swap changes.
void TLabelDlg::ShowSheet(const TLabelRec &def)
{
    WidthEd->setText(def.LabelWidth);
    HeightEd->setText(def.LabelHeight);
    SpaceW->setText(def.PitchX);
    SpaceH->setText(def.PitchY);
    SpaceL->setText(def.PageLeft);
    SpaceT->setText(def.PageTop);
    NumAcross->setText(def.Across);
    NumDown->setText(def.Down);
}

// ------------------------------------------------------------------ Labels page

void TLabelDlg::BuildLabelsPage(QWidget *page)
{
    auto *outer = new QVBoxLayout(page);
    outer->addWidget(new QLabel(QStringLiteral("Label Settings"), page));
    auto *layout = new QHBoxLayout;
    outer->addLayout(layout, 1);
    auto *left = new QVBoxLayout;
    LabelType = RadioGroup(page, left, QStringLiteral("Label Type"),
                           {QStringLiteral("Avery (North America)"), QStringLiteral("Avery (Europe)"), QStringLiteral("Custom")});
    AveryType = new QComboBox(page);
    AveryType->setToolTip(QStringLiteral("Label Stock"));
    left->addWidget(AveryType);
    LabelShape = RadioGroup(page, left, QStringLiteral("Label Shape"),
                            {QStringLiteral("Round Rect."), QStringLiteral("Rectangle"), QStringLiteral("Round")});
    left->addStretch();
    layout->addLayout(left);
    auto *right = new QVBoxLayout;
    WidthEd = LengthEdit(page);
    HeightEd = LengthEdit(page);
    NumAcross = CountEdit(page);
    NumDown = CountEdit(page);
    SpaceW = LengthEdit(page);
    SpaceH = LengthEdit(page);
    SpaceL = LengthEdit(page);
    SpaceT = LengthEdit(page);
    FromLabelEd = CountEdit(page);
    EditBox(page, right, QStringLiteral("Label Size [Units]"), {{QStringLiteral("Width:"), WidthEd}, {QStringLiteral("Height:"), HeightEd}});
    EditBox(page, right, QStringLiteral("Number Of Labels On One Page"),
            {{QStringLiteral("Across:"), NumAcross}, {QStringLiteral("Down:"), NumDown}});
    EditBox(page, right, QStringLiteral("Label Pitch [Units] (size+gap)"),
            {{QStringLiteral("Horizontal:"), SpaceW}, {QStringLiteral("Vertical:"), SpaceH}});
    EditBox(page, right, QStringLiteral("Page Margins [Units]"), {{QStringLiteral("Left:"), SpaceL}, {QStringLiteral("Top:"), SpaceT}});
    auto *from = new QHBoxLayout;
    auto *fromLabel = new QLabel(QStringLiteral("Print From Label #:"), page);
    fromLabel->setBuddy(FromLabelEd);
    from->addWidget(fromLabel);
    from->addWidget(FromLabelEd);
    from->addStretch();
    right->addLayout(from);
    right->addStretch();
    layout->addLayout(right, 1);
    connect(LabelType, &QButtonGroup::idClicked, this, [this] { LabelTypeChanged(); });
    connect(AveryType, &QComboBox::activated, this, [this] { StockChanged(); });
}

// Stock labels take their sizes and shape from the stock file, so the edits and shape buttons are
// locked. The stock chooser is shown only for a non-Custom label type.
void TLabelDlg::LockStockFields(bool locked)
{
    for (QLineEdit *e : {WidthEd, HeightEd, NumAcross, NumDown, SpaceW, SpaceH, SpaceL, SpaceT}) {
        e->setReadOnly(locked);
        e->setEnabled(!locked);
    }
    for (QAbstractButton *b : LabelShape->buttons())
        b->setEnabled(!locked);
    AveryType->setVisible(LabelType->checkedId() != kLabelCustom);
}

// The fallback whenever stock data cannot be used: Custom is checked, the stock list is emptied
// and the edits become editable with their current values.
void TLabelDlg::SetCustom()
{
    Check(LabelType, kLabelCustom);
    AveryType->clear();
    LockStockFields(false);
}

// For a stock type, the stock names are read from that type's stock file; a failed read reports
// the file and falls back to Custom. The name to keep is `preferredStock`, or else the current
// choice. When it is not in the new list the first entry is chosen, and StockChanged then applies
// the choice.
void TLabelDlg::LabelTypeChanged(const QString &preferredStock)
{
    const int type = LabelType->checkedId();
    if (type == kLabelCustom) {
        SetCustom();
        return;
    }
    const QString path = StockFilePath(type);
    QStringList names;
    if (!ReadStockIndex(path, names)) {
        messages_.Error(kLabelFileMessage + QDir::toNativeSeparators(path));
        SetCustom();
        return;
    }
    const QString keep = preferredStock.isEmpty() ? AveryType->currentText() : preferredStock;
    AveryType->clear();
    AveryType->addItems(names);
    const int at = AveryType->findText(keep);
    AveryType->setCurrentIndex(at >= 0 ? at : (names.isEmpty() ? -1 : 0));
    StockChanged();
}

void TLabelDlg::StockChanged()
{
    const int type = LabelType->checkedId();
    if (type == kLabelCustom)
        return;
    // With no current choice but a filled list, the first stock is used.
    if (AveryType->currentIndex() < 0 && AveryType->count() > 0)
        AveryType->setCurrentIndex(0);
    TLabelStock stock;
    if (!ReadStock(StockFilePath(type), AveryType->currentText(), stock)) {
        messages_.Error(kLabelParamsMessage);
        SetCustom();
        return;
    }
    TLabelRec def;
    WindowToDef(def);
    // The stock is applied to a definition built from the window, so nothing visible changes
    // unless every check below passes.
    ApplyStock(def, stock, type == kLabelEurope, Separator());
    // A stock whose sizes cannot be printed is refused.
    print::TLabelSheet sheet = LabelSheet(def);
    // First the sheet is checked on its own against an unbounded paper. Only if that passes and
    // the sheet exceeds a known paper size by more than 0.01 inch is it checked again against the
    // real paper, to get the reason it does not fit.
    QString problem = print::CheckLabelSheet(sheet, 1e9, 1e9);
    if (problem.isEmpty()) {
        const QSizeF paper = LabelPaperInches(def);
        if (paper.width() > 0 && paper.height() > 0 && (sheet.Width > paper.width() + 0.01 || sheet.Height > paper.height() + 0.01))
            problem = print::CheckLabelSheet(sheet, paper.width(), paper.height());
    }
    if (!problem.isEmpty()) {
        messages_.Error(kLabelParamsMessage + QStringLiteral("\r") + problem);
        SetCustom();
        return;
    }
    // The caller's filling state is restored, not cleared, because DefToWindow reaches here while
    // filling. Setting the shape and orientation buttons must not start an orientation swap.
    const bool wasFilling = filling_;
    filling_ = true;
    Check(LabelShape, def.Shape);
    Check(OrientationRG, def.Orientation);
    // Kept in step with the stock's orientation, so a later click compares against what the edits
    // now show.
    orientation_ = def.Orientation;
    ShowSheet(def);
    filling_ = wasFilling;
    LockStockFields(true);
}

// ------------------------------------------------------------------ Body, header/footer, logo

void TLabelDlg::BuildBodyPage(QWidget *page)
{
    auto *layout = new QVBoxLayout(page);
    LabelLM = LengthEdit(page);
    LabelTM = LengthEdit(page);
    EditBox(page, layout, QStringLiteral("Body Text Margins [Units]"),
            {{QStringLiteral("Left:"), LabelLM}, {QStringLiteral("Top:"), LabelTM}});
    AddFontBox(page, layout, QStringLiteral("Text Font"), bodyFont_, FontEd, StyleEd, SizeEd, FontBtn, ColorBtn);
    layout->addStretch();
}

// Builds a font box of three read-only edits over Change Font and Change Colour. The buttons go in
// column 1, rows 3 and 4, under the three one-column rows. The edit pointers are returned through
// the reference arguments.
void TLabelDlg::AddFontBox(QWidget *page, QLayout *into, const QString &title, TFont &font, QLineEdit *&name,
                           QLineEdit *&style, QLineEdit *&size, QPushButton *&fontBtn, QPushButton *&colourBtn)
{
    name = new QLineEdit;
    style = new QLineEdit;
    size = new QLineEdit;
    QGroupBox *box = EditBox(page, into, title,
                             {{QStringLiteral("Font:"), name}, {QStringLiteral("Style:"), style}, {QStringLiteral("Size:"), size}}, 1);
    for (QLineEdit *e : {name, style, size})
        e->setReadOnly(true);
    fontBtn = new QPushButton(QStringLiteral("Change Font"), box);
    colourBtn = new QPushButton(QStringLiteral("Change Colour"), box);
    auto *grid = static_cast<QGridLayout *>(box->layout());
    grid->addWidget(fontBtn, 3, 1);
    grid->addWidget(colourBtn, 4, 1);
    QLineEdit *nameEd = name, *styleEd = style, *sizeEd = size;
    // `font` refers to a member (bodyFont_ or headerFont_), so the lambdas keep working for the
    // window's life and change the font that WindowToDef later reads.
    connect(fontBtn, &QPushButton::clicked, this, [this, &font, nameEd, styleEd, sizeEd] { ChangeFont(font, nameEd, styleEd, sizeEd); });
    connect(colourBtn, &QPushButton::clicked, this, [this, &font, styleEd] { ChangeColour(font, styleEd); });
}

void TLabelDlg::BuildHeaderPage(QWidget *page)
{
    auto *layout = new QVBoxLayout(page);
    auto *caption = new QLabel(QStringLiteral("Header/Footer Text:"), page);
    HFText = new QPlainTextEdit(page);
    HFText->setTabChangesFocus(true);
    HFText->setMaximumHeight(110);
    caption->setBuddy(HFText);
    layout->addWidget(caption);
    layout->addWidget(HFText);
    auto *row = new QHBoxLayout;
    HFLeft = LengthEdit(page);
    HFTop = LengthEdit(page);
    EditBox(page, row, QStringLiteral("Header/Footer Margins [Units]"),
            {{QStringLiteral("Left:"), HFLeft}, {QStringLiteral("Top:"), HFTop}}, 1);
    AddFontBox(page, row, QStringLiteral("Header/Footer Font"), headerFont_, HFFontEd, HFStyleEd, HFSizeEd,
               HFFontBtn, HFColorBtn);
    layout->addLayout(row);
    layout->addStretch();
}

void TLabelDlg::BuildLogoPage(QWidget *page)
{
    auto *layout = new QVBoxLayout(page);
    LogoLEd = LengthEdit(page);
    LogoTEd = LengthEdit(page);
    EditBox(page, layout, QStringLiteral("Logo Position [Units]"), {{QStringLiteral("Left:"), LogoLEd}, {QStringLiteral("Top:"), LogoTEd}});
    auto *caption = new QLabel(QStringLiteral("Logo File Name (BMP):"), page);
    LogoFEd = new QLineEdit(page);
    caption->setBuddy(LogoFEd);
    LogoBtn = new QPushButton(QStringLiteral("Select"), page);
    LogoBtn->setAutoDefault(false);
    auto *row = new QHBoxLayout;
    row->addWidget(LogoFEd, 1);
    row->addWidget(LogoBtn);
    layout->addWidget(caption);
    layout->addLayout(row);
    layout->addStretch();
    // An empty result (chooser cancelled or no hook) leaves the logo file name unchanged.
    connect(LogoBtn, &QPushButton::clicked, this, [this] {
        const QString file = AskLogoFile ? AskLogoFile() : QString();
        if (!file.isEmpty())
            LogoFEd->setText(QDir::toNativeSeparators(file));
    });
}

// The style edit's text is drawn in the font colour. Colours are stored as 0x00BBGGRR, so the low
// byte is red: 0x000000FF is pure red.
void TLabelDlg::ShowFont(const TFont &font, QLineEdit *name, QLineEdit *style, QLineEdit *size)
{
    name->setText(font.Name);
    style->setText(StyleText(font.Style));
    const QColor c(font.Colour & 0xFF, (font.Colour >> 8) & 0xFF, (font.Colour >> 16) & 0xFF);
    QPalette p = style->palette();
    p.setColor(QPalette::Text, c);
    style->setPalette(p);
    size->setText(QString::number(font.Size));
}

void TLabelDlg::ChangeFont(TFont &font, QLineEdit *name, QLineEdit *style, QLineEdit *size)
{
    // The font dialog gets a size of at least 1, and the chosen size is clamped the same way. A
    // cancelled dialog changes nothing.
    const std::optional<QFont> chosen =
        dialogs::AskFont(this, dialogs::StyledFont(font.Name, std::max(1, int(font.Size)), font.Style));
    if (!chosen)
        return;
    font.Name = chosen->family();
    font.Size = std::max(1, chosen->pointSize());
    font.Style = dialogs::StyleBits(*chosen);
    ShowFont(font, name, style, size);
}

void TLabelDlg::ChangeColour(TFont &font, QLineEdit *style)
{
    const QColor now(font.Colour & 0xFF, (font.Colour >> 8) & 0xFF, (font.Colour >> 16) & 0xFF);
    const QColor c = QColorDialog::getColor(now, this, QStringLiteral("Colour"));
    if (!c.isValid())
        return;
    // Packed back into the 0x00BBGGRR order that ShowFont and the definition use.
    font.Colour = qint32(c.red() | (c.green() << 8) | (c.blue() << 16));
    QPalette p = style->palette();
    p.setColor(QPalette::Text, c);
    style->setPalette(p);
}

// ------------------------------------------------------------------ window and definition

void TLabelDlg::SetPage(int page)
{
    dialogs::ShowPage(Pages, {TabSet, PrevBtn, NextBtn}, page);
}

// Reads the whole window into `d`. Button groups with nothing checked give -1, which becomes 0.
void TLabelDlg::WindowToDef(TLabelRec &d) const
{
    d.Name = name_;
    d.Body = BodyEntries(body_);
    d.LabelType = std::max(0, LabelType->checkedId());
    d.Shape = std::max(0, LabelShape->checkedId());
    // For Custom, or with no stock chosen, `d` keeps the stock name it already had: the last stock
    // when `d` is the current definition, the default for a fresh one.
    if (d.LabelType != kLabelCustom && AveryType->currentIndex() >= 0)
        d.StockName = AveryType->currentText();
    d.LabelWidth = WidthEd->text();
    d.LabelHeight = HeightEd->text();
    d.PitchX = SpaceW->text();
    d.PitchY = SpaceH->text();
    d.PageLeft = SpaceL->text();
    d.PageTop = SpaceT->text();
    d.Across = NumAcross->text();
    d.Down = NumDown->text();
    d.FirstLabel = FromLabelEd->text();
    d.BodyLeft = LabelLM->text();
    d.BodyTop = LabelTM->text();
    d.BodyFontName = bodyFont_.Name;
    d.BodyFontStyle = bodyFont_.Style;
    d.BodyFontSize = bodyFont_.Size;
    d.BodyFontColor = bodyFont_.Colour;
    const QString text = HFText->toPlainText();
    // An empty text gives an empty list, not a list with one empty line.
    d.HeaderText = text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
    d.HeaderLeft = HFLeft->text();
    d.HeaderTop = HFTop->text();
    d.HeaderFontName = headerFont_.Name;
    d.HeaderFontStyle = headerFont_.Style;
    d.HeaderFontSize = headerFont_.Size;
    d.HeaderFontColor = headerFont_.Colour;
    d.LogoFile = LogoFEd->text();
    d.LogoLeft = LogoLEd->text();
    d.LogoTop = LogoTEd->text();
    d.Orientation = std::max(0, OrientationRG->checkedId());
    d.Units = quint8(std::max(0, RadioGroup1->checkedId()));
    d.PageWidth = PgWidthEd->text();
    d.PageHeight = PgHeightEd->text();
    d.PaperSize = std::max(0, SizeRG->checkedId());
}

void TLabelDlg::DefToWindow(const TLabelRec &source)
{
    const TLabelRec d = source; // `source` may be the definition the window writes
    filling_ = true;
    name_ = d.Name;
    body_ = BodyItems(d.Body);
    // Entries for fields this database lacks are not shown.
    body_.erase(std::remove_if(body_.begin(), body_.end(),
                               [this](const TBodyItem &i) { return i.Field < 0 || i.Field >= ListBox1->count(); }),
                body_.end());
    if (!body_.empty())
        body_.front().Continues = false;
    // Units and orientation are checked and recorded first, so the sheet texts below are not
    // treated as a change of units or orientation.
    Check(OrientationRG, d.Orientation == 1 ? 1 : 0);
    orientation_ = d.Orientation == 1 ? 1 : 0;
    Check(RadioGroup1, d.Units == 1 ? 1 : 0);
    units_ = d.Units == 1 ? 1 : 0;
    Check(LabelShape, std::clamp(int(d.Shape), 0, 2));
    ShowSheet(d);
    FromLabelEd->setText(d.FirstLabel);
    LabelLM->setText(d.BodyLeft);
    LabelTM->setText(d.BodyTop);
    bodyFont_ = {d.BodyFontName, d.BodyFontStyle, d.BodyFontSize, d.BodyFontColor};
    headerFont_ = {d.HeaderFontName, d.HeaderFontStyle, d.HeaderFontSize, d.HeaderFontColor};
    ShowFont(bodyFont_, FontEd, StyleEd, SizeEd);
    ShowFont(headerFont_, HFFontEd, HFStyleEd, HFSizeEd);
    HFText->setPlainText(d.HeaderText.join(QLatin1Char('\n')));
    HFLeft->setText(d.HeaderLeft);
    HFTop->setText(d.HeaderTop);
    LogoFEd->setText(d.LogoFile);
    LogoLEd->setText(d.LogoLeft);
    LogoTEd->setText(d.LogoTop);
    PgWidthEd->setText(d.PageWidth);
    PgHeightEd->setText(d.PageHeight);
    customWidth_ = d.PaperSize == kLabelPaperCustom ? d.PageWidth : QString();
    customHeight_ = d.PaperSize == kLabelPaperCustom ? d.PageHeight : QString();
    // The paper is set before PaperChanged, which fills the standard sizes in the already chosen
    // units and sets which edits are enabled.
    Check(SizeRG, std::clamp(int(d.PaperSize), 0, int(kLabelPaperCustom)));
    PaperChanged();
    // The label type comes last among the sheet settings: for a stock type, LabelTypeChanged
    // rereads the stock and may overwrite the sheet edits, shape and orientation just shown, or
    // fall back to Custom.
    Check(LabelType, std::clamp(int(d.LabelType), 0, int(kLabelCustom)));
    AveryType->clear();
    LabelTypeChanged(d.StockName);
    ListBox1->setCurrentRow(ListBox1->count() > 0 ? 0 : -1);
    // ShowBody runs last, so the buttons are enabled for the final body.
    ShowBody(body_.empty() ? -1 : 0);
    filling_ = false;
}

// Runs on every way of closing, Close included.
void TLabelDlg::done(int result)
{
    // The window's choices stay for its next opening.
    WindowToDef(current_);
    QDialog::done(result);
}

// ------------------------------------------------------------------ printing

void TLabelDlg::SelectClick() { dialogs::SelectPrinter(this, messages_, printer_); }

void TLabelDlg::PrintClick() { Run(false); }
void TLabelDlg::PreviewClick() { Run(true); }

void TLabelDlg::Run(bool preview)
{
    // The definition is written back first, so a print or preview uses what the window shows and
    // is also remembered. An empty body does nothing.
    WindowToDef(current_);
    if (current_.Body.empty())
        return;
    const QString problem = CheckLabelDefinition(current_);
    if (!problem.isEmpty()) {
        messages_.Warning(problem);
        return;
    }
    const QPageLayout layout = LabelPageLayout(current_);
    std::unique_ptr<QPrinter> printer;
    TWorkFileGuard guard;
    std::unique_ptr<TPageFileWriter> writer;
    if (preview) {
        // A preview goes to "label.tmp" beside the work file through a page file writer; printing
        // goes to the printer chosen by RunPrinter, and a null printer means nothing is printed.
        guard.Path = QFileInfo(WorkFilePath()).dir().filePath(QStringLiteral("label.tmp"));
        writer = std::make_unique<TPageFileWriter>(guard.Path, layout);
        if (!writer->Ok()) {
            messages_.Error(QStringLiteral("Cannot write the file ") + guard.Path);
            return;
        }
    } else {
        printer = dialogs::RunPrinter(this, messages_, printer_.get(), QStringLiteral("Labels"), layout);
        if (!printer)
            return;
    }
    std::unique_ptr<print::TPagePlayer> player = printer ? std::make_unique<print::TPagePlayer>(*printer) : nullptr;
    bool outputFailed = false;
    TLabelJobResult result;
    bool completed = false;
    // The job runs on a copy, so the definition being printed is fixed once the job starts.
    const TLabelRec def = current_;
    TReportForm status(
        [&](const std::function<bool(int)> &pageDone) {
            try {
                result = RunLabelJob(
                    def, context_,
                    [&](const QPicture &page) {
                        // Each finished page goes to the printer's player or to the page file. One
                        // failed page makes the page callback return false, which stops the job.
                        if (player ? !player->Add(page) : !writer->Add(page))
                            outputFailed = true;
                    },
                    [&](int page) { return !outputFailed && pageDone(page); });
                completed = true;
            } catch (const engine::EngineError &e) {
                messages_.Error(QString::fromStdString(e.what()));
                // An engine error is reported, and the false return ends the status window's work.
                return false;
            }
            return !outputFailed;
        },
        this);
    if (OnStatusWindow)
        OnStatusWindow(status);
    status.exec();
    // A completed job that produced no sheets is only reported; the page file is still closed.
    if (completed && result.Sheets == 0 && !outputFailed) {
        // Nothing to print: no record in the view.
        if (writer)
            writer->Close();
        messages_.Information(QStringLiteral("There are no records to print."));
        return;
    }
    // Finishing the printer and closing the file can each fail on their own; either failure is
    // reported once below.
    if (player && !player->Finish())
        outputFailed = true;
    if (writer && !writer->Close())
        outputFailed = true;
    if (outputFailed)
        messages_.Error(preview ? QStringLiteral("The label pages could not be written.")
                                : QStringLiteral("The labels could not be printed."));
    // The preview opens only when the job was not cancelled and all output was written.
    if (preview && !status.Cancelled() && !outputFailed && ShowPreview)
        ShowPreview(guard.Path);
}

// ------------------------------------------------------------------ templates

void TLabelDlg::SaveClick()
{
    // Templates are read fresh from the file, so the new name is checked against what is stored
    // now. AskNewTemplateName refuses names already present.
    TLabelList list;
    LoadLabelTemplates(list);
    const std::optional<QString> name = dialogs::AskNewTemplateName(
        AskTemplateName, messages_, [&](const QString &n) { return FindLabelTemplate(list, n) >= 0; });
    if (!name)
        return;
    WindowToDef(current_);
    // The template is a copy of the current definition under the new name, appended to the list;
    // the whole list is then written back.
    auto copy = std::make_unique<TLabelRec>();
    CopyLabelDefinition(*copy, current_);
    copy->Name = *name;
    list.push_back(std::move(copy));
    if (!SaveLabelTemplates(list))
        messages_.Error(QStringLiteral("Cannot write the file ") + LabelTemplateFilePath());
}

// The load window writes the chosen template into the current definition; the window is then
// refilled from it and opens on the first page.
void TLabelDlg::LoadClick()
{
    TLabelLoadDlg dialog(current_, messages_, this);
    dialog.ShowHelp = ShowHelp;
    if (dialog.exec() != QDialog::Accepted)
        return;
    DefToWindow(current_);
    SetPage(0);
}

// ------------------------------------------------------------------ TLabelLoadDlg

TLabelLoadDlg::TLabelLoadDlg(TLabelRec &current, store::TMessages &messages, QWidget *parent)
    : QDialog(parent), current_(current), messages_(messages)
{
    // The templates are read once when the window opens; the list shows their names in file order,
    // and rows match list positions for delete and load.
    LoadLabelTemplates(list_);
    QStringList names;
    for (const auto &rec : list_)
        names << rec->Name;
    const dialogs::TTemplateWindow parts = dialogs::BuildTemplateWindow(
        this, QStringLiteral("Load Label Template"), QStringLiteral("Label Templates:"),
        QStringLiteral("All Label Templates"), QStringLiteral("Load Selected Label Template"),
        QStringLiteral("Delete Selected Label Template"), names);
    ListBox1 = parts.List;
    OKBtn = parts.Ok;
    Delete_Btn = parts.Delete;
    BitBtn1 = parts.Cancel;
    auto *help = new QPushButton(QStringLiteral("&Help"), this);
    parts.Buttons->addWidget(help);
    if (ListBox1->count() > 0)
        ListBox1->setCurrentRow(0);
    connect(OKBtn, &QPushButton::clicked, this, &TLabelLoadDlg::OkClick);
    connect(Delete_Btn, &QPushButton::clicked, this, &TLabelLoadDlg::DeleteClick);
    connect(help, &QPushButton::clicked, this, [this] {
        if (ShowHelp)
            ShowHelp(kLoadHelpTopic);
    });
    connect(ListBox1, &QListWidget::itemDoubleClicked, this, &TLabelLoadDlg::OkClick);
}

void TLabelLoadDlg::DeleteClick()
{
    // The shared helper removes the chosen entry through DeleteLabelTemplate.
    dialogs::DeleteChosenTemplate(ListBox1, messages_, list_, DeleteLabelTemplate);
}

void TLabelLoadDlg::OkClick()
{
    // The shared helper takes the chosen template into the current definition with
    // CopyLabelDefinition. It is given the save function and file path as well.
    dialogs::TakeChosenTemplate(ListBox1, messages_, list_, current_, SaveLabelTemplates, LabelTemplateFilePath,
                                CopyLabelDefinition);
    accept();
}

// ------------------------------------------------------------------ the command

void RunLabelWindow(QWidget *parent, store::TMessages &messages, bool oneRecord, const TShowHelp &showHelp,
                    const std::function<int(QDialog &)> &exec)
{
    // Without open tables or an active record table the window does not open.
    store::TTableSet *tables = store::CurrentTables();
    if (!tables || !tables->RecordTable.Active())
        return;
    // The window edits the run-wide current label definition, so its settings carry over to the
    // next opening. `exec`, when given, replaces the dialog's own exec call.
    TLabelDlg dialog(CurrentLabel(), dialogs::ViewContext(tables->RecordTable, oneRecord), messages, parent);
    dialog.ShowHelp = showHelp;
    if (exec)
        exec(dialog);
    else
        dialog.exec();
}

} // namespace qb::reports
