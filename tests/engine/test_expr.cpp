/*
 * Tests Expression. compile parses dBase-style text against field descriptors, evaluate computes a
 * Value from a RecordSource, and key turns that value into a sort key string without trailing
 * blanks. Record is the RecordSource used here: it starts every field of kFields blank, and its
 * chained setters fill fields by name. The tests cover the key forms the record store builds,
 * keyOf on plain values, character counting in UTF-8 text functions, UPPER across scripts, MLINE
 * splitting and wrapping, comparisons, compile errors with positions, and evaluation that
 * saturates rather than fails on record data.
 */
#include "errors.h"
#include "expr.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace qb::engine;

namespace {

// A record of a catalog-like table; character fields are padded to their
// width with blanks, as the table hands them over.
const std::vector<FieldDescriptor> kFields = {
    {"ENTRYNO", 'N', 10, 0},   {"FILTERMARK", 'C', 1, 0}, {"TITLE", 'C', 120, 0},
    {"PRODUCER", 'C', 30, 0},  {"PRICE", 'N', 20, 4},     {"VDATE", 'D', 8, 0},
    {"NOTES", 'M', 10, 0},     {"ACTIVE", 'L', 1, 0},     {"LOGO", 'B', 10, 0},
};

// Holds one Value per kFields entry, in kFields order, so fieldValue(i) serves the i-th descriptor
// that compile was given.
struct Record : RecordSource {
    std::vector<Value> values;

    // Numbers start at zero, dates at 0 (the blank date), logicals at false, and character fields
    // as blanks to their width. Memo and binary fields keep a default Value.
    Record()
    {
        for (const auto &f : kFields) {
            Value v;
            switch (f.type) {
            case 'N': v = Value::numeric(Decimal()); break;
            case 'D': v = Value::ofDate(0); break;
            case 'L': v = Value::ofLogical(false); break;
            case 'C': v = Value::character(std::string(size_t(f.width), ' ')); break;
            default: break;
            }
            values.push_back(v);
        }
    }
    // Looks up the exact name linearly. An unknown name throws logic_error, so a misspelt field in
    // a test fails instead of touching another field.
    static int index(const std::string &name)
    {
        for (size_t i = 0; i < kFields.size(); ++i)
            if (kFields[i].name == name)
                return int(i);
        throw std::logic_error("no field " + name);
    }
    // Character fields: padded with blanks to the width in characters.
    Record &text(const std::string &name, const std::string &s)
    {
        const int i = index(name);
        std::string v = s;
        // Only C fields are padded; memo text such as NOTES is stored as given.
        if (kFields[size_t(i)].type == 'C') {
            // Characters are counted as bytes that are not UTF-8 continuation bytes (10xxxxxx), so
            // "Ä" counts once. Text already at or over the width gets no padding and is not cut.
            size_t chars = 0;
            for (unsigned char c : s)
                chars += (c & 0xC0) != 0x80;
            v.append(size_t(kFields[size_t(i)].width) - std::min(chars, size_t(kFields[size_t(i)].width)), ' ');
        }
        values[size_t(i)] = Value::character(v);
        return *this;
    }
    Record &number(const std::string &name, const char *n)
    {
        values[size_t(index(name))] = Value::numeric(*Decimal::parse(n));
        return *this;
    }
    Record &date(const std::string &name, int y, int m, int d)
    {
        // A year of 0 stores the blank date 0, whatever the month and day.
        values[size_t(index(name))] = Value::ofDate(y ? julianFromYmd(y, m, d) : 0);
        return *this;
    }
    Record &flag(const std::string &name, bool b)
    {
        values[size_t(index(name))] = Value::ofLogical(b);
        return *this;
    }
    // at() throws for an index outside kFields.
    Value fieldValue(int i) const override { return values.at(size_t(i)); }
};

// Compiling against kFields makes field indexes line up with Record::values.
Expression compile(const std::string &text) { return Expression::compile(text, kFields); }

// The text is returned even if the type check fails, so the caller's comparison still reports what
// came back.
std::string evalText(const std::string &expr, const Record &r)
{
    const Value v = compile(expr).evaluate(r);
    EXPECT_EQ(v.type, Value::Type::Character) << expr;
    return v.text;
}

// Counts bytes, so it is used only for ASCII expectations.
std::string pad(std::string s, size_t width) { return s.append(width - s.size(), ' '); }

} // namespace

