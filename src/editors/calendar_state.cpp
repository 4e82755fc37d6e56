/*
 * Holds the calendar pop-up's selected date and moves it by days, months and years, each move
 * going through select so that only valid dates in years 1 to 9999 are kept. The grid functions
 * map day numbers to cells of a 6 by 7 grid with Sunday in column 0 and back again. popupPosition
 * places a pop-up against the screen edges.
 */
#include "calendar_state.h"

#include <algorithm>

namespace qb::editors {

bool isLeapYear(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int monthLength(int year, int month)
{
    static const int lengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12)
        return 0;
    return month == 2 && isLeapYear(year) ? 29 : lengths[month - 1];
}

namespace {
bool inRange(const QDate &d) { return d.isValid() && d.year() >= 1 && d.year() <= 9999; }
}

CalendarState::CalendarState(const QDate &selected, const QDate &today)
    : selected_(inRange(selected) ? selected : today), today_(today)
{
    // When neither the given date nor today is in range, a fixed date is used, so selected_ always
    // holds a valid date.
    if (!inRange(selected_))
        selected_ = QDate(2000, 1, 1);
}

void CalendarState::select(const QDate &date)
{
    if (inRange(date))
        selected_ = date;
}

void CalendarState::moveDays(int days)
{
    select(selected_.addDays(days));
}

void CalendarState::moveMonths(int months)
{
    int y = selected_.year();
    int m = selected_.month() + months;
    // Carries the month into the year: month 1 moved by -1 gives 0, which becomes month 12 of the
    // previous year.
    while (m < 1) { m += 12; --y; }
    while (m > 12) { m -= 12; ++y; }
    select(QDate(y, m, std::min(selected_.day(), monthLength(y, m))));
}

void CalendarState::moveYears(int years)
{
    const int y = selected_.year() + years;
    const int m = selected_.month();
    const int d = selected_.day();
    if (d > monthLength(y, m))
        select(QDate(y, 3, 1));
    else
        select(QDate(y, m, d));
}

void CalendarState::previousMonth() { moveMonths(-1); }
void CalendarState::nextMonth() { moveMonths(1); }
void CalendarState::nextYear() { moveYears(1); }
void CalendarState::previousYear() { moveYears(-1); }

int CalendarState::firstColumn() const
{
    // dayOfWeek gives 1 for Monday to 7 for Sunday, so % 7 turns Sunday into 0 and leaves the
    // other days as they are.
    return QDate(selected_.year(), selected_.month(), 1).dayOfWeek() % 7;   // Sunday = 0
}

int CalendarState::dayAt(int row, int column) const
{
    if (row < 0 || row > 5 || column < 0 || column > 6)
        return 0;
    // Example: with the 1st in column 3, cell (0, 3) gives 1, and cell (4, 6) gives 32, which is
    // past any month and so becomes 0.
    const int day = row * 7 + column - firstColumn() + 1;
    return day >= 1 && day <= monthLength(selected_.year(), selected_.month()) ? day : 0;
}

QPoint CalendarState::cellOf(int day) const
{
    const int i = firstColumn() + day - 1;
    return {i % 7, i / 7};
}

QPoint popupPosition(const QRect &editor, const QSize &popup, const QRect &screen)
{
    int x = editor.left();
    int y = editor.bottom() + 1;
    // right() is the last pixel column, so right() + 1 is the edge: a 200-wide pop-up at x 1800 on
    // a 1920-wide screen moves to 1720.
    if (x + popup.width() > screen.right() + 1)
        x = screen.right() + 1 - popup.width();
    x = std::max(x, screen.left());
    if (y + popup.height() > screen.bottom() + 1)
        y = editor.top() - popup.height();
    return {x, y};
}

} // namespace qb::editors
