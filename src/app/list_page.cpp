/*
 * Builds the list page's widgets and keeps them in step with TListPageLogic: clicks, popup
 * commands and letter tabs become calls on the logic, and the logic's Notify callbacks (set in the
 * constructor, cleared in the destructor) redraw the rows, the letter bar and the sort button.
 * Resizes go through LayoutPage, which places the sort button, header and paging panel, works out
 * how many rows fit, rebuilds the rows with CreateRows and asks the logic to read the page again
 * when the row count or the column widths changed. TLetterBar lays out its 26 tabs through
 * TLetterBarGeometry and shrinks their font until a letter fits a tab. FontFromRecord and
 * RecordFromFont convert between QFont and the stored font record.
 */
#include "list_page.h"

#include "glyphs.h"
#include "settings.h"
#include "sort_button.h"
#include "speed_bar.h"
#include "speed_bar_layout.h"
#include "tellar_header.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QFontDialog>
#include <QFontInfo>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMenu>
#include <QToolButton>

namespace qb::app {

namespace {
// Width of the letter bar; ListWidth also keeps this much room free for it while the bar is inside
// the page.
constexpr int kLetterBarWidth = 22;
// Height of each scroll button, used only when the tabs do not all fit.
constexpr int kScrollButtonHeight = 14;
// Gap kept between the page's edges and its sort button, header, rows and paging panel.
constexpr int kMargin = 5;
constexpr int kPagingIconSize = 16;
} // namespace

QFont FontFromRecord(const store::TFontRecord &record)
{
    // The size is clamped to at least 1 point, so a zero or negative stored size still gives a
    // usable font; each style bit sets one attribute.
    QFont font(record.Name);
    font.setPointSize(std::max(1, int(record.Size)));
    font.setBold(record.Style & store::TFontRecord::Bold);
    font.setItalic(record.Style & store::TFontRecord::Italic);
    font.setUnderline(record.Style & store::TFontRecord::Underline);
    font.setStrikeOut(record.Style & store::TFontRecord::StrikeOut);
    return font;
}

store::TFontRecord RecordFromFont(const QFont &font)
{
    store::TFontRecord record;
    record.Name = font.family();
    // Fonts sized in pixels report a point size of -1, so such a font is stored as 10 points.
    record.Size = font.pointSize() > 0 ? font.pointSize() : 10;
    quint8 style = 0;
    if (font.bold())
        style |= store::TFontRecord::Bold;
    if (font.italic())
        style |= store::TFontRecord::Italic;
    if (font.underline())
        style |= store::TFontRecord::Underline;
    if (font.strikeOut())
        style |= store::TFontRecord::StrikeOut;
    record.Style = style;
    return record;
}

// ---------------------------------------------------------------- letter bar

TLetterBar::TLetterBar(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("Panel5"));
    SpeedButton2 = new QToolButton(this);
    SpeedButton2->setObjectName(QStringLiteral("SpeedButton2"));
    SpeedButton2->setArrowType(Qt::UpArrow);
    SpeedButton2->setToolTip(tr("Scroll Letter Bar Up"));
    SpeedButton2->setFocusPolicy(Qt::NoFocus);
    SpeedButton1 = new QToolButton(this);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setArrowType(Qt::DownArrow);
    SpeedButton1->setToolTip(tr("Scroll Letter Bar Down"));
    SpeedButton1->setFocusPolicy(Qt::NoFocus);
    // SpeedButton2 (top, up arrow) scrolls up; SpeedButton1 (bottom, down arrow) scrolls down.
    connect(SpeedButton2, &QToolButton::clicked, this, &TLetterBar::ScrollUp);
    connect(SpeedButton1, &QToolButton::clicked, this, &TLetterBar::ScrollDown);

