// dbftool end to end: the program run as people and scripts run it.
#include "dbftool_csv.h"
#include "engine_test_util.h"
#include "table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

using namespace qb::engine;
using namespace qb::enginetest;

namespace {

// A failed command is recorded but not fatal, so the caller still gets stdout and the test goes
// on. args[0] names the command in the message.
std::string mustRun(const std::vector<std::string> &args, const std::string &input = {})
{
    RunResult r = dbftool(args, input);
    EXPECT_EQ(r.exitCode, 0) << args[0] << ": " << r.err;
    return r.out;
}

// This uses dbftool's own CsvReader, so a quoted field holding a newline stays in one row. rows[0]
// is the header.
std::vector<std::vector<std::string>> parseCsv(const std::string &text)
{
    std::istringstream in(text);
    qb::dbftool::CsvReader reader(in);
    std::vector<std::vector<std::string>> rows;
    std::vector<std::string> row;
    while (reader.readRow(row))
        rows.push_back(row);
    return rows;
}

// A table of every field type, filled from CSV whose columns are in another
// order than the table's and leave a field out.
std::string makeTitles(const TempDir &dir)
{
    std::string path = dir.file("titles.dbf");
    mustRun({"create", path, "TITLE:C:30", "PRICE:N:8:2", "BOUGHT:D", "OWNED:L", "NOTES:M", "PIC:B", "QTY:N:4"});
    // The rows cover a quoted memo with a newline and doubled quotes, empty cells, base64
    // pictures, and both CRLF and LF line ends.
    mustRun({"append", path, "-"},
            "NOTES,TITLE,PRICE,BOUGHT,OWNED,PIC\r\n"
            "\"line1\nline2, \"\"quoted\"\"\",Déjà Vu,12.5,2021-03-14,T,AAEC/w==\r\n"
            ",plain,,,F,\r\n"
            "Ünïcode memo – ✓,Zebra,-3,1999-12-31,,AA==\n");
    return path;
}

} // namespace

TEST(Dbftool, CreateAppendDumpRoundTripsEveryType)
{
    TempDir dir;
    std::string path = makeTitles(dir);
    // Dump writes the header in table order with CRLF line ends. It pads numbers to their decimals
    // (12.5 becomes 12.50), writes dates as YYYY-MM-DD and re-quotes the memo.
    EXPECT_EQ(mustRun({"dump", path}),
              "TITLE,PRICE,BOUGHT,OWNED,NOTES,PIC,QTY\r\n"
              "Déjà Vu,12.50,2021-03-14,T,\"line1\nline2, \"\"quoted\"\"\",AAEC/w==,\r\n"
              "plain,,,F,,,\r\n"
              "Zebra,-3.00,1999-12-31,,Ünïcode memo – ✓,AA==,\r\n");

    // The dump appends back into a copy of the layout unchanged.
    std::string copy = dir.file("again.dbf");
    mustRun({"create", copy, "TITLE:C:30", "PRICE:N:8:2", "BOUGHT:D", "OWNED:L", "NOTES:M", "PIC:B", "QTY:N:4"});
    std::string csv = mustRun({"dump", path});
    mustRun({"append", copy, "-"}, csv);
    // The second dump must match the first byte for byte.
    EXPECT_EQ(mustRun({"dump", copy}), csv);
}

