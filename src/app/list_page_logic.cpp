/*
 * Computes everything the list page shows and does, without widgets: row and letter-bar geometry,
 * the texts of cells and of the position indicator, and the page of rows read from the record
 * table starting at FirstRow. When letter tabs apply, SetRange narrows the record table to
 * CurrentLetter. LetterCounts caches each letter's record count, so that paging, previous/next and
 * the button states can cross letters without re-reading. Row actions and navigation go through
 * the record page's logic (record_) and then rebuild the rows with RefreshList. The moving_ and
 * suspended_ flags stop rebuilds while the range is temporarily another letter's, or while a mark
 * run has closed the record page's table.
 */
#include "list_page_logic.h"

#include "settings.h"

#include <algorithm>
#include <cmath>

namespace qb::app {

using engine::Cursor;
using engine::EngineError;
using store::TTable;

const char *const kRowHint = "Left Click - Details; Right Click - Menu";

namespace {

constexpr int kMinTabHeight = 14;
// Each quick-view item is cut to this many characters.
constexpr int kQuickViewItemLength = 50;

// Maps a letter to its LetterCounts slot; anything outside 'A'..'Z' is clamped, so char 0 gives
// -65, which lands in slot 0, and '[' lands in slot 25.
int LetterIndex(char letter) { return std::clamp(letter - 'A', 0, 25); }

bool IsLetter(char letter) { return letter >= 'A' && letter <= 'Z'; }

// Only the memo's first line is shown: "ab\r\ncd" and "ab\rcd" both become "ab" once CRLF and lone
// CR are turned into LF.
QString MemoFirstLine(const std::string &stored)
{
    QString text = QString::fromStdString(stored);
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text.section(QLatin1Char('\n'), 0, 0);
}

// The date.dat code of date field `field`: the line of its place among the
// table's date fields; "0" when date.dat has no such line.
QString DateCodeOf(const Cursor &c, int field)
{
    // Counts the date fields before `field`: with field types N, D, C, D, field 3 has index 1 and
    // takes the second code line.
    int index = 0;
    for (int f = 0; f < field; ++f)
        if (c.fields()[size_t(f)].type == 'D')
            ++index;
    const QStringList &codes = store::DateFormats();
    return index < codes.size() ? codes[index] : QStringLiteral("0");
}

} // namespace

// ---------------------------------------------------------------- geometry

int ListRowHeight(int fontTextHeight, int systemFontTextHeight, int borderHeight)
{
    // Example: font 16, system font 13, border 1 gives 4 + 16 + 13/4 = 23 pixels.
    return 4 * borderHeight + fontTextHeight + std::min(fontTextHeight, systemFontTextHeight) / 4;
}

int ListRowTop(int row, int headerTop, int headerHeight, int rowHeight)
{
    // Rows sit rowHeight + 2 apart, 8 pixels below the header: header top 0, height 20, row height
    // 23, row 2 gives 20 + 50 + 8 = 78.
    return headerTop + headerHeight + row * (rowHeight + 2) + 8;
}

int ListRowCount(int clientHeight, int row0Top, int pagingPanelHeight, int rowHeight)
{
    // A step of rowHeight + 2 that is zero or less would divide by zero or give a negative count,
    // so one row is returned instead.
    if (rowHeight <= -2)
        return 1;
    // Example: client 400, row 0 at 78, paging panel 30, row height 23 gives 292 / 25 = 11 rows;
    // at least one row is always returned.
    return std::max(1, (clientHeight - row0Top - pagingPanelHeight) / (rowHeight + 2));
}

// Tabs share the bar evenly but never fall below 14 pixels: a 260-pixel bar gives 10, so 14 is
// used.
int TLetterBarGeometry::TabHeight() const { return std::max(kMinTabHeight, BarHeight / 26); }

// Each scroll step is TabHeight() - 1 pixels; Offset never rises above 0.
void TLetterBarGeometry::ScrollUp()
{
    if (CanScrollUp())
        Offset = std::min(0, Offset + TabHeight() - 1);
}

void TLetterBarGeometry::ScrollDown()
{
    if (CanScrollDown())
        Offset -= TabHeight() - 1;
}

// The test adds one more step (TabHeight() - 1) below tab Z's bottom, so the loop stops before a
// step would push tab Z past BarHeight.
void TLetterBarGeometry::Fit()
{
    // Never leave empty space below tab Z while tabs are hidden above.
    while (CanScrollUp() && TabTop(25) + TabHeight() + TabHeight() - 1 <= BarHeight)
        Offset = std::min(0, Offset + TabHeight() - 1);
}

// ---------------------------------------------------------------- texts

QString PositionLabelText(qint64 position, bool isNewRecord)
{
    if (isNewRecord)
        return QString();
    // Only six characters fit, so position 1234567 shows as "123456".
    return QString::number(position).left(6);
}

QString PercentLabelText(qint64 position, qint64 count)
{
    // An empty view, or a negative count, reads 100%.
    if (count <= 0)
        return QStringLiteral("100%");
    // nearbyint rounds halves to even in the default rounding mode.
    const double percent = std::nearbyint(double(position) / double(count) * 100.0);
    // Example: position 1 of 8 is 12.5, which rounds to 12. The cap keeps a position past the
    // count, such as count + 1 for a new record, at 100%.
    return QString::number(qint64(std::min(percent, 100.0))) + QLatin1Char('%');
}

QString FormatDisplayDate(engine::JulianDay day, const QString &format)
{
    // Days of zero or less mean no date and show blank, as does a conversion that yields year 0.
    if (day <= 0)
        return QString();
    int y = 0, m = 0, d = 0;
    engine::ymdFromJulian(day, y, m, d);
    if (y == 0)
        return QString();
    QString out = format;
    // Year, month and day are zero-padded to 4, 2 and 2 digits, so year 7 prints as "0007" and
    // month 3 as "03".
    out.replace(QLatin1String("yyyy"), QString::number(y).rightJustified(4, QLatin1Char('0')));
    out.replace(QLatin1String("mm"), QString::number(m).rightJustified(2, QLatin1Char('0')));
    out.replace(QLatin1String("dd"), QString::number(d).rightJustified(2, QLatin1Char('0')));
    return out;
}

QString FormatListNumber(const engine::Decimal &value, int decimals, const store::TLocaleFormats &formats)
{
    // Any field with decimals shows exactly two places, and any field without shows none: 4
    // decimals still give 2 places.
    const int places = decimals > 0 ? 2 : 0;
    const QString plain = QString::fromStdString(value.toString(places));
    QString sign, digits = plain, fraction;
    if (digits.startsWith(QLatin1Char('-'))) {
        sign = QStringLiteral("-");
        digits.remove(0, 1);
    }
    const int dot = digits.indexOf(QLatin1Char('.'));
    if (dot >= 0) {
        fraction = digits.mid(dot + 1);
        digits.truncate(dot);
    }
    QString grouped;
    // A separator goes before each digit that has a multiple of three digits after it: "1234567"
    // becomes 1,234,567 with a comma as ThousandSeparator.
    for (int i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0)
            grouped += formats.ThousandSeparator;
        grouped += digits[i];
    }
    QString out = sign + grouped;
    if (!fraction.isEmpty())
        out += formats.DecimalSeparator + fraction;
    return out;
}