    area_ = new QWidget(this);
    // Each tab captures its own letter, so clicking the fifth tab emits LetterClicked('E').
    for (int i = 0; i < 26; ++i) {
        const char letter = char('A' + i);
        auto *tab = new TColorButton(area_);
        tab->setObjectName(QStringLiteral("ColorButton%1").arg(i + 1));
        tab->SetCaption(QString(QLatin1Char(letter)));
        tab->setToolTip(tr("Jump to Page beginning with %1").arg(QLatin1Char(letter)));
        tab->SetStayDown(true);
        tab->SetTabStop(false);
        connect(tab, &TColorButton::clicked, this, [this, letter] { emit LetterClicked(letter); });
        Tabs[size_t(i)] = tab;
    }
    setMinimumWidth(kLetterBarWidth);
}

// 14 pixels per tab, more than the 26 * 13 + 1 that LayoutTabs needs to show every tab without
// scroll buttons.
QSize TLetterBar::sizeHint() const { return QSize(kLetterBarWidth, 26 * 14); }

void TLetterBar::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    LayoutTabs();
}

void TLetterBar::LayoutTabs()
{
    // The scroll buttons take room only when the tabs do not all fit.
    const bool fits = height() >= 26 * 13 + 1;
    // When the tabs fit, the buttons get zero height and are hidden. Example: a bar 300 high is
    // under 339, so each button takes 14 pixels and the tab area gets 300 - 28 = 272.
    const int buttons = fits ? 0 : kScrollButtonHeight;
    SpeedButton2->setVisible(!fits);
    SpeedButton1->setVisible(!fits);
    SpeedButton2->setGeometry(0, 0, width(), buttons);
    SpeedButton1->setGeometry(0, height() - buttons, width(), buttons);
    area_->setGeometry(0, buttons, width(), std::max(0, height() - 2 * buttons));
    geometry_.BarHeight = area_->height();
    // With every tab on show there is nothing to scroll, so the offset goes back to the top.
    if (fits)
        geometry_.Offset = 0;
    // The geometry is brought up to date with the new bar height before TabHeight and TabTop are
    // read from it.
    geometry_.Fit();
    const int h = geometry_.TabHeight();
    // The letters stay whole at every tab size: the bar's font, made smaller
    // until a caption fits inside its tab (clear of the row its neighbour
    // overlaps) and between the tab's sides.
    QFont letters = font();
    // The loop starts from the bar font's real pixel size and shrinks one pixel at a time,
    // stopping at 6 pixels even if the letter still does not fit. Example: with tabs 13 high, a
    // letter needs a font at most 11 pixels high.
    int pixels = QFontInfo(letters).pixelSize();
    letters.setPixelSize(pixels);
    while (pixels > 6) {
        const QFontMetrics metrics(letters);
        if (metrics.height() <= h - 2 && metrics.horizontalAdvance(QLatin1Char('W')) <= width() - 4)
            break;
        letters.setPixelSize(--pixels);
    }
    for (int i = 0; i < 26; ++i) {
        TColorButton *tab = Tabs[size_t(i)];
        // The font is set only when it differs, so a layout with the same tab size does not set it
        // on all 26 tabs again.
        if (tab->font() != letters)
            tab->setFont(letters);
        tab->setGeometry(0, geometry_.TabTop(i), width(), h);
    }
    // The scroll buttons are enabled only while the geometry says there is more to show in that
    // direction.
    SpeedButton2->setEnabled(geometry_.CanScrollUp());
    SpeedButton1->setEnabled(geometry_.CanScrollDown());
}

void TLetterBar::ScrollUp()
{
    // The layout is redone after every scroll, because the offset moves every tab.
    geometry_.ScrollUp();
    LayoutTabs();
}

void TLetterBar::ScrollDown()
{
    geometry_.ScrollDown();
    LayoutTabs();
}

// ---------------------------------------------------------------- the page

