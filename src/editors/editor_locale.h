#pragma once
// The locale values the field editors need are the program's TLocaleFormats,
// handed in by the program (read once from QLocale::system()) and fixed by
// tests; the editors never read the process locale themselves. "Today" is
// handed in the same way.
#include "locale_formats.h"

#include <QDate>
#include <functional>

namespace qb::editors {

using store::TLocaleFormats;

// Where "today" comes from; the default is the system clock.
using TodayFn = std::function<QDate()>;
TodayFn systemToday();

} // namespace qb::editors
