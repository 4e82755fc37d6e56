/*
 * Converts between a cursor's field values and the text that dbftool's CSV uses, choosing the
 * conversion by the field's one-letter type code. fieldToCsv reads a field of the current record.
 * fieldFromCsv checks the text first and only then stores it through the cursor's setters, so text
 * that does not parse throws InvalidArgument before anything is stored. keyFromText compiles the
 * tag expression and turns typed text into a key of the kind that the expression's result type
 * compares. isoDate, parseDate and trimmed are shared by these paths.
 */
#include "dbftool_values.h"

#include "dbftool_base64.h"
#include "expr.h"

namespace qb::dbftool {

using engine::EngineError;
using engine::ErrorCode;

namespace {

std::string isoDate(const std::string &yyyymmdd)
{
    // Eight characters YYYYMMDD become YYYY-MM-DD; text of any other length is returned unchanged.
    if (yyyymmdd.size() != 8)
        return yyyymmdd;
    return yyyymmdd.substr(0, 4) + "-" + yyyymmdd.substr(4, 2) + "-" + yyyymmdd.substr(6, 2);
}

bool allDigits(std::string_view s)
{
    for (char c : s)
        if (c < '0' || c > '9')
            return false;
    // Empty text counts as not all digits, so parseDate returns 0 when the text had neither
    // accepted form.
    return !s.empty();
}

// "YYYY-MM-DD" or "YYYYMMDD" to a Julian day; 0 when it is no valid date.
engine::JulianDay parseDate(std::string_view t)
{
    std::string digits;
    // Only ten characters with dashes at positions 4 and 7, or exactly eight characters, fill
    // digits; any other length leaves it empty.
    if (t.size() == 10 && t[4] == '-' && t[7] == '-')
        digits = std::string(t.substr(0, 4)) + std::string(t.substr(5, 2)) + std::string(t.substr(8, 2));
    else if (t.size() == 8)
        digits = std::string(t);
    if (!allDigits(digits))
        return 0;
    // std::stoi cannot throw here, because every one of the eight characters is a digit.
    return engine::julianFromYmd(std::stoi(digits.substr(0, 4)), std::stoi(digits.substr(4, 2)),
                                 std::stoi(digits.substr(6, 2)));
}

std::string trimmed(std::string_view s)
{
    // Only spaces are trimmed, not tabs; text made only of spaces gives an empty string.
    size_t b = s.find_first_not_of(' ');
    if (b == std::string_view::npos)
        return {};
    size_t e = s.find_last_not_of(' ');
    return std::string(s.substr(b, e - b + 1));
}

} // namespace

std::string fieldToCsv(const engine::Cursor &cursor, int field)
{
    const auto &f = cursor.fields().at(size_t(field));
    switch (f.type) {
    case 'B':
        return base64Encode(cursor.readBlob(field));
    case 'D':
        return isoDate(cursor.getText(field));
    default:
        return cursor.getText(field);
    }
}

void fieldFromCsv(engine::Cursor &cursor, int field, std::string_view text)
{
    const auto &f = cursor.fields().at(size_t(field));
    auto bad = [&](const char *what) {
        throw EngineError(ErrorCode::InvalidArgument,
                          "field " + f.name + ": \"" + std::string(text) + "\" is not " + what);
    };
    switch (f.type) {
    case 'B': {
        // When the decoded bytes are empty, the field is cleared rather than given an empty blob.
        auto bytes = base64Decode(text);
        if (!bytes)
            bad("base64");
        if (bytes->empty())
            cursor.clearField(field);
        else
            cursor.writeBlob(field, *bytes);
        return;
    }
    case 'D': {
        std::string t = trimmed(text);
        if (t.empty()) {
            // Blank date text stores day 0, the same value that parseDate returns for no date.
            cursor.setDate(field, 0);
            return;
        }
        engine::JulianDay jd = parseDate(t);
        if (jd == 0)
            bad("a date (YYYY-MM-DD)");
        cursor.setDate(field, jd);
        return;
    }
    case 'L': {
        std::string t = trimmed(text);
        if (t.empty()) {
            cursor.clearField(field);
            return;
        }
        // Case is ignored for T, F, Y and N after trimming; " y " sets true, while "yes" is
        // rejected.
        if (t == "T" || t == "t" || t == "Y" || t == "y")
            cursor.setLogical(field, true);
        else if (t == "F" || t == "f" || t == "N" || t == "n")
            cursor.setLogical(field, false);
        else
            bad("a logical (T or F)");
        return;
    }
    case 'N':
    case 'F': {
        std::string t = trimmed(text);
        if (t.empty()) {
            cursor.clearField(field);
            return;
        }
        // The parse only checks the text: what is stored is the trimmed text, not the Decimal.
        // "1e3" is rejected, because parse stops at the e.
        auto d = engine::Decimal::parse(t);
        if (!d)
            bad("a number");
        cursor.setText(field, t);
        return;
    }
    case 'M':
        // Memo text is stored untrimmed; only empty text clears the field.
        if (text.empty())
            cursor.clearField(field);
        else
            cursor.setText(field, text);
        return;
    default:
        // Character and other types store the text exactly as given.
        cursor.setText(field, text);
    }
}

std::string keyFromText(const engine::Cursor &cursor, const std::string &tagExpression, std::string_view text)
{
    // The expression is compiled only to learn its result type, and that type decides how the text
    // is read.
    auto expr = engine::Expression::compile(tagExpression, cursor.fields());
    switch (expr.resultType()) {
    case engine::Value::Type::Numeric: {
        auto d = engine::Decimal::parse(text);
        if (!d)
            throw EngineError(ErrorCode::InvalidArgument, "\"" + std::string(text) + "\" is not a number");
        // keyOf turns the number into the tag's key form, so "10" and "10.0" give the same key.
        return engine::Expression::keyOf(engine::Value::numeric(*d));
    }
    case engine::Value::Type::Date: {
        // Date text is trimmed here, while Decimal::parse trims spaces and tabs on its own.
        engine::JulianDay jd = parseDate(trimmed(text));
        if (jd == 0)
            throw EngineError(ErrorCode::InvalidArgument, "\"" + std::string(text) + "\" is not a date (YYYY-MM-DD)");
        return engine::Expression::keyOf(engine::Value::ofDate(jd));
    }
    default:
        // For any other result type, the key is the text as typed, untrimmed.
        return std::string(text);
    }
}

} // namespace qb::dbftool
