/*
 * Tests Decimal, a fixed-point number with twelve decimal places that parse reads from plain text
 * and toString and toStr print. It also tests the Julian day conversions. Overflowing arithmetic
 * and division by zero throw EngineError with InvalidArgument, while checkedMul and checkedDiv
 * return an empty optional instead. toStr fits a value to a width by giving up decimals before it
 * falls back to asterisks. julianFromYmd and ymdFromJulian cover years 1 to 9999 and use 0 for a
 * blank or invalid date.
 */
#include "decimal.h"
#include "errors.h"
#include "value.h"

#include <gtest/gtest.h>

using namespace qb::engine;

namespace {

// The text must parse. On failure the expectation records the text, and a zero Decimal is returned
// so that the test keeps running.
Decimal num(const char *text)
{
    auto d = Decimal::parse(text);
    EXPECT_TRUE(d.has_value()) << text;
    return d.value_or(Decimal());
}

} // namespace

TEST(Decimal, ParseAcceptsPlainNumbersOnly)
{
    struct Case { const char *text; const char *expected; };   // nullptr: not a number
    const Case cases[] = {
        {"  -123.45  ", "-123.450000000000"},
        {"+7", "7.000000000000"},
        {"", "0.000000000000"},
        {"   ", "0.000000000000"},
        {".5", "0.500000000000"},
        {"1.", "1.000000000000"},
        {"0.0000000000005", "0.000000000001"},      // 13th place rounds half away from zero
        {"-0.0000000000005", "-0.000000000001"},
        {"999999999999999999999999", "999999999999999999999999.000000000000"},
        {"1e3", nullptr},
        {"12 3", nullptr},
        {"-", nullptr},
        {".", nullptr},
        {"abc", nullptr},
        {"1.2.3", nullptr},
        {"******", nullptr},
        {"1000000000000000000000000000000", nullptr},   // beyond the 128-bit range
        {"123456789012345678", "123456789012345678.000000000000"},     // 18 digits, then 19
        {"-1234567890123456789.5", "-1234567890123456789.500000000000"},
        {"170141183460469231731687303.715884105726", "170141183460469231731687303.715884105726"},
        {"170141183460469231731687303.715884105727", nullptr},   // no room left for rounding
        {"170141183460469231731687304", nullptr},
    };
    // Empty or all-blank text parses as zero. Exponents, inner blanks, a lone sign or point, and
    // values past the range give no value. toString(12) shows all twelve stored places, so
    // rounding at the thirteenth is visible.
    for (const auto &c : cases) {
        auto d = Decimal::parse(c.text);
        if (!c.expected) {
            EXPECT_FALSE(d.has_value()) << c.text;
            continue;
        }
        ASSERT_TRUE(d.has_value()) << c.text;
        EXPECT_EQ(d->toString(12), c.expected) << c.text;
    }
}

TEST(Decimal, ArithmeticIsExact)
{
    EXPECT_EQ(num("0.1") + num("0.2"), num("0.3"));
    EXPECT_EQ(num("999999999999999999") - num("0.0001"), num("999999999999999998.9999"));
    EXPECT_EQ(num("123456789.123456789012") * num("1000"), num("123456789123.456789012"));
    // The product, 10^26, is larger than 64 bits can hold, yet it must come out exact.
    EXPECT_EQ(num("10000000000000") * num("10000000000000"), num("100000000000000000000000000"));
    EXPECT_EQ(num("-1.5") * num("0.000000000001"), num("-0.000000000002"));   // rounded half away
    // Division rounds at the twelfth place. 1/3 ends in ...333, while -2/3 rounds its magnitude up
    // to ...667.
    EXPECT_EQ(num("1") / num("3"), num("0.333333333333"));
    EXPECT_EQ(num("-2") / num("3"), num("-0.666666666667"));
    EXPECT_EQ(num("100000000000000000000") / num("0.5"), num("200000000000000000000"));
    EXPECT_EQ(-num("4.25"), num("-4.25"));
    EXPECT_LT(num("-5"), num("-4.999999999999"));
    // truncated drops the fraction toward zero, so -3.7 gives -3, not -4.
    EXPECT_EQ(num("-3.7").truncated(), -3);
    EXPECT_EQ(num("2.345").rounded(2), num("2.35"));
    EXPECT_EQ(num("-2.345").rounded(2), num("-2.35"));
    EXPECT_EQ(num("2.344").rounded(2), num("2.34"));
}