TListPage::TListPage(TListPageLogic &logic, QWidget *parent) : QWidget(parent), logic_(logic)
{
    setObjectName(QStringLiteral("ListPage"));
    setProperty("helpTopic", kListPageHelpTopic);
    // The rows start with the font stored in the settings as RecordButtonsFont.
    listFont_ = FontFromRecord(store::Settings().RecordButtonsFont);

    SortButton1 = new store::TSortButton(this);
    SortButton1->setObjectName(QStringLiteral("SortButton1"));
    TellarHeader1 = new store::TTellarHeader(this);
    TellarHeader1->setObjectName(QStringLiteral("TellarHeader1"));
    TellarHeader1->setToolTip(tr("Left Click - Change Order;  Right Click - Menu"));
    connect(TellarHeader1, &store::TTellarHeader::OnHChange, this, &TListPage::HeaderChanged);

    Panel6 = new QWidget(this);
    Panel6->setObjectName(QStringLiteral("Panel6"));
    // No mnemonics in the captions: Alt+F, Alt+U, Alt+D and Alt+L belong to
    // the menus and the record buttons. Their keys (Ctrl+Home and so on), the
    // letter keys and F3 are the main window's, which sees every key first.
    auto makeButton = [this](const char *name, const QString &caption, TGlyph glyph, const QString &hint,
                             std::function<void()> step) {
        // Each paging button gets the same icon size and runs its own step on the logic when
        // clicked.
        auto *b = new TSpeedButton(Panel6);
        b->setObjectName(QString::fromLatin1(name));
        b->setText(caption);
        b->setIcon(GlyphIcon(glyph));
        b->setIconSize(QSize(kPagingIconSize, kPagingIconSize));
        b->setToolTip(hint);
        connect(b, &QToolButton::clicked, this, std::move(step));
        return b;
    };
    B_First = makeButton("B_First", tr("First"), TGlyph::FirstPage, tr("GoTo First Page [Ctrl+Home]"),
                          [this] { logic_.FirstPage(); });
    B_PgUp = makeButton("B_PgUp", tr("PgUp"), TGlyph::PageUp, tr("GoTo Previous Page [Ctrl+PgUp]"),
                         [this] { logic_.PageUp(); });
    B_PgDn = makeButton("B_PgDn", tr("PgDn"), TGlyph::PageDown, tr("GoTo Next Page [Ctrl+PgDn]"),
                         [this] { logic_.PageDown(); });
    B_Last = makeButton("B_Last", tr("Last"), TGlyph::LastPage, tr("GoTo Last Page [Ctrl+End]"),
                         [this] { logic_.LastPage(); });
    SponsorBtn = new QToolButton(Panel6);
    SponsorBtn->setObjectName(QStringLiteral("SponsorBtn"));
    SponsorBtn->setIcon(GlyphIcon(TGlyph::HomePage));
    SponsorBtn->setIconSize(QSize(kPagingIconSize, kPagingIconSize));
    SponsorBtn->setToolButtonStyle(Qt::ToolButtonIconOnly);
    SponsorBtn->setAutoRaise(true);
    SponsorBtn->setToolTip(tr("Go To Tellarion Home Page [Ctrl+G]"));
    SponsorBtn->setFocusPolicy(Qt::NoFocus);
    // The page does not act on this button itself; it only emits HomePageRequested.
    connect(SponsorBtn, &QToolButton::clicked, this, &TListPage::HomePageRequested);

    Panel5 = new TLetterBar(this);
    connect(Panel5, &TLetterBar::LetterClicked, this, [this](char letter) { logic_.SelectLetter(letter); });

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));

    // These callbacks capture this; the destructor clears them so the logic cannot call into a
    // destroyed page.
    logic_.Notify.RowsChanged = [this] { ShowRows(); };
    logic_.Notify.LettersChanged = [this] { UpdateLetterBar(); };
    logic_.Notify.SortCaptionsChanged = [this] { ShowSortState(); };
    // Busy(true) sets the wait cursor and Busy(false) restores the previous one, so the logic must
    // pair each true with a false.
    logic_.Notify.Busy = [](bool busy) {
        if (busy)
            QApplication::setOverrideCursor(Qt::WaitCursor);
        else
            QApplication::restoreOverrideCursor();
    };

    // The sort button is given a pointer into the logic's order, which stays valid because the
    // logic outlives the page.
    SortButton1->SetSortOrder(&logic_.Order());
    ShowSortState();
    // The logic learns the header's columns before the first row is made, and CreateRows(1) makes
    // sure at least one row exists before any layout.
    logic_.SetColumns(HeaderFields());
    CreateRows(1);
    resize(320, 480);
}

