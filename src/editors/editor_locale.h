#pragma once
// The locale values the field editors need, handed in by the program (read once
// from QLocale::system()) and fixed by tests. The editors never read the
// process locale themselves.
#include <QChar>
#include <QDate>
#include <QString>
#include <functional>

namespace qb::editors {

struct EditorLocale {
    // The short date format, in any "d/M/y" letter notation; a date edit turns it
    // into one of its own formats when it is created.
    QString shortDateFormat = QStringLiteral("MM/dd/yyyy");
    // Kept for the program's own date texts; the date edits' masks always use "/".
    QChar dateSeparator = QLatin1Char('/');
    QChar thousandsSeparator = QLatin1Char(',');
    QChar decimalSeparator = QLatin1Char('.');

    // The values of QLocale::system().
    static EditorLocale fromSystem();
};

// Where "today" comes from; the default is the system clock.
using TodayFn = std::function<QDate()>;
TodayFn systemToday();

} // namespace qb::editors
