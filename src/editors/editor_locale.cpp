#include "editor_locale.h"

#include <QLocale>

namespace qb::editors {

EditorLocale EditorLocale::fromSystem()
{
    const QLocale loc = QLocale::system();
    EditorLocale l;
    l.shortDateFormat = loc.dateFormat(QLocale::ShortFormat);
    for (QChar c : l.shortDateFormat) {
        if (!c.isLetter()) {
            l.dateSeparator = c;
            break;
        }
    }
    const QString group = loc.groupSeparator();
    const QString dec = loc.decimalPoint();
    if (group.size() == 1)
        l.thousandsSeparator = group.at(0);
    if (dec.size() == 1)
        l.decimalSeparator = dec.at(0);
    return l;
}

TodayFn systemToday()
{
    return [] { return QDate::currentDate(); };
}

} // namespace qb::editors
