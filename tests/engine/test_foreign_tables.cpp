// Tables other programs write: dBase 7 (read only), field names in mixed
// case, a table with no fields, text in the code page the language driver
// names.
#include "foreign_dbf.h"
#include "table.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

using namespace qb::engine;

namespace {

class ForeignTables : public ::testing::Test {
protected:
    void SetUp() override
    {
        char tmpl[] = "/tmp/qb_foreign_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    std::string dir;
};

TEST_F(ForeignTables, DBase7IsReadNotWritten)
{
    // The timestamp field is filled with the Julian day plus half a day, in milliseconds (86400000
    // per day); getDate must still return the day itself.
    const JulianDay day = julianFromYmd(2001, 2, 3);
    const double stamp = (double(day) + 0.5) * 86400000.0;
    const std::string path = dir + "/seven.dbf";
    // The second record holds an empty title and eight zero bytes for the timestamp, which must
    // read back as a blank field.
    foreign::Write(path, foreign::Table(0x04, 0x57,
                                        {{"Title of the program", 'C', 20},
                                         {"Count", 'I', 4},
                                         {"Auto", '+', 4},
                                         {"Price", 'O', 8, 2},
                                         {"Stamp", '@', 8}},
                                        {{"Caf\xe9", foreign::Long7(42), foreign::Long7(1), foreign::Double7(3.25),
                                          foreign::Double7(stamp)},
                                         {"", foreign::Long7(-5), foreign::Long7(2), foreign::Double7(-1234.5),
                                          std::string(8, '\0')}}));
    // Opening for shared writing must fail; only a read-only open is allowed for this table.
    EXPECT_THROW(Cursor::open(path, OpenMode::Shared), EngineError);
    auto c = Cursor::open(path, OpenMode::ReadOnly);
    ASSERT_EQ(c->fieldCount(), 5);
    EXPECT_EQ(c->fields()[0].name, "Title of the program");
    // Field lookup ignores case: the upper-case name finds the field stored in mixed case.
    EXPECT_EQ(c->fieldIndex("TITLE OF THE PROGRAM"), 0);
    // The double field is reported as type 'N' and the timestamp field as type 'D'.
    EXPECT_EQ(c->fields()[3].type, 'N');
    EXPECT_EQ(c->fields()[4].type, 'D');
    ASSERT_TRUE(c->first());
    EXPECT_EQ(c->getText(0), "Caf\xc3\xa9");   // cp1252 from the language driver
    // The integer and autoincrement fields read back as plain decimal text.
    EXPECT_EQ(c->getText("count"), "42");
    EXPECT_EQ(c->getText("AUTO"), "1");
    EXPECT_EQ(c->getText("Price"), "3.25");
    EXPECT_EQ(c->getDate("Stamp"), day);
    ASSERT_TRUE(c->next());
    EXPECT_EQ(c->getDecimal(1).truncated(), -5);
    // The double -1234.5 comes back with two decimals, the field's declared 2.
    EXPECT_EQ(c->getText(3), "-1234.50");
    EXPECT_TRUE(c->isBlank(4));
    EXPECT_EQ(c->getText(4), "");
    EXPECT_FALSE(c->next());
}

TEST_F(ForeignTables, NoFieldsIsAnEmptyTable)
{
    const std::string path = dir + "/none.dbf";
    // A header with no field descriptors and no records must still open, with zero fields, zero
    // records and no first record.
    foreign::Write(path, foreign::Table(0x03, 0x00, {}, {}));
    auto c = Cursor::open(path, OpenMode::ReadOnly);
    EXPECT_EQ(c->fieldCount(), 0);
    EXPECT_EQ(c->recordCount(), 0u);
    EXPECT_FALSE(c->first());
}

TEST_F(ForeignTables, MixedCaseNamesKeptAndFound)
{
    const std::string path = dir + "/mixed.dbf";
    foreign::Write(path, foreign::Table(0x03, 0xC9, {{"Name", 'C', 10}, {"qty", 'N', 5}},
                                        {{"\xcf\xf0\xe8\xe2\xe5\xf2", "   12"}}));
    // Names keep their stored case, while lookups such as NAME and Qty match regardless of case.
    auto c = Cursor::open(path, OpenMode::ReadOnly);
    EXPECT_EQ(c->fields()[0].name, "Name");
    EXPECT_EQ(c->fields()[1].name, "qty");
    // The code page comes from the table's language driver, and text is converted from it when
    // read.
    EXPECT_EQ(c->codePage(), CodePage::Cp1251);
    ASSERT_TRUE(c->first());
    EXPECT_EQ(c->getText("NAME"), "Привет");
    EXPECT_EQ(c->getDecimal("Qty").truncated(), 12);
}

} // namespace
