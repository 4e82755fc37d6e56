// Interoperability: an independent reader (python3-dbfread) reads the tables we
// write, and we read tables written by LibreOffice and python3-dbf.
#include "dbftool_base64.h"
#include "engine_test_util.h"
#include "table.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace qb::engine;
using namespace qb::enginetest;

namespace {

// Runs the dbfread script; returns its records, each field as "<kind>:<value>".
std::vector<std::vector<std::string>> readWithDbfread(const std::string &table, const std::string &encoding)
{
    std::string script = std::string(QB_SOURCE_DIR_ENGINE_TESTS) + "/interop_dbfread.py";
    RunResult r = run({"/usr/bin/python3", script, table, encoding});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    std::vector<std::vector<std::string>> rows;
    std::istringstream lines(r.out);
    std::string line;
    std::getline(lines, line); // the field names
    while (std::getline(lines, line)) {
        std::vector<std::string> row;
        std::istringstream cells(line);
        std::string cell;
        while (cells >> cell)
            row.push_back(qb::dbftool::base64Decode(cell).value_or("<bad base64>"));
        rows.push_back(row);
    }
    return rows;
}

// Every byte value but 0x1F: python3-dbfread cuts dBase IV memos at the first
// 0x1F (a terminator some writers use), so a picture holding one reads short there.
std::string binaryPicture(size_t n)
{
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i) {
        s[i] = char((i * 37 + 11) & 0xFF);
        if (s[i] == '\x1F')
            s[i] = '\x1E';
    }
    return s;
}

// python3-dbfread takes a dBase IV memo block's length as excluding the 8-byte
// block header (the format counts it in), so it returns up to 8 bytes past the
// memo. What it returns must be the memo followed by no more than that.
::testing::AssertionResult memoReads(const std::string &got, const std::string &expected)
{
    if (got.size() >= expected.size() && got.size() <= expected.size() + 8
        && got.compare(0, expected.size(), expected) == 0)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "dbfread gave " << ::testing::PrintToString(got) << "\nexpected "
                                         << ::testing::PrintToString(expected);
}

struct Written {
    std::string name, price, qty, date, logical, notes, picture;
};

} // namespace

// What we write, an independent reader reads back unchanged: text with
// non-ASCII characters, numbers, dates, logicals, memos spanning several
// blocks, binary memos; deleted records are not seen.
TEST(Interop, DbfreadReadsWhatWeWrite)
{
    TempDir dir;
    std::string path = dir.file("titles.dbf");
    createTable(path, {{"NAME", 'C', 40, 0}, {"PRICE", 'N', 12, 2}, {"QTY", 'N', 5, 0}, {"BOUGHT", 'D', 8, 0},
                       {"OWNED", 'L', 1, 0}, {"NOTES", 'M', 10, 0}, {"PIC", 'B', 10, 0}});
    std::string longMemo;
    while (longMemo.size() < 1500)
        longMemo += "Zeile mit Umlauten äöü und € – ";
    const std::vector<Written> records = {
        {"Grüße – ½ € 日本", "1234567.89", "42", "2024-02-29", "T", "Erste Zeile\r\nzweite: «ok»", binaryPicture(700)},
        {"Plain", "-0.50", "0", "", "F", "", ""},
        {"Ångström", "0.00", "7", "1901-01-01", "", longMemo, binaryPicture(3)},
        {"gone", "1.00", "1", "", "", "deleted memo", ""},
    };
    {
        auto c = Cursor::open(path);
        for (const Written &w : records) {
            c->append();
            c->setText("NAME", w.name);
            c->setText("PRICE", w.price);
            c->setText("QTY", w.qty);
            c->setText("BOUGHT", w.date);
            c->setText("OWNED", w.logical);
            if (!w.notes.empty())
                c->setText("NOTES", w.notes);
            if (!w.picture.empty())
                c->writeBlob("PIC", w.picture);
            c->post();
        }
        c->last();
        c->deleteRecord();
    }

    auto rows = readWithDbfread(path, "utf-8");
    ASSERT_EQ(rows.size(), 3u);
    for (size_t i = 0; i < rows.size(); ++i) {
        const Written &w = records[i];
        ASSERT_EQ(rows[i].size(), 7u);
        EXPECT_EQ(rows[i][0], "s:" + w.name);
        EXPECT_EQ(rows[i][1], "n:" + w.price);
        EXPECT_EQ(rows[i][2], "n:" + w.qty);
        EXPECT_EQ(rows[i][3], w.date.empty() ? "0:" : "d:" + w.date);
        EXPECT_EQ(rows[i][4], w.logical.empty() ? "0:" : "l:" + w.logical);
        if (w.notes.empty()) {
            EXPECT_TRUE(rows[i][5] == "0:" || rows[i][5] == "s:") << rows[i][5];
        } else {
            EXPECT_TRUE(memoReads(rows[i][5], "s:" + w.notes));
        }
        if (w.picture.empty()) {
            EXPECT_TRUE(rows[i][6] == "0:" || rows[i][6] == "b:") << rows[i][6];
        } else {
            EXPECT_TRUE(memoReads(rows[i][6], "b:" + w.picture));
        }
    }
}

