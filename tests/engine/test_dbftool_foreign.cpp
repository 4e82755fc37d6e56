// dbftool on tables other programs wrote: a dBase 7 table dumps with its long
// field names and binary fields; a table whose memo file is missing dumps
// its other fields and says how many memo values were lost.
#include "engine_test_util.h"
#include "foreign_dbf.h"

#include <gtest/gtest.h>

using namespace qb::enginetest;

namespace {

TEST(DbftoolForeign, DumpsDBase7)
{
    TempDir dir;
    const std::string path = dir.file("seven.dbf");
    foreign::Write(path, foreign::Table(0x04, 0x57,
                                        {{"Long field name", 'C', 12}, {"N", '+', 4}, {"P", 'O', 8, 2}, {"When", '@', 8}},
                                        {{"Caf\xe9", foreign::Long7(7), foreign::Double7(2.5),
                                          foreign::Double7(2451944.5 * 86400000.0)}}));
    const RunResult r = dbftool({"dump", path});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "Long field name,N,P,When\r\nCaf\xc3\xa9,7,2.50,2001-02-03\r\n");
}

TEST(DbftoolForeign, DumpWithoutMemoFileCountsLostMemos)
{
    TempDir dir;
    dir.allowDamagedTables();
    const std::string path = dir.file("nomemo.dbf");
    foreign::Write(path, foreign::Table(0x83, 0x03, {{"NAME", 'C', 10}, {"NOTE", 'M', 10}},
                                        {{"a", "         1"}, {"b", "         2"}, {"c", ""}}));
    const RunResult r = dbftool({"dump", path});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "NAME,NOTE\r\na,\r\nb,\r\nc,\r\n");
    EXPECT_NE(r.err.find("2 memo values could not be read"), std::string::npos) << r.err;
    const RunResult info = dbftool({"info", path});
    EXPECT_NE(info.out.find("Memo file:     missing (the memo fields cannot be read)"), std::string::npos) << info.out;
}

} // namespace
