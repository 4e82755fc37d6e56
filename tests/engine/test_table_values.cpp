// Field values in and out: every type through a reopen, values that do not
// fit, code pages, and tables written by other programs.
#include "test_table_support.h"

#include <cstring>

using namespace qb::engine;
using namespace qb::engine::testing;

namespace {

// Builds a Decimal by dereferencing the parse result with no check, so callers pass only literals
// that parse.
Decimal dec(const char *s) { return *Decimal::parse(s); }

std::string binaryPicture()
{
    std::string b;
    // The step is 7, which is odd and so shares no factor with 256; the first 256 values of i*7
    // land on each byte value once, and 1300 bytes run that cycle five times and a little more.
    for (int i = 0; i < 1300; ++i)
        b += char(i * 7);   // every byte value, 0x00 and 0x1A included, past two blocks
    return b;
}

} // namespace

// Writes one record that fills each field type and a second left blank. The cursor closes when its
// block ends, and the table is then reopened read-only, so every check reads what was stored
// rather than the writing cursor's state.
TEST(TableValues, EveryTypeSurvivesAReopen)
{
    TempDir dir;
    const std::string path = dir.file("all.dbf");
    // In the parseFields spec form, C:12 is twelve bytes and N:12:2 is twelve characters with two
    // decimals. D, L, M and B give no width, so their FieldDescriptor width keeps its default.
    createTable(path, parseFields({"TITLE:C:12", "PRICE:N:12:2", "RATE:F:8:3", "BOUGHT:D", "OWNED:L",
                                   "NOTES:M", "PICTURE:B"}));
    const std::string notes = "Zeile 1 – Größe\r\nzweite Zeile ✓";
    {
        auto c = Cursor::open(path);
        c->append();
        c->setText("TITLE", "Ärger café");         // 12 bytes in UTF-8
        c->setDecimal("PRICE", dec("-1234567.891"));  // rounded to 2 places
        c->setText("RATE", "0.125");
        c->setDate("BOUGHT", julianFromYmd(2024, 2, 29));
        c->setLogical("OWNED", false);
        c->setText("NOTES", notes);
        c->writeBlob("PICTURE", binaryPicture());
        c->post();
        c->append();   // a second record left blank
        c->post();
    }
    auto c = Cursor::open(path, OpenMode::ReadOnly);
    ASSERT_EQ(c->recordCount(), 2u);
    EXPECT_EQ(c->getText("TITLE"), "Ärger café");
    // -1234567.891 rounded to two places is -1234567.89, eleven characters, which fits the width
    // of 12, so setDecimal accepted it.
    EXPECT_EQ(c->getDecimal("PRICE"), dec("-1234567.89"));
    EXPECT_EQ(c->getText("PRICE"), "-1234567.89");
    EXPECT_EQ(c->getDecimal("RATE"), dec("0.125"));
    EXPECT_EQ(c->getDate("BOUGHT"), julianFromYmd(2024, 2, 29));
    EXPECT_EQ(c->getText("BOUGHT"), "20240229");
    EXPECT_FALSE(c->getLogical("OWNED"));
    EXPECT_EQ(c->getText("OWNED"), "F");
    EXPECT_EQ(c->getText("NOTES"), notes);
    EXPECT_EQ(c->readBlob("PICTURE"), binaryPicture());
    EXPECT_EQ(c->getValue("TITLE").text, "Ärger café");   // padded to 12 bytes, here exactly full

    // On the blank record every field reports blank, and each typed getter returns its type's
    // empty value instead of throwing.
    ASSERT_TRUE(c->next());
    for (int f = 0; f < c->fieldCount(); ++f)
        EXPECT_TRUE(c->isBlank(f)) << f;
    EXPECT_EQ(c->getText("TITLE"), "");
    EXPECT_EQ(c->getDecimal("PRICE"), Decimal());
    EXPECT_EQ(c->getDate("BOUGHT"), 0);
    EXPECT_EQ(c->getText("OWNED"), "");
    EXPECT_EQ(c->readBlob("PICTURE"), "");
    // check() reports no findings after both records.
    EXPECT_TRUE(c->check().empty());
}