TListColumn ListColumnText(const Cursor &c, int field, const store::TLocaleFormats &formats)
{
    TListColumn column;
    // A field outside the cursor's range gives an empty, left-aligned column.
    if (field < 0 || field >= c.fieldCount())
        return column;
    const auto &desc = c.fields()[size_t(field)];
    try {
        switch (desc.type) {
        // Memo, picture and general fields have no list text.
        case 'M':
        case 'B':
        case 'G':
            break;
        case 'D':
            column.Text = FormatDisplayDate(c.getDate(field),
                                            store::DateFormatForCode(DateCodeOf(c, field), formats));
            break;
        case 'N':
        case 'F':
        case 'I':
        case 'Y':
            column.RightAligned = true;
            // A blank number shows nothing rather than a made-up zero.
            if (!c.isBlank(field))
                column.Text = FormatListNumber(c.getDecimal(field), desc.decimals, formats);
            break;
        default:
            column.Text = QString::fromStdString(c.getText(field));
            break;
        }
    } catch (const EngineError &) {
        // A failed read leaves the cell blank, even if part of the text was already set.
        column.Text.clear();
    }
    return column;
}

// ---------------------------------------------------------------- the page

TListPageLogic::TListPageLogic(store::TTableSet &tables, store::TMessages &messages, TRecordPageLogic &record,
                               store::TIndex *order, store::TFilterList *filters)
    : tables_(tables), messages_(messages), record_(record), order_(order ? order : &store::SortOrder()),
      filters_(filters ? filters : &store::FilterList())
{
    // rows_ is never empty, here or after SetRowCount, and LastPage, PageUp and FollowOtherUsers
    // divide by the row count.
    rows_.resize(1);
}

store::TFilterState TListPageLogic::FilterState() const { return filters_->FilterState; }

void TListPageLogic::SetColumns(const QVector<int> &userFields)
{
    // Cached rows were built for the old columns, so they are emptied until the next RefreshList.
    columns_ = userFields;
    for (auto &row : rows_)
        row = TListRow();
}

void TListPageLogic::SetRowCount(int rows)
{
    rows_.clear();
    rows_.resize(std::max(1, rows));
}

bool TListPageLogic::LetterTabsActive() const { return store::LetterTabsApply(*order_); }

qint64 TListPageLogic::ViewCount() const { return store::RecordCount(tables_.RecordTable); }

void TListPageLogic::SetBusy(bool busy)
{
    if (Notify.Busy)
        Notify.Busy(busy);
}