// A table made by dbftool from CSV reads the same through the independent reader.
TEST(Interop, DbfreadReadsTablesMadeByDbftool)
{
    TempDir dir;
    std::string path = dir.file("made.dbf");
    ASSERT_EQ(dbftool({"create", path, "TITLE:C:20", "PRICE:N:8:2", "DAY:D", "NOTE:M"}).exitCode, 0);
    RunResult r = dbftool({"append", path, "-"}, "TITLE,PRICE,DAY,NOTE\r\n\"Café, \"\"Ñu\"\"\",3.5,2000-01-31,\"a\nb\"\r\n");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    auto rows = readWithDbfread(path, "utf-8");
    ASSERT_EQ(rows.size(), 1u);
    ASSERT_EQ(rows[0].size(), 4u);
    EXPECT_EQ(rows[0][0], "s:Café, \"Ñu\"");
    EXPECT_EQ(rows[0][1], "n:3.50");
    EXPECT_EQ(rows[0][2], "d:2000-01-31");
    EXPECT_TRUE(memoReads(rows[0][3], "s:a\nb"));
}

// LibreOffice's dBase export (dBase III memos, no language driver byte, code
// page 850 declared by a .cpg beside it) and python3-dbf's (dBase III, code page
// 1252 in the language driver byte).
TEST(Interop, WeReadForeignTables)
{
    struct Expected {
        std::string text1, text2, number, date, logical, memo;
    };
    struct Case {
        std::string fixture, cpg;
        std::vector<std::string> fields; // text1, text2 (or ""), number, date, logical, memo
        std::vector<Expected> records;
    } cases[] = {
        {"lo_titles", "850", {"TITLE", "", "PRICE", "BOUGHT", "OWNED", "NOTES"},
         {{"Déjà Vu Editor", "", "49.95", "20210314", "T", "Über-fast editor; ñandú edition"},
          {"Plain Title", "", "0.50", "", "F", "Line one"},
          {"Café Manager", "", "1234.50", "19991231", "F", ""}}},
        {"py_titles", "", {"TITLE", "PRODUCER", "PRICE", "VDATE", "OWNED", "NOTES"},
         {{"Crème Brûlée Studio", "Société Générale", "19.99", "20040229", "T",
           "Première édition.\r\nSecond line: «naïve» façade €5"},
          {"Zebra Tools", "Øresund AB", "-3.50", "", "F", ""},
          {"Ångström Lab", "Müller & Söhne", "1000000.25", "19871103", "", std::string(700, 'x')}}},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.fixture);
        TempDir dir;
        copyFixture(k.fixture, dir.path());
        if (!k.cpg.empty())
            writeFile(dir.file(k.fixture + ".cpg"), k.cpg);
        auto c = Cursor::open(dir.file(k.fixture + ".dbf"), OpenMode::ReadOnly);
        ASSERT_EQ(c->recordCount(), k.records.size());
        size_t i = 0;
        for (bool on = c->first(); on && i < k.records.size(); on = c->hasRecord() && !c->eof(), ++i) {
            const Expected &e = k.records[i];
            EXPECT_EQ(c->getText(k.fields[0]), e.text1);
            if (!k.fields[1].empty()) {
                EXPECT_EQ(c->getText(k.fields[1]), e.text2);
            }
            EXPECT_EQ(c->getDecimal(k.fields[2]), *Decimal::parse(e.number));
            EXPECT_EQ(c->getText(k.fields[3]), e.date);
            if (e.logical == "T" || e.logical == "F") {
                EXPECT_EQ(c->getLogical(k.fields[4]), e.logical == "T");
            } else {
                EXPECT_FALSE(c->getLogical(k.fields[4])); // "?" is not true
            }
            EXPECT_EQ(c->getText(k.fields[5]), e.memo);
            c->next();
        }
        EXPECT_EQ(i, k.records.size());
    }
}

// Without a declared code page the LibreOffice table still opens and its
// ASCII text reads right.
TEST(Interop, ForeignTableWithoutDeclaredCodePageOpens)
{
    TempDir dir;
    copyFixture("lo_titles", dir.path());
    auto c = Cursor::open(dir.file("lo_titles.dbf"), OpenMode::ReadOnly);
    ASSERT_TRUE(c->goToPosition(1));
    EXPECT_EQ(c->getText("TITLE"), "Plain Title");
    EXPECT_EQ(c->getText("NOTES"), "Line one");
}