// Shortens the first memo and then clears the second, which is far longer. Neither edit may
// disturb the other record's memo, and a cleared memo reads as blank.
TEST(TableValues, EditingAMemoKeepsOtherMemosAndCanClearIt)
{
    TempDir dir;
    const std::string path = dir.file("m.dbf");
    createTable(path, parseFields({"N:C:2", "NOTES:M"}));
    auto c = Cursor::open(path);
    appendTexts(*c, {"a", "first memo"});
    appendTexts(*c, {"b", std::string(3000, 'x')});
    c->first();
    c->edit();
    EXPECT_EQ(c->getText("NOTES"), "first memo");
    c->setText("NOTES", "changed");
    EXPECT_EQ(c->getText("NOTES"), "changed");   // pending value visible before post
    c->post();
    c->next();
    EXPECT_EQ(c->getText("NOTES"), std::string(3000, 'x'));
    c->edit();
    // clearField inside edit leaves NOTES blank once posted, as the isBlank check further down
    // shows.
    c->clearField("NOTES");
    c->post();
    c->first();
    // Read again after moving away, so the value comes from the posted record rather than from the
    // edit in progress.
    EXPECT_EQ(c->getText("NOTES"), "changed");
    c->last();
    EXPECT_TRUE(c->isBlank("NOTES"));
    EXPECT_TRUE(c->check().empty());
}

// Each refused value throws InvalidArgument while the record is being appended. The sets after the
// loop show which inputs are cut or reformatted instead of refused.
TEST(TableValues, ValuesThatDoNotFitAreRefused)
{
    TempDir dir;
    const std::string path = dir.file("v.dbf");
    createTable(path, parseFields({"NAME:C:4", "QTY:N:5:1", "D:D", "L:L", "IMG:B"}));
    auto c = Cursor::open(path);
    c->append();
    struct Case { const char *field; std::string text; };
    const Case bad[] = {
        {"NAME", "abcde"},        // 5 bytes in a 4-byte field
        {"NAME", "abcé"},         // é takes 2 bytes: 5 in all
        {"QTY", "12345"},         // "12345.0" needs 7
        {"QTY", "12a"},           // not a number
        {"D", "20230230"},        // no such day
        {"D", "yesterday"},
        {"L", "maybe"},
        {"IMG", "text"},          // binary fields take bytes only
    };
    for (const auto &b : bad) {
        expectError(ErrorCode::InvalidArgument, [&] { c->setText(b.field, b.text); });
    }
    expectError(ErrorCode::InvalidArgument, [&] { c->setDecimal("QTY", dec("-9999.96")); });   // rounds to -10000.0
    // Trailing blanks beyond the width are not content; cutting keeps whole characters.
    c->setText("NAME", "abcd   ");
    EXPECT_EQ(c->getText("NAME"), "abcd");
    // A true third argument makes setText cut instead of refuse. "abcé" is five bytes, and keeping
    // four would split é, so the whole é goes and "abc" remains.
    c->setText("NAME", "abcé", true);
    EXPECT_EQ(c->getText("NAME"), "abc");
    // é, é and € take 2, 2 and 3 bytes. The two é fill exactly four bytes, and € is dropped whole.
    c->setText("NAME", "éé€", true);
    EXPECT_EQ(c->getText("NAME"), "éé");
    // 999.94 rounds to 999.9, five characters with one decimal, so it fits N:5:1, unlike -9999.96
    // above.
    c->setDecimal("QTY", dec("999.94"));
    EXPECT_EQ(c->getText("QTY"), "999.9");
    // Dates also accept the dashed ISO form, besides the eight-digit form that getText returns.
    c->setText("D", "2023-02-28");
    EXPECT_EQ(c->getDate("D"), julianFromYmd(2023, 2, 28));
    c->post();
    // post ends the append, so a further set without edit() fails with State. An unknown field
    // name fails with NotFound even for a read.
    expectError(ErrorCode::State, [&] { c->setText("NAME", "x"); });   // not in edit state
    expectError(ErrorCode::NotFound, [&] { c->getText("NOPE"); });
}