bool TListPageLogic::SetRange(char letter)
{
    // Returns false when the record table is closed or the range cannot be set; callers then turn
    // TabsEnabled off.
    return tables_.RecordTable.Active() && store::SetLetterRange(*order_, tables_.RecordTable, letter, FilterState());
}

void TListPageLogic::ComputePaging(qint64 count)
{
    const qint64 rows = RowCount();
    const bool tabs = LetterTabsActive();
    // Example: 10 rows, 25 records, FirstRow 20 makes First and PgUp true, while Last (30 < 25)
    // and PgDn (30 <= 25) are false unless tabs apply and a later letter than the current one
    // exists. PgDn uses the same test as PageDown.
    paging_.First = FirstRow != 0;
    paging_.Last = FirstRow + rows < count;
    paging_.PgUp = FirstRow != 0 || (tabs && CurrentLetter != 'A');
    paging_.PgDn = FirstRow + rows <= count || (tabs && CurrentLetter != 'Z');
}

void TListPageLogic::RefreshList()
{
    // No rebuild while hidden, while a mark run has suspended the page, or while ShowInLetter has
    // the range set to another letter.
    if (!visible_ || suspended_ || moving_)
        return;
    for (auto &row : rows_)
        row = TListRow();
    SelectedRow = -1;
    qint64 count = 0;
    TTable &rt = tables_.RecordTable;
    if (rt.Active()) {
        try {
            Cursor &c = rt.Cursor();
            count = qint64(c.recordCount());
            // Positions the cursor at FirstRow and walks forward with next(), filling at most
            // RowCount() rows.
            store::GoToPosition(rt, FirstRow);
            bool on = c.hasRecord() && !c.eof() && FirstRow < count;
            // A new record has no entry number to match, so no row gets selected.
            const qint64 current = record_.IsNewRecord ? -1 : record_.CurrentEntryNo;
            for (int r = 0; r < RowCount() && on; ++r) {
                TListRow &row = rows_[r];
                for (int i = 0; i < columns_.size(); ++i) {
                    const int k = columns_[i];
                    // A negative column index leaves a blank cell. User field k is read at k +
                    // SystemFieldCount.
                    TListColumn column =
                        k < 0 ? TListColumn() : ListColumnText(c, k + store::SystemFieldCount, Formats);
                    if (i > 0)
                        column.Text.prepend(QLatin1Char(' '));
                    row.Columns.append(column);
                }
                row.HasRecord = true;
                row.Bookmark = c.bookmark();
                // An entry number that does not read matches no record.
                try {
                    row.EntryNo = c.getDecimal(0).truncated();
                } catch (const EngineError &) {
                    row.EntryNo = -2;
                }
                if (current >= 0 && row.EntryNo == current)
                    SelectedRow = r;
                c.next();
                on = !c.eof();
            }
        } catch (const EngineError &) {
            // An unreadable record ends the page; what was read stays shown.
        }
    }
    ComputePaging(count);
    if (LetterTabsActive() && rt.Active()) {
        // The fresh count of the current range replaces that letter's cached count, which
        // LetterMoved only adjusts one record at a time.
        LetterCounts[size_t(LetterIndex(CurrentLetter))] = count;
        Emit(Notify.LettersChanged);
    }
    Emit(Notify.RowsChanged);
}

void TListPageLogic::RowClick(int r)
{
    if (r < 0 || r >= RowCount())
        return;
    // The record page gets the row's index in the view, not the row number.
    record_.ShowRecord(FirstRow + r);
}

// ---------------------------------------------------------------- paging

void TListPageLogic::FirstPage()
{
    if (FirstRow == 0)
        return;
    FirstRow = 0;
    RefreshList();
}

void TListPageLogic::LastPage()
{
    const qint64 rows = RowCount();
    const qint64 count = ViewCount();
    // Last page start: 10 rows and 25 records give 20. With 30 records, 30 equals the count and
    // would be an empty page, so it becomes 20. With no records it stays 0.
    qint64 first = rows * (count / rows);
    if (first > 0 && first == count)
        first -= rows;
    if (first == FirstRow)
        return;
    FirstRow = first;
    RefreshList();
}

void TListPageLogic::PageUp()
{
    if (FirstRow > 0) {
        // Example: FirstRow 5 with 10 rows goes to 0, not -5.
        FirstRow = std::max<qint64>(0, FirstRow - RowCount());
        RefreshList();
        return;
    }
    // On the first page with tabs, the move goes to the previous letter's last page.
    if (LetterTabsActive() && CurrentLetter > 'A') {
        CurrentLetter = char(CurrentLetter - 1);
        if (!SetRange(CurrentLetter))
            TabsEnabled = false;
        Emit(Notify.LettersChanged);
        // Its last page, refreshed even when that is the first page.
        const qint64 rows = RowCount();
        const qint64 count = ViewCount();
        FirstRow = rows * (count / rows);
        if (FirstRow > 0 && FirstRow == count)
            FirstRow -= rows;
        RefreshList();
    }
}