TEST(Decimal, OverflowAndDivisionByZeroAreErrors)
{
    const Decimal big = num("100000000000000000000000");
    const Decimal max = Decimal::largest();
    // Runs op and requires an EngineError with InvalidArgument; returning normally counts as a
    // failure.
    auto expectError = [](auto op) {
        try {
            op();
            ADD_FAILURE() << "no error";
        } catch (const EngineError &e) {
            EXPECT_EQ(e.code(), ErrorCode::InvalidArgument);
        }
    };
    expectError([&] { return big * big; });
    expectError([&] { return max + num("0.000000000001"); });
    expectError([&] { return -max - num("1"); });
    expectError([&] { return num("1") / Decimal(); });
    // 10^23 / 0.0001 is 10^27, above the largest value (about 1.7 * 10^26).
    expectError([&] { return big / num("0.0001"); });
    // 10^23 does not fit the integer that truncated returns, so it throws.
    expectError([&] { return big.truncated(); });
    EXPECT_FALSE(big.checkedMul(big).has_value());
    EXPECT_FALSE(num("1").checkedDiv(Decimal()).has_value());
    // Going one scaled unit below -max still compares equal to -max.
    EXPECT_EQ(Decimal::fromScaled(-max.scaled() - 1), -max);   // the range is symmetric
}

TEST(Decimal, StrRoundsAndGivesUpDecimalsBeforeAsterisks)
{
    struct Case { const char *value; int width, decimals; const char *expected; };
    // When the width is too small, decimals are given up one at a time, then all of them.
    // Asterisks appear only when the integer part cannot fit. For example, 123.456 at width 5 with
    // 2 decimals gives 123.5.
    const Case cases[] = {
        {"123.456", 10, 2, "    123.46"},
        {"123.456", 5, 2, "123.5"},          // one place given up
        {"123.456", 3, 2, "123"},            // all places given up
        {"123.456", 2, 2, "**"},
        {"9.96", 3, 1, " 10"},               // rounding adds a digit: 10.0 no longer fits
        {"2.5", 3, 0, "  3"},
        {"-2.5", 4, 0, "  -3"},
        {"-0.004", 6, 2, "  0.00"},          // no sign on a value that rounds to zero
        {"12.5", 20, 4, "             12.5000"},
        {"999999999999999999", 20, 4, "999999999999999999.0"},
        {"1000000000000000004", 20, 4, " 1000000000000000004"},
        {"-12345", 5, 0, "*****"},
        {"0.000000000001", 18, 14, "  0.00000000000100"},   // places beyond the scale are zeros
    };
    for (const auto &c : cases)
        EXPECT_EQ(num(c.value).toStr(c.width, c.decimals), c.expected)
            << c.value << " " << c.width << "," << c.decimals;
    EXPECT_EQ(num("-12.5").toString(2), "-12.50");
    EXPECT_EQ(num("0.5").toString(0), "1");
    // With no decimals, the fraction of the largest value rounds its last digit up.
    EXPECT_EQ(Decimal::largest().toString(0), "170141183460469231731687304");   // rounded
}

TEST(JulianDay, ConvertsProlepticGregorianDates)
{
    EXPECT_EQ(julianFromYmd(2000, 1, 1), 2451545);
    EXPECT_EQ(julianFromYmd(1, 1, 1), 1721426);
    // Dates reach at least the end of 3099, and consecutive days differ by one.
    EXPECT_EQ(julianFromYmd(3099, 12, 31) - julianFromYmd(3099, 12, 30), 1);
    struct Bad { int y, m, d; };
    for (const Bad b : {Bad{1900, 2, 29}, Bad{2001, 2, 29}, Bad{2000, 4, 31}, Bad{2000, 13, 1},
                        Bad{2000, 0, 1}, Bad{0, 1, 1}, Bad{10000, 1, 1}, Bad{2000, 1, 0}})
        EXPECT_EQ(julianFromYmd(b.y, b.m, b.d), 0) << b.y << "-" << b.m << "-" << b.d;
    EXPECT_NE(julianFromYmd(2000, 2, 29), 0);

    int y, m, d;
    // Per the expectations above, 1721425 is the day before 0001-01-01, and 0 is the blank date.
    // Each of these yields 0/0/0.
    for (JulianDay jd : {0, 1, 1721425, 5373485, -7}) {   // blank, and days outside years 1..9999
        ymdFromJulian(jd, y, m, d);
        EXPECT_EQ(y, 0) << jd;
        EXPECT_EQ(m, 0) << jd;
        EXPECT_EQ(d, 0) << jd;
    }
    // Every 97th day from year 1 to 9999 survives the round trip, in order.
    const JulianDay first = julianFromYmd(1, 1, 1), last = julianFromYmd(9999, 12, 31);
    // Stepping 97 days at a time samples the whole range without visiting every day. ASSERT stops
    // at the first mismatch instead of flooding the output.
    for (JulianDay jd = first; jd <= last; jd += 97) {
        ymdFromJulian(jd, y, m, d);
        ASSERT_EQ(julianFromYmd(y, m, d), jd) << y << "-" << m << "-" << d;
    }
    ymdFromJulian(last, y, m, d);
    // Packing year, month and day into one number checks the last day with a single comparison.
    EXPECT_EQ(y * 10000 + m * 100 + d, 99991231);
}
