/*
 * Checks DateMask, the fixed-width text of a date field, and the helpers that turn a locale's
 * short date format into one of a few patterns. A mask is built from a format and a today
 * function. enter() begins an edit; typeChar, the cursor moves and backspace change the text; and
 * leave() checks the text and settles the date. Every test uses a fixed today, so invalid text and
 * the Today command give known dates.
 */
#include "date_mask.h"

#include <gtest/gtest.h>

using namespace qb::editors;

namespace {

const QDate kToday(2025, 6, 15);
TodayFn fixedToday() { return [] { return kToday; }; }

// Types a text as a user would: digits are typed, "_" skips a position with
// Right, "/" is passed over by the mask itself.
void typeText(DateMask &m, const QString &text)
{
    // Typing always starts at the first position, whatever an earlier call left the cursor at.
    m.home();
    for (QChar c : text) {
        if (c == QLatin1Char('_'))
            m.right();
        else if (c != QLatin1Char('/'))
            m.typeChar(c);
    }
}

} // namespace

TEST(DateFormat, NormalisesShortFormats)
{
    // Formats are lower-cased, '.' and '-' become '/', and single letters are doubled. Any format
    // with month or day names, and the empty one, falls back to mm/dd/yyyy.
    const struct { const char *in, *out; } cases[] = {
        {"M/d/yyyy", "mm/dd/yyyy"}, {"M/d/yy", "mm/dd/yy"},       {"dd.MM.yyyy", "dd/mm/yyyy"},
        {"d.M.yy", "dd/mm/yy"},     {"yyyy-MM-dd", "yyyy/mm/dd"}, {"yy/MM/dd", "yy/mm/dd"},
        {"YYYY", "yyyy"},           {"dddd, MMMM d", "mm/dd/yyyy"}, {"", "mm/dd/yyyy"},
        {"d MMM yyyy", "mm/dd/yyyy"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(normaliseDateFormat(QString::fromLatin1(c.in)), QString::fromLatin1(c.out)) << c.in;
}

TEST(DateFormat, MasksAndMenuItems)
{
    // Each letter of the format becomes a blank '_' and separators stay. The menu item depends
    // only on the field order, so yy and yyyy formats share an item.
    const struct { const char *format, *mask; int item; } cases[] = {
        {"mm/dd/yyyy", "__/__/____", 0}, {"dd/mm/yyyy", "__/__/____", 1}, {"yyyy/mm/dd", "____/__/__", 2},
        {"yyyy", "____", 3},             {"mm/dd/yy", "__/__/__", 0},     {"dd/mm/yy", "__/__/__", 1},
        {"yy/mm/dd", "__/__/__", 2},
    };
    for (const auto &c : cases) {
        const QString f = QString::fromLatin1(c.format);
        EXPECT_EQ(emptyDateMask(f), QString::fromLatin1(c.mask)) << c.format;
        EXPECT_EQ(dateFormatItem(f), c.item) << c.format;
        EXPECT_EQ(DateMask(f, fixedToday()).text(), QString::fromLatin1(c.mask)) << c.format;
    }
}

// What each format accepts on leaving the field: the date and the text then
// shown, or "" for "Invalid Date!".
TEST(DateMask, AcceptsOnlyValidDatesInEachFormat)
{
    // A blank digit before a typed one reads as 0, so _5 shows 05. A blank after a typed digit, or
    // anywhere in the year, fails. Two-digit years 24 and 74 land in the 2000s, and 80 lands in
    // the 1900s. A year-only format gives 1 January.
    const struct { const char *format, *typed, *shown; QDate date; } cases[] = {
        {"mm/dd/yyyy", "12/31/2024", "12/31/2024", QDate(2024, 12, 31)},
        {"mm/dd/yyyy", "02/29/2024", "02/29/2024", QDate(2024, 2, 29)},
        {"mm/dd/yyyy", "_5/_3/2024", "05/03/2024", QDate(2024, 5, 3)},
        {"mm/dd/yyyy", "02/29/2023", "", {}},
        {"mm/dd/yyyy", "13/01/2024", "", {}},
        {"mm/dd/yyyy", "00/10/2024", "", {}},
        {"mm/dd/yyyy", "04/31/2024", "", {}},
        {"mm/dd/yyyy", "5_/__/2024", "", {}},
        {"mm/dd/yyyy", "12/31/202_", "", {}},
        {"dd/mm/yyyy", "31/12/2024", "31/12/2024", QDate(2024, 12, 31)},
        {"dd/mm/yyyy", "29/02/2000", "29/02/2000", QDate(2000, 2, 29)},
        {"dd/mm/yyyy", "29/02/1900", "", {}},
        {"dd/mm/yyyy", "12/31/2024", "", {}},
        {"yyyy/mm/dd", "2024/12/31", "2024/12/31", QDate(2024, 12, 31)},
        {"yyyy/mm/dd", "2024/31/12", "", {}},
        {"yyyy/mm/dd", "2024/_2/_9", "2024/02/09", QDate(2024, 2, 9)},
        {"yyyy", "2024", "2024", QDate(2024, 1, 1)},
        {"yyyy", "20_4", "", {}},
        {"mm/dd/yy", "12/31/24", "12/31/24", QDate(2024, 12, 31)},
        {"mm/dd/yy", "01/01/80", "01/01/80", QDate(1980, 1, 1)},
        {"mm/dd/yy", "02/29/23", "", {}},
        {"dd/mm/yy", "31/12/74", "31/12/74", QDate(2074, 12, 31)},
        {"dd/mm/yy", "31/11/74", "", {}},
        {"yy/mm/dd", "24/02/29", "24/02/29", QDate(2024, 2, 29)},
        {"yy/mm/dd", "23/02/29", "", {}},
    };
    for (const auto &c : cases) {
        DateMask m(QString::fromLatin1(c.format), fixedToday());
        m.enter();
        typeText(m, QString::fromLatin1(c.typed));
        const QString typed = m.text();
        const bool ok = m.leave();
        if (c.date.isValid()) {
            EXPECT_TRUE(ok) << c.format << " " << c.typed;
            EXPECT_EQ(m.text(), QString::fromLatin1(c.shown)) << c.format << " " << c.typed;
            EXPECT_EQ(m.date(), c.date) << c.format << " " << c.typed;
        } else {
            EXPECT_FALSE(ok) << c.format << " " << c.typed;
            // A refused text stays for the user to fix, while date() falls back to today rather
            // than to a null date.
            EXPECT_EQ(m.text(), typed) << "an invalid text stays as typed: " << c.typed;
            EXPECT_EQ(m.date(), kToday) << "an invalid text reads as today: " << c.typed;
        }
    }
}

TEST(DateMask, TypingSkipsSeparatorsAndRefusesOtherCharacters)
{
    DateMask m(QStringLiteral("mm/dd/yyyy"), fixedToday());
    m.enter();
    // The cursor steps past a separator right after the digit before it, so typing at 1 lands at
    // 3. It stops at 10, the end of the text.
    const int cursorAfter[] = {1, 3, 4, 6, 7, 8, 9, 10};
    const QString digits = QStringLiteral("12312024");
    for (int i = 0; i < digits.size(); ++i) {
        EXPECT_TRUE(m.typeChar(digits.at(i)));
        EXPECT_EQ(m.cursor(), cursorAfter[i]) << "after digit " << i;
    }
    EXPECT_EQ(m.text(), QStringLiteral("12/31/2024"));
    EXPECT_TRUE(m.typeChar(QLatin1Char('5')));   // at the end: nothing changes
    EXPECT_EQ(m.text(), QStringLiteral("12/31/2024"));

    m.home();
    // Letters, spaces, the separator and other punctuation are refused, and the cursor does not
    // move.
    for (QChar c : QStringLiteral("a/ -.")) {
        EXPECT_FALSE(m.typeChar(c)) << c.toLatin1();
        EXPECT_EQ(m.text(), QStringLiteral("12/31/2024"));
        EXPECT_EQ(m.cursor(), 0);
    }
    EXPECT_FALSE(m.typeChar(QChar(0x0663)));   // a non-ASCII digit
}

TEST(DateMask, CursorMovesAndBackspaceStepOverSeparators)
{
    DateMask m(QStringLiteral("mm/dd/yyyy"), fixedToday());
    typeText(m, QStringLiteral("12/31/2024"));
    // Right and Left walk the digit positions; the two sides of a separator count as one.
    m.home();
    // Right goes from 1 straight to 3, and left goes from 6 straight to 4, so the cursor never
    // rests between a separator and the next digit.
    for (int expected : {1, 3, 4, 6, 7, 8, 9, 10, 10}) {
        m.right();
        EXPECT_EQ(m.cursor(), expected);
    }
    for (int expected : {9, 8, 7, 6, 4, 3, 1, 0, 0}) {
        m.left();
        EXPECT_EQ(m.cursor(), expected);
    }

    m.end();
    // Backspace blanks the digit before the cursor and steps back over a separator, so the mask
    // keeps its width.
    for (const char *expected : {"12/31/202_", "12/31/20__", "12/31/2___", "12/31/____", "12/3_/____",
                                 "12/__/____", "1_/__/____", "__/__/____"})
    {
        m.backspace();
        EXPECT_EQ(m.text(), QString::fromLatin1(expected));
    }
    EXPECT_EQ(m.cursor(), 0);
    m.backspace();   // nothing at the start
    EXPECT_EQ(m.text(), QStringLiteral("__/__/____"));
}

TEST(DateMask, ClickJustAfterSeparatorNeverOverwritesIt)
{
    DateMask m(QStringLiteral("yyyy/mm/dd"), fixedToday());
    m.click(5);   // just after the first separator: the cursor rests before it
    EXPECT_EQ(m.cursor(), 4);
    m.typeChar(QLatin1Char('1'));
    m.typeChar(QLatin1Char('2'));
    // The first digit goes just past the separator at 4. After the second digit, the cursor steps
    // over the next separator to 8.
    EXPECT_EQ(m.text(), QStringLiteral("____/12/__"));
    EXPECT_EQ(m.cursor(), 8);
}

TEST(DateMask, SwitchingFormatsKeepsTheDate)
{
    DateMask m(QStringLiteral("mm/dd/yyyy"), fixedToday());
    ASSERT_TRUE(m.setText(QStringLiteral("12/31/2024")));
    // The date carries over, but the yyyy format keeps only the year, so later formats show 1
    // January 2024.
    const struct { const char *format, *text; } steps[] = {
        {"yyyy/mm/dd", "2024/12/31"}, {"yyyy", "2024"}, {"mm/dd/yyyy", "01/01/2024"},
        {"dd/mm/yy", "01/01/24"},     {"dd/mm/yyyy", "01/01/2024"},
    };
    for (const auto &s : steps) {
        m.setDateFormat(QString::fromLatin1(s.format));
        EXPECT_EQ(m.format(), QString::fromLatin1(s.format));
        EXPECT_EQ(m.text(), QString::fromLatin1(s.text)) << s.format;
    }
    // An empty field stays empty, in the new mask.
    DateMask e(QStringLiteral("mm/dd/yyyy"), fixedToday());
    e.setDateFormat(QStringLiteral("yyyy/mm/dd"));
    EXPECT_EQ(e.text(), QStringLiteral("____/__/__"));
    EXPECT_TRUE(e.date().isNull());
}

TEST(DateMask, UndoTodayAndClear)
{
    DateMask m(QStringLiteral("dd/mm/yyyy"), fixedToday());
    ASSERT_TRUE(m.setText(QStringLiteral("01/02/2003")));
    m.enter();
    // enter() marks the text to go back to. Nothing has changed yet, so there is nothing to undo.
    EXPECT_FALSE(m.canUndo());
    typeText(m, QStringLiteral("9"));
    EXPECT_TRUE(m.canUndo());
    m.undo();
    EXPECT_EQ(m.text(), QStringLiteral("01/02/2003"));
    EXPECT_FALSE(m.canUndo());

    // Clear can itself be undone, and undo goes back to the text from before the clear.
    m.clear();
    EXPECT_EQ(m.text(), QStringLiteral("__/__/____"));
    EXPECT_TRUE(m.isEmpty());
    EXPECT_TRUE(m.canUndo());
    m.undo();
    EXPECT_EQ(m.text(), QStringLiteral("01/02/2003"));

    // The Today command takes its date from the today function and shows it in the mask's
    // dd/mm/yyyy format.
    m.setTodayDate();
    EXPECT_EQ(m.text(), QStringLiteral("15/06/2025"));
}

TEST(DateMask, ValueAndOutsideText)
{
    DateMask m(QStringLiteral("mm/dd/yyyy"), fixedToday());
    EXPECT_TRUE(m.date().isNull());
    // An empty mask has a null date and a date value of 0. Other values are Julian day numbers,
    // and setting 0 empties the mask.
    EXPECT_EQ(m.dateValue(), 0);

    m.setDateValue(QDate(2024, 12, 31).toJulianDay());
    EXPECT_EQ(m.text(), QStringLiteral("12/31/2024"));
    EXPECT_EQ(m.dateValue(), QDate(2024, 12, 31).toJulianDay());
    m.setDateValue(0);
    EXPECT_EQ(m.text(), QStringLiteral("__/__/____"));

    ASSERT_TRUE(m.setText(QStringLiteral("07/04/1999")));
    // setText reads text in the current format. Day-month order and non-date text are refused.
    // Short numbers are padded, and an empty text clears the mask.
    EXPECT_FALSE(m.setText(QStringLiteral("31/12/1999")));   // refused, old text kept
    EXPECT_FALSE(m.setText(QStringLiteral("hello")));
    EXPECT_EQ(m.text(), QStringLiteral("07/04/1999"));
    EXPECT_TRUE(m.setText(QStringLiteral("7/4/1999")));      // shown in the mask
    EXPECT_EQ(m.text(), QStringLiteral("07/04/1999"));
    EXPECT_TRUE(m.setText(QString()));
    EXPECT_EQ(m.text(), QStringLiteral("__/__/____"));
}
