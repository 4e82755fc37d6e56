/*
 * Shows and edits one record spread over several tabbed pages, with one control and one clickable
 * caption per entry of RecordPageFields, a status line, a button panel and two context menus. The
 * record rules live in TRecordPageLogic, which reads and writes the controls through Value and
 * SetValue keyed by tag and calls back through its Notify hooks to refresh the status, buttons and
 * colours. Fields, buttons and menus are built in that order in the constructor, since the menus
 * read the buttons' state. Every resize, font change or caption change lays the pages out again
 * from the design rectangles kept in design_.
 */
#include "record_page.h"

#include "bmp_control.h"
#include "currency_edit.h"
#include "date_edit.h"
#include "delete_dlg.h"
#include "email_edit.h"
#include "field_controls.h"
#include "filter_load_dlg.h"
#include "call_dlg.h"
#include "launch_dialogs.h"
#include "lookup.h"
#include "multimedia_edit.h"
#include "phone_edit.h"
#include "settings.h"
#include "settings_files.h"
#include "template_list.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QGridLayout>
#include <QInputDialog>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>

namespace qb::app {

namespace {

// The design of the four pages: field rectangles at the smallest page
// (kDesignWidth x kDesignHeight), from which the resize rules grow them; each
// label sits above its field. Part 1 has a wide left column (for the long
// captions and the date edits) and a narrow right one ending in the logo.
constexpr int kDesignWidth = 226;
constexpr int kDesignHeight = 320;
constexpr int kFieldH = 22;
constexpr int kLabelGap = 16;

// A field's rectangle at the design size; its caption is placed kLabelGap pixels above Y.
struct TDesignRect {
    int X, Y, W, H;
};
// Indexed by tag minus one, so the entries must stay in tag order; fields on different pages reuse
// the same coordinates (L12 and L23 both start at 8,20).
const std::array<TDesignRect, kFieldControlCount> kDesign = {{
    {8, 20, 210, kFieldH},    // L1  Application Name
    {8, 64, 118, kFieldH},    // L2  Producer
    {132, 64, 86, kFieldH},   // L3  Category
    {8, 108, 118, kFieldH},   // L4  Version #
    {132, 108, 86, kFieldH},  // L5  Serial #
    {132, 152, 86, kFieldH},  // L6  Price
    {8, 152, 118, kFieldH},   // L7  Version Date
    {8, 196, 118, kFieldH},   // L8  Installation Date
    {8, 240, 118, kFieldH},   // L9  Media
    {8, 284, 118, kFieldH},   // L10 Operating System
    {132, 196, 86, 110},      // L11 Logo/Icon, down to the bottom of L10
    {8, 20, 101, kFieldH},    // L12 Phone Support
    {117, 20, 101, kFieldH},  // L13 Email Support
    {8, 64, 210, kFieldH},    // L14 Internet
    {8, 108, 101, kFieldH},   // L15 Status
    {117, 108, 101, kFieldH}, // L16 Custom 1
    {8, 152, 101, kFieldH},   // L17 Custom 2
    {117, 152, 101, kFieldH}, // L18 Custom 3
    {8, 196, 101, kFieldH},   // L19 Custom 4
    {117, 196, 101, kFieldH}, // L20 Custom 5
    {8, 240, 101, kFieldH},   // L21 Custom 6
    {117, 240, 101, kFieldH}, // L22 Attachment
    {8, 20, 210, 240},        // L23 Notes
    {8, 20, 210, 240},        // L24 Picture
}};

store::TLocaleFormats PageLocale()
{
    // Built from the system locale on the first call only; each caller gets its own copy.
    static const store::TLocaleFormats locale = store::TLocaleFormats::FromLocale(QLocale::system());
    return locale;
}

// Index of a date field among the date fields (its line in date.dat).
int DateIndexOf(int tag)
{
    // Counts the date fields listed before the one with this tag: if two date fields come earlier
    // in RecordPageFields, the result is 2. A tag not in the table gives -1.
    int index = 0;
    for (const auto &fieldSpec : RecordPageFields) {
        if (fieldSpec.Tag == tag)
            return index;
        if (fieldSpec.Kind == TControlKind::Date)
            ++index;
    }
    return -1;
}

} // namespace

TRecordPage::TRecordPage(store::TTableSet &tables, store::TMessages &messages, QWidget *parent)
    : QWidget(parent), tables_(tables), messages_(messages)
{
    setObjectName(QStringLiteral("PgR"));
    // The logic keeps a reference to this page; its Notify hooks are set further down, once the
    // controls they touch exist.
    logic_ = std::make_unique<TRecordPageLogic>(tables, messages, *this);
    // Set before BuildFields, which reads these formats to give each date editor its stored
    // format.
    logic_->Formats = store::TLocaleFormats::FromLocale(QLocale::system());
    // A replaceable hook; B_RDeleteClick hands it to the logic, which decides when to ask.
    ConfirmDelete = [this] { return TDeleteDlg1::Ask(this); };

    Notebook1 = new QStackedWidget(this);
    TabSet2 = new QTabBar(this);
    TabSet2->setShape(QTabBar::RoundedSouth);
    TabSet2->setToolTip(QStringLiteral("Select Part of the Record [Alt+#]"));
    TabSet2->setDrawBase(false);
    TabSet2->setExpanding(false);
    TabSet2->setUsesScrollButtons(false);
    TabSet2->setStyleSheet(QStringLiteral("QTabBar::tab { padding: 2px 8px; }"));
    // Tab p and stack page p are made together, so a tab index is always also a page index in
    // Notebook1 and pages_.
    for (int p = 0; p < kRecordPageCount; ++p) {
        TabSet2->addTab(QStringLiteral("Part %1").arg(p + 1));
        pages_[size_t(p)] = new QWidget;
        Notebook1->addWidget(pages_[size_t(p)]);
    }
    // A click on a tab and Alt+# both go through the tab set, so the tab
    // marked and the page shown never differ.
    connect(TabSet2, &QTabBar::currentChanged, this, &TRecordPage::ShowPage);

    RStatus = new QLabel(this);
    RStatus->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    RStatus->setObjectName(QStringLiteral("RStatus"));

    // BuildMenus reads the buttons made by BuildButtons when a menu opens, and the layout below
    // needs Panel2 from BuildButtons, so this order is required.
    BuildFields();
    BuildButtons();
    BuildMenus();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);
    layout->addWidget(Notebook1, 1);
    layout->addWidget(TabSet2);
    layout->addWidget(RStatus);
    layout->addWidget(Panel2);