// In a Cp1252 table, text is converted on the way in and out. Characters the code page holds are
// stored as its single bytes. Any other character is refused with Encoding and a message that
// names the field and the character.
TEST(TableValues, Cp1252TableStoresItsOwnBytesAndRefusesOthers)
{
    TempDir dir;
    const std::string path = dir.file("w.dbf");
    CreateOptions o;
    o.codePage = CodePage::Cp1252;
    createTable(path, parseFields({"TITLE:C:10", "NOTES:M"}), o);
    auto c = Cursor::open(path);
    EXPECT_EQ(c->codePage(), CodePage::Cp1252);
    c->append();
    c->setText("TITLE", "café €5");
    const std::string msg = expectError(ErrorCode::Encoding, [&] { c->setText("TITLE", "Ωmega"); });
    EXPECT_NE(msg.find("TITLE"), std::string::npos) << msg;
    EXPECT_NE(msg.find("Ω"), std::string::npos) << msg;
    expectError(ErrorCode::Encoding, [&] { c->setText("NOTES", "漢字"); });
    c->setText("NOTES", "Grüße");
    c->post();
    c.reset();

    const std::string dbf = readBytes(path);
    EXPECT_EQ(uint8_t(dbf[29]), 0x03);   // language driver: Windows ANSI
    const size_t h = le16At(dbf, 8);
    // Record data starts at the header length from bytes 8–9, plus one byte for the deletion flag.
    // TITLE is the first field, so these seven bytes are its converted text.
    EXPECT_EQ(dbf.substr(h + 1, 7), "caf\xE9 \x80" "5");
    auto r = Cursor::open(path, OpenMode::ReadOnly);
    EXPECT_EQ(r->getText("TITLE"), "café €5");
    EXPECT_EQ(r->getText("NOTES"), "Grüße");
    // readBlob returns the stored bytes unconverted, while getText turns them back into UTF-8.
    EXPECT_EQ(r->readBlob("NOTES"), "Gr\xFC\xDF" "e");
}

namespace {

// A dBase III table with a cp437 language driver and a dBase III memo (text
// ended by 1A 1A), as older programs write them.
void writeDBase3(const std::string &dbfPath, const std::string &dbtPath, uint32_t headerCount, int records)
{
    // The 32-byte main header; any byte not set below stays zero.
    std::string h(32, '\0');
    h[0] = char(0x83);
    h[1] = 95; h[2] = 7; h[3] = 1;
    h[4] = char(headerCount);
    // Record length: one deletion-flag byte plus the widths of NAME (8), MEMO (10) and QTY (5), 24
    // bytes.
    const int recLen = 1 + 8 + 10 + 5;
    // Header length: the main header, three 32-byte field descriptors and the terminator byte, 129
    // bytes. It is stored little-endian in bytes 8 and 9.
    const int hdrLen = 32 + 3 * 32 + 1;
    h[8] = char(hdrLen); h[9] = char(hdrLen >> 8);
    h[10] = char(recLen);
    h[29] = 0x01;
    // Each descriptor is 32 bytes: the name zero-padded from byte 0, the type letter at 11, the
    // width at 16 and the decimals at 17.
    auto desc = [](const char *name, char type, int width, int decimals) {
        std::string d(32, '\0');
        std::memcpy(d.data(), name, std::strlen(name));
        d[11] = type;
        d[16] = char(width);
        d[17] = char(decimals);
        return d;
    };
    h += desc("NAME", 'C', 8, 0) + desc("MEMO", 'M', 10, 0) + desc("QTY", 'N', 5, 1);
    // 0x0D ends the descriptor list.
    h += '\x0D';
    // Each record starts with its deletion flag: blank for a live record, '*' for the deleted
    // second one. Only the first record's memo column holds a block number, 1, as ten digits.
    const std::string recs[] = {std::string(" M\x81ller  ") + "0000000001" + "  2.5",
                                std::string("*gone    ") + "          " + "     ",
                                std::string(" plain   ") + "          " + " -1.0"};
    // records picks how many of the three rows are written, so it must not exceed three.
    for (int i = 0; i < records; ++i)
        h += recs[i];
    // 0x1A marks the end of the record data.
    h += '\x1A';
    writeBytes(dbfPath, h);
    // The memo file's first 512-byte block is its header. Its leading little-endian word holds the
    // next free block, 2.
    std::string m(512, '\0');
    m[0] = 2;
    // Block 1, at offset 512, holds text ended by two 0x1A bytes, the dBase III form with no block
    // mark.
    m += std::string("Stra\xE1" "e\r\nline two") + "\x1A\x1A";
    // Padding to 1024 completes block 1, so the next free block, 2, starts exactly at the end of
    // the file.
    m.resize(1024, '\0');
    writeBytes(dbtPath, m);
}

} // namespace

