// Sort orders: the view's order of one or two fields, each ascending or
// descending, or entry order. Every order is an index tag of the record
// table whose key expression is built here from the fields' kinds; a tag is
// made the first time its order is needed (which takes exclusive use of the
// table) and reused afterwards, whatever its name. While a filter is on, the
// tag's key begins with the filter mark (field 1), so the filtered views are
// key ranges; the letter tabs are key ranges on the primary field within them.
//
// The selection is saved in the sort order file: the record table's name
// with the extension "idx" (data.idx), 4 bytes: SortField1, Descending1,
// SortField2, Descending2.
//
// Logic only (the engine and QtCore).
#pragma once

#include "filter_list.h"
#include "messages.h"
#include "table.h"

#include <QString>

#include <array>
#include <functional>
#include <vector>

namespace qb::store {

class TTable;

// Index options of a key (as the tags store them): every key is an
// expression key; the descending option reverses the tag's whole order.
inline constexpr quint8 kExpressionKeyOption = 0x10;
inline constexpr quint8 kDescendingOption = 0x04;
// Longest key expression kept.
inline constexpr int kMaxKeyExpression = 100;

// The part of a sort order the user chooses.
struct TSortSelection {
    quint8 SortField1 = 0;   // field number; below SystemFieldCount: entry order
    quint8 Descending1 = 0;  // 0 ascending, 1 descending
    quint8 SortField2 = 0;   // field number; below SystemFieldCount: none
    quint8 Descending2 = 0;

    bool operator==(const TSortSelection &) const = default;
};

// The sort order. One instance for the process (SortOrder()); tests make
// their own.
class TIndex {
public:
    TTable *Table = nullptr;        // the record table it was last built for
    quint8 Options = 0;             // options of KeyExpression
    QString KeyExpression;          // key without the filter mark
    QString MarkedExpression;       // filter mark field + "+" + KeyExpression
    quint8 MarkedOptions = 0;
    // The selection in force before the last change, restored when a change
    // fails. SelectSortTag also sets it after every success, so it always
    // holds an order whose tag exists.
    quint8 SavedSortField1 = 0, SavedDescending1 = 0, SavedSortField2 = 0, SavedDescending2 = 0;
    quint8 SortField1 = 0;
    quint8 Descending1 = 0;
    quint8 SortField2 = 0;
    quint8 Descending2 = 0;
    quint8 Filtered = 0;            // 1: the tag must begin with the filter mark