void TListPageLogic::PageDown()
{
    const qint64 count = ViewCount();
    if (FirstRow + RowCount() <= count) {
        FirstRow += RowCount();
        RefreshList();
    } else if (LetterTabsActive() && CurrentLetter < 'Z') {
        // The next letter opens at its first page, because SelectLetter sets FirstRow to 0.
        SelectLetter(char(CurrentLetter + 1));
    }
}

// ---------------------------------------------------------------- previous, next

void TListPageLogic::ShowInLetter(char letter, qint64 index)
{
    // Letter 0, or the current letter, shows the record in the current range. Any other letter
    // sets its range only for ShowRecord; the current range is then restored and the rows rebuilt.
    const bool other = IsLetter(letter) && letter != CurrentLetter;
    if (other) {
        moving_ = true;
        SetRange(letter);
    }
    // A negative index is shown as index 0.
    record_.ShowRecord(std::max<qint64>(index, 0));
    if (other) {
        SetRange(CurrentLetter);
        moving_ = false;
        RefreshList();
    }
}

void TListPageLogic::PreviousRecord()
{
    // RecordPosition counts from 1 (RecheckRecordPosition stores position() + 1), so p - 2 is the
    // zero-based index of the record before: position 3 gives index 1.
    const qint64 p = record_.RecordPosition;
    const bool isNew = record_.IsNewRecord;
    // Position and letter are taken before SettleRecord runs, and the move starts from them.
    char letter = isNew ? CurrentLetter : record_.LetterOfTable1();
    if (!record_.SettleRecord())
        return;
    if (!LetterTabsActive()) {
        ShowInLetter(0, std::max<qint64>(p - 2, 0));
        return;
    }
    if (!IsLetter(letter))
        letter = CurrentLetter;
    qint64 target = p - 2;
    // Before the letter's first record, or in an empty letter, the move goes to the letter
    // PreviousLetterWithRecords gives. If that is unusable, it goes to the letter
    // NextLetterWithRecords gives when searching from before 'A'.
    if (target < 0 || LetterCounts[size_t(LetterIndex(letter))] == 0) {
        char prev = store::PreviousLetterWithRecords(LetterCounts, letter);
        if (prev == letter || !IsLetter(prev) || LetterCounts[size_t(LetterIndex(prev))] == 0)
            prev = store::NextLetterWithRecords(LetterCounts, 'A' - 1);
        if (!IsLetter(prev)) {
            // No letter holds a record: the empty view starts a new one.
            ShowInLetter(0, 0);
            return;
        }
        letter = prev;
        // The last record of the chosen letter: a count of 7 gives index 6.
        target = LetterCounts[size_t(LetterIndex(letter))] - 1;
    }
    ShowInLetter(letter, target);
}

void TListPageLogic::NextRecord()
{
    // A record another user deleted has left its place to the one after it.
    const qint64 p = record_.RecordPosition - (record_.IsRecordDeleted ? 1 : 0);
    const bool isNew = record_.IsNewRecord;
    char letter = isNew ? CurrentLetter : record_.LetterOfTable1();
    if (!record_.SettleRecord())
        return;
    if (!LetterTabsActive()) {
        // Without tabs, p is already the next record's zero-based index (position 3 gives index
        // 3), capped at the last record.
        ShowInLetter(0, std::min<qint64>(p, ViewCount() - 1));
        return;
    }
    if (!IsLetter(letter))
        letter = CurrentLetter;
    // A new record starts at the letter's count, which is always past its last index, so the move
    // goes on to another letter.
    qint64 target = isNew ? LetterCounts[size_t(LetterIndex(letter))] : p;
    // Past the letter's last record, the move goes to index 0 of the letter NextLetterWithRecords
    // gives, or else to the one PreviousLetterWithRecords gives when searching from after 'Z'.
    if (target > LetterCounts[size_t(LetterIndex(letter))] - 1) {
        char next = store::NextLetterWithRecords(LetterCounts, letter);
        if (next == letter || !IsLetter(next) || LetterCounts[size_t(LetterIndex(next))] == 0) {
            // The last letter from 'Z' that has records.
            next = store::PreviousLetterWithRecords(LetterCounts, 'Z' + 1);
        }
        if (!IsLetter(next) || LetterCounts[size_t(LetterIndex(next))] == 0) {
            // No letter holds records: the index passed is ViewCount(), one past the last.
            ShowInLetter(0, ViewCount());
            return;
        }
        letter = next;
        target = 0;
    }
    ShowInLetter(letter, target);
}

