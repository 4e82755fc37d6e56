// The record table's view hooks: what the sort order and the filters do when
// the record table has been opened, the filter mark's before-post hook, and
// the end of the quiet start. Hand an instance to CreateTableObjects (or the
// main window) so that opening a database selects the saved sort order.
//
// Logic only (the engine and QtCore).
#pragma once

#include "messages.h"
#include "sort_order.h"
#include "tables.h"

namespace qb::store {

class TRecordViewHooks : public TViewHooks {
public:
    // Works on SortOrder() and FilterList(); messages through AppMessages()
    // unless `messages` is given (not owned).
    explicit TRecordViewHooks(TMessages *messages = nullptr) : messages_(messages) {}

    // The sort order is loaded from the table's sort order file (a new table:
    // reset to entry order), the view starts with all records, the order's
    // tag is selected (made when missing), then the filters are loaded
    // (a new table: cleared).
    void OnRecordTableOpened(TTable &table, bool isNew) override;
    // The filter list's mark hook.
    engine::Cursor::BeforePost RecordBeforePost() override;
    // From now on a failed SelectSortTag shows its message.
    void OnAllTablesOpened() override;

private:
    TMessages *messages_;
};

// The sort order's part of OnRecordTableOpened.
void SortOrderOnRecordTableOpened(TIndex &order, TTable &table, bool isNew, TMessages &messages);

} // namespace qb::store
