// The bytes we write: a standard dBase reader must find a dBase IV table,
// its field descriptors, records, end mark and a dBase IV memo file.
#include "test_table_support.h"

using namespace qb::engine;
using namespace qb::engine::testing;

TEST(DbfLayout, TinyTableWithMemoHasDBaseIVBytes)
{
    TempDir dir;
    const std::string path = dir.file("tiny.dbf");
    createTable(path, parseFields({"name:C:5", "PRICE:N:6:2", "BORN:D", "OK:L", "NOTES:M"}));
    {
        auto c = Cursor::open(path);
        c->append();
        c->setText("NAME", "Ab");
        c->setText("PRICE", "-1.5");
        c->setDate("BORN", julianFromYmd(1999, 12, 31));
        c->setLogical("OK", true);
        c->setText("NOTES", "hello");
        c->post();
    }
    const std::string dbf = readBytes(path);
    ASSERT_GE(dbf.size(), 32u);
    EXPECT_EQ(uint8_t(dbf[0]), 0x8B);                     // dBase IV with memo
    EXPECT_EQ(le32At(dbf, 4), 1u);                        // record count
    const uint16_t headerLength = le16At(dbf, 8);
    const uint16_t recordLength = le16At(dbf, 10);
    EXPECT_EQ(headerLength, 32 + 5 * 32 + 1);
    EXPECT_EQ(recordLength, 1 + 5 + 6 + 8 + 1 + 10);
    EXPECT_EQ(uint8_t(dbf[28]), 0);                       // no production-index claim
    EXPECT_EQ(uint8_t(dbf[15]), 0);                       // not encrypted
    EXPECT_EQ(uint8_t(dbf[14]), 0);                       // no open transaction
    struct Desc { const char *name; char type; int width, decimals; };
    const Desc want[] = {{"NAME", 'C', 5, 0}, {"PRICE", 'N', 6, 2}, {"BORN", 'D', 8, 0}, {"OK", 'L', 1, 0},
                         {"NOTES", 'M', 10, 0}};
    for (int i = 0; i < 5; ++i) {
        const size_t at = 32 + 32 * size_t(i);
        EXPECT_EQ(std::string(dbf.c_str() + at), want[i].name);
        EXPECT_EQ(dbf[at + 11], want[i].type);
        EXPECT_EQ(uint8_t(dbf[at + 16]), want[i].width);
        EXPECT_EQ(uint8_t(dbf[at + 17]), want[i].decimals);
    }
    EXPECT_EQ(dbf[32 + 5 * 32], '\x0D');
    ASSERT_EQ(dbf.size(), size_t(headerLength) + recordLength + 1);
    const std::string rec = dbf.substr(headerLength, recordLength);
    EXPECT_EQ(rec.substr(0, 31), std::string(" Ab    -1.5019991231T") + "         1");
    EXPECT_EQ(dbf.back(), '\x1A');

    const std::string dbt = readBytes(dir.file("tiny.dbt"));
    ASSERT_EQ(dbt.size(), 1024u);                          // header block + one memo block
    EXPECT_EQ(le32At(dbt, 0), 2u);                        // next free block
    EXPECT_EQ(le16At(dbt, 20), 512u);                     // block size
    EXPECT_EQ(dbt.substr(512, 4), std::string("\xFF\xFF\x08\x00", 4));
    EXPECT_EQ(le32At(dbt, 516), 8u + 5u);                 // length with its 8 header bytes
    EXPECT_EQ(dbt.substr(520, 5), "hello");

    EXPECT_EQ(readBytes(dir.file("tiny.cpg")), "UTF-8");
    EXPECT_TRUE(std::filesystem::exists(dir.file("tiny.mdx")));
}

TEST(DbfLayout, TableWithoutMemoFieldsIsPlainDBaseAndHasNoMemoFile)
{
    TempDir dir;
    const std::string path = dir.file("PLAIN.DBF");
    createTable(path, parseFields({"A:C:3"}));
    const std::string dbf = readBytes(path);
    EXPECT_EQ(uint8_t(dbf[0]), 0x03);
    EXPECT_EQ(le32At(dbf, 4), 0u);
    EXPECT_EQ(dbf.size(), size_t(32 + 32 + 1 + 1));
    EXPECT_EQ(dbf.back(), '\x1A');
    EXPECT_FALSE(std::filesystem::exists(dir.file("PLAIN.DBT")));
    // Sibling files take the case of the table's extension.
    EXPECT_TRUE(std::filesystem::exists(dir.file("PLAIN.MDX")));
    EXPECT_TRUE(std::filesystem::exists(dir.file("PLAIN.CPG")));
}

TEST(DbfLayout, DeletionSetsTheFlagByteOnly)
{
    TempDir dir;
    const std::string path = dir.file("t.dbf");
    createTable(path, parseFields({"A:C:3"}));
    auto c = Cursor::open(path);
    appendTexts(*c, {"x"});
    appendTexts(*c, {"y"});
    c->first();
    c->deleteRecord();
    const std::string dbf = readBytes(path);
    const size_t h = le16At(dbf, 8);
    EXPECT_EQ(dbf.substr(h, 8), "*x   y  ");
    EXPECT_EQ(le32At(dbf, 4), 2u);   // the record stays until a pack
}

TEST(DbfLayout, BadDescriptorsAreRefused)
{
    TempDir dir;
    const std::vector<std::vector<std::string>> cases = {
        {},                              // no fields
        {"1A:C:3"},                      // name must begin with a letter
        {"ELEVENCHARS:C:3"},             // too long a name
        {"A:C:3", "a:N:4"},              // duplicate (names are upper-cased)
        {"A:C:0"}, {"A:C:255"},          // character widths
        {"A:N:21"}, {"A:N:5:4"},         // numeric widths and decimals
        {"A:X:3"},                       // unknown type
    };
    for (const auto &fieldSpec : cases) {
        expectError(ErrorCode::InvalidArgument, [&] { createTable(dir.file("bad.dbf"), parseFields(fieldSpec)); });
        EXPECT_FALSE(std::filesystem::exists(dir.file("bad.dbf")));
    }
    createTable(dir.file("ok.dbf"), parseFields({"A:C:3"}));
    expectError(ErrorCode::InvalidArgument, [&] { createTable(dir.file("OK.DBF"), parseFields({"B:C:3"})); });
    CreateOptions replace;
    replace.replace = true;
    createTable(dir.file("ok.dbf"), parseFields({"B:C:4"}), replace);
    EXPECT_EQ(Cursor::open(dir.file("ok.dbf"))->fields().at(0).name, "B");
}
