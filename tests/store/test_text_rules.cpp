/*
 * Checks the store's text rules with table-driven cases: short-date codes become format patterns,
 * QLocale values give separators and short-date patterns, numbers are read with a given set of
 * separators, text is tested for blankness, and path helpers are exercised. Each table is run in a
 * loop, and the input is streamed after each EXPECT_EQ so that a failing row names itself. The
 * StoreTest cases write fields through the fixture's Settings() before calling IsPublicDir and
 * IsPublicReadOnly, which read those fields.
 */
#include "filter_list.h"
#include "locale_formats.h"
#include "paths.h"
#include "store_fixture.h"

using namespace qb::store;

TEST(TextRules, DateFormatForCode)
{
    // A default TLocaleFormats gives '/' as the date separator, as the slash rows show; dot
    // changes only DateSeparator.
    TLocaleFormats slash;
    TLocaleFormats dot;
    dot.DateSeparator = ".";
    // Codes 0, 1 and 2 give month-first, day-first and year-first patterns, and 3 gives the year
    // alone; codes outside 0 to 3, such as 7 and -1, fall back to the month-first pattern of code
    // 0.
    const struct {
        int code;
        const TLocaleFormats &formats;
        QString expected;
    } cases[] = {
        {0, slash, "mm/dd/yyyy"}, {1, slash, "dd/mm/yyyy"}, {2, slash, "yyyy/mm/dd"},
        {3, slash, "yyyy"},       {1, dot, "dd.mm.yyyy"},   {2, dot, "yyyy.mm.dd"},
        {7, slash, "mm/dd/yyyy"}, {-1, dot, "mm.dd.yyyy"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(DateFormatForCode(c.code, c.formats), c.expected) << c.code;
    // The QString overload reads the code from text: "2" gives the year-first pattern, and text
    // that is not a number falls back the same way an out-of-range code does.
    EXPECT_EQ(DateFormatForCode(QString("2"), slash), "yyyy/mm/dd");
    EXPECT_EQ(DateFormatForCode(QString("junk"), slash), "mm/dd/yyyy");

    // ApplyDateFormat both returns the pattern and stores it in the struct's ShortDateFormat, so
    // the test checks both.
    TLocaleFormats formats = dot;
    EXPECT_EQ(ApplyDateFormat(formats, 1), "dd.mm.yyyy");
    EXPECT_EQ(formats.ShortDateFormat, "dd.mm.yyyy");
}

TEST(TextRules, FormatsFromTheLocale)
{
    // FromLocale writes the short-date pattern with the lower-case m, d and yy letters used
    // throughout these tests, so the US pattern is m/d/yy and the German one keeps its zero-padded
    // dd.mm.yy.
    const TLocaleFormats us = TLocaleFormats::FromLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(us.ThousandSeparator, ",");
    EXPECT_EQ(us.DecimalSeparator, ".");
    EXPECT_EQ(us.DateSeparator, "/");
    EXPECT_EQ(us.ShortDateFormat, "m/d/yy");

    const TLocaleFormats de = TLocaleFormats::FromLocale(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(de.ThousandSeparator, ".");
    EXPECT_EQ(de.DecimalSeparator, ",");
    EXPECT_EQ(de.DateSeparator, ".");
    EXPECT_EQ(de.ShortDateFormat, "dd.mm.yy");
}

// Export writes dates in the short format and import reads them back with the
// same formats: spaces, month names and literal text in a locale's format
// must not reach the short format, or its dates would not read back.
TEST(TextRules, ShortDateFormatOfEveryLocaleReadsBack)
{
    // Each row gives the pattern FromLocale must derive and the date written under it, with the
    // locale's own pattern in the trailing comment where it differs. Spaces, trailing dots and
    // quoted literals are dropped, and the C locale's month name becomes a numeric mm.
    const struct {
        QLocale locale;
        QString format;
        QString date; // 15 March 2024 written in that format
    } cases[] = {
        {QLocale::c(), "d/mm/yyyy", "15/03/2024"},                                  // "d MMM yyyy"
        {QLocale(QLocale::Korean, QLocale::SouthKorea), "yy.m.d", "2024.3.15"},      // "yy. M. d."
        {QLocale(QLocale::Hungarian, QLocale::Hungary), "yyyy.mm.dd", "2024.03.15"}, // "yyyy. MM. dd."
        {QLocale(QLocale::Bulgarian, QLocale::Bulgaria), "d.mm.yy", "15.03.2024"},   // "d.MM.yy 'г'."
        {QLocale(QLocale::Swedish, QLocale::Sweden), "yyyy-mm-dd", "2024-03-15"},
        {QLocale(QLocale::English, QLocale::UnitedKingdom), "dd/mm/yyyy", "15/03/2024"},
    };
    // Every row writes the same calendar date, so all of them must read back to this one Julian
    // day; the Korean and Bulgarian rows show that a four-digit year is accepted under a yy
    // pattern.
    const qb::engine::JulianDay expected = qb::engine::julianFromYmd(2024, 3, 15);
    for (const auto &c : cases) {
        const TLocaleFormats formats = TLocaleFormats::FromLocale(c.locale);
        // Comparing as std::string lets gtest print both patterns on a mismatch; the locale name
        // identifies the failing row.
        EXPECT_EQ(formats.ShortDateFormat.toStdString(), c.format.toStdString()) << c.locale.name().toStdString();
        EXPECT_EQ(ReadFilterDate(c.date, 3, formats), expected) << c.locale.name().toStdString();
    }
}

TEST(TextRules, NumbersDropThousandsSeparatorsAndUseTheDecimalSeparator)
{
    TLocaleFormats en;
    TLocaleFormats de;
    de.ThousandSeparator = ".";
    de.DecimalSeparator = ",";
    TLocaleFormats fr;
    // U+202F, the narrow no-break space, serves as the thousands separator here.
    fr.ThousandSeparator = QString(QChar(0x202F));
    fr.DecimalSeparator = ",";

    // real is the expected TextToFloat result and integer the expected TextToInteger result, with
    // nullopt meaning the text is refused. Thousands separators are dropped wherever they stand,
    // as "1,2,3" giving 123 shows. Surrounding spaces are trimmed, while trailing letters and
    // "inf" are refused.
    const struct {
        QString text;
        const TLocaleFormats &formats;
        std::optional<double> real;
        std::optional<int> integer;
    } cases[] = {
        {"1,234.5", en, 1234.5, std::nullopt},
        {"1,2,3", en, 123.0, 123},
        {" 42 ", en, 42.0, 42},
        {"-1,000", en, -1000.0, -1000},
        {"1.234,5", de, 1234.5, std::nullopt},
        {"1.5", de, 15.0, 15},                // "." is the thousands separator there
        {QString("1") + QChar(0x202F) + "000,25", fr, 1000.25, std::nullopt},
        {"1.5", fr, std::nullopt, std::nullopt},
        {"", en, std::nullopt, std::nullopt},
        {"abc", en, std::nullopt, std::nullopt},
        {"12abc", en, std::nullopt, std::nullopt},
        {"inf", en, std::nullopt, std::nullopt},
        {"99999999999", en, 99999999999.0, std::nullopt},
    };
    // Both parsers get the same text, so the rows also show that TextToInteger refuses a fraction
    // such as 1,234.5 and a value too large for int (99999999999) that TextToFloat still accepts.
    for (const auto &c : cases) {
        EXPECT_EQ(TextToFloat(c.text, c.formats), c.real) << c.text.toStdString();
        EXPECT_EQ(TextToInteger(c.text, c.formats), c.integer) << c.text.toStdString();
    }
}

TEST(TextRules, BlankText)
{
    // Empty text and text made only of whitespace or control characters such as U+0001 count as
    // blank; the no-break space U+00A0 does not.
    const struct {
        QString text;
        bool blank;
    } cases[] = {
        {"", true}, {"   ", true}, {"\t\r\n", true}, {QString(1, QChar(1)), true},
        {" a ", false}, {QString(1, QChar(0xA0)), false}, {"!", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(IsBlankText(c.text), c.blank) << c.text.toStdString();
}

// IsPublicDir matches SharedDataDir ignoring letter case and a trailing slash; a subdirectory, the
// parent home directory and an empty string are not public.
TEST_F(StoreTest, PublicDirectoryAndReadOnlyMode)
{
    TSettings &s = Settings();
    s.HomeDir = "/srv/qb";
    s.SharedDataDir = "/srv/qb/DATA";
    const struct {
        QString dir;
        bool isPublic;
    } cases[] = {
        {"/srv/qb/DATA", true}, {"/srv/qb/data", true}, {"/srv/qb/DATA/", true},
        {"/srv/qb/DATA/x", false}, {"/srv/qb", false}, {"", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(IsPublicDir(c.dir), c.isPublic) << c.dir.toStdString();

    // IsPublicReadOnly needs DatabaseDir to match the shared data directory (here differing only
    // in case) and PublicAccess to be 2; changing either one makes it false.
    s.DatabaseDir = "/srv/qb/Data";
    s.PublicAccess = 2;
    EXPECT_TRUE(IsPublicReadOnly());
    s.PublicAccess = 1;
    EXPECT_FALSE(IsPublicReadOnly());
    s.PublicAccess = 2;
    s.DatabaseDir = "/srv/qb/USER1";
    EXPECT_FALSE(IsPublicReadOnly());
}

TEST_F(StoreTest, PathHelpers)
{
    // labels.dat and LABELS.DAT both exist, so the lookup must choose the exact spelling over the
    // other case-insensitive match, while Options.DAT is found for a lower-case request.
    WriteBytes(programDir + "/Options.DAT", "x");
    WriteBytes(programDir + "/labels.dat", "x");
    WriteBytes(programDir + "/LABELS.DAT", "y");
    EXPECT_EQ(FindFileNoCase(programDir, "options.dat"), programDir + "/Options.DAT");
    EXPECT_EQ(FindFileNoCase(programDir, "LABELS.DAT"), programDir + "/LABELS.DAT"); // exact wins
    EXPECT_EQ(FindFileNoCase(programDir, "date.dat"), programDir + "/date.dat");     // created as given

    // A plain name is one non-empty path component: ".", "..", any slash or backslash, an absolute
    // path and an embedded NUL are refused, while spaces are allowed.
    const struct {
        QString name;
        bool plain;
    } names[] = {
        {"tml1.flt", true}, {"a b.lab", true}, {"", false}, {".", false}, {"..", false},
        {"../x", false}, {"a/b", false}, {"a\\b", false}, {"/etc", false}, {QString("a") + QChar(0) + "b", false},
    };
    for (const auto &c : names)
        EXPECT_EQ(IsPlainFileName(c.name), c.plain) << c.name.toStdString();

    // IsUnderDir resolves ".." before comparing and matches whole components, so /hx is not under
    // /h and /h/../e escapes it. The directory itself counts as under, every absolute path is
    // under /, and an empty path is not.
    const struct {
        QString path;
        QString dir;
        bool under;
    } under[] = {
        {"/h", "/h", true},          {"/h/x", "/h", true},     {"/h/x/../y", "/h", true},
        {"/hx", "/h", false},        {"/h/../e", "/h", false}, {"/h/", "/h", true},
        {"/anything", "/", true},    {"", "/h", false},
    };
    for (const auto &c : under)
        EXPECT_EQ(IsUnderDir(c.path, c.dir), c.under) << c.path.toStdString();

    // NormalizeDir turns backslashes into forward slashes, merges doubled slashes and drops a
    // trailing slash, but the root keeps its single slash.
    EXPECT_EQ(NormalizeDir("C:\\data\\"), "C:/data");
    EXPECT_EQ(NormalizeDir("/a//b/"), "/a/b");
    EXPECT_EQ(NormalizeDir("/"), "/");
}
