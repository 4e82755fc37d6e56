// The list page's rules, without windows: which page of the view the rows
// show and what each column reads, paging (across letters when letter tabs
// are in use), previous/next record for the record page, the 26 letter tabs
// and their counts, synchronising the list with the record page, the
// position labels, the row popup's commands, and what the find and report
// windows ask of the page.
//
// The view is the record table's cursor with its tag and range (the filtered
// view, narrowed to CurrentLetter's range while letter tabs are in use). Only
// one page of it is read per refresh. The record page (TRecordPageLogic) shows
// and edits one record; the list asks it to show record n of the view and
// follows its posts and deletes through LetterMoved.
//
// Logic only (the engine, the store, QtCore and QtGui).
#pragma once

#include "filter_list.h"
#include "locale_formats.h"
#include "messages.h"
#include "record_page_logic.h"
#include "sort_order.h"
#include "tables.h"

#include <QColor>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

namespace qb::app {

constexpr int kListPageHelpTopic = 105;
extern const char *const kRowHint;

// ---------------------------------------------------------------- geometry

// Height of a list row: 4 borders, the font's text height and a quarter of
// the smaller of the font's and the system font's text heights.
int ListRowHeight(int fontTextHeight, int systemFontTextHeight, int borderHeight = 1);
// Top of row r below a header.
int ListRowTop(int row, int headerTop, int headerHeight, int rowHeight);
// Whole rows that fit between row 0's top and the paging panel; at least 1.
int ListRowCount(int clientHeight, int row0Top, int pagingPanelHeight, int rowHeight);

// The letter bar: tab height is the bar's height / 26, at least 14; tabs
// overlap by one pixel and scroll by (tab height - 1).
struct TLetterBarGeometry {
    int BarHeight = 0;
    int Offset = 0; // top of tab 'A' (0 or negative once scrolled)

    int TabHeight() const;
    int TabTop(int index) const { return Offset + index * (TabHeight() - 1); }
    // "Scroll Letter Bar Up": enabled while tab A's top is above the bar.
    bool CanScrollUp() const { return Offset < 0; }
    // "Scroll Letter Bar Down": enabled while tab Z's bottom is below it.
    bool CanScrollDown() const { return TabTop(25) + TabHeight() > BarHeight; }
    void ScrollUp();   // tabs move down
    void ScrollDown(); // tabs move up
    // After a resize: tabs that now fit are scrolled back into place.
    void Fit();
};

// ---------------------------------------------------------------- texts

// PgR_Lbl: the position, at most 6 characters; empty for a new record.
QString PositionLabelText(qint64 position, bool isNewRecord);
// Perc_Lbl: position / count x 100 to the nearest whole number (halves to
// even), at most 100, and "%"; "100%" for an empty view.
QString PercentLabelText(qint64 position, qint64 count);

// A date as shown with a "mm/dd/yyyy" style format; empty for a blank date.
QString FormatDisplayDate(engine::JulianDay day, const QString &format);
// A number with thousands separators, 2 decimals when `decimals` is above 0
// (else none), in the locale's notation.
QString FormatListNumber(const engine::Decimal &value, int decimals, const store::TLocaleFormats &formats);

// One column of a row: its text and whether it is right-aligned.
struct TListColumn {
    QString Text;
    bool RightAligned = false;
    bool operator==(const TListColumn &) const = default;
};

// The text of field `field` of the cursor's record for a list column: a memo
// or picture gives an empty text; a date field its own date format (the
// date.dat line of its place among the date fields); numeric fields with
// thousands separators, right-aligned; any other field its text.
TListColumn ListColumnText(const engine::Cursor &c, int field, const store::TLocaleFormats &formats);

// ---------------------------------------------------------------- colours

// The colour roles of the list page: rows and letter tabs.
struct TListColors {
    QColor RowText = QColor(0, 0, 255);
    QColor RowBgnd = QColor(192, 192, 192);
    QColor SelRowText = QColor(255, 255, 255);
    QColor SelRowBgnd = QColor(128, 128, 128);
    QColor TabText = QColor(0, 0, 255);            // a letter with records
    QColor TabBgnd = QColor(192, 192, 192);
    QColor EmptyTabText = QColor(128, 128, 128);   // a letter without records
    QColor EmptyTabBgnd = QColor(192, 192, 192);
    QColor SelTabText = QColor(255, 255, 255);     // the selected tab
    QColor SelTabBgnd = QColor(128, 128, 128);
};

// ---------------------------------------------------------------- the page

// Enabled states of the paging buttons.
struct TPagingState {
    bool First = false;
    bool PgUp = false;
    bool PgDn = false;
    bool Last = false;
    bool operator==(const TPagingState &) const = default;
};

struct TListRow {
    QVector<TListColumn> Columns;
    bool HasRecord = false;
    qint64 EntryNo = -1;
    engine::Cursor::Bookmark Bookmark = 0; // the row's record
};

class TListPageLogic {
public:
    struct Events {
        // The rows' texts, the selected row or the paging buttons changed.
        std::function<void()> RowsChanged;
        // Letter counts, the selected tab or the bar's enabled state changed.
        std::function<void()> LettersChanged;
        // The sort button's captions should follow the sort order.
        std::function<void()> SortCaptionsChanged;
        // The find window disables and enables the main window.
        std::function<void(bool enabled)> EnableWindow;
        // Hourglass on and off.
        std::function<void(bool busy)> Busy;
        // Print record n (0-based) of the view.
        std::function<void(qint64 n)> PrintRecord;
        // The find hit is shown: highlight the found field on the record page.
        std::function<void()> HighlightFound;
        // Marking by find is done: apply this filter state (the main window's
        // filter change) before the page reopens.
        std::function<void(store::TFilterState state)> ApplyFilterState;
    };