// A hand-made dBase III table opened read-only. The language-driver byte selects cp437, no tags
// are reported, and the deleted record is skipped while browsing.
TEST(TableValues, ReadsDBase3TablesInTheirCodePage)
{
    TempDir dir;
    writeDBase3(dir.file("OLD.DBF"), dir.file("OLD.DBT"), 3, 3);
    auto c = Cursor::open(dir.file("old.dbf"), OpenMode::ReadOnly);   // found without regard to case
    EXPECT_EQ(c->codePage(), CodePage::Cp437);
    EXPECT_TRUE(c->tags().empty());
    EXPECT_EQ(c->recordCount(), 2u);   // the deleted record is hidden
    EXPECT_EQ(c->getText("NAME"), "Müller");
    // The memo text ends at the 1A 1A mark, and its bytes come back as UTF-8.
    EXPECT_EQ(c->getText("MEMO"), "Straße\r\nline two");
    EXPECT_EQ(c->getDecimal("QTY"), dec("2.5"));
    ASSERT_TRUE(c->next());
    EXPECT_EQ(c->getText("NAME"), "plain");
    EXPECT_EQ(c->getDecimal("QTY"), dec("-1"));
    EXPECT_FALSE(c->next());
    EXPECT_TRUE(c->eof());
}

TEST(TableValues, TruncatedTableOpensWithItsWholeRecords)
{
    TempDir dir;
    // The header claims 1000 records; the file holds three and a half.
    writeDBase3(dir.file("cut.dbf"), dir.file("cut.dbt"), 1000, 3);
    std::string bytes = readBytes(dir.file("cut.dbf"));
    // pop_back removes the 0x1A end mark, so " half" follows the third record directly: five
    // bytes, short of the 24-byte record length.
    bytes.pop_back();
    bytes += " half";
    writeBytes(dir.file("cut.dbf"), bytes);
    auto c = Cursor::open(dir.file("cut.dbf"));
    // Only whole 24-byte records count as physical records; the five-byte fragment does not.
    EXPECT_EQ(c->info().physicalRecords, 3u);
    // Three physical records, one of them deleted, leave two visible.
    EXPECT_EQ(c->recordCount(), 2u);
    EXPECT_FALSE(c->check().empty());   // the header count is reported
    // Appending goes after the whole records and repairs the count.
    appendTexts(*c, {"new"});
    // Three whole records plus the new one give a header count of 4.
    EXPECT_EQ(c->info().headerRecords, 4u);
    // Column 0 is NAME. The deleted record stays hidden, and the appended one comes last.
    EXPECT_EQ(column(*c, 0), (std::vector<std::string> {"Müller", "plain", "new"}));
}

