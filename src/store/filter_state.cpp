/*
 * Switches the record view between filter states by closing the table, setting the list's
 * FilterState and the order's Filtered flag, reselecting the sort tag and then applying a range.
 * If the tag cannot be selected, both fields are rolled back. The old range is then reapplied only
 * if the table is open again. The wrappers bind the global filter list, sort order, current tables
 * and messages.
 */
#include "filter_state.h"

#include "tables.h"

namespace qb::store {

namespace {

void ApplyRange(const TIndex &order, TTable &table, TFilterState state, char letter)
{
    // Any other value, including the default 0, falls back to the whole view's range.
    if (letter >= 'A' && letter <= 'Z')
        SetLetterRange(order, table, letter, state);
    else
        ApplyViewRange(order, table, state);
}

} // namespace

bool ChangeFilterState(TFilterList &list, TIndex &order, TTable &table, TFilterState state, TMessages &messages,
                       char letter)
{
    const TFilterState oldState = list.FilterState;
    const quint8 oldFiltered = order.Filtered;
    table.Close();
    list.FilterState = state;
    // Only FilterAllRecords clears Filtered; the normal and reversed states both set it to 1.
    order.Filtered = state == FilterAllRecords ? 0 : 1;
    if (SelectSortTag(order, table, messages)) {
        ApplyRange(order, table, state, letter);
        return true;
    }
    list.FilterState = oldState;
    order.Filtered = oldFiltered;
    // After a failed selection the table may still be closed, and a range is only applied to an
    // open table.
    if (table.Active())
        ApplyRange(order, table, oldState, letter);
    return false;
}

bool ChangeFilterState(TFilterState state, char letter)
{
    TTableSet *tables = CurrentTables();
    if (!tables)
        return false;
    return ChangeFilterState(FilterList(), SortOrder(), tables->RecordTable, state, AppMessages(), letter);
}

void FiltersOnRecordTableOpened(TFilterList &list, TTable &table, bool isNew)
{
    list.Table = &table;
    if (isNew)
        list.ClearConditions();
    else
        list.LoadFilterFile();
}

void FiltersOnRecordTableOpened(TTable &table, bool isNew) { FiltersOnRecordTableOpened(FilterList(), table, isNew); }

bool SaveFilterFile() { return FilterList().SaveFilterFile(AppMessages()); }

} // namespace qb::store
