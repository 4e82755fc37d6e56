/*
 * Supplies the default source of today: the system date, read at each call.
 */
#include "editor_locale.h"

namespace qb::editors {

TodayFn systemToday()
{
    return [] { return QDate::currentDate(); };
}

} // namespace qb::editors