TEST(TableValues, DamagedMemoPointerIsAnErrorNotACrash)
{
    TempDir dir;
    // Without this, the TempDir destructor would run the soundness check on the table this test
    // damages.
    dir.allowDamagedTables();
    const std::string path = dir.file("bad.dbf");
    createTable(path, parseFields({"NOTES:M"}));
    auto c = Cursor::open(path);
    appendTexts(*c, {"something"});
    c.reset();
    std::string bytes = readBytes(path);
    const size_t h = le16At(bytes, 8);
    // NOTES is the only field, so the ten bytes after the deletion flag are its memo block number,
    // written right-aligned as digits.
    bytes.replace(h + 1, 10, "    999999");   // far past the end of the memo file
    writeBytes(path, bytes);
    c = Cursor::open(path);
    // Reading through the bad pointer throws Corrupt instead of reading outside the memo file, and
    // check reports exactly one finding for it.
    expectError(ErrorCode::Corrupt, [&] { c->getText("NOTES"); });
    EXPECT_EQ(c->check().size(), 1u);
    // A chain whose length runs past the end of the file.
    bytes.replace(h + 1, 10, "         1");
    // Points the record back at block 1, so the memo file damaged next is what gets read.
    writeBytes(path, bytes);
    std::string dbt = readBytes(dir.file("bad.dbt"));
    // Bytes 516–519 follow the block's four-byte mark at 512. Set little-endian to 0x7FFFFFFF,
    // they claim far more data than the file holds.
    dbt[516] = '\xFF'; dbt[517] = '\xFF'; dbt[518] = '\xFF'; dbt[519] = '\x7F';
    writeBytes(dir.file("bad.dbt"), dbt);
    c = Cursor::open(path);
    expectError(ErrorCode::Corrupt, [&] { c->readBlob("NOTES"); });
}

// A dBase IV memo block that lost its FF FF 08 00 mark is damaged: it is
// never read as dBase III text running on into the memos after it.
TEST(TableValues, MemoBlockWithoutItsSignatureIsDamaged)
{
    TempDir dir;
    dir.allowDamagedTables();
    const std::string path = dir.file("bad.dbf");
    createTable(path, parseFields({"NO:N:3", "NOTES:M"}));
    {
        auto c = Cursor::open(path);
        for (int i = 1; i <= 3; ++i)
            appendTexts(*c, {std::to_string(i), "memo " + std::to_string(i)});
    }
    std::string dbt = readBytes(dir.file("bad.dbt"));
    // Each short memo fits in one block, so record 1's memo is at 512 and record 2's at 1024. The
    // assert confirms the mark is there before it is blanked.
    ASSERT_EQ(dbt.substr(1024, 4), std::string("\xFF\xFF\x08\x00", 4));   // record 2's block
    dbt.replace(1024, 4, "    ");
    writeBytes(dir.file("bad.dbt"), dbt);
    auto c = Cursor::open(path);
    EXPECT_EQ(c->getText("NOTES"), "memo 1");
    c->next();
    // The error message names the memo file.
    const std::string msg = expectError(ErrorCode::Corrupt, [&] { c->getText("NOTES"); });
    EXPECT_NE(msg.find("bad.dbt"), std::string::npos) << msg;
    expectError(ErrorCode::Corrupt, [&] { c->readBlob("NOTES"); });
    c->next();
    // Record 3's memo, in the block after the damaged one, still reads correctly.
    EXPECT_EQ(c->getText("NOTES"), "memo 3");
    // check finds only the one damaged block.
    EXPECT_EQ(c->check().size(), 1u);
    // Opening, reading and checking left the memo file byte for byte as written.
    EXPECT_EQ(readBytes(dir.file("bad.dbt")), dbt);
}