bool TListPageLogic::PreviousEnabled() const
{
    // A read-only page showing a new record in an empty view has nowhere to go.
    if (TRecordPageLogic::ReadOnlyMode() && ViewCount() == 0 && record_.IsNewRecord)
        return false;
    if (record_.IsNewRecord)
        return true;
    // A 1-based position above 1 means an earlier record in the same range.
    if (record_.RecordPosition > 1)
        return true;
    if (!LetterTabsActive())
        return false;
    // Without a letter of its own, the record is taken to be in the current letter.
    const char letter = record_.RecordLetter ? record_.RecordLetter : CurrentLetter;
    for (char l = 'A'; l < letter; ++l)
        if (LetterCounts[size_t(LetterIndex(l))] > 0)
            return true;
    return false;
}

bool TListPageLogic::NextEnabled() const
{
    if (TRecordPageLogic::ReadOnlyMode() && ViewCount() == 0 && record_.IsNewRecord)
        return false;
    if (record_.IsNewRecord)
        return true;
    const qint64 p = record_.RecordPosition - (record_.IsRecordDeleted ? 1 : 0);
    if (!LetterTabsActive())
        return p < ViewCount();
    const char letter = record_.RecordLetter ? record_.RecordLetter : CurrentLetter;
    // Example: RecordPosition 4 in a letter of 5 records gives p = 4, and 4 < 5, so a fifth record
    // follows.
    if (p < LetterCounts[size_t(LetterIndex(letter))])
        return true;
    for (char l = char(letter + 1); l <= 'Z'; ++l)
        if (LetterCounts[size_t(LetterIndex(l))] > 0)
            return true;
    return false;
}

// ---------------------------------------------------------------- letters

void TListPageLogic::SelectLetter(char letter)
{
    // Anything but 'A'..'Z' is ignored.
    if (!IsLetter(letter))
        return;
    CurrentLetter = letter;
    FirstRow = 0;
    // A failed range turns the tabs off, but the list is still rebuilt.
    if (!SetRange(letter))
        TabsEnabled = false;
    Emit(Notify.LettersChanged);
    RefreshList();
}

void TListPageLogic::ResetLetterTabs()
{
    if (LetterTabsActive()) {
        FirstRow = 0;
        CurrentLetter = 'A';
        TabsEnabled = true;
    } else {
        TabsEnabled = false;
    }
    Emit(Notify.LettersChanged);
}

void TListPageLogic::RecountLetters()
{
    SetBusy(true);
    // Counts start at zero, so a failed count leaves every letter empty.
    LetterCounts.fill(0);
    bool counted = false;
    if (tables_.RecordTable.Active())
        counted = store::CountRecordsPerLetter(*order_, tables_.RecordTable, FilterState(), LetterCounts);
    if (!counted && LetterTabsActive())
        TabsEnabled = false;
    SetBusy(false);
    Emit(Notify.LettersChanged);
    // Counts are published first, then letter A opens and the rows are rebuilt.
    SelectLetter('A');
    Emit(Notify.SortCaptionsChanged);
}

TListPageLogic::TabLook TListPageLogic::LookOfTab(char letter) const
{
    // The selected look wins over the count.
    if (letter == CurrentLetter)
        return TabLook::Selected;
    return LetterCounts[size_t(LetterIndex(letter))] > 0 ? TabLook::NotEmpty : TabLook::Empty;
}

void TListPageLogic::LetterMoved(char oldLetter, char newLetter)
{
    if (!LetterTabsActive())
        return;
    // A non-letter (0 for a new or deleted record) changes no count, and no count drops below
    // zero.
    if (IsLetter(oldLetter)) {
        auto &count = LetterCounts[size_t(LetterIndex(oldLetter))];
        count = std::max<qint64>(0, count - 1);
    }
    if (IsLetter(newLetter))
        ++LetterCounts[size_t(LetterIndex(newLetter))];
    Emit(Notify.LettersChanged);
}

void TListPageLogic::ViewChanged()
{
    // Tabs are reset before the recount, so RecountLetters sees the current TabsEnabled and opens
    // letter A.
    ResetLetterTabs();
    RecountLetters();
}

// ---------------------------------------------------------------- synchronise

void TListPageLogic::Synchronise()
{
    // Nothing to find for a new record or when either table is closed.
    if (record_.IsNewRecord || !record_.Table1.Active() || !tables_.RecordTable.Active())
        return;
    if (!record_.SettleRecord())
        return;
    SetBusy(true);
    const bool tabs = LetterTabsActive();
    if (tabs) {
        const char letter = record_.LetterOfTable1();
        // A record in another letter switches the tabs to that letter before its index is looked
        // up.
        if (IsLetter(letter) && letter != CurrentLetter) {
            CurrentLetter = letter;
            SetRange(letter);
            Emit(Notify.LettersChanged);
        }
    }
    // The record's index in the view: found by its bookmark, which the index
    // places in O(log n); a record outside the view gives the view's end.
    qint64 k = ViewCount();
    try {
        Cursor &rc = tables_.RecordTable.Cursor();
        const Cursor &t1 = record_.Table1.Cursor();
        if (t1.hasRecord() && rc.goToBookmark(t1.bookmark()))
            k = qint64(rc.position());
    } catch (const EngineError &) {
    }
    // A record another user deleted: the one that took its place.
    if (record_.IsRecordDeleted && k == ViewCount())
        k = std::clamp<qint64>(record_.RecordPosition - 1, 0, std::max<qint64>(ViewCount() - 1, 0));
    const qint64 rows = RowCount();
    // The page holding index k: k 23 with 10 rows starts at 20.
    FirstRow = (k / rows) * rows;
    SetBusy(false);
    // ShowRecord runs before RefreshList, so row selection compares against the record page's
    // state after the move.
    record_.ShowRecord(k);
    RefreshList();
}

