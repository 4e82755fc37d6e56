// The CSV and base64 codecs of dbftool.
#include "dbftool_base64.h"
#include "dbftool_csv.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace qb::dbftool;

namespace {

// Collects every row the reader yields. The same row vector is passed to each readRow call, so
// each row is copied into rows before the next read.
std::vector<std::vector<std::string>> readAll(const std::string &text)
{
    std::istringstream in(text);
    CsvReader reader(in);
    std::vector<std::vector<std::string>> rows;
    std::vector<std::string> row;
    while (reader.readRow(row))
        rows.push_back(row);
    return rows;
}

using Rows = std::vector<std::vector<std::string>>;

} // namespace

TEST(CsvReader, ParsesQuotingLineEndsAndBom)
{
    // Each case carries a name so that a failing expectation reports which input broke.
    struct Case {
        const char *name;
        std::string text;
        Rows rows;
    } cases[] = {
        {"plain LF", "a,b\n1,2\n", {{"a", "b"}, {"1", "2"}}},
        {"CRLF and no final break", "a,b\r\n1,2", {{"a", "b"}, {"1", "2"}}},
        {"empty fields", ",x,\n", {{"", "x", ""}}},
        {"blank line is one empty field", "a\n\nb\n", {{"a"}, {""}, {"b"}}},
        {"quoted comma, quote and line breaks", "\"a,b\",\"say \"\"hi\"\"\",\"l1\r\nl2\nl3\"\n",
         {{"a,b", "say \"hi\"", "l1\r\nl2\nl3"}}},
        {"quoted empty", "\"\",x\n", {{"", "x"}}},
        {"byte-order mark skipped", "\xEF\xBB\xBFname\n\xC3\xA9t\xC3\xA9\n", {{"name"}, {"\xC3\xA9t\xC3\xA9"}}},
        {"UTF-8 at the start is not a mark", "\xEF\xBC\x81x\n", {{"\xEF\xBC\x81x"}}},
        {"lone EF byte", "\xEF", {{"\xEF"}}},
        {"blanks kept", " a , b \n", {{" a ", " b "}}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(readAll(c.text), c.rows) << c.name;
}

TEST(CsvReader, RejectsMalformedRowsNamingTheLine)
{
    struct Case {
        std::string text;
        std::string message;
    } cases[] = {
        {"a\n\"open,b\n", "line 3: a quoted field is not closed"},
        {"a\nx\"y\n", "line 2: a quote inside an unquoted field"},
        {"\"a\"b\n", "line 1: text after a closing quote"},
    };
    for (const auto &c : cases) {
        try {
            readAll(c.text);
            // Reaching this line means readAll returned without throwing, which fails the case.
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const std::runtime_error &e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
}

TEST(CsvWriter, QuotesOnlyWhatNeedsItAndRoundTrips)
{
    std::vector<std::string> row = {"plain", "", "a,b", "q\"q", "two\nlines", "cr\r", "\xC3\xBC"};
    std::ostringstream out;
    writeCsvRow(out, row);
    // Only fields holding a comma, quote, LF or CR are quoted, and an inner quote is doubled. The
    // empty field stays bare and the row ends in CRLF.
    EXPECT_EQ(out.str(), "plain,,\"a,b\",\"q\"\"q\",\"two\nlines\",\"cr\r\",\xC3\xBC\r\n");
    // Reading the written text back must give the original row, embedded line breaks included.
    EXPECT_EQ(readAll(out.str()), Rows{row});
}

TEST(Base64, KnownVectorsAndBinaryRoundTrip)
{
    struct Case {
        std::string bytes, text;
    } cases[] = {
        {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foobar", "Zm9vYmFy"},
        {std::string("\x00\xFF\xFE", 3), "AP/+"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(base64Encode(c.bytes), c.text);
        EXPECT_EQ(base64Decode(c.text), c.bytes) << c.text;
    }
    std::string all;
    // All 256 byte values, zero and high bytes included, must survive encoding and decoding.
    for (int i = 0; i < 256; ++i)
        all += char(i);
    EXPECT_EQ(base64Decode(base64Encode(all)), all);
    // The decoder skips line breaks inside the encoded text.
    EXPECT_EQ(base64Decode("Zm9v\r\nYmFy"), "foobar");
}

TEST(Base64, RejectsBadInput)
{
    // The inputs hold a character outside the alphabet, padding first, too much padding, data
    // after padding, a length that is not a multiple of four, and a character after a padding
    // mark.
    for (const char *bad : {"Zm9v!", "=Zm9", "Z===", "Zg==Zg", "Zm9vY", "Zg=a"})
        EXPECT_FALSE(base64Decode(bad).has_value()) << bad;
}