    // Alt+1 to Alt+9 are all registered, but only those up to kRecordPageCount select a page; the
    // context limits them to when the focus is inside this page.
    for (int p = 1; p <= 9; ++p) {
        auto *sc = new QShortcut(QKeySequence(Qt::ALT | Qt::Key(Qt::Key_0 + p)), this);
        sc->setContext(Qt::WidgetWithChildrenShortcut);
        connect(sc, &QShortcut::activated, this, [this, p] {
            if (p <= kRecordPageCount)
                SelectPage(p - 1);
        });
    }

    // RecordShown drops any find highlight before announcing the new record, so a highlight never
    // carries over to another record.
    auto &n = logic_->Notify;
    n.RecordShown = [this] {
        ClearHighlight();
        emit recordShown();
    };
    n.LetterMoved = [this](char o, char nw) { emit letterMoved(o, nw); };
    n.RefreshList = [this] { emit refreshListRequested(); };
    n.StateChanged = [this] {
        UpdateStatus();
        UpdateRecordButtons();
        UpdateFieldColours();
    };
    // The override cursor is stacked by Qt, so each busy true from the logic must be followed by a
    // false or the wait cursor stays.
    n.Busy = [](bool busy) {
        if (busy)
            QApplication::setOverrideCursor(Qt::WaitCursor);
        else
            QApplication::restoreOverrideCursor();
    };
    // ApplyLabels also lays out the pages, so the first layout happens here, with captions already
    // set.
    ApplyLabels();
    UpdateStatus();
    UpdateRecordButtons();
    UpdateFieldColours();
}

// Destroys the logic in the body, before any other member and before QWidget deletes the child
// controls the logic works on.
TRecordPage::~TRecordPage() { logic_.reset(); }

