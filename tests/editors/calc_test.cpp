/*
 * Drives CalcEngine one key at a time and checks the text it shows. Each case in the first test
 * starts from a new engine. The error test checks that only C leaves the Error state. The locale
 * test builds the engine with ',' as its decimal point.
 */
#include "calc_engine.h"

#include <gtest/gtest.h>

using namespace qb::editors;

namespace {
// Keys as a string: "<" is backspace, ">" Enter.
QString run(CalcEngine &e, const char *keys)
{
    for (const char *k = keys; *k; ++k)
        e.key(QLatin1Char(*k == '<' ? '\b' : *k == '>' ? '\r' : *k));
    // A case checks only the display after its last key, not the text shown along the way.
    return e.editorText();
}
} // namespace

TEST(Calculator, KeySequences)
{
    // For + and -, percent is taken of the first operand, so 200+10% adds 20. For * and /, percent
    // is a plain hundredth, so 50/10% divides by 0.1. Operators apply left to right, so 2+3*4
    // gives 20. '_' flips the sign, and input stops at 15 digits.
    const struct { const char *keys; const char *shown; } cases[] = {
        {"", "0"},
        {"200+10%", "220"},
        {"100-5%", "95"},
        {"50*10%", "5"},
        {"50/10%", "500"},
        {"1/3=", "0.3333333333"},
        {"2/3=", "0.6666666667"},
        {"2+3*4=", "20"},
        {"10-20=", "-10"},
        {"6*7>", "42"},
        {"12<", "1"},
        {"5<", "0"},
        {"5<<7", "7"},
        {"3_", "-3"},
        {"3_+5=", "2"},
        {"1..5", "1.5"},
        {".5*2=", "1"},
        {"0.1+0.2=", "0.3"},
        {"1234567890123456789", "123456789012345"},
        {"999999999999999*999999999999999=", "Error"},
        {"9+=", "9"},
        {"9=5", "5"},
        {"7+2c", "0"},
    };
    for (const auto &c : cases) {
        CalcEngine e;
        EXPECT_EQ(run(e, c.keys), QString::fromLatin1(c.shown)) << c.keys;
    }
}

TEST(Calculator, ErrorUntilClear)
{
    CalcEngine e;
    EXPECT_EQ(run(e, "1/0="), QStringLiteral("Error"));
    EXPECT_EQ(e.status(), CalcEngine::Status::Error);
    for (const char *k : {"5", "+", "=", "<", "_", ".", "%"}) {
        EXPECT_FALSE(e.key(QLatin1Char(*k))) << k;
        EXPECT_EQ(e.editorText(), QStringLiteral("Error")) << k;
    }
    EXPECT_TRUE(e.key(QLatin1Char('C')));
    EXPECT_EQ(e.editorText(), QStringLiteral("0"));
    EXPECT_EQ(run(e, "4*5="), QStringLiteral("20"));
}

TEST(Calculator, LocaleDecimalPoint)
{
    CalcEngine e(QLatin1Char(','));
    EXPECT_EQ(run(e, "1/4="), QStringLiteral("0,25"));
    // The engine is not rebuilt between runs, so C first clears the 0,25 left from the last run.
    // Both '.' and ',' type the point, and the result is always shown with ','.
    EXPECT_EQ(run(e, "C1,5*2="), QStringLiteral("3"));
    EXPECT_EQ(run(e, "C1.5+1="), QStringLiteral("2,5"));
}