TEST(TableValues, NotADBaseFileIsCorrupt)
{
    TempDir dir;
    dir.allowDamagedTables();
    // The cases are an empty file, a file too short to hold a header, a header-sized run of one
    // byte value, and a 32-byte main header with nothing after it. Each must fail to open with
    // Corrupt.
    const std::string cases[] = {"", "short", std::string(64, '\xEE'),
                                 std::string("\x03\x60\x01\x01\x00\x00\x00\x00\x21\x00\x05\x00", 12) + std::string(20, '\0')};
    for (const auto &bytes : cases) {
        writeBytes(dir.file("x.dbf"), bytes);
        expectError(ErrorCode::Corrupt, [&] { Cursor::open(dir.file("x.dbf")); });
    }
    // A missing file is NotFound, not Corrupt.
    expectError(ErrorCode::NotFound, [&] { Cursor::open(dir.file("none.dbf")); });
}

// Gives the last record, which had no memo, a memo in a dBase III table.
TEST(TableValues, WritesMemosIntoDBase3MemoFilesInTheirLayout)
{
    TempDir dir;
    writeDBase3(dir.file("old.dbf"), dir.file("old.dbt"), 3, 3);
    {
        auto c = Cursor::open(dir.file("old.dbf"));
        c->last();
        c->edit();
        c->setText("MEMO", "neu");
        c->post();
    }
    const std::string dbt = readBytes(dir.file("old.dbt"));
    // The memo file grew by one 512-byte block: the new memo went into block 2, where the old file
    // ended.
    ASSERT_EQ(dbt.size(), 1536u);
    // The header's next free block moved from 2 to 3.
    EXPECT_EQ(le32At(dbt, 0), 3u);
    // The text is written in the dBase III form, ended by 1A 1A, with no block mark in front.
    EXPECT_EQ(dbt.substr(1024, 5), "neu\x1A\x1A");
    auto c = Cursor::open(dir.file("old.dbf"), OpenMode::ReadOnly);
    // The first record's memo in block 1 is untouched.
    EXPECT_EQ(c->getText("MEMO"), "Straße\r\nline two");
    c->last();
    EXPECT_EQ(c->getText("MEMO"), "neu");
    EXPECT_TRUE(c->check().empty());
}