void TRecordPage::BuildFields()
{
    const auto locale = PageLocale();
    // One control and one caption per spec, stored at tag minus one in fields_, labels_ and
    // design_, so tags must run from 1 to kFieldControlCount without gaps.
    for (const auto &fieldSpec : RecordPageFields) {
        QWidget *page = pages_[size_t(fieldSpec.Page)];
        QWidget *w = nullptr;
        switch (fieldSpec.Kind) {
        case TControlKind::Text: {
            auto *e = new QLineEdit(page);
            auto *menu = new TEditMenu(e, false, e);
            // The default context menu is replaced by the edit menu, whose font, colour and help
            // requests leave as this page's own signals.
            e->setContextMenuPolicy(Qt::CustomContextMenu);
            connect(e, &QWidget::customContextMenuRequested, menu,
                    [menu, e](const QPoint &p) { menu->exec(e->mapToGlobal(p)); });
            connect(menu, &TEditMenu::fontWanted, this, &TRecordPage::fontWanted);
            connect(menu, &TEditMenu::colorWanted, this, &TRecordPage::colorWanted);
            connect(menu, &TEditMenu::helpRequested, this, &TRecordPage::helpRequested);
            w = e;
            break;
        }
        case TControlKind::Lookup: {
            auto *l = new search::TLookup(page);
            l->Messages = &messages_;
            auto *menu = new TEditMenu(l->lineEdit(), true, l);
            l->lineEdit()->setContextMenuPolicy(Qt::CustomContextMenu);
            connect(l->lineEdit(), &QWidget::customContextMenuRequested, menu,
                    [menu, l](const QPoint &p) { menu->exec(l->lineEdit()->mapToGlobal(p)); });
            connect(menu, &TEditMenu::fontWanted, this, &TRecordPage::fontWanted);
            connect(menu, &TEditMenu::colorWanted, this, &TRecordPage::colorWanted);
            connect(menu, &TEditMenu::helpRequested, this, &TRecordPage::helpRequested);
            // The lookups are numbered in Tag order from 0.
            int listIndex = 0;
            for (const auto &s : RecordPageFields)
                if (s.Tag < fieldSpec.Tag && s.Kind == TControlKind::Lookup)
                    ++listIndex;
            connect(menu, &TEditMenu::editListRequested, this, [this, listIndex] { emit editListRequested(listIndex); });
            w = l;
            break;
        }
        case TControlKind::Currency: {
            auto *c = new editors::TCurrencyEdit(locale, page);
            c->setDisplayFormat(QStringLiteral(",0.00"));
            c->setKeepsBlank(true);
            auto *menu = new TEditMenu(c, false, c);
            c->setContextMenuPolicy(Qt::CustomContextMenu);
            connect(c, &QWidget::customContextMenuRequested, menu,
                    [menu, c](const QPoint &p) { menu->exec(c->mapToGlobal(p)); });
            connect(menu, &TEditMenu::fontWanted, this, &TRecordPage::fontWanted);
            connect(menu, &TEditMenu::colorWanted, this, &TRecordPage::colorWanted);
            connect(menu, &TEditMenu::helpRequested, this, &TRecordPage::helpRequested);
            w = c;
            break;
        }
        case TControlKind::Date: {
            auto *d = new editors::TDateEdit(locale, page);
            d->setMaxLength(10);
            // The date formats list may be shorter than the number of date fields; a field beyond
            // its end keeps the editor's own default format.
            const int dateIndex = DateIndexOf(fieldSpec.Tag);
            const QStringList &codes = store::DateFormats();
            if (dateIndex < codes.size())
                d->SetDateFormat(store::DateFormatForCode(codes[dateIndex], logic_->Formats));
            d->setHelpTopic(kFieldHelpTopic);
            // Its page is shown first: the focus comes back to the field.
            d->InvalidDateMessage = [this, page = fieldSpec.Page] {
                SelectPage(page);
                messages_.Error(QStringLiteral("Invalid Date!"));
            };
            connect(d, &editors::TDateEdit::fontWanted, this, [this] { emit fontWanted(false); });
            connect(d, &editors::TDateEdit::colorWanted, this, &TRecordPage::colorWanted);
            connect(d, &editors::TDateEdit::helpRequested, this, &TRecordPage::helpRequested);
            // A chosen code is stored at this field's index, padding the list with "0" entries
            // first: with one stored entry and dateIndex 2, two "0"s are appended, then entry 2 is
            // set and the list is saved.
            connect(d, &editors::TDateEdit::formatChosen, this, [this, dateIndex, d](int code) {
                QStringList &formats = store::DateFormats();
                while (formats.size() <= dateIndex)
                    formats.append(QStringLiteral("0"));
                formats[dateIndex] = QString::number(code);
                d->SetDateFormat(store::DateFormatForCode(code, logic_->Formats));
                store::SaveDateFormats(messages_);
                emit dateFormatsChanged();
            });
            w = d;
            break;
        }
        case TControlKind::Picture: {
            auto *b = new editors::TBmpControl(page);
            // The picture with tag 11 shows no buttons; every other picture field does.
            b->setShowButtons(fieldSpec.Tag != 11);
            b->setHelpTopic(kFieldHelpTopic);
            connect(b, &editors::TBmpControl::helpRequested, this, &TRecordPage::helpRequested);
            w = b;
            break;
        }
        case TControlKind::Phone: {
            auto *p = new comm::TPhoneEdit(page);
            auto *menu = new TEditMenu(p, false, p);
            p->setContextMenuPolicy(Qt::CustomContextMenu);
            connect(p, &QWidget::customContextMenuRequested, menu,
                    [menu, p](const QPoint &pt) { menu->exec(p->mapToGlobal(pt)); });
            connect(menu, &TEditMenu::fontWanted, this, &TRecordPage::fontWanted);
            connect(menu, &TEditMenu::colorWanted, this, &TRecordPage::colorWanted);
            connect(menu, &TEditMenu::helpRequested, this, &TRecordPage::helpRequested);
            // The dial dialog is built from the settings at the time of the click, so changed
            // settings take effect without rebuilding the page.
            connect(p, &comm::TPhoneEdit::dialRequested, this, [this](const QString &number) {
                const store::TSettings &settings = store::Settings();
                comm::TCallDlg dlg(number, comm::ModemFromSettings(settings),
                                   serial::SerialPortDevice(settings.ComPort + 1), messages_, this);
                dlg.exec();
            });
            w = p;
            break;
        }
        case TControlKind::EMail: {
            auto *m = new comm::TEMailEdit(page);
            connect(m, &comm::TEMailEdit::sendRequested, this, [this](const QString &address) {
                comm::TEMailDlg dlg(store::Settings().SettingsDir, address, messages_, this);
                connect(&dlg, &comm::TLaunchDlg::helpRequested, this, &TRecordPage::helpRequested);
                dlg.exec();
            });
            connect(m, &comm::TButtonEdit::fontWanted, this, [this] { emit fontWanted(false); });
            connect(m, &comm::TButtonEdit::colorWanted, this, &TRecordPage::colorWanted);
            connect(m, &comm::TButtonEdit::helpRequested, this, &TRecordPage::helpRequested);
            w = m;
            break;
        }
        case TControlKind::MultiMedia: {
            auto *m = new comm::TMultiMediaEdit(page);
            // A path is written back to the field only when the dialog is accepted; a cancel
            // leaves it unchanged.
            connect(m, &comm::TMultiMediaEdit::runRequested, this, [this, m](const QString &path) {
                comm::TMultiMediaDlg dlg(store::Settings().SettingsDir, path, messages_, this);
                connect(&dlg, &comm::TLaunchDlg::helpRequested, this, &TRecordPage::helpRequested);
                if (dlg.exec() == QDialog::Accepted)
                    m->setPath(dlg.file());
            });
            connect(m, &comm::TButtonEdit::fontWanted, this, [this] { emit fontWanted(false); });
            connect(m, &comm::TButtonEdit::colorWanted, this, &TRecordPage::colorWanted);
            connect(m, &comm::TButtonEdit::helpRequested, this, &TRecordPage::helpRequested);
            w = m;
            break;
        }
        case TControlKind::Memo: {
            auto *m = new QPlainTextEdit(page);
            // Tab leaves the memo instead of inserting a tab, so focusNextPrevChild can move
            // between fields.
            m->setTabChangesFocus(true);
            m->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
            auto *menu = new TEditMenu(m, m);
            m->setContextMenuPolicy(Qt::CustomContextMenu);
            connect(m, &QWidget::customContextMenuRequested, menu,
                    [menu, m](const QPoint &p) { menu->exec(m->mapToGlobal(p)); });
            connect(menu, &TEditMenu::fontWanted, this, &TRecordPage::fontWanted);
            connect(menu, &TEditMenu::colorWanted, this, &TRecordPage::colorWanted);
            connect(menu, &TEditMenu::helpRequested, this, &TRecordPage::helpRequested);
            w = m;
            break;
        }
        }
        // The "Tag" property is what eventFilter reads on captions and what ties a caption or
        // control back to its spec.
        w->setObjectName(QStringLiteral("L%1").arg(fieldSpec.Tag));
        w->setProperty("Tag", fieldSpec.Tag);
        // F1 in any field opens the fields' help topic.
        w->setProperty("helpTopic", kFieldHelpTopic);
        // Pictures take no focus, which keeps them out of Tab order and out of the focus search in
        // ShowPage.
        if (fieldSpec.Kind == TControlKind::Picture)
            w->setFocusPolicy(Qt::NoFocus);
        fields_[size_t(fieldSpec.Tag - 1)] = w;

        auto *label = new QLabel(page);
        label->setObjectName(QStringLiteral("Label%1").arg(fieldSpec.Tag));
        label->setProperty("Tag", fieldSpec.Tag);
        label->setToolTip(QStringLiteral("Click to Display Popup Menu"));
        label->installEventFilter(this);
        labels_[size_t(fieldSpec.Tag - 1)] = label;

        // The caption starts kLabelGap above the field: L1 at y 20 puts its caption at y 4.
        const auto &r = kDesign[size_t(fieldSpec.Tag - 1)];
        TLayoutItem &it = design_[size_t(fieldSpec.Tag - 1)];
        it.Tag = fieldSpec.Tag;
        it.IsMemo = fieldSpec.Kind == TControlKind::Memo;
        it.IsPicture = fieldSpec.Kind == TControlKind::Picture;
        it.X = r.X;
        it.Y = r.Y;
        it.W = r.W;
        it.H = r.H;
        it.HasLabel = true;
        it.LX = r.X;
        it.LY = r.Y - kLabelGap;
    }
}

