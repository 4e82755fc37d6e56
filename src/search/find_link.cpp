#include "find_link.h"

#include "list_page_logic.h"

#include <memory>

namespace qb::search {

namespace {

char ListLetter(const app::TListPageLogic &list) { return list.LetterTabsActive() ? list.CurrentLetter : 0; }

} // namespace

void InstallFindNotifications(TFindLogic &find, app::TListPageLogic &list)
{
    TFindLogic::Notifications &n = find.Notify;
    n.OnFindStart = [&find, &list](bool forward) {
        if (!list.OnFindStart(forward))
            return false;
        find.Letter = ListLetter(list);
        // The list from the top of the letter the search begins in.
        list.RefreshList();
        return true;
    };
    n.OnRangeEnd = [&find, &list](bool forward) {
        const bool noneLeft = list.OnRangeEnd(forward);
        find.Letter = ListLetter(list);
        return noneLeft;
    };
    n.OnFound = [&find, &list] {
        // The list goes to the page that holds the hit, the record page
        // shows it with the found field highlighted.
        const qint64 rows = std::max(1, list.RowCount());
        list.FirstRow = (std::max<qint64>(find.Position, 0) / rows) * rows;
        list.OnFound(find.Position);
        list.RefreshList();
    };
    n.OnNotFound = [&find, &list] {
        list.OnNotFound(find.NonStop);
        if (!list.LetterTabsActive())
            list.RefreshList();
    };
    n.OnFindContinue = [&find, &list] {
        list.OnFindContinue(find.NonStop);
        find.Letter = ListLetter(list);
        if (list.LetterTabsActive() && !list.TabsEnabled) {
            // The letter's range could not be set again: the search ends.
            if (list.Notify.EnableWindow)
                list.Notify.EnableWindow(true);
            return false;
        }
        return true;
    };
    // When the record could not be committed nothing was marked and the
    // record page still holds the user's edits: the view is left as it is
    // (reopening the page's table would drop them).
    auto started = std::make_shared<bool>(false);
    n.OnMarkStart = [&list, started] { return *started = list.OnMarkStart(); };
    n.OnMarkDone = [&find, &list, started] {
        if (*started)
            list.OnMarkDone(find.HitCount);
        *started = false;
    };
}

} // namespace qb::search