TListPage::~TListPage()
{
    logic_.Notify.SortCaptionsChanged = nullptr;
    logic_.Notify.RowsChanged = nullptr;
    logic_.Notify.LettersChanged = nullptr;
    logic_.Notify.Busy = nullptr;
}

QVector<int> TListPage::HeaderFields() const
{
    QVector<int> fields;
    // One field index per header section, in section order, as the logic uses them for the
    // columns.
    for (int i = 0; i < TellarHeader1->SectionCount(); ++i)
        fields.append(TellarHeader1->Layout().Section(i).FieldIndex);
    return fields;
}

int TListPage::RowHeight() const
{
    // The row height depends on both the list font and the application font.
    return ListRowHeight(QFontMetrics(listFont_).height(), QFontMetrics(QApplication::font()).height());
}

int TListPage::Row0Top() const
{
    return ListRowTop(0, TellarHeader1->y(), TellarHeader1->height(), RowHeight());
}

void TListPage::ShowSortState()
{
    SortButton1->ShowSelection(logic_.Order().Selection());
    SortButton1->SetFilterState(store::TSortButtonFilterState(logic_.Filters().FilterState));
}

void TListPage::ApplyRowColors(TFormatedButton *row) const
{
    row->SetTextColor(colors_.RowText);
    row->SetBgndColor(colors_.RowBgnd);
    row->SetSelTextColor(colors_.SelRowText);
    row->SetSelBgndColor(colors_.SelRowBgnd);
}

void TListPage::ApplyColumns(TFormatedButton *row) const
{
    // Each column as wide as its header section; the last takes what is left.
    QVector<TButtonColumn> columns;
    const int n = TellarHeader1->SectionCount();
    for (int i = 0; i < n; ++i) {
        TButtonColumn column;
        // The row's columns start 6 pixels in: the first column gives them
        // up, so the others line up with their header sections.
        column.Width = std::max(1, TellarHeader1->SectionWidth(i) - (i == 0 ? 6 : 0));
        columns.append(column);
    }
    row->SetColumns(columns);
}

void TListPage::CreateRows(int count)
{
    // At least one row is always kept. Extra rows are deleted from the end and new ones appended,
    // so existing rows keep their index.
    count = std::max(1, count);
    while (rows_.size() > count)
        delete rows_.takeLast();
    while (rows_.size() < count) {
        auto *row = new TFormatedButton(this);
        const int r = int(rows_.size());
        row->setObjectName(QStringLiteral("RowButton%1").arg(r + 1));
        row->SetGap(0);
        row->SetStayDown(true);
        row->setFont(listFont_);
        row->setToolTip(tr(kRowHint));
        row->setContextMenuPolicy(Qt::NoContextMenu);
        // The page filters each row's events to open its own popup on a context-menu request (see
        // eventFilter).
        row->installEventFilter(this);
        ApplyRowColors(row);
        ApplyColumns(row);
        connect(row, &TFormatedButton::clicked, this, [this, row] {
            // The index is looked up at click time, so it is always current; a row no longer in
            // the list gives -1 and is ignored.
            const int i = int(rows_.indexOf(row));
            if (i >= 0)
                logic_.RowClick(i);
        });
        row->show();
        rows_.append(row);
    }
    // Tab order follows the rows.
    for (int r = 1; r < rows_.size(); ++r)
        setTabOrder(rows_[r - 1], rows_[r]);
    // The logic is told the new count only when it differs from what it already has.
    if (logic_.RowCount() != rows_.size())
        logic_.SetRowCount(int(rows_.size()));
}