void TRecordPage::BuildButtons()
{
    Panel2 = new QWidget(this);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    auto *grid = new QGridLayout(Panel2);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(2);
    // Buttons take no focus, so clicking one does not pull the caret out of the field being
    // edited.
    auto make = [this](const QString &caption, const QString &hint) {
        auto *b = new QPushButton(caption, Panel2);
        b->setToolTip(hint);
        b->setFocusPolicy(Qt::NoFocus);
        b->setMinimumWidth(40);
        return b;
    };
    B_Prev = make(QStringLiteral("&Previous"), QStringLiteral("GoTo Previous Page [Alt+PgUp]"));
    B_Next = make(QStringLiteral("&Next"), QStringLiteral("GoTo Next Page [Alt+PgDn]"));
    B_RUndo = make(QStringLiteral("&Undo"), QStringLiteral("Undo Changes To Current Record [Alt+U]"));
    B_RCopy = make(QStringLiteral("&Copy"), QStringLiteral("Copy Current Record To Copy Buffer [Alt+C]"));
    B_RPaste = make(QStringLiteral("Pas&te"), QStringLiteral("Paste From Copy Buffer To Current Record [Alt+T]"));
    B_RDelete = make(QStringLiteral("&Delete"), QStringLiteral("Delete Current Record [Alt+Delete]"));
    B_RPrint = make(QStringLiteral("P&rint"), QStringLiteral("Print Current Record [Alt+P]"));
    B_RSynchro = make(QStringLiteral("S&ynch"), QStringLiteral("Synchronize Left Page With Current Record [Alt+Y]"));
    const QList<QPushButton *> order = {B_Prev, B_Next, B_RUndo, B_RCopy, B_RPaste, B_RDelete, B_RPrint, B_RSynchro};
    // Two rows of four: index 5 (Delete) lands at row 1, column 1.
    for (int i = 0; i < order.size(); ++i)
        grid->addWidget(order[i], i / 4, i % 4);
    // Previous and Next only emit signals; moving between records is done by whoever listens.
    connect(B_Prev, &QPushButton::clicked, this, &TRecordPage::previousRequested);
    connect(B_Next, &QPushButton::clicked, this, &TRecordPage::nextRequested);
    connect(B_RUndo, &QPushButton::clicked, this, &TRecordPage::B_RUndoClick);
    connect(B_RCopy, &QPushButton::clicked, this, &TRecordPage::B_RCopyClick);
    connect(B_RPaste, &QPushButton::clicked, this, &TRecordPage::B_RPasteClick);
    connect(B_RDelete, &QPushButton::clicked, this, &TRecordPage::B_RDeleteClick);
    connect(B_RPrint, &QPushButton::clicked, this, &TRecordPage::B_RPrintClick);
    connect(B_RSynchro, &QPushButton::clicked, this, &TRecordPage::B_RSynchroClick);
    // The action is disabled in read-only mode; Ctrl+N (the main window's
    // key) calls B_NewClick whatever its state, as the read-only page allows.
    B_New = new QAction(QStringLiteral("&New Record"), this);
    connect(B_New, &QAction::triggered, this, &TRecordPage::B_NewClick);
}

void TRecordPage::BuildMenus()
{
    PopupMenu3 = new QMenu(this);
    // PopupMenu3 is the page's own context menu, opened from contextMenuEvent.
    QAction *paste = PopupMenu3->addAction(QStringLiteral("&Paste Record"), this, &TRecordPage::B_RPasteClick);
    QAction *copy = PopupMenu3->addAction(QStringLiteral("&Copy Record"), this, &TRecordPage::B_RCopyClick);
    QAction *undo = PopupMenu3->addAction(QStringLiteral("&Undo Changes"), this, &TRecordPage::B_RUndoClick);
    QAction *del = PopupMenu3->addAction(QStringLiteral("&Delete Record"), this, &TRecordPage::B_RDeleteClick);
    PopupMenu3->addSeparator();
    PopupMenu3->addAction(QStringLiteral("P&rint Record"), this, &TRecordPage::B_RPrintClick);
    PopupMenu3->addAction(QStringLiteral("S&ynchronize"), this, &TRecordPage::B_RSynchroClick);
    ViewCopyBuffer = PopupMenu3->addMenu(QStringLiteral("&View Copy Buffer"));
    // The copy buffer submenu is rebuilt each time it opens, so it shows the buffer as it is then.
    connect(ViewCopyBuffer, &QMenu::aboutToShow, this, &TRecordPage::FillViewCopyBuffer);
    PopupMenu3->addSeparator();
    PopupMenu3->addAction(QStringLiteral("&Help"), this, [this] { emit helpRequested(kRecordPageHelpTopic); });
    // Each opening copies the buttons' enabled state onto the menu, so the menu never offers what
    // the buttons refuse; View Copy Buffer follows Paste.
    connect(PopupMenu3, &QMenu::aboutToShow, this, [=, this] {
        paste->setEnabled(B_RPaste->isEnabled());
        copy->setEnabled(B_RCopy->isEnabled());
        undo->setEnabled(B_RUndo->isEnabled());
        del->setEnabled(B_RDelete->isEnabled());
        ViewCopyBuffer->setEnabled(B_RPaste->isEnabled());
    });

    // The caption menu; its actions work on labelClicked_, which eventFilter sets just before
    // popping it up.
    PopupMenu4 = new QMenu(this);
    PopupMenu4->addAction(QStringLiteral("&Text..."), this, &TRecordPage::LabelTextClick);
    PopupMenu4->addAction(QStringLiteral("&Color..."), this, &TRecordPage::labelColorWanted);
    PopupMenu4->addSeparator();
    PopupMenu4->addAction(QStringLiteral("&Load From Template..."), this, &TRecordPage::LabelLoadTemplateClick);
    PopupMenu4->addAction(QStringLiteral("&Save As Template..."), this, &TRecordPage::LabelSaveTemplateClick);
}