// ---------------------------------------------------------------- row popup

bool TListPageLogic::RowHasRecord(int r) const { return r >= 0 && r < RowCount() && rows_[r].HasRecord; }

// Leaves the record table's cursor on the row's record for the caller to read. Returns false for
// rows past the view's end or with no record there.
bool TListPageLogic::GoToRow(int r)
{
    TTable &rt = tables_.RecordTable;
    if (!rt.Active() || r < 0)
        return false;
    const qint64 n = FirstRow + r;
    if (n >= ViewCount())
        return false;
    store::GoToPosition(rt, n);
    try {
        return rt.Cursor().hasRecord() && !rt.Cursor().eof();
    } catch (const EngineError &) {
        return false;
    }
}

QStringList TListPageLogic::QuickViewItems(int r)
{
    QStringList items;
    if (!GoToRow(r))
        return items;
    try {
        const Cursor &c = tables_.RecordTable.Cursor();
        // Only user fields are listed, in table order.
        for (int f = store::SystemFieldCount; f < c.fieldCount(); ++f) {
            const char type = c.fields()[size_t(f)].type;
            QString text;
            try {
                if (type == 'M')
                    text = MemoFirstLine(c.getText(f));
                else if (type == 'B' || type == 'G')
                    text = QStringLiteral("<PICTURE>") + (c.isBlank(f) || c.readBlob(f).empty()
                                                              ? QStringLiteral(" - Empty")
                                                              : QStringLiteral(" - Not Empty"));
                else if (type == 'D')
                    text = ListColumnText(c, f, Formats).Text;
                else
                    text = QString::fromStdString(c.getText(f));
            } catch (const EngineError &) {
                text.clear();
            }
            items.append(text.left(kQuickViewItemLength));
        }
    } catch (const EngineError &) {
    }
    return items;
}

namespace {

// Copies every user field of `from`'s record into `to`'s record (in edit or
// insert state).
void CopyUserFields(const Cursor &from, Cursor &to)
{
    // Only fields both tables have are copied.
    const int fields = std::min(from.fieldCount(), to.fieldCount());
    for (int f = store::SystemFieldCount; f < fields; ++f) {
        const char type = from.fields()[size_t(f)].type;
        // Memo and picture fields travel as bytes; an empty or blank one clears the target field.
        if (type == 'M' || type == 'B' || type == 'G') {
            const std::string bytes = from.isBlank(f) ? std::string() : from.readBlob(f);
            if (bytes.empty())
                to.clearField(f);
            else
                to.writeBlob(f, bytes);
        } else if (from.isBlank(f)) {
            to.clearField(f);
        } else {
            to.setValue(f, from.getValue(f));
        }
    }
}

} // namespace

bool TListPageLogic::CopyRow(int r)
{
    // GoToRow also places the record table's cursor, which CopyUserFields reads below.
    if (!GoToRow(r)) {
        messages_.Warning(QStringLiteral("Empty Record - Not Copied!"));
        return false;
    }
    TTable &cb = tables_.CopyBuffer;
    if (!cb.Active())
        return false;
    SetBusy(true);
    bool done = false;
    try {
        Cursor &c = cb.Cursor();
        // A pending edit in the buffer is dropped first, so edit() or append() starts from browse
        // state.
        if (c.state() != Cursor::State::Browse)
            c.cancel();
        // The buffer keeps one record: an existing first record is overwritten, otherwise one is
        // appended.
        if (c.first())
            c.edit();
        else
            c.append();
        try {
            CopyUserFields(tables_.RecordTable.Cursor(), c);
            c.post();
            done = true;
        } catch (const EngineError &) {
            // The half-written buffer record is dropped, and the error goes on to the outer
            // message.
            c.cancel();
            throw;
        }
    } catch (const EngineError &e) {
        messages_.Error(QString::fromStdString(e.what()));
    }
    SetBusy(false);
    // The record page learns of a filled buffer only after a successful post.
    if (done)
        record_.CopyBufferFilled = true;
    return done;
}