int TListPage::ListWidth() const
{
    const int letterBar = letterBarInside_ ? kLetterBarWidth : 0;
    // The list never gets narrower than 10 pixels, however small the page.
    return std::max(10, width() - letterBar - 2 * kMargin);
}

void TListPage::LayoutRows()
{
    const int width = ListWidth();
    const int h = RowHeight();
    // Every row is as wide as the list and as high as RowHeight, stacked below the header by
    // ListRowTop.
    for (int r = 0; r < rows_.size(); ++r)
        rows_[r]->setGeometry(kMargin, ListRowTop(r, TellarHeader1->y(), TellarHeader1->height(), h), width, h);
}

void TListPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    LayoutPage();
}

void TListPage::LayoutPage()
{
    const int listWidth = ListWidth();
    if (letterBarInside_)
        Panel5->setGeometry(width() - kLetterBarWidth, kMargin, kLetterBarWidth,
                            std::max(0, height() - 2 * kMargin));
    const int sortHeight = SortButton1->sizeHint().height();
    SortButton1->setGeometry(kMargin, kMargin, listWidth, sortHeight);
    const int headerHeight = TellarHeader1->sizeHint().height();
    // The old width is read before the header is moved, so a change of width can be detected
    // below.
    const int oldHeaderWidth = TellarHeader1->width();
    TellarHeader1->setGeometry(kMargin, kMargin + sortHeight + 2, listWidth, headerHeight);
    const int buttonHeight = B_First->FullSizeHint().height();
    // The paging panel is one button high plus a margin above and below, and sits on the page's
    // bottom edge.
    const int panelHeight = buttonHeight + 2 * kMargin;
    Panel6->setGeometry(kMargin, height() - panelHeight, listWidth, panelHeight);
    PlacePagingButtons();

    // As many rows as fit between the top of row 0 and the paging panel.
    const int wanted = ListRowCount(height(), Row0Top(), panelHeight, RowHeight());
    const bool countChanged = wanted != rows_.size();
    // New column widths replace a row's columns and so clear their texts:
    // the page is read again whenever the rows or their columns changed.
    const bool widthChanged = oldHeaderWidth != TellarHeader1->width();
    if (widthChanged)
        for (TFormatedButton *row : rows_)
            ApplyColumns(row);
    // New rows made here take the header's current columns, and LayoutRows then places every row.
    CreateRows(wanted);
    LayoutRows();
    // The page is read again only when the rows or their columns changed, not on every resize.
    if (countChanged || widthChanged)
        logic_.RefreshList();
}

void TListPage::PlacePagingButtons()
{
    const int h = B_First->FullSizeHint().height();
    // The four full-size widths decide where each button and the home-page button go, and whether
    // the panel falls back to glyphs only.
    const TPagingPlaces places =
        LayoutPagingPanel({B_First->FullSizeHint().width(), B_PgUp->FullSizeHint().width(),
                           B_PgDn->FullSizeHint().width(), B_Last->FullSizeHint().width()},
                          h, Panel6->width(), h);
    const std::pair<TSpeedButton *, TButtonPlace> buttons[] = {
        {B_First, places.First}, {B_PgUp, places.PgUp}, {B_PgDn, places.PgDn}, {B_Last, places.Last}};
    for (const auto &[button, place] : buttons) {
        // All four buttons switch to glyph-only together, so PagingGlyphOnly can read just
        // B_First.
        button->SetGlyphOnly(places.GlyphOnly);
        button->setGeometry(place.X, kMargin, place.Width, h);
    }
    SponsorBtn->setGeometry(places.Sponsor.X, kMargin, places.Sponsor.Width, h);
}

bool TListPage::PagingGlyphOnly() const { return B_First->GlyphOnly(); }

