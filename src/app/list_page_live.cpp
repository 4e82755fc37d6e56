// The list page following other programs' changes to the record table: the
// main window asks about once a second while it is idle.
#include "list_page_logic.h"

#include <algorithm>

namespace qb::app {

using engine::Cursor;
using engine::EngineError;

bool TListPageLogic::FollowOtherUsers()
{
    store::TTable &rt = tables_.RecordTable;
    if (!rt.Active() || suspended_ || moving_)
        return false;
    bool changed = false;
    bool looked = false;
    try {
        changed = rt.Cursor().changedByOthers(&looked);
    } catch (const EngineError &) {
        return false;
    }
    // While another program holds the table for writing (an import, say),
    // nothing here may wait for it: everything waits for the next check.
    if (!looked)
        return false;
    record_.FollowOtherUsers(changed);
    if (!changed)
        return false;

    // The record in the top row keeps its row, unless the page is the
    // first: records arriving at the start of the view then show up.
    const engine::Cursor::Bookmark top = FirstRow > 0 && rows_.value(0).HasRecord ? rows_[0].Bookmark : 0;

    if (LetterTabsActive()) {
        store::TLetterCounts counts{};
        const bool counted = store::CountRecordsPerLetter(*order_, rt, FilterState(), counts);
        LetterCounts = counts;
        if (!SetRange(CurrentLetter) || !counted)
            TabsEnabled = false;
        Emit(Notify.LettersChanged);
    }

    const qint64 count = ViewCount();
    if (top != 0) {
        try {
            Cursor &c = rt.Cursor();
            if (c.goToBookmark(top))
                FirstRow = qint64(c.position());
        } catch (const EngineError &) {
        }
    }
    if (FirstRow > count) {
        // The page's records are gone: the last page of what is left.
        const qint64 rows = RowCount();
        FirstRow = rows * (count / rows);
        if (FirstRow > 0 && FirstRow == count)
            FirstRow -= rows;
    }
    RecheckRecordPosition();
    RefreshList();
    return true;
}

} // namespace qb::app
