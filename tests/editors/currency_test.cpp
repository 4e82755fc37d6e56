/*
 * Checks the currency helpers against two locales. The default locale formats with ',' for
 * thousands and '.' for decimals, and a German-style one swaps them. The tests cover
 * formatCurrency with its picture strings, readCurrencyText turning shown text back into a number,
 * and the filters that decide what may be typed.
 */
#include "currency_text.h"

#include <gtest/gtest.h>

using namespace qb::editors;

namespace {
TLocaleFormats usLocale() { return TLocaleFormats(); }
TLocaleFormats deLocale()
{
    TLocaleFormats l;
    l.ShortDateFormat = QStringLiteral("dd.mm.yyyy");
    l.DateSeparator = QStringLiteral(".");
    l.ThousandSeparator = QStringLiteral(".");
    l.DecimalSeparator = QStringLiteral(",");
    return l;
}
} // namespace

TEST(CurrencyFormat, PicturesAndSeparators)
{
    // A ',' in the picture turns on grouping, '#' drops digits that are not needed, and ';' splits
    // the positive, negative and zero sections. Values round to the picture's decimals, so 999.999
    // becomes 1,000.00 and -0.004 shows no sign.
    const struct { double value; const char *format; bool german; const char *text; } cases[] = {
        {1234.5, ",0.00", false, "1,234.50"},
        {-1234.5, ",0.00", false, "-1,234.50"},
        {0, ",0.00", false, "0.00"},
        {-0.004, ",0.00", false, "0.00"},
        {999.999, ",0.00", false, "1,000.00"},
        {1234567.891, ",0.00", false, "1,234,567.89"},
        {123, ",0.00", false, "123.00"},
        {0.5, "#.##", false, ".5"},
        {2.5, "0.##", false, "2.5"},
        {1234.5, "0", false, "1235"},
        {1234.5, "$,0.00", false, "$1,234.50"},
        {-5, "#,##0.00;(#,##0.00)", false, "(5.00)"},
        {0, "0.00;(0.00);Nil", false, "Nil"},
        {1234.5, ",0.00", true, "1.234,50"},
        {-1234567.25, ",0.00", true, "-1.234.567,25"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(formatCurrency(c.value, QString::fromLatin1(c.format), c.german ? deLocale() : usLocale()),
                  QString::fromLatin1(c.text))
            << c.value << " " << c.format;
}

TEST(CurrencyRead, CollectsDigitsAndSign)
{
    // Digits and minus signs are gathered wherever they stand, so 12-3 reads -123, and brackets
    // mean negative. Text with no digits reads 0, but a second point, or a point with no digits,
    // gives no value.
    const struct { const char *text; bool german; std::optional<double> value; } cases[] = {
        {"1,234.50", false, 1234.5},
        {"-1234.5", false, -1234.5},
        {"12-3", false, -123},
        {"(12.00)", false, -12},
        {"", false, 0},
        {"-", false, 0},
        {"Error", false, 0},
        {"0.3333333333", false, 0.3333333333},
        {"1.2.3", false, std::nullopt},
        {".", false, std::nullopt},
        {"-.", false, std::nullopt},
        {"1.234,50", true, 1234.5},
        {"-12,5", true, -12.5},
    };
    for (const auto &c : cases) {
        const auto v = readCurrencyText(QString::fromLatin1(c.text), c.german ? deLocale() : usLocale());
        ASSERT_EQ(v.has_value(), c.value.has_value()) << c.text;
        if (v) {
            EXPECT_DOUBLE_EQ(*v, *c.value) << c.text;
        }
    }
}

TEST(CurrencyTyping, OnlyDigitsMinusAndPointPass)
{
    for (QChar c : QStringLiteral("0123456789-"))
        EXPECT_EQ(typedCurrencyChar(c, usLocale()), c);
    EXPECT_EQ(typedCurrencyChar(QLatin1Char('.'), usLocale()), QLatin1Char('.'));
    for (QChar c : QStringLiteral("aZ ,(+e$"))
        EXPECT_FALSE(typedCurrencyChar(c, usLocale()).has_value()) << c.toLatin1();
    // Where the decimal separator is ",", both "." and "," type it.
    EXPECT_EQ(typedCurrencyChar(QLatin1Char('.'), deLocale()), QLatin1Char(','));
    EXPECT_EQ(typedCurrencyChar(QLatin1Char(','), deLocale()), QLatin1Char(','));

    // A single typed comma is refused, but this filter keeps the comma while it drops letters,
    // spaces and '$'.
    EXPECT_EQ(filterCurrencyText(QStringLiteral("12a3, $4.5-"), usLocale()), QStringLiteral("123,4.5-"));
}

TEST(CurrencyRead, NegativeText)
{
    // Both a minus sign and brackets count as negative, matching the negative section of a picture
    // such as (#,##0.00).
    EXPECT_TRUE(isNegativeCurrencyText(QStringLiteral("-1")));
    EXPECT_TRUE(isNegativeCurrencyText(QStringLiteral("(1.00)")));
    EXPECT_FALSE(isNegativeCurrencyText(QStringLiteral("1,234.50")));
}