void TListPage::SetLetterBarInside(bool inside)
{
    if (inside == letterBarInside_)
        return;
    letterBarInside_ = inside;
    // Going outside leaves Panel5's parent alone; only going back inside makes it the page's child
    // again and shows it.
    if (inside && Panel5->parentWidget() != this) {
        Panel5->setParent(this);
        Panel5->show();
    }
    LayoutPage();
}

void TListPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The logic is told the page is visible before the page is read, so the refresh and the letter
    // bar show current data.
    logic_.SetVisible(true);
    logic_.RefreshList();
    UpdateLetterBar();
}

void TListPage::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    logic_.SetVisible(false);
}

void TListPage::SetListFont(const QFont &font)
{
    // The same font changes nothing; a new one deletes every row and makes the same number again,
    // then lays out and reads the page.
    if (font == listFont_)
        return;
    listFont_ = font;
    // Every row is made again with the new height.
    const int count = int(rows_.size());
    qDeleteAll(rows_);
    rows_.clear();
    CreateRows(count);
    LayoutPage();
    logic_.RefreshList();
}

void TListPage::SetColors(const TListColors &colors)
{
    colors_ = colors;
    // The new colours go to every existing row; rows made later take them in CreateRows.
    for (TFormatedButton *row : rows_)
        ApplyRowColors(row);
    UpdateLetterBar();
}

void TListPage::HeaderChanged()
{
    // The logic gets the new column fields first, so the refresh below fills the new columns.
    logic_.SetColumns(HeaderFields());
    for (TFormatedButton *row : rows_)
        ApplyColumns(row);
    logic_.RefreshList();
}

void TListPage::ShowRows()
{
    // Every row is cleared first; rows beyond the logic's row count stay empty. All rows are
    // deselected before the selected one is marked below.
    for (int r = 0; r < rows_.size(); ++r) {
        TFormatedButton *button = rows_[r];
        button->ClearTexts();
        if (r < logic_.RowCount()) {
            const TListRow &row = logic_.Row(r);
            for (int i = 0; i < row.Columns.size(); ++i)
                button->SetColumnText(i, row.Columns[i].Text, row.Columns[i].RightAligned);
        }
        button->SetSelected(false);
        button->update();
    }
    const TPagingState paging = logic_.Paging();
    B_First->setEnabled(paging.First);
    B_PgUp->setEnabled(paging.PgUp);
    B_PgDn->setEnabled(paging.PgDn);
    B_Last->setEnabled(paging.Last);
    const int selected = logic_.SelectedRow;
    // The focus goes to the selected row or, with no valid selection, to the first row.
    TFormatedButton *focus = selected >= 0 && selected < rows_.size() ? rows_[selected] : rows_.value(0);
    if (selected >= 0 && selected < rows_.size())
        rows_[selected]->SetSelected(true);
    // The focus moves to the list only when it is in the list already, so
    // that refreshing never takes it from a field the user is typing in.
    if (focus && isVisible() && (!QApplication::focusWidget() || rows_.contains(QApplication::focusWidget())))
        focus->setFocus();
    emit RowsShown();
}

void TListPage::UpdateLetterBar()
{
    // The tabs work only when the logic has letter tabs active and enabled; when they don't, no
    // tab is shown as selected.
    const bool active = logic_.LetterTabsActive() && logic_.TabsEnabled;
    for (int i = 0; i < 26; ++i) {
        const char letter = char('A' + i);
        TColorButton *tab = Panel5->Tabs[size_t(i)];
        tab->setEnabled(active);
        tab->SetSelTextColor(colors_.SelTabText);
        tab->SetSelBgndColor(colors_.SelTabBgnd);
        const bool hasRecords = logic_.LetterCounts[size_t(i)] > 0;
        // Letters with no records take the empty-tab colours, so they stand out from letters that
        // have records.
        tab->SetTextColor(hasRecords ? colors_.TabText : colors_.EmptyTabText);
        tab->SetBgndColor(hasRecords ? colors_.TabBgnd : colors_.EmptyTabBgnd);
        tab->SetSelected(active && letter == logic_.CurrentLetter);
        tab->update();
    }
}

