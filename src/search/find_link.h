// The main window's seven find notifications, served by the list page's
// rules: letter tabs switched for the search, the hit shown on both pages,
// the main window disabled while a search runs, the marks of a non-stop pass
// handed to the filter. Installed on a find window's rules when the window
// is made; the window clears them when it closes.
//
// Logic only (QtCore and QtGui, the list page's rules).
#pragma once

#include "find_logic.h"

namespace qb::app {
class TListPageLogic;
}

namespace qb::search {

// Installs the notifications on `find`, working on `list` (which must
// outlive them). The list's own notifications (EnableWindow,
// ApplyFilterState, HighlightFound) carry them to the main window.
void InstallFindNotifications(TFindLogic &find, app::TListPageLogic &list);

} // namespace qb::search