TEST(Dbftool, DumpInTagOrderAndKeyRanges)
{
    TempDir dir;
    std::string path = makeTitles(dir);
    mustRun({"tag", "add", path, "TITLE", "UPPER(TITLE)"});
    mustRun({"tag", "add", path, "PRICE", "PRICE", "--descending"});
    mustRun({"tag", "add", path, "BOUGHT", "BOUGHT"});
    // Each line is the tag name, a tab and its expression, with a further tab and "descending" for
    // descending tags.
    EXPECT_EQ(mustRun({"tag", "list", path}), "TITLE\tUPPER(TITLE)\nPRICE\tPRICE\tdescending\nBOUGHT\tBOUGHT\n");

    // Runs dump with the given options, skips the header row and joins the first column, TITLE,
    // with a space after each title.
    auto titles = [&](std::vector<std::string> args) {
        args.insert(args.begin(), {"dump", path});
        auto rows = parseCsv(mustRun(args));
        std::string names;
        for (size_t i = 1; i < rows.size(); ++i)
            names += rows[i][0] + " ";
        return names;
    };
    // Tag names match in any case. A lone --to E keeps only Déjà Vu. PRICE is descending, so
    // --from 20 --to -1 runs from high to low and takes 12.50 and the blank price. Plain's blank
    // date falls outside the 2000-01-01 range.
    struct Case {
        std::vector<std::string> args;
        std::string titles;
    } cases[] = {
        {{"--tag", "title"}, "Déjà Vu plain Zebra "},
        {{"--tag", "TITLE", "--from", "P", "--to", "Z"}, "plain Zebra "},
        {{"--tag", "TITLE", "--from", "P", "--to", "P"}, "plain "},
        {{"--tag", "TITLE", "--to", "E"}, "Déjà Vu "},
        {{"--tag", "PRICE"}, "Déjà Vu plain Zebra "},
        {{"--tag", "PRICE", "--from", "20", "--to", "-1"}, "Déjà Vu plain "},
        {{"--tag", "BOUGHT", "--from", "2000-01-01"}, "Déjà Vu "},
        {{"--tag", "BOUGHT", "--from", "1999-12-31", "--to", "1999-12-31"}, "Zebra "},
    };
    for (const Case &k : cases) {
        std::string joined;
        for (const auto &a : k.args)
            joined += a + " ";
        EXPECT_EQ(titles(k.args), k.titles) << joined;
    }
}

TEST(Dbftool, DeletedRecordsPackCopyAndTagMaintenance)
{
    TempDir dir;
    std::string path = makeTitles(dir);
    mustRun({"tag", "add", path, "TITLE", "UPPER(TITLE)"});
    {
        auto c = Cursor::open(path);
        // Bookmark 2 is record number 2, the plain row.
        ASSERT_TRUE(c->goToBookmark(2));
        c->deleteRecord();
    }
    std::string withDeleted = mustRun({"dump", path, "--deleted"});
    // With --deleted, a _DELETED column comes first and holds T on deleted rows.
    EXPECT_EQ(withDeleted.substr(0, withDeleted.find('\n')), "_DELETED,TITLE,PRICE,BOUGHT,OWNED,NOTES,PIC,QTY\r");
    EXPECT_NE(withDeleted.find("\nT,plain,"), std::string::npos) << withDeleted;
    EXPECT_EQ(mustRun({"dump", path}).find("plain"), std::string::npos);
    // check's output starts with the path and two more characters before "sound", so a deleted
    // record counts as no fault.
    EXPECT_EQ(mustRun({"check", path}).find("sound"), path.size() + 2);

    std::string copy = dir.file("copy.dbf");
    // The copy is made before pack, so it still carries the deleted row.
    mustRun({"copy", path, copy});
    mustRun({"pack", path});
    std::string packed = mustRun({"dump", path, "--deleted"});
    EXPECT_EQ(packed.find("plain"), std::string::npos);
    EXPECT_EQ(parseCsv(packed).size(), 3u);
    // The copy's tag-ordered dump hides its deleted row, so it equals the packed table's dump.
    EXPECT_EQ(mustRun({"dump", path, "--tag", "TITLE"}), mustRun({"dump", copy, "--tag", "TITLE"}));
    EXPECT_NE(mustRun({"dump", copy, "--deleted"}).find("\nT,plain,"), std::string::npos) << "copy keeps deleted";

    mustRun({"reindex", path});
    mustRun({"check", path});
    // The tag name matches regardless of case here too.
    mustRun({"tag", "delete", path, "title"});
    EXPECT_EQ(mustRun({"tag", "list", path}), "");
    std::string info = mustRun({"info", path});
    // After the packing and the tag delete, info shows two live records, no deleted ones and no
    // tags.
    for (const char *part : {"Records:       2 (2 live, 0 deleted)", "TITLE      C   30", "PRICE      N    8 2",
                             "NOTES      M   10", "Tags:          0", "Code page:     UTF-8"})
        EXPECT_NE(info.find(part), std::string::npos) << part << "\n" << info;
}

