/*
 * Checks the calendar logic behind the date pop-up: month lengths, the Sunday-first grid of
 * CalendarState, the moves its keys make on the selected date, and where popupPosition puts the
 * pop-up on the screen. CalendarState takes the date to select and a today date, and it falls back
 * to today when the first date is null.
 */
#include "calendar_state.h"

#include <gtest/gtest.h>

using namespace qb::editors;

TEST(Calendar, MonthLengths)
{
    const struct { int year, month, days; } cases[] = {
        {2024, 2, 29}, {2023, 2, 28}, {1900, 2, 28}, {2000, 2, 29}, {2024, 1, 31}, {2024, 4, 30}, {2024, 12, 31},
    };
    for (const auto &c : cases)
        EXPECT_EQ(monthLength(c.year, c.month), c.days) << c.year << "-" << c.month;
}

TEST(Calendar, GridStartsOnSunday)
{
    CalendarState dec(QDate(2024, 12, 10), QDate(2025, 6, 15));   // 1 December 2024 is a Sunday
    EXPECT_EQ(dec.firstColumn(), 0);
    // dayAt takes a row, then a column, and gives 0 for a cell outside the month. With firstColumn
    // 0, row 4 column 2 is cell 30, which holds day 31.
    EXPECT_EQ(dec.dayAt(0, 0), 1);
    EXPECT_EQ(dec.dayAt(4, 2), 31);
    EXPECT_EQ(dec.dayAt(4, 3), 0);
    EXPECT_EQ(dec.dayAt(5, 0), 0);

    CalendarState feb(QDate(2025, 2, 1), QDate(2025, 6, 15));     // 1 February 2025 is a Saturday
    EXPECT_EQ(feb.firstColumn(), 6);
    EXPECT_EQ(feb.dayAt(0, 5), 0);
    EXPECT_EQ(feb.dayAt(0, 6), 1);
    EXPECT_EQ(feb.dayAt(4, 5), 28);
    // cellOf gives the column as x and the row as y. With firstColumn 6, day 28 is cell 6 + 27 =
    // 33, which is row 4, column 5.
    EXPECT_EQ(feb.cellOf(28), QPoint(5, 4));

    CalendarState aug(QDate(2026, 8, 31), QDate(2025, 6, 15));    // a month over six rows
    EXPECT_EQ(aug.dayAt(5, 1), 31);
}

TEST(Calendar, KeysMoveTheSelectedDate)
{
    enum Op { Left, Right, Up, Down, PageUp, PageDown, Home, End };
    // Month moves clamp the day to the new month's length, so 31 March goes back to 29 February.
    // Year moves from 29 February roll over to 1 March instead.
    const struct { QDate from; Op op; QDate to; } cases[] = {
        {QDate(2024, 12, 31), Right, QDate(2025, 1, 1)},
        {QDate(2025, 1, 1), Left, QDate(2024, 12, 31)},
        {QDate(2024, 3, 3), Up, QDate(2024, 2, 25)},
        {QDate(2024, 2, 25), Down, QDate(2024, 3, 3)},
        {QDate(2024, 3, 31), PageUp, QDate(2024, 2, 29)},
        {QDate(2024, 1, 15), PageUp, QDate(2023, 12, 15)},
        {QDate(2023, 1, 31), PageDown, QDate(2023, 2, 28)},
        {QDate(2024, 12, 15), PageDown, QDate(2025, 1, 15)},
        {QDate(2024, 2, 29), Home, QDate(2025, 3, 1)},
        {QDate(2023, 3, 1), Home, QDate(2024, 3, 1)},
        {QDate(2023, 3, 10), Home, QDate(2024, 3, 10)},
        {QDate(2024, 1, 10), Home, QDate(2025, 1, 10)},
        {QDate(2024, 3, 1), End, QDate(2023, 3, 1)},
        {QDate(2024, 2, 29), End, QDate(2023, 3, 1)},
        {QDate(2025, 2, 10), End, QDate(2024, 2, 10)},
    };
    for (const auto &c : cases) {
        CalendarState s(c.from, QDate(2025, 6, 15));
        switch (c.op) {
        case Left: s.moveDays(-1); break;
        case Right: s.moveDays(1); break;
        case Up: s.moveDays(-7); break;
        case Down: s.moveDays(7); break;
        case PageUp: s.previousMonth(); break;
        case PageDown: s.nextMonth(); break;
        case Home: s.nextYear(); break;
        case End: s.previousYear(); break;
        }
        EXPECT_EQ(s.selected(), c.to) << c.from.toString(Qt::ISODate).toStdString() << " op " << c.op;
    }
}

TEST(Calendar, StartsAtTodayWithoutADate)
{
    CalendarState s(QDate(), QDate(2025, 6, 15));
    EXPECT_EQ(s.selected(), QDate(2025, 6, 15));
}

TEST(PopupPlace, BelowTheEditorAndInsideTheScreen)
{
    const QRect screen(0, 0, 1280, 900);
    const QSize popup(170, 140);
    // The pop-up goes just below the editor's bottom-left corner. If it would cross the right
    // edge, it moves left to 1280 - 170 = 1110. If 800 + 22 + 140 would pass 900, it goes above
    // the editor, at 800 - 140 = 660.
    const struct { QRect editor; QPoint at; } cases[] = {
        {QRect(100, 100, 120, 22), QPoint(100, 122)},
        {QRect(1200, 100, 120, 22), QPoint(1110, 122)},   // moved left to the right edge
        {QRect(100, 800, 120, 22), QPoint(100, 660)},     // above the editor
        {QRect(1200, 850, 120, 22), QPoint(1110, 710)},
    };
    for (const auto &c : cases)
        EXPECT_EQ(popupPosition(c.editor, popup, screen), c.at);
}