// ---------------------------------------------------------------- values

TFieldValue TRecordPage::Value(int tag) const
{
    TFieldValue v;
    QWidget *w = Field(tag);
    // Each kind fills only its own part of the value; the default case reads the remaining kinds'
    // controls as QLineEdit.
    switch (FieldSpec(tag).Kind) {
    case TControlKind::Lookup:
        v.Text = static_cast<search::TLookup *>(w)->currentText();
        break;
    case TControlKind::Currency: {
        // What the field shows now, typed text included; no text is a blank.
        auto *c = static_cast<editors::TCurrencyEdit *>(w);
        v.Number = c->shownValue();
        v.Text = c->text();
        break;
    }
    case TControlKind::Date: {
        auto *d = static_cast<editors::TDateEdit *>(w);
        // An empty or invalid date reads as 0, so half-typed dates never reach the record as a
        // date.
        v.Date = (!d->isEmpty() && d->isValid()) ? d->dateValue() : 0;
        break;
    }
    case TControlKind::Picture:
        v.Picture = static_cast<editors::TBmpControl *>(w)->pictureData();
        break;
    case TControlKind::MultiMedia:
        v.Text = static_cast<comm::TMultiMediaEdit *>(w)->path();
        break;
    case TControlKind::Memo:
        v.Text = static_cast<QPlainTextEdit *>(w)->toPlainText();
        break;
    default:
        v.Text = static_cast<QLineEdit *>(w)->text();
        break;
    }
    return v;
}

void TRecordPage::SetValue(int tag, const TFieldValue &v)
{
    QWidget *w = Field(tag);
    switch (FieldSpec(tag).Kind) {
    case TControlKind::Lookup: {
        auto *l = static_cast<search::TLookup *>(w);
        l->setEditText(v.Text);
        l->lineEdit()->setCursorPosition(0);
        break;
    }
    case TControlKind::Currency: {
        auto *c = static_cast<editors::TCurrencyEdit *>(w);
        // A zero amount clears the field rather than showing zero.
        if (v.Number == 0)
            c->clearValue();
        else
            c->setValue(v.Number);
        break;
    }
    case TControlKind::Date: {
        auto *d = static_cast<editors::TDateEdit *>(w);
        // A positive date is shown as a date; otherwise stored text is shown as typed, and with
        // neither the field is cleared through date 0.
        if (v.Date > 0)
            d->setDateValue(v.Date);
        else if (!v.Text.isEmpty())
            d->setText(v.Text);
        else
            d->setDateValue(0);
        break;
    }
    case TControlKind::Picture:
        static_cast<editors::TBmpControl *>(w)->setPictureData(v.Picture);
        break;
    case TControlKind::MultiMedia:
        static_cast<comm::TMultiMediaEdit *>(w)->setPath(v.Text);
        break;
    case TControlKind::Memo:
        static_cast<QPlainTextEdit *>(w)->setPlainText(v.Text);
        break;
    default: {
        auto *e = static_cast<QLineEdit *>(w);
        e->setText(v.Text);
        // The caret goes to the start so a long value shows its beginning.
        e->setCursorPosition(0);
        break;
    }
    }
}

bool TRecordPage::CommitEdits()
{
    // Typed amounts are committed first; then the first invalid date shows its page, reports
    // itself and stops the check with false, leaving later dates unchecked.
    for (const auto &fieldSpec : RecordPageFields)
        if (fieldSpec.Kind == TControlKind::Currency)
            static_cast<editors::TCurrencyEdit *>(Field(fieldSpec.Tag))->commitText();
    for (const auto &fieldSpec : RecordPageFields) {
        if (fieldSpec.Kind != TControlKind::Date)
            continue;
        auto *d = static_cast<editors::TDateEdit *>(Field(fieldSpec.Tag));
        if (!d->isValid()) {
            SelectPage(fieldSpec.Page);
            d->reportInvalid();
            return false;
        }
    }
    return true;
}

void TRecordPage::ControlsLoaded()
{
    // Only date editors have their undo state reset once controls are filled.
    for (const auto &fieldSpec : RecordPageFields)
        if (fieldSpec.Kind == TControlKind::Date)
            static_cast<editors::TDateEdit *>(Field(fieldSpec.Tag))->resetUndo();
}