// check recomputes every key: a record changed behind the engine's back (its
// bytes edited in place, the index not told) is reported, and so is a memo
// pointer past the end of the memo file.
TEST(Dbftool, CheckFindsKeysAndMemosThatDisagree)
{
    struct Case {
        const char *name;
        // Offsets count from record 2's deletion flag. TITLE starts at 1, and NOTES starts at 48,
        // after TITLE 30, PRICE 8, BOUGHT 8 and OWNED 1.
        size_t offsetInRecord2; // from the deletion flag
        std::string bytes;
        // An empty report matches any output, which leaves the exit code and the word "found" as
        // the checks.
        const char *report;
    } cases[] = {
        {"title changed in place", 1, "Aardvark", "tag TITLE: record 2"},
        {"memo pointer past the end", 1 + 30 + 8 + 8 + 1, "    999999", ""},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        TempDir dir;
        dir.allowDamagedTables();
        std::string path = makeTitles(dir);
        mustRun({"tag", "add", path, "TITLE", "UPPER(TITLE)"});
        // A clean check before the edit shows that the later report comes from the edited bytes.
        ASSERT_EQ(dbftool({"check", path}).exitCode, 0);

        std::string data = readFile(path);
        // The header and record lengths are little-endian 16-bit values at bytes 8 and 10, so
        // record 2 begins at headerLength + recordLength.
        size_t headerLength = uint8_t(data[8]) | size_t(uint8_t(data[9])) << 8;
        size_t recordLength = uint8_t(data[10]) | size_t(uint8_t(data[11])) << 8;
        data.replace(headerLength + recordLength + k.offsetInRecord2, k.bytes.size(), k.bytes);
        writeFile(path, data);

        RunResult r = dbftool({"check", path});
        EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
        EXPECT_NE(r.out.find(k.report), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("found"), std::string::npos) << r.out;
    }
}