// Every key form the record store builds, evaluated as dBase text.
TEST(Expression, KeyFormsEvaluateAsDbaseText)
{
    Record r;
    r.text("TITLE", "Ärger im Büro").text("PRODUCER", "Tellarion").text("FILTERMARK", "2")
        .number("PRICE", "12.5").date("VDATE", 2024, 2, 29)
        .text("NOTES", "first line\r\nsecond line");
    // The 13 characters of the title plus 86 blanks are the 99 characters SUBSTR returns. The
    // umlauts make the byte length longer than 99.
    const std::string title99 = "ÄRGER IM BÜRO" + std::string(86, ' ');   // 99 characters
    struct Case { const char *expr; std::string expected; };
    // The descending forms subtract from a fixed ceiling. 999999999999999999 - 12.5 is
    // 999999999999999986.5, which STR fits into 20 characters by keeping one of four decimals.
    // {12/31/3099} minus 2024-02-29 is 392941 days.
    const Case cases[] = {
        {"UPPER(SUBSTR(TITLE, 1, 99))", title99},
        {"upper(substr(title,1,99))", title99},
        {"UPPER(PRODUCER)", pad("TELLARION", 30)},
        {"STR(PRICE, 20, 4)", "             12.5000"},
        {"STR(999999999999999999-PRICE, 20, 4)", "999999999999999986.5"},
        {"DTOS(VDATE)", "20240229"},
        {"STR({12/31/3099}-VDATE, 10, 0)", "    392941"},
        {"UPPER(MLINE(NOTES, 1))", "FIRST LINE"},
        {"UPPER(SUBSTR(MLINE(NOTES, 1), 1, 59))", "FIRST LINE"},
        {"UPPER(PRODUCER)+STR(PRICE, 20, 4)", pad("TELLARION", 30) + "             12.5000"},
        {"UPPER(SUBSTR(TITLE, 1, 59))+UPPER(SUBSTR(PRODUCER, 1, 40))",
         "ÄRGER IM BÜRO" + std::string(46, ' ') + pad("TELLARION", 30)},
        {"STR(PRICE, 20, 4)+UPPER(SUBSTR(TITLE, 1, 79))", "             12.5000ÄRGER IM BÜRO" + std::string(66, ' ')},
        {"DTOS(VDATE)+UPPER(SUBSTR(TITLE, 1, 99))", "20240229" + title99},
        {"FILTERMARK+UPPER(TITLE)", "2ÄRGER IM BÜRO" + std::string(107, ' ')},
        {"FILTERMARK+STR(ENTRYNO, 20, 4)", "2" + std::string(14, ' ') + "0.0000"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(evalText(c.expr, r), c.expected) << c.expr;
}

TEST(Expression, CharacterKeysDropTrailingBlanks)
{
    Record r;
    r.text("TITLE", "Quill").text("FILTERMARK", "2");
    // The evaluated text "2QUILL" plus 115 blanks keys as "2QUILL". An all-blank title keys as the
    // empty string.
    EXPECT_EQ(compile("FILTERMARK+UPPER(TITLE)").key(r), "2QUILL");
    EXPECT_EQ(compile("UPPER(TITLE)").key(Record()), "");
    // Range ends for a joined numeric key are built with strKey.
    r.number("PRICE", "-12.34567");
    // STR rounds -12.34567 to -12.3457 at four places. strKey of that Decimal must give the same
    // suffix, so range ends built with strKey match stored keys.
    EXPECT_EQ(compile("FILTERMARK+STR(PRICE, 20, 4)").key(r),
              "2" + Expression::strKey(*Decimal::parse("-12.3457"), 4));
}

// Numeric sort keys, ascending and descending (the inverted form), must order
// every value correctly and distinctly: negatives, zero, fractions and 18 digits.
TEST(Expression, NumericKeysOrderBothWaysAndStayDistinct)
{
    // The values are listed in ascending order and cover negatives, zero, small fractions and
    // 18-digit integers.
    const char *ascending[] = {"-123456789012345678", "-1000000000000000", "-99.9999", "-6", "-5",
                               "-4.9999", "-0.0002", "-0.0001", "0", "0.0001", "0.01", "0.5", "1", "99.9999",
                               "999999999999999.9999", "1000000000000000", "123456789012345678",
                               "999999999999999998", "999999999999999999"};
    const Expression up = compile("STR(PRICE, 20, 4)");
    const Expression down = compile("STR(999999999999999999-PRICE, 20, 4)");
    const Expression upTitled = compile("UPPER(PRODUCER)+STR(PRICE, 20, 4)");
    const Expression downTitled = compile("UPPER(PRODUCER)+STR(999999999999999999-PRICE, 20, 4)");
    std::string prevUp, prevDown, prevUpTitled, prevDownTitled;
    for (const char *value : ascending) {
        Record r;
        r.number("PRICE", value).text("PRODUCER", "Same");
        const std::string u = up.key(r), d = down.key(r);
        const std::string ut = upTitled.key(r), dt = downTitled.key(r);
        // A STR key is never empty, so an empty prevUp marks only the first value. Each later key
        // must be strictly above (ascending) or below (descending) its predecessor.
        if (!prevUp.empty()) {
            EXPECT_LT(prevUp, u) << value;
            EXPECT_GT(prevDown, d) << value;
            EXPECT_LT(prevUpTitled, ut) << value;
            EXPECT_GT(prevDownTitled, dt) << value;
        }
        prevUp = u, prevDown = d, prevUpTitled = ut, prevDownTitled = dt;
    }
    // The joined key still sorts by producer first, whatever the number.
    Record a, b;
    a.text("PRODUCER", "Alpha").number("PRICE", "999999999999999999");
    b.text("PRODUCER", "Beta").number("PRICE", "-5");
    // Alpha with the largest price still precedes Beta with -5, so the number never overrides the
    // producer prefix.
    EXPECT_LT(downTitled.key(a), downTitled.key(b));
    EXPECT_LT(upTitled.key(a), upTitled.key(b));
}

TEST(Expression, DateKeysOrderBothWays)
{
    struct D { int y, m, d; };
    // Ascending, the blank date first.
    const D dates[] = {{0, 0, 0}, {1, 1, 1}, {1899, 12, 31}, {2000, 2, 29}, {2000, 3, 1},
                       {3099, 12, 31}, {3100, 1, 1}, {9999, 12, 31}};
    const Expression up = compile("DTOS(VDATE)");
    const Expression down = compile("STR({12/31/3099}-VDATE, 10, 0)");
    const Expression joined = compile("STR({12/31/3099}-VDATE, 10, 0)+UPPER(PRODUCER)");
    std::string prevUp, prevDown, prevJoined;
    bool first = true;
    for (const D &d : dates) {
        Record r;
        r.date("VDATE", d.y, d.m, d.d).text("PRODUCER", "X");
        const std::string u = up.key(r), dn = down.key(r), j = joined.key(r);
        const Value plain = Value::ofDate(d.y ? julianFromYmd(d.y, d.m, d.d) : 0);
        if (!first) {
            EXPECT_LT(prevUp, u) << d.y;
            EXPECT_GT(prevDown, dn) << d.y;
            EXPECT_GT(prevJoined, j) << d.y;
        }
        // keyOf of a date, blank or not, is always eight characters.
        EXPECT_EQ(Expression::keyOf(plain).size(), 8u);
        first = false;
        prevUp = u, prevDown = dn, prevJoined = j;
    }
    Record blank;
    // A blank date prints as blanks, yet its keyOf is "00000000", which sorts before every real
    // date.
    EXPECT_EQ(evalText("DTOS(VDATE)", blank), "        ");
    EXPECT_EQ(evalText("DTOC(VDATE)", blank), "          ");
    EXPECT_EQ(Expression::keyOf(Value::ofDate(0)), "00000000");
}

TEST(Expression, KeyOfOrdersPlainValues)
{
    // keyOf gives every number a 40-character key that sorts across sign, magnitude and fraction,
    // down to the smallest step 0.000000000001.
    const char *numbers[] = {"-170141183460469231731687303", "-1000", "-1.5", "-1.25", "-0.000000000001",
                             "0", "0.000000000001", "0.25", "1", "10", "170141183460469231731687303"};
    std::string prev;
    for (const char *n : numbers) {
        const std::string k = Expression::keyOf(Value::numeric(*Decimal::parse(n)));
        EXPECT_EQ(k.size(), 40u) << n;
        if (!prev.empty()) {
            EXPECT_LT(prev, k) << n;
        }
        prev = k;
    }
    EXPECT_LT(Expression::keyOf(Value::ofDate(julianFromYmd(1999, 12, 31))),
              Expression::keyOf(Value::ofDate(julianFromYmd(2000, 1, 1))));
    EXPECT_EQ(Expression::keyOf(Value::ofDate(julianFromYmd(2024, 2, 29))), "20240229");
    EXPECT_EQ(Expression::keyOf(Value::ofLogical(false)), "F");
    EXPECT_EQ(Expression::keyOf(Value::ofLogical(true)), "T");
    EXPECT_EQ(Expression::keyOf(Value::character("ab  ")), "ab");

    Record r;
    r.number("PRICE", "-2");
    EXPECT_EQ(compile("PRICE").key(r), Expression::keyOf(Value::numeric(*Decimal::parse("-2"))));
    // VDATE was never set on this Record, so its key is the blank-date key.
    EXPECT_EQ(compile("VDATE").key(r), "00000000");
}

TEST(Expression, TextFunctionsCountCharactersNotBytes)
{
    Record r;
    // The text has 11 characters: "ÖL" is at 7 to 8, the emoji at 10 and "x" at 11. Record pads it
    // with blanks to 30 characters.
    r.text("PRODUCER", "Ärger ÖL 🙂x");
    struct Case { const char *expr; std::string expected; };
    // '-' joins two texts with the left one's trailing blanks moved to the end. VAL reads a
    // leading number and ignores the rest, or gives 0. A date minus a date is a day count.
    const Case cases[] = {
        {"SUBSTR(PRODUCER, 2, 3)", "rge"},
        {"SUBSTR(PRODUCER, 7, 2)", "ÖL"},
        {"SUBSTR(PRODUCER, 10, 2)", "🙂x"},
        {"SUBSTR(TRIM(PRODUCER), 11)", "x"},
        {"SUBSTR(TRIM(PRODUCER), 12)", ""},
        {"SUBSTR(PRODUCER, 200, 5)", ""},
        {"LEFT(PRODUCER, 1)", "Ä"},
        {"RIGHT(TRIM(PRODUCER), 2)", "🙂x"},
        {"RIGHT(TRIM(PRODUCER), 50)", "Ärger ÖL 🙂x"},
        {"LEFT(PRODUCER, 0)", ""},
        {"LTRIM('  a b ')", "a b "},
        {"RTRIM('  a b ')", "  a b"},
        {"UPPER(TRIM(PRODUCER))", "ÄRGER ÖL 🙂X"},
        {"TRIM('ab   ') - 'cd'", "abcd"},
        {"'ab   ' - 'cd'", "abcd   "},   // the blanks move to the end
        {"'ab' + [c] + \"d\"", "abcd"},
        {"IIF(PRICE > 0, 'pos', 'not')", "not"},
        {"DTOC({02/03/2004})", "02/03/2004"},
        {"DTOS({1/2/99})", "19990102"},
        {"STR(PRICE)", "         0"},
        {"STR(3.14159, 6, 3)", " 3.142"},
        {"STR(1234.5, 6, 2)", "1234.5"},
        {"STR(VAL(' -12.5xyz') * 2, 6, 1)", " -25.0"},
        {"STR(VAL('abc'), 3)", "  0"},
        {"STR({03/01/2000} - {02/28/2000}, 2)", " 2"},
        {"DTOS({12/31/1999} + 1)", "20000101"},
        {"DTOS(1 + {12/31/1999})", "20000101"},
        {"DTOS({03/01/2000} - 1)", "20000229"},
        {"STR(-(2 + 3) * 4 / 8, 5, 1)", " -2.5"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(evalText(c.expr, r), c.expected) << c.expr;

    // Cutting never splits a character, even in damaged UTF-8.
    Record bad;
    // Assigned directly so that the damaged bytes bypass the padding done by text().
    bad.values[size_t(Record::index("PRODUCER"))] = Value::character("a\xC3\xA4\xE2\x82" "b\xFF");
    EXPECT_EQ(evalText("SUBSTR(PRODUCER, 2, 1)", bad), "\xC3\xA4");
    EXPECT_EQ(evalText("SUBSTR(PRODUCER, 3, 2)", bad), "\xE2\x82");
    EXPECT_EQ(evalText("RIGHT(PRODUCER, 1)", bad), "\xFF");
    EXPECT_EQ(evalText("UPPER(PRODUCER)", bad), "A\xC3\x84\xE2\x82" "B\xFF");
}

TEST(Expression, UpperCoversLatinGreekAndCyrillic)
{
    struct Case { const char *in, *out; };
    const Case cases[] = {
        {"abc xyz 019", "ABC XYZ 019"},
        {"àéîõüçñøþ", "ÀÉÎÕÜÇÑØÞ"},
        {"straße ÷ ÿ", "STRAßE ÷ Ÿ"},         // no one-letter capital sharp s; ÷ is no letter
        {"łódź čšž őű ĳ", "ŁÓDŹ ČŠŽ ŐŰ Ĳ"},
        {"ı i İ ſ", "I I İ S"},
        {"αβγ ωσς άέήίόύώ ϊϋ", "ΑΒΓ ΩΣΣ ΆΈΉΊΌΎΏ ΪΫ"},
        {"привет ёжик ї ґ", "ПРИВЕТ ЁЖИК Ї Ґ"},
        {"ǆ 中文 🙂", "ǆ 中文 🙂"},           // outside the covered blocks: unchanged
        // ASCII goes eight bytes at a time: the letters' neighbours stay as they are.
        {"`az{@AZ[`az{@AZ[ `z", "`AZ{@AZ[`AZ{@AZ[ `Z"},
        {"abcdefgh\x7f\x01mnopqrsé tail", "ABCDEFGH\x7f\x01MNOPQRSÉ TAIL"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(upperUtf8(c.in), c.out) << c.in;
}

TEST(Expression, MemoLinesSplitAtLineEndsAndWrapAt79)
{
    Record r;
    const std::string longLine(200, 'x');
    // LF, CRLF and a lone CR each end one line, and "\r\n\r\n" leaves an empty fifth line. The 200
    // x's wrap into 79 + 79 + 42.
    r.text("NOTES", "one\ntwo\r\nthree\rfour\r\n\r\n" + longLine + "\nlast");
    struct Case { int line; std::string expected; };
    const Case cases[] = {
        {1, "one"}, {2, "two"}, {3, "three"}, {4, "four"}, {5, ""},
        {6, std::string(79, 'x')}, {7, std::string(79, 'x')}, {8, std::string(42, 'x')},
        {9, "last"}, {10, ""}, {0, ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(evalText("MLINE(NOTES, " + std::to_string(c.line) + ")", r), c.expected) << c.line;

    Record empty;
    empty.text("NOTES", "");
    EXPECT_EQ(evalText("UPPER(MLINE(NOTES, 1))", empty), "");
    // A wrapped line is cut at a character boundary.
    Record wide;
    std::string greek;
    for (int i = 0; i < 100; ++i)
        greek += "λ";
    wide.text("NOTES", greek);
    // There are 100 two-byte characters. A 79-character wrap gives 158 bytes, so wrapping counts
    // characters.
    EXPECT_EQ(compile("UPPER(MLINE(NOTES, 1))").key(wide).size(), 79u * 2);
}

TEST(Expression, ConditionsAndComparisons)
{
    Record r;
    r.text("PRODUCER", "Acme").number("PRICE", "10").date("VDATE", 2000, 1, 1).flag("ACTIVE", true);
    struct Case { const char *expr; bool expected; };
    // '#' and '<>' both mean not equal. '$' is true when the left text occurs in the right.
    const Case cases[] = {
        {"PRODUCER = 'Acme'", true},          // trailing blanks do not count
        {"PRODUCER = 'Acme   '", true},
        {"PRODUCER = 'Ac'", false},
        {"PRODUCER <> 'Acme'", false},
        {"PRODUCER # 'Acmf'", true},
        {"PRODUCER < 'Acmf'", true},
        {"'cm' $ PRODUCER", true},
        {"PRICE >= 10 .AND. PRICE <= 10", true},
        {"PRICE > 10 .OR. PRICE < 10", false},
        {".NOT. PRICE = 10", false},
        {"VDATE > {12/31/1999}", true},
        {"VDATE = {}", false},
        {"ACTIVE", true},
        {"ACTIVE = .F.", false},
        {"ACTIVE .and. .t.", true},
        {"IIF(ACTIVE, PRICE, 0) = 10", true},
    };
    for (const auto &c : cases) {
        const Value v = compile(c.expr).evaluate(r);
        ASSERT_EQ(v.type, Value::Type::Logical) << c.expr;
        EXPECT_EQ(v.logical, c.expected) << c.expr;
    }
    // A logical keys as "T" or "F".
    EXPECT_EQ(compile("ACTIVE").key(r), "T");
}

TEST(Expression, MalformedExpressionsGiveClearErrors)
{
    struct Case { const char *expr; const char *message; };
    const Case cases[] = {
        {"", "position 1: the expression is empty"},
        {"UPPER(PRICE)", "position 7: UPPER argument 1 needs text, not a number"},
        {"VDATE + VDATE", "position 7: cannot add a date to a date"},
        {"PRICE - VDATE", "cannot subtract a date from a number"},
        {"TITLE * 2", "* needs numbers, not text"},
        {"-TITLE", "the sign - needs a number"},
        {"UPPER(TITEL)", "position 7: unknown field TITEL"},
        {"LOWER(TITLE)", "position 1: unknown function LOWER"},
        {"SUBSTR(TITLE)", "SUBSTR takes 2 to 3 arguments, not 1"},
        {"DTOS()", "DTOS takes 1 argument, not 0"},
        {"UPPER(TITLE) X", "position 14: unexpected 'X'"},
        {"UPPER(TITLE", "expected ',' or ')', found end of expression"},
        {"(PRICE", "expected ')'"},
        {"'abc", "position 1: text without its closing '"},
        {"[abc", "without its closing ]"},
        {"{13/45/2000}", "{13/45/2000} is not a valid date"},
        {"{12-31-2000}", "expected {mm/dd/yyyy}"},
        {"{12/31/2000", "date without its closing }"},
        {"LOGO", "field LOGO (type B) cannot be used"},
        {"STR(PRICE, 0)", "STR width must be 1 to 255"},
        {"STR(PRICE, 10, -1)", "STR decimals must be 0 to 30"},
        {"SUBSTR(TITLE, 0, 5)", "SUBSTR start must be 1 or more"},
        {"IIF(ACTIVE, 'a', 1)", "both must be of one type"},
        {"IIF(PRICE, 'a', 'b')", "IIF argument 1 needs a logical value"},
        {"PRICE = 'a'", "cannot compare a number with text"},
        {"ACTIVE < .T.", "only be compared with = and <>"},
        {"PRICE .AND. ACTIVE", ".AND. needs a logical value"},
        {"TITLE ; 1", "unexpected character ';'"},
        {"PRICE .XOR. 1", "unexpected '.XOR.'"},
        {"Ä", "position 1: unexpected character 'Ä'"},
        {"'Ä' + Ö", "position 7: unexpected character 'Ö'"},
        {"1000000000000000000000000000000", "too large"},
        {"UPPER(TITLE)+", "the expression ends too early"},
    };
    // Parentheses, unary minus and a chain of additions each reach about 5000 levels, and each
    // must fail with "nested too deeply".
    const std::string deep = std::string(5000, '(') + "1" + std::string(5000, ')');
    const std::string negations = std::string(5000, '-') + "1";
    std::string chain = "1";
    for (int i = 0; i < 5000; ++i)
        chain += "+1";
    for (const auto &c : cases) {
        try {
            compile(c.expr);
            ADD_FAILURE() << "no error for " << c.expr;
        } catch (const EngineError &e) {
            EXPECT_EQ(e.code(), ErrorCode::Expression) << c.expr;
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos)
                << c.expr << " -> " << e.what();
        }
    }
    for (const std::string &text : {deep, negations, chain})
        EXPECT_THROW(
            {
                try {
                    compile(text);
                } catch (const EngineError &e) {
                    EXPECT_NE(std::string(e.what()).find("nested too deeply"), std::string::npos);
                    // Rethrows after the message check so that EXPECT_THROW still sees the
                    // EngineError.
                    throw;
                }
            },
            EngineError);
    // 50 levels compile, so the nesting limit lies between 50 and 5000.
    EXPECT_NO_THROW(compile(std::string(50, '(') + "1" + std::string(50, ')')));
}

TEST(Expression, ShortenedFunctionNamesAndCopies)
{
    Record r;
    r.text("PRODUCER", "abc");
    // SUBS and UPPE must resolve to SUBSTR and UPPER.
    EXPECT_EQ(evalText("SUBS(UPPE(PRODUCER), 2, 1)", r), "B");
    const Expression e = compile("UPPER(PRODUCER)");
    // The copy must evaluate, and report its text and result type, by itself.
    Expression copy = e;
    EXPECT_EQ(copy.key(r), "ABC");
    EXPECT_EQ(copy.text(), "UPPER(PRODUCER)");
    EXPECT_EQ(copy.resultType(), Value::Type::Character);
}

// Whatever a record holds, evaluation gives a value: overflow saturates (STR
// shows asterisks), division by zero likewise, dates out of range are blank.
TEST(Expression, EvaluationNeverFailsOnRecordData)
{
    Record r;
    // PRICE is 10^20, so PRICE * PRICE (10^40) exceeds the range. ENTRYNO stays 0, so 1 / ENTRYNO
    // divides by zero. VDATE is the last valid day, so adding one leaves the range and DTOS gives
    // blanks.
    r.number("PRICE", "100000000000000000000").date("VDATE", 9999, 12, 31);
    struct Case { const char *expr; std::string expected; };
    const Case cases[] = {
        {"STR(PRICE * PRICE, 10)", "**********"},
        {"STR(-PRICE * PRICE * PRICE, 5)", "*****"},
        {"STR(1 / ENTRYNO, 4)", "****"},
        {"STR(ENTRYNO / ENTRYNO, 4)", "   0"},
        {"DTOS(VDATE + 1)", "        "},
        {"DTOS(VDATE - 99999999999)", "        "},
        {"DTOS({} + 5)", "        "},
        {"SUBSTR('abc', PRICE, PRICE)", ""},
        {"LEFT('abc', -PRICE)", ""},
        {"MLINE('abc', PRICE)", ""},
        {"STR(1, PRICE, PRICE)", std::string(223, ' ') + "1." + std::string(30, '0')},
    };
    for (const auto &c : cases)
        EXPECT_EQ(evalText(c.expr, r), c.expected) << c.expr;
    // Saturated numbers still key in order.
    const Expression e = compile("STR(PRICE * PRICE * (ENTRYNO - 1), 20, 4)");
    Record neg, pos;
    neg.number("PRICE", "100000000000000000000");
    pos.number("PRICE", "100000000000000000000").number("ENTRYNO", "2");
    EXPECT_LT(e.key(neg), e.key(pos));
}