void TRecordPage::ApplyFieldWidths()
{
    // Each single-line text field gets a byte limit taken from the open table under its code page;
    // currency, date, picture, multimedia and memo fields get none.
    const engine::CodePage codePage = logic_->FieldCodePage();
    for (const auto &fieldSpec : RecordPageFields) {
        QLineEdit *edit = nullptr;
        switch (fieldSpec.Kind) {
        case TControlKind::Text:
        case TControlKind::Phone:
        case TControlKind::EMail:
            edit = static_cast<QLineEdit *>(Field(fieldSpec.Tag));
            break;
        case TControlKind::Lookup:
            edit = static_cast<search::TLookup *>(Field(fieldSpec.Tag))->lineEdit();
            break;
        default:
            break;
        }
        if (!edit)
            continue;
        auto *limit = qobject_cast<TFieldLengthValidator *>(const_cast<QValidator *>(edit->validator()));
        // A limit installed by an earlier call is reused and only updated, so opening tables again
        // never stacks validators.
        if (!limit) {
            limit = new TFieldLengthValidator(edit);
            edit->setValidator(limit);
        }
        limit->SetLimit(logic_->FieldByteWidth(fieldSpec.Tag), codePage);
    }
}

// ---------------------------------------------------------------- operations

bool TRecordPage::OpenTable()
{
    // Lookup sources are set before the table opens, and widths are applied after, since they come
    // from the opened table; both run even when the open fails.
    ReloadLookups();
    const bool ok = logic_->OpenTable();
    ApplyFieldWidths();
    UpdateRecordButtons();
    return ok;
}

void TRecordPage::ShowRecord(qint64 n) { logic_->ShowRecord(n); }
bool TRecordPage::SettleRecord() { return logic_->SettleRecord(); }
bool TRecordPage::PrepareForDialog() { return logic_->PrepareForDialog(); }
void TRecordPage::ClearControls() { logic_->ClearControls(); }
void TRecordPage::LoadControls(store::TTable &table) { logic_->LoadControls(table); }
bool TRecordPage::WriteRecord(store::TTable &table) { return logic_->WriteRecord(table); }

void TRecordPage::UpdateRecordButtons()
{
    const TRecordButtons b = logic_->Buttons();
    // All fields are enabled or disabled together; buttonsChanged lets others mirror the same
    // state.
    for (QWidget *w : fields_)
        w->setEnabled(b.FieldsEnabled);
    B_RUndo->setEnabled(b.Undo);
    B_RDelete->setEnabled(b.Delete);
    B_RPaste->setEnabled(b.Paste);
    B_RCopy->setEnabled(b.Copy);
    B_New->setEnabled(b.New);
    emit buttonsChanged(b);
}

void TRecordPage::UpdateStatus() { RStatus->setText(logic_->StatusText()); }

void TRecordPage::SetFieldColours(QWidget *w, const QColor &text, const QColor &background)
{
    // The disabled colours are set equal to the normal ones, so a disabled field keeps the colours
    // given here.
    QPalette p = w->palette();
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Base, background);
    p.setColor(QPalette::Disabled, QPalette::Text, text);
    p.setColor(QPalette::Disabled, QPalette::Base, background);
    w->setPalette(p);
    // A lookup's line edit gets the palette as well, so its text area shows the same colours.
    if (auto *l = qobject_cast<search::TLookup *>(w))
        l->lineEdit()->setPalette(p);
}

void TRecordPage::UpdateFieldColours()
{
    // Locked means read-only mode or a record in use by someone else; every field, pictures
    // included, then shows gray text on the window colour.
    const bool locked = TRecordPageLogic::ReadOnlyMode() || logic_->IsRecordInUse;
    const QColor window = palette().color(QPalette::Window);
    for (const auto &fieldSpec : RecordPageFields) {
        QWidget *w = Field(fieldSpec.Tag);
        // A field showing a find hit keeps its highlight colours until ClearHighlight.
        if (fieldSpec.Tag == highlighted_)
            continue;
        if (locked) {
            SetFieldColours(w, Qt::gray, window);
        } else if (fieldSpec.Kind == TControlKind::Memo) {
            SetFieldColours(w, Colours.MultiLineText, Colours.MultiLineBackground);
        } else if (fieldSpec.Kind == TControlKind::Currency) {
            auto *c = static_cast<editors::TCurrencyEdit *>(w);
            c->setPositiveColor(Colours.CurrencyPositive);
            c->setNegativeColor(Colours.CurrencyNegative);
            c->setBackgroundColor(Colours.TextFieldsBackground);
        } else if (fieldSpec.Kind == TControlKind::Date) {
            static_cast<editors::TDateEdit *>(w)->setColors(Colours.TextFieldsText, Colours.TextFieldsBackground);
        } else if (fieldSpec.Kind != TControlKind::Picture) {
            SetFieldColours(w, Colours.TextFieldsText, Colours.TextFieldsBackground);
        }
    }
}

void TRecordPage::ApplyLabels()
{
    for (int tag = 1; tag <= kFieldControlCount; ++tag)
        Label(tag)->setText(LabelText(tag));
    // Caption widths enter the layout through their size hints, so new text needs a new layout.
    LayoutPages();
}

void TRecordPage::ReloadLookups()
{
    for (const auto &fieldSpec : RecordPageFields)
        if (fieldSpec.Kind == TControlKind::Lookup)
            static_cast<search::TLookup *>(Field(fieldSpec.Tag))->SetSource(QString::fromLatin1(fieldSpec.ListName));
}

QString TRecordPage::GetListName(int labelIndex) const
{
    // The label index is zero-based: index 2 means tag 3. Out of range or not a lookup gives an
    // empty name.
    const int tag = labelIndex + 1;
    if (tag < 1 || tag > kFieldControlCount || FieldSpec(tag).Kind != TControlKind::Lookup)
        return QString();
    return static_cast<search::TLookup *>(Field(tag))->Source();
}

// ---------------------------------------------------------------- commands

