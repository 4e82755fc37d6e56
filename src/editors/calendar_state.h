#pragma once
// The logic of the calendar pop-up: the selected date, moving it by day, week,
// month and year, and the month grid of 6 rows of 7 days (Sunday first).
#include <QDate>
#include <QPoint>
#include <QRect>
#include <QSize>

namespace qb::editors {

// Days in a month by the table 31, 28, 31, ... with February 29 in leap years.
int monthLength(int year, int month);
bool isLeapYear(int year);

class CalendarState {
public:
    CalendarState(const QDate &selected, const QDate &today);

    const QDate &selected() const { return selected_; }
    const QDate &today() const { return today_; }
    void select(const QDate &date);

    void moveDays(int days);          // Left/Right: 1 day, Up/Down: 7 days
    void previousMonth();             // Page Up
    void nextMonth();                 // Page Down
    void nextYear();                  // Home
    void previousYear();              // End

    // The grid column (0 = Sunday) of the 1st of the selected month.
    int firstColumn() const;
    // The day of the selected month in grid cell (row 0..5, column 0..6), 0 for none.
    int dayAt(int row, int column) const;
    // The grid cell of a day of the selected month.
    QPoint cellOf(int day) const;

private:
    // Same month in a year's step, day kept; February 29 in a common year gives March 1.
    void moveYears(int years);
    // Same day in the next or previous month, cut to that month's last day.
    void moveMonths(int months);

    QDate selected_;
    QDate today_;
};

// Where a pop-up of the given size opens for an editor (global rectangle):
// just below it, left edges aligned, moved left to fit the screen's right edge
// and put above the editor when it would pass the screen's bottom.
QPoint popupPosition(const QRect &editor, const QSize &popup, const QRect &screen);

} // namespace qb::editors
