// Changing the view's filter state ("All Records", "Normal Filter",
// "Reversed Filter") and the filter list's part in opening the record table
// and in the end of the run.
//
// Logic only (the engine and QtCore).
#pragma once

#include "filter_list.h"
#include "messages.h"
#include "sort_order.h"

namespace qb::store {

class TTable;

// Shows the view of `state`: the table is closed, the list's FilterState and
// the order's Filtered (1 for the two filtered states, 0 for all records)
// are set, SelectSortTag selects or makes the matching tag and the view range
// follows the state (the range of `letter` when a letter 'A'..'Z' is given
// and letter tabs apply, else the whole view). When SelectSortTag fails,
// FilterState and Filtered return to what they were, the old view's range is
// set again, and the result is false. The caller refreshes its pages.
bool ChangeFilterState(TFilterList &list, TIndex &order, TTable &table, TFilterState state, TMessages &messages,
                       char letter = 0);
// With FilterList(), SortOrder(), the record table of CurrentTables() and
// AppMessages(); false when no tables exist.
bool ChangeFilterState(TFilterState state, char letter = 0);

// The filter list's part when the record table has been opened: the list
// marks that table; a table created anew clears the list, an existing one
// loads filter.dat (a missing or damaged file leaves the list empty). The
// view hooks call it after the sort order's tag is selected.
void FiltersOnRecordTableOpened(TFilterList &list, TTable &table, bool isNew);
void FiltersOnRecordTableOpened(TTable &table, bool isNew);

// Writes FilterList() to filter.dat, showing "Error Saving Filter to a
// file." through AppMessages() when that fails. For the writers that run
// when the main window closes (after the sort order and the list header)
// and before another database is loaded.
bool SaveFilterFile();

} // namespace qb::store