TEST(Dbftool, ErrorsAreOneClearLineAndANonZeroExit)
{
    TempDir dir;
    std::string path = makeTitles(dir);
    std::string missing = dir.file("missing.dbf");
    copyFixture("py_titles", dir.path()); // code page 1252
    std::string cp1252 = dir.file("py_titles.dbf");
    // Exit code 2 marks misuse of the command line, and 1 marks a failure on the table or its
    // input. Every error is a single line that starts with "dbftool: ".
    struct Case {
        std::vector<std::string> args;
        std::string input;
        int exitCode;
        std::string message;
    } cases[] = {
        {{"frobnicate"}, "", 2, "unknown command frobnicate"},
        {{"info", missing}, "", 1, "missing.dbf"},
        {{"create", dir.file("n.dbf"), "A:Q:3"}, "", 2, "unknown type Q"},
        {{"create", dir.file("n.dbf"), "A:D:8"}, "", 2, "takes no width"},
        {{"create", dir.file("n.dbf"), "A:C"}, "", 2, "needs a width"},
        {{"create", path, "A:C:3"}, "", 1, ""},
        {{"dump", path, "--from", "A"}, "", 2, "--from and --to need --tag"},
        {{"dump", path, "--tag", "NOPE"}, "", 1, ""},
        {{"append", path, "-"}, "TITLE,NOPE\nx,y\n", 1, "no field \"NOPE\""},
        {{"append", path, "-"}, "TITLE,TITLE\nx,y\n", 1, "named twice"},
        {{"append", path, "-"}, "TITLE,BOUGHT\nok,2020-01-01\nbad,2020-13-45\n", 1,
         "CSV line 3: field BOUGHT: \"2020-13-45\" is not a date"},
        {{"append", path, "-"}, "TITLE,PRICE\nx,12,5\n", 1, "CSV line 2: 3 values for 2 fields"},
        {{"append", path, "-"}, "TITLE,PIC\nx,@@@\n", 1, "not base64"},
        {{"append", path, "-"}, "TITLE,PRICE\nx,abc\n", 1, "is not a number"},
        {{"append", path, "-"}, "TITLE\n\"open\n", 1, "not closed"},
        {{"append", path, "-"}, "TITLE\n" + std::string(31, 'x') + "\n", 1, "CSV line 2"},
        {{"append", path, "-"}, "", 1, "header line"},
        {{"append", cp1252, "-"}, "TITLE\nCafé 日本\n", 1, "TITLE"},
        {{"tag", "add", path, "BAD", "UPPER(NOSUCH)"}, "", 1, ""},
        {{"tag", "delete", path, "NOPE"}, "", 1, ""},
        {{"tag", "frob", path}, "", 2, "unknown tag command"},
        {{"pack"}, "", 2, "usage"},
    };
    for (const Case &k : cases) {
        std::string joined;
        for (const auto &a : k.args)
            joined += a + " ";
        SCOPED_TRACE(joined);
        RunResult r = dbftool(k.args, k.input);
        EXPECT_EQ(r.exitCode, k.exitCode) << r.err;
        EXPECT_EQ(r.err.rfind("dbftool: ", 0), 0u) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        // An empty message matches any text.
        EXPECT_NE(r.err.find(k.message), std::string::npos) << r.err;
    }
    // The failed appends kept what came before the bad line and nothing after.
    std::string out = mustRun({"dump", path});
    EXPECT_EQ(parseCsv(out).size(), 1u + 3 + 1) << out;
    EXPECT_NE(out.find("\r\nok,"), std::string::npos) << out;
    // The fixture's three rows are all that remain after the refused append.
    EXPECT_EQ(parseCsv(mustRun({"dump", cp1252})).size(), 1u + 3) << "text the code page cannot hold is refused";

    // --help succeeds and prints usage on stdout.
    RunResult help = dbftool({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.out.find("usage: dbftool"), std::string::npos);
}

// A journal left beside a table that names files elsewhere is refused: every
// command works on the table as it is, says what it refused, and no other
// file is renamed, replaced or deleted.
TEST(Dbftool, HostileJournalIsRefusedAndTouchesNothing)
{
    TempDir dir, elsewhere;
    const std::string path = makeTitles(dir);
    // Both files sit in another directory. The journal names a rename of spare onto victim and
    // then a delete of victim.
    const std::string victim = elsewhere.file("victim.txt"), spare = elsewhere.file("x.qbnew");
    writeFile(victim, "precious");
    writeFile(spare, "attacker's bytes");
    const std::string journal = "QBSWITCH 2\nrename\t" + spare + "\t" + victim + "\t-\t-\ndelete\t" + victim + "\t-\n";
    for (const char *cmd : {"info", "dump", "pack"}) {
        SCOPED_TRACE(cmd);
        // The journal is written anew each round because a refused journal is moved aside,
        // unchanged, to titles.qbswitch.bad. That copy is then removed before the next command.
        writeFile(dir.file("titles.qbswitch"), journal);
        RunResult r = dbftool({cmd, path});
        // The refusal is only a warning on stderr, and the command itself still succeeds.
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_NE(r.err.find("was not carried out"), std::string::npos) << r.err;
        EXPECT_EQ(readFile(victim), "precious");
        EXPECT_EQ(readFile(spare), "attacker's bytes");
        EXPECT_EQ(readFile(dir.file("titles.qbswitch.bad")), journal);
        std::filesystem::remove(dir.file("titles.qbswitch.bad"));
    }
    // After pack the table still dumps a header and its three rows.
    EXPECT_EQ(parseCsv(mustRun({"dump", path})).size(), 4u);
}