bool TListPage::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::ContextMenu) {
        // qobject_cast gives null for anything that is not a row, and indexOf then gives -1, so
        // only the page's own rows open the popup.
        const int r = rows_.indexOf(qobject_cast<TFormatedButton *>(watched));
        if (r >= 0) {
            ShowPopup(r, static_cast<QContextMenuEvent *>(event)->globalPos());
            // The event is consumed so it is not handled any further.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TListPage::BuildPopup(int r)
{
    popupRow_ = r;
    // The menu is rebuilt on every opening, so its entries and enabled states match the row and
    // mode as they are now.
    PopupMenu1->clear();
    const bool readOnly = TRecordPageLogic::ReadOnlyMode();
    const bool hasRecord = logic_.RowHasRecord(r);

    QMenu *quick = PopupMenu1->addMenu(tr("&Quick View"));
    quick->setEnabled(hasRecord);
    if (hasRecord)
        for (const QString &item : logic_.QuickViewItems(r))
            quick->addAction(item);
    QMenu *buffer = PopupMenu1->addMenu(tr("&View Copy Buffer"));
    // Without a CopyBufferItems callback, or with no items, the submenu is disabled.
    const QStringList items = CopyBufferItems ? CopyBufferItems() : QStringList();
    buffer->setEnabled(!items.isEmpty());
    for (const QString &item : items)
        buffer->addAction(item);
    PopupMenu1->addSeparator();
    // Each command captures the row it was built for, not the row selected when it runs.
    QAction *copy = PopupMenu1->addAction(tr("&Copy Record"), this, [this, r] { logic_.CopyRow(r); });
    copy->setEnabled(!readOnly);
    QAction *paste = PopupMenu1->addAction(tr("&Paste Record"), this, [this, r] { logic_.PasteRow(r); });
    paste->setEnabled(!readOnly && logic_.CanPaste());
    QAction *del = PopupMenu1->addAction(tr("&Delete Record"), this, [this, r] {
        std::function<bool()> confirm = ConfirmDelete;
        // Until ConfirmDelete is set, a Yes/No question through the application messages decides.
        if (!confirm)
            confirm = [] {
                return store::AppMessages().Confirm(QStringLiteral(
                    "If you want to Delete the selected Record please confirm.\rWARNING! Record Deletion cannot be "
                    "Undone!"));
            };
        logic_.DeleteRow(r, confirm);
    });
    del->setEnabled(!readOnly);
    PopupMenu1->addAction(tr("P&rint Record"), this, [this, r] { logic_.PrintRow(r); });
    PopupMenu1->addSeparator();
    PopupMenu1->addAction(tr("&Font..."), this, &TListPage::ChooseFont);
    PopupMenu1->addAction(tr("C&olor..."), this, &TListPage::ColorRequested);
    PopupMenu1->addSeparator();
    PopupMenu1->addAction(tr("&Help"), this, [this] { emit HelpRequested(kListPageHelpTopic); });
}

void TListPage::ShowPopup(int r, const QPoint &globalPos)
{
    BuildPopup(r);
    // popup does not block; the chosen action's lambda runs later from the event loop.
    PopupMenu1->popup(globalPos);
}

void TListPage::ChooseFont()
{
    bool ok = false;
    const QFont font = QFontDialog::getFont(&ok, listFont_, this);
    // Cancelling leaves the font and settings unchanged; OK stores the font, rebuilds the rows and
    // then emits ListFontChanged.
    if (!ok)
        return;
    store::Settings().RecordButtonsFont = RecordFromFont(font);
    SetListFont(font);
    emit ListFontChanged(font);
}

} // namespace qb::app