bool TListPageLogic::PasteRow(int r)
{
    if (TRecordPageLogic::ReadOnlyMode() || !record_.CopyBufferFilled)
        return false;
    TTable &rt = tables_.RecordTable;
    TTable &cb = tables_.CopyBuffer;
    if (!rt.Active() || !cb.Active())
        return false;
    const bool onRecord = GoToRow(r);
    // When the row is the record the record page shows, the record page's PasteRecord does the
    // work.
    if (onRecord && !record_.IsNewRecord) {
        qint64 entry = -1;
        try {
            entry = rt.Cursor().getDecimal(0).truncated();
        } catch (const EngineError &) {
        }
        if (entry == record_.CurrentEntryNo)
            return record_.PasteRecord();
    }
    SetBusy(true);
    bool posted = false;
    char oldLetter = 0, newLetter = 0;
    try {
        Cursor &c = rt.Cursor();
        Cursor &buffer = cb.Cursor();
        if (!buffer.first())
            throw EngineError(engine::ErrorCode::NotFound, "the copy buffer is empty");
        // A row with a record is overwritten; an empty row gets a new record appended.
        if (onRecord) {
            oldLetter = store::LetterOfRecord(*order_, rt);
            c.edit();
        } else {
            c.append();
        }
        try {
            CopyUserFields(buffer, c);
            // Read before the post: a record that leaves the range is no
            // longer under the cursor afterwards.
            newLetter = store::LetterOfRecord(*order_, rt);
            c.post();
            posted = true;
        } catch (const EngineError &) {
            c.cancel();
            throw;
        }
    } catch (const EngineError &e) {
        // A lock gets its own message; other errors show the engine's text.
        if (e.code() == engine::ErrorCode::RecordLocked)
            messages_.Error(QStringLiteral("Record in use - not Pasted!"));
        else
            messages_.Error(QString::fromStdString(e.what()));
    }
    SetBusy(false);
    if (!posted)
        return false;
    // An appended record has oldLetter 0, so only its new letter's count rises.
    if (oldLetter != newLetter)
        LetterMoved(oldLetter, newLetter);
    // The rows are rebuilt before the record page's position is rechecked.
    RefreshList();
    RecheckRecordPosition();
    return true;
}

bool TListPageLogic::DeleteRow(int r, const std::function<bool()> &confirm)
{
    if (!GoToRow(r)) {
        messages_.Information(QStringLiteral("Empty Record cannot be Deleted."));
        return false;
    }
    TTable &rt = tables_.RecordTable;
    qint64 entry = -1;
    try {
        entry = rt.Cursor().getDecimal(0).truncated();
    } catch (const EngineError &) {
    }
    // The record shown on the record page is deleted through the record page, with its own
    // confirmation.
    if (!record_.IsNewRecord && entry == record_.CurrentEntryNo)
        return record_.DeleteRecord(confirm) == TRecordPageLogic::DeleteResult::Deleted;
    // In delete mode 0, a refused question or a missing confirm callback stops the delete; other
    // modes ask nothing.
    if (store::Settings().RecordDeleteMode == 0 && !(confirm && confirm())) {
        messages_.Information(QStringLiteral("Record not Deleted."));
        return false;
    }
    // The confirmation may have moved the table: back to the row's record.
    if (!GoToRow(r))
        return false;
    // The letter is read while the record is still under the cursor.
    const char letter = store::LetterOfRecord(*order_, rt);
    try {
        rt.Cursor().deleteRecord();
    } catch (const EngineError &) {
        messages_.Error(QStringLiteral("Record in use - not Deleted!"));
        return false;
    }
    // Letter 0 means only the old letter's count drops.
    LetterMoved(letter, 0);
    RefreshList();
    RecheckRecordPosition();
    return true;
}

void TListPageLogic::PrintRow(int r)
{
    if (!GoToRow(r)) {
        messages_.Information(QStringLiteral("Empty Record cannot be Printed."));
        return;
    }
    // The print request gets the row's index in the view.
    if (Notify.PrintRecord)
        Notify.PrintRecord(FirstRow + r);
}

void TListPageLogic::RecheckRecordPosition()
{
    TTable &rt = tables_.RecordTable;
    // A position of zero or less means there is nothing to recheck.
    if (!rt.Active() || record_.RecordPosition <= 0)
        return;
    const bool tabs = LetterTabsActive();
    char letter = CurrentLetter;
    // A shown record keeps its own letter, and the range switches to it for the lookup; the
    // current range is restored afterwards.
    if (tabs && !record_.IsNewRecord && IsLetter(record_.RecordLetter))
        letter = record_.RecordLetter;
    const bool other = tabs && letter != CurrentLetter;
    if (other)
        SetRange(letter);
    try {
        Cursor &rc = rt.Cursor();
        if (record_.IsNewRecord) {
            // A new record sits one past the end, 1-based: 12 records give 13.
            record_.RecordPosition = qint64(rc.recordCount()) + 1;
        } else if (record_.Table1.Active()) {
            const Cursor &t1 = record_.Table1.Cursor();
            if (t1.hasRecord() && rc.goToBookmark(t1.bookmark()))
                record_.RecordPosition = qint64(rc.position()) + 1;
        }
    } catch (const EngineError &) {
    }
    if (other)
        SetRange(CurrentLetter);
    // Listeners, such as the position indicator and the previous/next buttons, are told the
    // position may have changed.
    if (record_.Notify.RecordShown)
        record_.Notify.RecordShown();
}