    // Entry order ascending, no secondary field, saved copy the same,
    // Filtered 0, no key.
    void Reset();
    TSortSelection Selection() const;
    void SetSelection(const TSortSelection &selection);
    TSortSelection SavedSelection() const;
    void SaveSelection();      // selection -> saved copy
    void RestoreSelection();   // saved copy -> selection
};

// The process-wide sort order.
TIndex &SortOrder();

// How the key builder sees a field.
enum class TSortFieldKind { None, Character, Numeric, Date, Memo };
// The kind of a field descriptor: C character; N, F numeric (the engine
// reads integer and currency fields as N); D date; M memo; anything else
// (pictures, logical fields) None: not sortable.
TSortFieldKind SortFieldKind(const engine::FieldDescriptor &field);
// True when the field may be chosen as a sort field (character, numeric,
// date); memo fields are only honoured when a stored order names one.
bool IsOfferedSortField(const engine::FieldDescriptor &field);

// Computes KeyExpression, MarkedExpression, Options and MarkedOptions from
// the selection and the table's fields. A selection naming a field the
// table lacks or cannot sort (a picture) is first corrected: a bad primary
// field becomes entry order (and clears the secondary), a bad secondary
// field becomes none.
void BuildKey(TIndex &order, const std::vector<engine::FieldDescriptor> &fields);

// Tag names: "IDX" + n for unfiltered keys, "IDXF" + n for filtered keys.
QString SortTagName(bool filtered, int number);
// The first tag (in the list's order) whose expression and options equal
// the order's key (the marked key when Filtered), or an empty name.
QString FindSortTag(const TIndex &order, const std::vector<engine::TagDef> &tags);

// Makes the table show the current sort order: closes it, builds the key,
// reuses a matching tag or makes one (exclusive use; named "IDX"/"IDXF" +
// the number of tags, the next free number when that name is taken),
// selects it and opens the table shared. The table's directory and file name
// must be set; it may be open or closed. On success the selection becomes the
// saved copy too, the tag-selected notification runs and the numeric decimals
// are set. On failure (exclusive use refused, engine error) the table is
// reopened with the tag it had, the selection is restored from the saved copy
// (and its key rebuilt), and "Unable to create Index!\rDatabase may be used by
// someone else - this function requires Exclusive Database Use." is shown
// unless the tables are being opened at start (SortMessagesQuiet).
bool SelectSortTag(TIndex &order, TTable &table, TMessages &messages);
// Uses SortOrder(), the record table of CurrentTables() and AppMessages().
bool SelectSortTag();

// True while the tables are first opened at start: SelectSortTag then fails
// without a message. Initially true; cleared once all tables are open
// (TSortViewHooks::OnAllTablesOpened, or by the caller).
bool SortMessagesQuiet();
void SetSortMessagesQuiet(bool quiet);

// Called after SelectSortTag has selected a tag and opened the table (the
// main window refreshes its pages). Empty by default.
std::function<void()> &SortTagSelectedNotifier();

// Outcome of a change of the sort selection.
enum class TSortChange {
    Unchanged, // the new selection equals the one in force: nothing was done
    Changed,   // the new order is in force; Filtered is 0 (the caller turns the
               // filter state to "All Records" and goes to letter "A")
    Failed,    // the old order, its tag and Filtered are back in force (the
               // message was shown by SelectSortTag)
};
// The sort change of the sort button and the sort dialog: the selection in
// force becomes the saved copy, then `wanted` (both character fields: the
// secondary takes the primary's direction). When it differs from the saved
// copy, the table is closed, Filtered becomes 0 and SelectSortTag runs.
TSortChange ChangeSortOrder(TIndex &order, TTable &table, const TSortSelection &wanted, TMessages &messages);
// The same on SortOrder() and the record table of CurrentTables(), messages
// through AppMessages(); when the order changed, FilterList().FilterState
// becomes "All Records" too. Failed when no tables exist.
TSortChange ChangeSortOrder(const TSortSelection &wanted);

// The menu commands of the sort button on a selection. `fieldNo` below
// SystemFieldCount means "Entry Order" (primary) or "NONE" (secondary).
// `isCharacter` tells whether a field number is a character field (normally
// StringFields()); when both fields are character fields afterwards the
// secondary takes the primary's direction.
TSortSelection ChoosePrimaryField(TSortSelection s, int fieldNo, const std::function<bool(int)> &isCharacter);
TSortSelection ChooseSecondaryField(TSortSelection s, int fieldNo, const std::function<bool(int)> &isCharacter);
// `descending` is the direction clicked; clicking the one in force changes
// nothing.
TSortSelection ChooseDirection1(TSortSelection s, bool descending, const std::function<bool(int)> &isCharacter);
TSortSelection ChooseDirection2(TSortSelection s, bool descending, const std::function<bool(int)> &isCharacter);

// The sort order file of a record table: dir + "/" + the table's file name
// with its extension replaced by "idx" (found without regard to case).
QString SortOrderPath(const QString &dir, const QString &tableName);
// Of the current database (Settings().DatabaseDir, CurrentTableName).
QString SortOrderPath();
// Resets the order, then reads the 4 bytes when the file exists (a short
// file leaves entry order; a direction byte other than 0 reads as 1). The
// saved copy stays entry order. False when nothing was read.
bool LoadSortOrder(TIndex &order, const QString &path);
bool LoadSortOrder(TIndex &order);
// Writes the 4 bytes, replacing the file (the old file stays whole until the
// new one is complete). False when it cannot be written.
bool SaveSortOrder(const TIndex &order, const QString &path);
bool SaveSortOrder(const TIndex &order);
// SortOrder() to the current database's file (for the shutdown's writers).
bool SaveSortOrder();

// --- views and letter tabs ---

// The filter mark a view range keeps: '2' for FilterNormal, '0' for
// FilterReversed, 0 for FilterAllRecords.
char ViewMark(TFilterState state);
// Restricts the open table to the filtered view: the records whose mark is
// "2" (FilterNormal) or "0" (FilterReversed) when the order is Filtered and a
// tag is selected; otherwise removes any range. The table goes to its first
// record. False when the table is closed.
bool ApplyViewRange(const TIndex &order, TTable &table, TFilterState state);

// True when letter tabs are in use (Settings().LetterTabs is 0) and the
// primary sort field is a character field (StringFields()).
bool LetterTabsApply(const TIndex &order);
// Restricts the table to the records under one letter tab ('A'..'Z') within
// the filtered view: ascending from the letter to the letter + character 255
// ('A' from character 1, 'Z' to character 255), descending the ends swapped.
// Keys are upper-cased, so values beginning with a digit or punctuation fall
// under 'A' and those beginning with characters after 'Z' under 'Z'. The
// table goes to its first record; true. When no tag is selected or letter
// tabs do not apply: ApplyViewRange, first record, false.
bool SetLetterRange(const TIndex &order, TTable &table, char letter, TFilterState state);
// The tab letter of the table's current record: the first character of the
// primary field, a..z upper-cased; empty or below 'A' gives 'A', above 'Z'
// gives 'Z'. 0 when the table is closed or the primary field is not a
// character field.
char LetterOfRecord(const TIndex &order, const TTable &table);

// Records per letter, index 0 for 'A'.
using TLetterCounts = std::array<qint64, 26>;
// When LetterTabsApply: each letter's range count, 'Z' down to 'A' (0 when
// the range cannot be set); the table is left in the range of 'A'. False
// (counts untouched) when letter tabs do not apply.
bool CountRecordsPerLetter(const TIndex &order, TTable &table, TFilterState state, TLetterCounts &counts);
// The nearest letter before (after) `letter` whose count is above 0; the
// letter itself when none has records, or when the letter before it lies
// above 'Z' (after it below 'A'). NextLetterWithRecords('A' - 1) is thus the
// first letter with records.
char PreviousLetterWithRecords(const TLetterCounts &counts, char letter);
char NextLetterWithRecords(const TLetterCounts &counts, char letter);

} // namespace qb::store
