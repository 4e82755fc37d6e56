// Code pages through the C library's converters: which code page a
// language-driver byte or a .cpg names, text both ways in single-byte and
// double-byte code pages, cutting at a character boundary.
#include "codepage.h"

#include <gtest/gtest.h>

using namespace qb::engine;

namespace {

TEST(CodePageIconv, DriverBytesAndCpgNames)
{
    const struct {
        uint8_t driver;
        CodePage cp;
    } drivers[] = {{0x01, CodePage::Cp437}, {0x02, CodePage::Cp850}, {0x57, CodePage::Cp1252},
                   {0x64, CodePage::Cp852}, {0x65, CodePage::Cp866}, {0x26, CodePage::Cp866},
                   {0x6B, CodePage::Cp857}, {0x24, CodePage::Cp860}, {0x66, CodePage::Cp865},
                   {0x7C, CodePage::Cp874}, {0x68, CodePage::Cp895}, {0x69, CodePage::Cp620},
                   {0xC8, CodePage::Cp1250}, {0xC9, CodePage::Cp1251}, {0xCB, CodePage::Cp1253},
                   {0xCC, CodePage::Cp1257}, {0x7B, CodePage::Cp932}, {0x4D, CodePage::Cp936},
                   {0x79, CodePage::Cp949}, {0x78, CodePage::Cp950}, {0x00, CodePage::Undeclared},
                   {0xF0, CodePage::Undeclared}};
    // Unknown bytes such as 0x00 and 0xF0 must give Undeclared.
    for (const auto &d : drivers)
        EXPECT_EQ(codePageOfDriver(d.driver), d.cp) << int(d.driver);
    // What we write names the same code page again.
    for (const auto &d : drivers) {
        // Several bytes can name one code page (0x65 and 0x26 both give Cp866), so the byte
        // written back may differ but must name the same page. Pages with no byte to write (0) are
        // skipped.
        if (d.cp != CodePage::Undeclared && driverOfCodePage(d.cp) != 0) {
            EXPECT_EQ(codePageOfDriver(driverOfCodePage(d.cp)), d.cp) << codePageName(d.cp);
        }
    }

    const struct {
        const char *text;
        CodePage cp;
    } cpgs[] = {{"UTF-8", CodePage::Utf8},       {"1251", CodePage::Cp1251},   {"ANSI 1250", CodePage::Cp1250},
                {"OEM 866\r\n", CodePage::Cp866}, {"cp852", CodePage::Cp852},   {"Windows-1257", CodePage::Cp1257},
                {"IBM437", CodePage::Cp437},     {"SJIS", CodePage::Cp932},    {"GBK", CodePage::Cp936},
                {"Big5", CodePage::Cp950},       {"88591", CodePage::Latin1},  {"KOI7", CodePage::Undeclared},
                {"", CodePage::Undeclared}};
    // The names differ in case, prefix and trailing "\r\n". An unknown name and the empty string
    // give Undeclared.
    for (const auto &c : cpgs)
        EXPECT_EQ(codePageOfCpg(c.text), c.cp) << c.text;
    // The text written for a .cpg must be read back as the same code page.
    EXPECT_EQ(codePageOfCpg(cpgText(CodePage::Cp1256)), CodePage::Cp1256);
}

TEST(CodePageIconv, TextBothWays)
{
    const struct {
        CodePage cp;
        std::string stored;
        std::string utf8;
    } cases[] = {
        {CodePage::Cp1251, "\xcf\xf0\xe8\xe2\xe5\xf2", "Привет"},
        {CodePage::Cp866, "\x8f\xe0\xa8\xa2\xa5\xe2", "Привет"},
        {CodePage::Cp850, "\xa5" "and\xa3 Gr\x94\xe1" "e", "Ñandú Größe"},
        {CodePage::Cp1250, "\xa3\xf3" "d\x9f", "Łódź"},
        {CodePage::Cp852, "\x9d\xa2" "d\xab", "Łódź"},
        {CodePage::Cp1253, "\xe1\xe2\xe3", "αβγ"},
        {CodePage::Cp1257, "\xe0\xe8", "ąč"},
        {CodePage::Cp857, "\xa7" "s", "ğs"},
        {CodePage::Cp932, "\x93\xfa\x96\x7b", "日本"},
        {CodePage::Cp936, "\xd6\xd0\xce\xc4", "中文"},
        {CodePage::Cp950, "\xa4\xa4\xa4\xe5", "中文"},
        {CodePage::Cp949, "\xc7\xd1\xb1\xdb", "한글"},
    };
    for (const auto &c : cases) {
        // Each case must decode to exactly the UTF-8 given and encode back to exactly the stored
        // bytes, covering single-byte and double-byte pages.
        EXPECT_EQ(decodeText(c.cp, c.stored), c.utf8) << codePageName(c.cp);
        std::string out, bad;
        EXPECT_TRUE(encodeText(c.cp, c.utf8, out, bad)) << codePageName(c.cp) << " " << bad;
        EXPECT_EQ(out, c.stored) << codePageName(c.cp);
    }
    // A character the code page cannot hold is named, never replaced.
    std::string out, bad;
    // The call fails and bad holds the character that could not be encoded, here the second one,
    // after the plain "a".
    EXPECT_FALSE(encodeText(CodePage::Cp1251, "a中", out, bad));
    EXPECT_EQ(bad, "中");
    EXPECT_FALSE(encodeText(CodePage::Cp932, "a€", out, bad));
    EXPECT_EQ(bad, "€");
    // Bytes a double-byte code page cannot read come out as U+FFFD.
    EXPECT_EQ(decodeText(CodePage::Cp932, "a\x81"), "a\xEF\xBF\xBD");
}

TEST(CodePageIconv, CutsAtCharacterBoundaries)
{
    const std::string sjis = "a\x93\xfa\x96\x7b";   // a, two double-byte characters
    // The limit of 4 falls inside the second double-byte character (bytes 3 and 4), so the cut
    // moves back to 3. A limit of 2 splits the first one (bytes 1 and 2), so the cut falls to 1.
    EXPECT_EQ(cutAtCharacter(CodePage::Cp932, sjis, 4), 3u);
    EXPECT_EQ(cutAtCharacter(CodePage::Cp932, sjis, 3), 3u);
    EXPECT_EQ(cutAtCharacter(CodePage::Cp932, sjis, 2), 1u);
    // In a single-byte code page every byte is a whole character, so the limit of 2 stands as
    // given.
    EXPECT_EQ(cutAtCharacter(CodePage::Cp1251, "\xcf\xf0\xe8", 2), 2u);
}

} // namespace