    TListPageLogic(store::TTableSet &tables, store::TMessages &messages, TRecordPageLogic &record,
                   store::TIndex *order = nullptr, store::TFilterList *filters = nullptr);

    Events Notify;
    store::TLocaleFormats Formats;

    // The sort order and filter list the page works on.
    const store::TIndex &Order() const { return *order_; }
    const store::TFilterList &Filters() const { return *filters_; }

    // Page state.
    qint64 FirstRow = 0;
    char CurrentLetter = 'A';
    int SelectedRow = -1;
    store::TLetterCounts LetterCounts{};
    bool TabsEnabled = false; // the letter bar takes clicks

    // Columns: the user field index of each header section (NoFieldIndex
    // for a caption that is no field's: an empty column).
    void SetColumns(const QVector<int> &userFields);
    const QVector<int> &Columns() const { return columns_; }
    // Rows on the page (at least 1); the rows' contents are cleared.
    void SetRowCount(int rows);
    int RowCount() const { return int(rows_.size()); }
    const QVector<TListRow> &Rows() const { return rows_; }
    const TListRow &Row(int r) const { return rows_[r]; }

    // RefreshList does nothing while the page is hidden or refreshing is
    // suspended (while Table1 is closed for a dialog).
    void SetVisible(bool visible) { visible_ = visible; }
    void SuspendRefresh(bool suspended) { suspended_ = suspended; }
    bool RefreshSuspended() const { return suspended_; }

    // Letter tabs are in use: the option is on and the primary sort field is
    // a character field.
    bool LetterTabsActive() const;
    // Records in the view (CurrentLetter's range with letter tabs).
    qint64 ViewCount() const;

    // Reads page FirstRow of the view into the rows, sets SelectedRow and the
    // paging buttons, and stores the view count as CurrentLetter's count.
    void RefreshList();
    TPagingState Paging() const { return paging_; }

    // A row was clicked: the record page shows record FirstRow + r (a row
    // past the end starts a new record).
    void RowClick(int r);

    // Paging buttons.
    void FirstPage();
    void PageUp();
    void PageDown();
    void LastPage();

    // The record page's previous and next record; FirstRow stays.
    void PreviousRecord();
    void NextRecord();
    bool PreviousEnabled() const;
    bool NextEnabled() const;

    // Letter tabs.
    void SelectLetter(char letter);
    void ResetLetterTabs();
    void RecountLetters();
    // Which colours a tab shows: selected, with records, or empty.
    enum class TabLook { Selected, NotEmpty, Empty };
    TabLook LookOfTab(char letter) const;
    // A post moved a record from one letter to another (0: none, for a new
    // record or a deleted one). Counts follow; the list is not read.
    void LetterMoved(char oldLetter, char newLetter);
    // After a change of sort order, filter or database: letter tabs reset,
    // counts recounted, letter 'A', the list read again.
    void ViewChanged();

    // Synchronise: the list goes to the page of the record page's record.
    void Synchronise();

    // Row popup, on row r.
    bool RowHasRecord(int r) const;
    // "&Paste Record" has something to paste.
    bool CanPaste() const { return record_.CopyBufferFilled; }
    // "&Quick View": the row's record, field by field (as the copy buffer view).
    QStringList QuickViewItems(int r);
    bool CopyRow(int r);
    bool PasteRow(int r);
    // `confirm` is asked in the "ask to confirm" delete mode.
    bool DeleteRow(int r, const std::function<bool()> &confirm);
    void PrintRow(int r);

    // The record page's position after records of the view moved: the
    // position of its record within its own range (its letter's with letter
    // tabs), or the count + 1 for a new record.
    void RecheckRecordPosition();

    // Find window notifications.
    bool OnFindStart(bool forward);
    bool OnRangeEnd(bool forward); // true when the letters ran out
    void OnFound(qint64 position);
    void OnNotFound(bool nonStop);
    void OnFindContinue(bool nonStop);
    bool OnMarkStart();
    void OnMarkDone(qint64 hitCount);

    // Other programs' changes (list_page_live.cpp): one cheap look at the
    // record table; when another program changed it, the letters are
    // recounted (the selected letter stays), the page keeps its place (the
    // record in its top row stays there; the first page stays the first),
    // the record page's position follows and the page is read again. The
    // record page follows first (TRecordPageLogic::FollowOtherUsers). True
    // when the table had changed.
    bool FollowOtherUsers();

    // Report window notifications around printing the whole view.
    void BeforePrinting();
    void AfterPrinting();

private:
    store::TFilterState FilterState() const;
    bool SetRange(char letter);
    void ShowInLetter(char letter, qint64 index);
    bool GoToRow(int r); // the record table on record FirstRow + r
    void Emit(const std::function<void()> &f) const
    {
        if (f)
            f();
    }
    void SetBusy(bool busy);
    void ComputePaging(qint64 count);

    store::TTableSet &tables_;
    store::TMessages &messages_;
    TRecordPageLogic &record_;
    store::TIndex *order_;
    store::TFilterList *filters_;

    QVector<int> columns_;
    QVector<TListRow> rows_;
    TPagingState paging_;
    bool visible_ = true;
    bool suspended_ = false;
    bool moving_ = false;       // a move in another letter's range: no refresh
    char searchLetter_ = 0;     // the letter a find started from
    char printLetter_ = 0;      // the letter remembered while the view is printed
};

} // namespace qb::app
