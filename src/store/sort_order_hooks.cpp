/*
 * Sets up the record table's sort order and filters once that table has opened, hands the filter
 * list's before-post hook to the record table, and ends the quiet start once every table is open.
 */
#include "sort_order_hooks.h"

#include "filter_list.h"
#include "filter_state.h"

namespace qb::store {

void SortOrderOnRecordTableOpened(TIndex &order, TTable &table, bool isNew, TMessages &messages)
{
    // A new table has no saved sort order file, so its order is reset to entry order instead of
    // being loaded.
    if (isNew)
        order.Reset();
    else
        LoadSortOrder(order, SortOrderPath(table.DatabaseName, table.TableName));
    order.Filtered = 0;
    SelectSortTag(order, table, messages);
}

void TRecordViewHooks::OnRecordTableOpened(TTable &table, bool isNew)
{
    // The filter state is set to all records before the sort tag is chosen and before the filters
    // are loaded.
    FilterList().FilterState = FilterAllRecords;
    SortOrderOnRecordTableOpened(SortOrder(), table, isNew, messages_ ? *messages_ : AppMessages());
    FiltersOnRecordTableOpened(table, isNew);
}

engine::Cursor::BeforePost TRecordViewHooks::RecordBeforePost() { return FilterList().BeforePostHook(); }

void TRecordViewHooks::OnAllTablesOpened() { SetSortMessagesQuiet(false); }

} // namespace qb::store