// ---------------------------------------------------------------- find

bool TListPageLogic::OnFindStart(bool forward)
{
    if (!record_.SettleRecord())
        return false;
    // The letter before the search, restored if nothing is found.
    searchLetter_ = CurrentLetter;
    if (LetterTabsActive()) {
        // A forward search starts in 'A', a backward one in 'Z'.
        CurrentLetter = forward ? 'A' : 'Z';
        SetRange(CurrentLetter);
        Emit(Notify.LettersChanged);
    }
    // The search starts at position 0 of the starting range, with input disabled until OnFound or
    // OnNotFound.
    FirstRow = 0;
    store::GoToPosition(tables_.RecordTable, 0);
    if (Notify.EnableWindow)
        Notify.EnableWindow(false);
    return true;
}

bool TListPageLogic::OnRangeEnd(bool forward)
{
    // Returns true when the search has no range left, and false after switching to the next
    // non-empty letter. Example: forward from 'X' with 'Y' empty and 'Z' holding records stops at
    // 'Z' and returns false.
    if (!LetterTabsActive())
        return true;
    char letter = CurrentLetter;
    while (forward ? letter < 'Z' : letter > 'A') {
        letter = char(letter + (forward ? 1 : -1));
        CurrentLetter = letter;
        SetRange(letter);
        if (ViewCount() > 0) {
            Emit(Notify.LettersChanged);
            return false;
        }
    }
    Emit(Notify.LettersChanged);
    return true;
}

void TListPageLogic::OnFound(qint64 position)
{
    if (Notify.EnableWindow)
        Notify.EnableWindow(true);
    if (LetterTabsActive()) {
        Emit(Notify.LettersChanged); // CurrentLetter is the hit's letter already
        // The hit's letter becomes the one a later failed search returns to.
        searchLetter_ = CurrentLetter;
    }
    record_.ShowRecord(position);
    Emit(Notify.HighlightFound);
}

void TListPageLogic::OnNotFound(bool nonStop)
{
    if (Notify.EnableWindow)
        Notify.EnableWindow(true);
    // Only a single search returns to the letter it started in.
    if (!nonStop && LetterTabsActive() && IsLetter(searchLetter_))
        SelectLetter(searchLetter_);
}

void TListPageLogic::OnFindContinue(bool nonStop)
{
    OnNotFound(nonStop);
    // The search goes on, so input is disabled again after OnNotFound enabled it.
    if (Notify.EnableWindow)
        Notify.EnableWindow(false);
}

bool TListPageLogic::OnMarkStart()
{
    if (!record_.SettleRecord())
        return false;
    if (Notify.EnableWindow)
        Notify.EnableWindow(false);
    // The record page's table stays closed, and suspended_ blocks list rebuilds and live updates,
    // until OnMarkDone.
    record_.CloseTable();
    suspended_ = true;
    return true;
}

void TListPageLogic::OnMarkDone(qint64 hitCount)
{
    // No hits show all records; any hit applies the normal filter.
    const store::TFilterState state = hitCount != 0 ? store::FilterNormal : store::FilterAllRecords;
    if (Notify.ApplyFilterState)
        Notify.ApplyFilterState(state);
    if (Notify.EnableWindow)
        Notify.EnableWindow(true);
    record_.OpenTable();
    // suspended_ is cleared before ViewChanged, so its RefreshList is not skipped; the view then
    // opens at index 0.
    suspended_ = false;
    ViewChanged();
    record_.ShowRecord(0);
}

// ---------------------------------------------------------------- report

void TListPageLogic::BeforePrinting()
{
    // printLetter_ 0 tells AfterPrinting there is nothing to restore.
    printLetter_ = 0;
    if (!LetterTabsActive())
        return;
    printLetter_ = CurrentLetter;
    // The setting and range stay changed until AfterPrinting restores the saved letter and
    // setting.
    store::Settings().LetterTabs = 1;
    CurrentLetter = 'A';
    SetRange('A'); // letter tabs are off: the whole filtered view
    Emit(Notify.LettersChanged);
}

void TListPageLogic::AfterPrinting()
{
    if (!printLetter_)
        return;
    // Restores the letter saved by BeforePrinting and re-applies its range.
    CurrentLetter = printLetter_;
    printLetter_ = 0;
    store::Settings().LetterTabs = 0;
    SetRange(CurrentLetter);
    Emit(Notify.LettersChanged);
}

} // namespace qb::app
