// The text format: the reader's rules as a table of inputs and the records
// they give, and the writer's bytes for one record.
#include "exchange_format.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using qb::exchange::TReadValue;
using qb::exchange::TTextReader;

namespace {

// Records as text: "[value]" per field, "{line|line}" for a memo, "-" for a
// field the record did not reach; records one per line.
std::string Read(const std::string &input, char sep, char delim, const std::vector<bool> &memo, size_t chunk = 0)
{
    // Each record becomes one line of the compact form described above. Lines are joined with '\n'
    // only between records, so the empty input gives "".
    std::string out;
    TTextReader reader(sep, delim, memo, [&](std::vector<TReadValue> &record) {
        if (!out.empty())
            out += '\n';
        for (size_t i = 0; i < record.size(); ++i) {
            const TReadValue &v = record[i];
            // Present false marks a field the record never reached, such as the two trailing
            // fields when the file ends after "a".
            if (!v.Present) {
                out += '-';
            } else if (memo[i]) {
                out += '{';
                for (size_t l = 0; l < v.MemoLines.size(); ++l)
                    out += (l ? "|" : "") + v.MemoLines[l];
                out += '}';
            } else {
                out += '[' + v.Text + ']';
            }
        }
    });
    // A chunk of 0 feeds everything at once. Otherwise slices of chunk bytes are fed, the last one
    // possibly shorter, since substr clamps at the end.
    if (chunk == 0) {
        reader.Feed(input);
    } else {
        for (size_t at = 0; at < input.size(); at += chunk)
            reader.Feed(std::string_view(input).substr(at, chunk));
    }
    // Finish delivers a last record that has no closing CR LF, as the LastLineWithoutCrLf cases
    // show.
    reader.Finish();
    return out;
}

// The name field becomes the generated test's name through the lambda at the end of the
// instantiation.
struct ReaderCase {
    const char *name;
    std::string input;
    char sep;
    char delim;
    std::vector<bool> memo;
    std::string expected;
};

// kLong is 300 bytes, past the 255 cut for a value. kWords is 250 'a', a space and 20 'b', 271 in
// all, with the space where a memo line may break.
const std::string kLong(300, 'x');
const std::string kWords = std::string(250, 'a') + " " + std::string(20, 'b');

class ReaderTable : public ::testing::TestWithParam<ReaderCase> {};

// Each case is read twice. The second pass feeds one byte per call, so any state that must carry
// across Feed calls is exercised.
TEST_P(ReaderTable, GivesTheRecords)
{
    const ReaderCase &c = GetParam();
    EXPECT_EQ(Read(c.input, c.sep, c.delim, c.memo), c.expected);
    // Byte by byte gives the same as all at once.
    EXPECT_EQ(Read(c.input, c.sep, c.delim, c.memo, 1), c.expected);
}

// The vector's size sets the field count, and true marks a memo field, whose text between \x03
// brackets keeps line breaks and separators.
const std::vector<bool> kTwo{false, false};
const std::vector<bool> kThree{false, false, false};
const std::vector<bool> kMemoFirst{true, false};

// Worked limits: 300 'x' in a memo break into 256 and 44 characters. kWords breaks after its
// space, giving 251 and 20. The Utf8 case has 262 characters (200 x, 60 a, two é), cut to 255
// characters, so 55 'a' survive and no é is split.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReaderTable,
    ::testing::Values(
        ReaderCase{"TabCrLf", "x\ty\r\nx\ty\r\n", '\t', 0, kTwo, "[x][y]\n[x][y]"},
        ReaderCase{"SeparatorSplitsUndelimited", "a,b,c\r\n", ',', 0, kThree, "[a][b][c]"},
        ReaderCase{"SeparatorKeptDelimited", "\"a,b\",\"c\"\r\n", ',', '"', kTwo, "[a,b][c]"},
        ReaderCase{"SeparatorAfterDelimiterInside", "\"a\",b\",\"c\"\r\n", ',', '"', kTwo, "[a][,]"},
        ReaderCase{"DelimiterInsideValue", "\"say \"hi\" now\",\"c\"\r\n", ',', '"', kTwo, "[say \"hi\" now][c]"},
        ReaderCase{"EmptyMemo", "\x03\x03\tz\r\n", '\t', 0, kMemoFirst, "{}[z]"},
        ReaderCase{"MemoLines", "\x03l1\r\nl2\x03\tz\r\n", '\t', 0, kMemoFirst, "{l1|l2}[z]"},
        ReaderCase{"MemoHoldsSeparator", "\x03" "a\tb,c\x03\tz\r\n", '\t', 0, kMemoFirst, "{a\tb,c}[z]"},
        ReaderCase{"MemoDelimited", "\"\x03m1\r\nm2\x03\",\"z\"\r\n", ',', '"', kMemoFirst, "{m1|m2}[z]"},
        ReaderCase{"MemoWithoutBrackets", "plain\tz\r\n", '\t', 0, kMemoFirst, "{plain}[z]"},
        ReaderCase{"ShortLineContinues", "a\tb\r\nc\r\nd\te\tf\r\n", '\t', 0, kThree, "[a][b][c]\n[d][e][f]"},
        ReaderCase{"LongLineRestSkipped", "a\tb\tc\td\r\ne\tf\tg\r\n", '\t', 0, kThree, "[a][b][c]\n[e][f][g]"},
        ReaderCase{"LastLineWithoutCrLf", "a\tb\r\nc\td", '\t', 0, kTwo, "[a][b]\n[c][d]"},
        ReaderCase{"LastLineWithoutCrLfDelimited", "\"a\",\"b\"", ',', '"', kTwo, "[a][b]"},
        ReaderCase{"ShortLineDelimited", "\"a\"\r\n\"b\"\r\n", ',', '"', kTwo, "[a][b]"},
        ReaderCase{"BytesBetweenDelimitedSkipped", "  \"a\"; \r\n \"b\"  tail\r\n", ';', '"', kTwo, "[a][b]"},
        ReaderCase{"FileCutShort", "a\r\n", '\t', 0, kThree, "[a]--"},
        ReaderCase{"EmptyInput", "", '\t', 0, kTwo, ""},
        ReaderCase{"BracketDroppedOutsideMemo", "a\x03" "b\tc\r\n", '\t', 0, kTwo, "[ab][c]"},
        ReaderCase{"ControlBytesDroppedTabKept", "a\x01\tb\x7f\x1b,c\r\n", ',', 0, kTwo, "[a\tb\x7f][c]"},
        ReaderCase{"BareCrLineEndInSkip", "a\tb\textra\rc\td\r\n", '\t', 0, kTwo, "[a][b]\n[c][d]"},
        ReaderCase{"OverlongValueCutNotSplit", kLong + "\ty\r\nz\tw\r\n", '\t', 0, kTwo,
                   "[" + std::string(255, 'x') + "][y]\n[z][w]"},
        ReaderCase{"OverlongMemoBreaksAtSpace", "\x03" + kWords + "\x03\tz\r\n", '\t', 0, kMemoFirst,
                   "{" + std::string(250, 'a') + " |" + std::string(20, 'b') + "}[z]"},
        ReaderCase{"OverlongMemoWithoutSpace", "\x03" + kLong + "\x03\tz\r\n", '\t', 0, kMemoFirst,
                   "{" + std::string(256, 'x') + "|" + std::string(44, 'x') + "}[z]"},
        ReaderCase{"Utf8CountsCharacters", std::string(200, 'x') + std::string(60, 'a') + "\xc3\xa9\xc3\xa9\ty\r\n",
                   '\t', 0, kTwo, "[" + std::string(200, 'x') + std::string(55, 'a') + "][y]"},
        ReaderCase{"MultiByteKeptWhole", "\xc3\xa9t\xc3\xa9\t\xe2\x82\xac\r\n", '\t', 0, kTwo,
                   "[\xc3\xa9t\xc3\xa9][\xe2\x82\xac]"}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