namespace {

std::string be32(uint32_t v)
{
    return {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
}

// The value's bytes in host order; the record below uses it for the binary integer, currency,
// datetime, double and memo-pointer fields.
template <typename T>
std::string raw(T v)
{
    return std::string(reinterpret_cast<const char *>(&v), sizeof v);
}

// A Visual FoxPro table: 0x30 header with its 263-byte backlink, integer,
// currency, datetime and double fields, a memo pointer in 4 binary bytes and
// an .fpt memo file with 64-byte blocks.
void writeFoxPro(const std::string &dbfPath, const std::string &fptPath)
{
    struct F { const char *name; char type; int width, decimals; };
    const F fields[] = {{"NAME", 'C', 10, 0}, {"QTY", 'I', 4, 0}, {"PRICE", 'Y', 8, 4},
                        {"WHEN", 'T', 8, 0}, {"RATE", 'B', 8, 2}, {"NOTES", 'M', 4, 0}};
    // Header length: main header 32, six descriptors 192, terminator 1 and the 263-byte backlink,
    // 488 bytes. Record length: the flag plus the widths 10, 4, 8, 8, 8 and 4, 43 bytes.
    const int hdrLen = 32 + 6 * 32 + 1 + 263, recLen = 1 + 10 + 4 + 8 + 8 + 8 + 4;
    std::string h(32, '\0');
    h[0] = 0x30;
    h[1] = 124; h[2] = 5; h[3] = 6;
    h[4] = 1;
    // 488 needs both bytes: 232 in byte 8 and 1 in byte 9.
    h[8] = char(hdrLen & 0xFF); h[9] = char(hdrLen >> 8);
    h[10] = char(recLen);
    h[28] = 0x02;   // has a memo file
    h[29] = 0x03;   // Windows ANSI
    for (const auto &f : fields) {
        std::string d(32, '\0');
        std::memcpy(d.data(), f.name, std::strlen(f.name));
        d[11] = f.type;
        d[16] = char(f.width);
        d[17] = char(f.decimals);
        h += d;
    }
    h += '\x0D';
    h += std::string(263, '\0');
    // The single record holds the blank deletion flag, then NAME padded to 10 bytes and QTY as the
    // integer -42. PRICE is the 8-byte integer 123456, which the test expects to read back as
    // 12.3456 with its 4 decimals. WHEN is a day number followed by a zero word, RATE is a double,
    // and NOTES is block number 8.
    h += std::string(" Gr\xFC\xDF" "e     ") + raw<int32_t>(-42) + raw<int64_t>(123456) + raw<int32_t>(julianFromYmd(2024, 6, 1))
         + raw<int32_t>(0) + raw<double>(2.75) + raw<uint32_t>(8);
    h += '\x1A';
    writeBytes(dbfPath, h);
    // Memo header: next free block 9 big-endian, two unused bytes, then the block size 64
    // big-endian at offset 6. The header fills the first 512 bytes, which is eight blocks.
    std::string m = be32(9) + std::string(2, '\0') + std::string("\0\x40", 2);
    m.resize(512, '\0');
    // Block 8, at offset 512: a type word of 1 and a length of 5, both big-endian, followed by the
    // text.
    m += be32(1) + be32(5) + "notes";
    // Padding to 576 completes block 8, so block 9, the header's next free block, starts at the
    // end of the file.
    m.resize(576, '\0');
    writeBytes(fptPath, m);
}

} // namespace

TEST(TableValues, ReadsAndWritesVisualFoxProTables)
{
    const std::string kLong = "longer notes, past one 64-byte block of the memo file, in FoxPro's own layout";
    TempDir dir;
    writeFoxPro(dir.file("fox.dbf"), dir.file("fox.fpt"));
    {
        auto c = Cursor::open(dir.file("fox.dbf"));
        const auto &f = c->fields();
        ASSERT_EQ(f.size(), 6u);
        EXPECT_EQ((std::string {f[1].type, f[2].type, f[3].type, f[4].type, f[5].type}), "NNDFM");
        EXPECT_EQ(c->getText("NAME"), "Grüße");
        EXPECT_EQ(c->getDecimal("QTY"), Decimal::fromInteger(-42));
        EXPECT_EQ(c->getDecimal("PRICE"), dec("12.3456"));
        EXPECT_EQ(c->getDate("WHEN"), julianFromYmd(2024, 6, 1));
        EXPECT_EQ(c->getText("RATE"), "2.75");
        EXPECT_EQ(c->getText("NOTES"), "notes");
        // Edit and post write back an integer, a currency value and a memo longer than one 64-byte
        // block.
        c->edit();
        c->setDecimal("QTY", Decimal::fromInteger(7));
        c->setDecimal("PRICE", dec("-0.5"));
        c->setText("NOTES", kLong);
        c->post();
    }
    auto c = Cursor::open(dir.file("fox.dbf"), OpenMode::ReadOnly);
    EXPECT_EQ(c->getDecimal("QTY"), Decimal::fromInteger(7));
    EXPECT_EQ(c->getDecimal("PRICE"), dec("-0.5"));
    EXPECT_EQ(c->getText("NOTES"), kLong);
    const std::string fpt = readBytes(dir.file("fox.fpt"));
    // The new memo went to block 9, at 576, with type 1 and its length.
    EXPECT_EQ(fpt.substr(576, 8), be32(1) + be32(uint32_t(kLong.size())));
    // 77 bytes of text plus the 8-byte block header take two 64-byte blocks, 9 and 10, so the next
    // free block becomes 11.
    EXPECT_EQ(fpt.substr(0, 4), be32(11));
    EXPECT_TRUE(c->check().empty());
}