void TRecordPage::B_NewClick()
{
    logic_->NewRecord();
    // NewRecord leaves IsNewRecord false when the current record could not be settled; nothing
    // else happens then.
    if (!logic_->IsNewRecord)
        return; // the record could not be settled and stays
    if (!TRecordPageLogic::ReadOnlyMode()) {
        SelectPage(0);
        Field(1)->setFocus();
    }
    // TemplateLoad is true only while the template hook runs, so the logic can tell template
    // values from typing.
    if (LoadNewRecordTemplate) {
        logic_->TemplateLoad = true;
        LoadNewRecordTemplate();
        logic_->TemplateLoad = false;
    }
}

void TRecordPage::B_RUndoClick()
{
    logic_->Undo();
    UpdateRecordButtons();
}

void TRecordPage::B_RCopyClick()
{
    if (logic_->CopyRecord())
        UpdateRecordButtons();
}

void TRecordPage::B_RPasteClick()
{
    // Menu calls go through the same enabled check as the button.
    if (B_RPaste->isEnabled())
        logic_->PasteRecord();
}

void TRecordPage::B_RDeleteClick()
{
    if (!B_RDelete->isEnabled())
        return;
    logic_->DeleteRecord(ConfirmDelete);
}

void TRecordPage::B_RPrintClick()
{
    // An empty record is not printed, and neither is one that cannot be settled or synchronised
    // with the table.
    if (logic_->IsEmptyRecord() || !logic_->PrepareForDialog())
        return;
    if (logic_->SyncRecordTable())
        emit printRequested();
}

void TRecordPage::B_RSynchroClick() { emit synchroniseRequested(); }

void TRecordPage::FillViewCopyBuffer()
{
    ViewCopyBuffer->clear();
    for (const QString &item : logic_->CopyBufferItems()) {
        // An empty item is shown as a space so its row still appears; the entries have no action,
        // they are only for viewing.
        QAction *a = ViewCopyBuffer->addAction(item.isEmpty() ? QStringLiteral(" ") : item);
        a->setEnabled(true);
    }
}

// ---------------------------------------------------------------- find, pages

void TRecordPage::SelectPage(int page)
{
    if (page < 0 || page >= kRecordPageCount)
        return;
    // When the tab is already current, currentChanged would not fire, so ShowPage is called
    // directly to still correct the focus.
    if (TabSet2->currentIndex() == page)
        ShowPage(page);
    else
        TabSet2->setCurrentIndex(page); // shows it through ShowPage
}

void TRecordPage::ShowPage(int page)
{
    if (page < 0 || page >= kRecordPageCount)
        return;
    if (Notebook1->currentIndex() != page) {
        // Hiding the page that holds the focus asks to move it on; while the
        // page changes nothing else may select a page.
        switching_ = true;
        Notebook1->setCurrentIndex(page);
        switching_ = false;
    }
    // A caret left in a hidden field would take typing the screen does not
    // show: it goes to the first field of the page shown, or to the tab set
    // on a page without one.
    QWidget *focus = QApplication::focusWidget();
    // The focus is moved only when it sits in one of this page's fields, that field is now hidden
    // and the page itself is visible.
    if (!focus || TagOf(focus) == 0 || focus->isVisible() || !isVisible())
        return;
    // The first enabled, focusable field of the page in RecordPageFields order takes the focus.
    for (const auto &fieldSpec : RecordPageFields) {
        QWidget *w = Field(fieldSpec.Tag);
        if (fieldSpec.Page == page && w->isEnabled() && w->focusPolicy() != Qt::NoFocus) {
            w->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
    // A page with no such field (only a picture, for example) sends the focus to the tab set.
    TabSet2->setFocus(Qt::OtherFocusReason);
}

int TRecordPage::CurrentPage() const { return TabSet2->currentIndex(); }

void TRecordPage::HighlightFound(int tag, int start, int length)
{
    // A previous highlight is always cleared first, even when the new tag is out of range.
    ClearHighlight();
    if (tag < 1 || tag > kFieldControlCount)
        return;
    SelectPage(FieldSpec(tag).Page);
    QWidget *w = Field(tag);
    // The field takes the focus only when it can be edited; the page is shown either way.
    if (!TRecordPageLogic::ReadOnlyMode() && !logic_->IsRecordInUse)
        w->setFocus();
    highlighted_ = tag;
    SetFieldColours(w, Qt::yellow, Qt::red);
    // Only memo fields get the hit selected; start and length count characters in the plain text.
    if (auto *m = qobject_cast<QPlainTextEdit *>(w)) {
        QTextCursor c = m->textCursor();
        c.setPosition(start);
        c.setPosition(start + length, QTextCursor::KeepAnchor);
        m->setTextCursor(c);
    }
}

void TRecordPage::ClearHighlight()
{
    if (highlighted_ == 0)
        return;
    // Zeroed before UpdateFieldColours, which skips the highlighted tag, so the field gets its
    // normal colours back.
    highlighted_ = 0;
    UpdateFieldColours();
}

// ---------------------------------------------------------------- labels

void TRecordPage::LabelTextClick()
{
    // labelClicked_ is 0 until some caption has been clicked.
    const int tag = labelClicked_;
    if (tag == 0)
        return;
    bool ok = false;
    const QString text = QInputDialog::getText(this, QStringLiteral("Change Label Text"),
                                               QStringLiteral("Enter New Text:"), QLineEdit::Normal, LabelText(tag), &ok);
    if (!ok)
        return;
    // ChangeLabelText returns an error text, empty on success; only then are captions applied,
    // saved and announced.
    const QString error = ChangeLabelText(tag, text);
    if (!error.isEmpty()) {
        messages_.Error(error);
        return;
    }
    ApplyLabels();
    store::SaveFieldLabels(messages_);
    emit labelsChanged();
}

void TRecordPage::LabelLoadTemplateClick()
{
    store::TLoadFiltersDlg dlg(store::LabelTemplates(), messages_, this);
    dlg.setWindowTitle(QStringLiteral("Load Labels From Template"));
    if (dlg.exec() != QDialog::Accepted || dlg.ChosenName().isEmpty())
        return;
    if (!store::LabelTemplates().LoadTemplate(dlg.ChosenName())) {
        messages_.Error(QStringLiteral("Error Loading Template."));
        return;
    }
    ApplyLabels();
    // The loaded template becomes the saved captions at once.
    store::SaveFieldLabels(messages_);
    emit labelsChanged();
}

void TRecordPage::LabelSaveTemplateClick()
{
    bool ok = false;
    const QString name = QInputDialog::getText(this, QStringLiteral("Save Labels As Template"),
                                               QStringLiteral("Template Name:"), QLineEdit::Normal, QString(), &ok);
    if (!ok || name.isEmpty())
        return;
    // A name already used is refused and nothing is saved.
    if (store::LabelTemplates().FindTemplate(name) >= 0) {
        messages_.Error(QStringLiteral("Duplicate name - Template Not Saved!"));
        return;
    }
    // The template holds every caption, the design ones included.
    QStringList &labels = store::FieldLabels();
    // The stored captions are padded with the captions shown now: with 10 stored, tags 11 to 24
    // are appended before the template is added.
    for (int tag = labels.size() + 1; tag <= kFieldControlCount; ++tag)
        labels.append(LabelText(tag));
    store::LabelTemplates().AddTemplate(name);
}

// ---------------------------------------------------------------- events

int TRecordPage::TagOf(const QWidget *w) const
{
    // Walks up from the widget to this page, so the inner line edit of a lookup maps to the
    // lookup's tag; a widget outside any field gives 0.
    for (; w && w != this; w = w->parentWidget())
        for (int tag = 1; tag <= kFieldControlCount; ++tag)
            if (Field(tag) == w)
                return tag;
    return 0;
}

bool TRecordPage::focusNextPrevChild(bool next)
{
    // Hiding the page that holds the focus asks to move it on: while Tab is
    // switching pages the Tab itself places the focus, and while a page is
    // being shown the page change does (ShowPage).
    if (tabbing_ || switching_)
        return true;
    // Ctrl+Tab, or a focus outside the fields, follows Qt's own focus order.
    const int tag = TagOf(QApplication::focusWidget());
    if (tag == 0 || (QApplication::keyboardModifiers() & Qt::ControlModifier))
        return QWidget::focusNextPrevChild(next);
    // NextFieldTag picks the next or previous field that is enabled and can take focus; 0 means
    // none, and Qt's order is used.
    const int target = NextFieldTag(tag, next, [this](int t) {
        QWidget *w = Field(t);
        return w->isEnabled() && w->focusPolicy() != Qt::NoFocus;
    });
    if (target == 0)
        return QWidget::focusNextPrevChild(next);
    // The page of the field that takes the focus is shown, so the focus
    // never rests on a hidden page (the picture page has no tab stop).
    tabbing_ = true;
    SelectPage(FieldSpec(target).Page);
    tabbing_ = false;
    Field(target)->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

bool TRecordPage::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonPress) {
        auto *label = qobject_cast<QLabel *>(watched);
        // Only captions carry a positive Tag here; other watched objects pass on to QWidget.
        const int tag = label ? label->property("Tag").toInt() : 0;
        if (tag > 0) {
            labelClicked_ = tag;
            // The caption menu opens 10 pixels right of and below the click; the press is consumed
            // so the caption does nothing else with it.
            const QPoint at = static_cast<QMouseEvent *>(event)->globalPosition().toPoint() + QPoint(10, 10);
            PopupMenu4->popup(at);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Opened modally at the event's position, with its entries' state copied from the buttons as it
// opens.
void TRecordPage::contextMenuEvent(QContextMenuEvent *event) { PopupMenu3->exec(event->globalPos()); }

void TRecordPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    LayoutPages();
}

void TRecordPage::ApplyOneLineFont(const QFont &font)
{
    // kFieldH fits the default font (Arial, 10, bold); another font's text
    // height changes it by the difference.
    QFont standard(QStringLiteral("Arial"));
    standard.setPointSize(10);
    standard.setBold(true);
    // Field height is kFieldH plus the text height difference to the standard font, at least 12: a
    // font 4 pixels taller than the standard gives 26.
    const int height =
        std::max(12, kFieldH + QFontMetrics(font).height() - QFontMetrics(standard).height());
    for (int p = 0; p < kRecordPageCount; ++p) {
        std::vector<TLayoutItem> items;
        for (const auto &fieldSpec : RecordPageFields)
            if (fieldSpec.Page == p)
                items.push_back(design_[size_t(fieldSpec.Tag - 1)]);
        // ChangeFieldHeight works on one page's items at a time, and the results are written back
        // to design_ by tag, so later layouts use the new heights.
        ChangeFieldHeight(items, height);
        for (const TLayoutItem &it : items)
            design_[size_t(it.Tag - 1)] = it;
    }
    LayoutPages();
}

void TRecordPage::LayoutPages()
{
    // Every layout starts from the design, so repeated resizes do not drift.
    const QSize size = Notebook1->contentsRect().size();
    // The growth over the design size: a 300 x 400 page area gives dw 74 and dh 80.
    const int dw = size.width() - kDesignWidth;
    const int dh = size.height() - kDesignHeight;
    for (int p = 0; p < kRecordPageCount; ++p) {
        std::vector<TLayoutItem> items;
        for (const auto &fieldSpec : RecordPageFields)
            if (fieldSpec.Page == p)
                items.push_back(design_[size_t(fieldSpec.Tag - 1)]);
        LayoutPage(items, dw, dh, size.height());
        for (const auto &it : items) {
            // Fields are never smaller than 10 x 10; captions are at least as wide as their text
            // and kLabelGap - 2 (14) pixels high.
            Field(it.Tag)->setGeometry(it.X, it.Y, std::max(it.W, 10), std::max(it.H, 10));
            QLabel *label = Label(it.Tag);
            label->setGeometry(it.LX, it.LY, std::max(it.W, label->sizeHint().width()), kLabelGap - 2);
        }
    }
}

} // namespace qb::app
