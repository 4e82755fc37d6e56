#include "codepage.h"

#include <algorithm>
#include <cctype>

namespace qb::engine {

namespace {

// Unicode code points of the bytes 0x80..0xFF; bytes a code page leaves
// undefined read as the C1 control of the same number, so they survive a
// read and write back unchanged.
const uint16_t kCp437High[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};
const uint16_t kCp850High[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00F8, 0x00A3, 0x00D8, 0x00D7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x00AE, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x00C1, 0x00C2, 0x00C0,
    0x00A9, 0x2563, 0x2551, 0x2557, 0x255D, 0x00A2, 0x00A5, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x00E3, 0x00C3,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x00A4,
    0x00F0, 0x00D0, 0x00CA, 0x00CB, 0x00C8, 0x0131, 0x00CD, 0x00CE,
    0x00CF, 0x2518, 0x250C, 0x2588, 0x2584, 0x00A6, 0x00CC, 0x2580,
    0x00D3, 0x00DF, 0x00D4, 0x00D2, 0x00F5, 0x00D5, 0x00B5, 0x00FE,
    0x00DE, 0x00DA, 0x00DB, 0x00D9, 0x00FD, 0x00DD, 0x00AF, 0x00B4,
    0x00AD, 0x00B1, 0x2017, 0x00BE, 0x00B6, 0x00A7, 0x00F7, 0x00B8,
    0x00B0, 0x00A8, 0x00B7, 0x00B9, 0x00B3, 0x00B2, 0x25A0, 0x00A0,
};
const uint16_t kCp1252High[128] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
    0x00A0, 0x00A1, 0x00A2, 0x00A3, 0x00A4, 0x00A5, 0x00A6, 0x00A7,
    0x00A8, 0x00A9, 0x00AA, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x00AF,
    0x00B0, 0x00B1, 0x00B2, 0x00B3, 0x00B4, 0x00B5, 0x00B6, 0x00B7,
    0x00B8, 0x00B9, 0x00BA, 0x00BB, 0x00BC, 0x00BD, 0x00BE, 0x00BF,
    0x00C0, 0x00C1, 0x00C2, 0x00C3, 0x00C4, 0x00C5, 0x00C6, 0x00C7,
    0x00C8, 0x00C9, 0x00CA, 0x00CB, 0x00CC, 0x00CD, 0x00CE, 0x00CF,
    0x00D0, 0x00D1, 0x00D2, 0x00D3, 0x00D4, 0x00D5, 0x00D6, 0x00D7,
    0x00D8, 0x00D9, 0x00DA, 0x00DB, 0x00DC, 0x00DD, 0x00DE, 0x00DF,
    0x00E0, 0x00E1, 0x00E2, 0x00E3, 0x00E4, 0x00E5, 0x00E6, 0x00E7,
    0x00E8, 0x00E9, 0x00EA, 0x00EB, 0x00EC, 0x00ED, 0x00EE, 0x00EF,
    0x00F0, 0x00F1, 0x00F2, 0x00F3, 0x00F4, 0x00F5, 0x00F6, 0x00F7,
    0x00F8, 0x00F9, 0x00FA, 0x00FB, 0x00FC, 0x00FD, 0x00FE, 0x00FF,
};

const uint16_t *highTable(CodePage cp)
{
    switch (cp) {
    case CodePage::Cp437: return kCp437High;
    case CodePage::Cp850: return kCp850High;
    case CodePage::Cp1252: return kCp1252High;
    default: return nullptr;
    }
}

void appendUtf8(std::string &out, uint32_t c)
{
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

// Decodes one UTF-8 character at s[i]; returns its length, 0 when invalid.
size_t nextUtf8(std::string_view s, size_t i, uint32_t &c)
{
    const auto b0 = uint8_t(s[i]);
    if (b0 < 0x80) {
        c = b0;
        return 1;
    }
    size_t n;
    uint32_t min;
    if ((b0 & 0xE0) == 0xC0) { n = 2; c = b0 & 0x1F; min = 0x80; }
    else if ((b0 & 0xF0) == 0xE0) { n = 3; c = b0 & 0x0F; min = 0x800; }
    else if ((b0 & 0xF8) == 0xF0) { n = 4; c = b0 & 0x07; min = 0x10000; }
    else return 0;
    if (i + n > s.size())
        return 0;
    for (size_t k = 1; k < n; ++k) {
        const auto b = uint8_t(s[i + k]);
        if ((b & 0xC0) != 0x80)
            return 0;
        c = (c << 6) | (b & 0x3F);
    }
    if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        return 0;
    return n;
}

std::string decodeSingleByte(const uint16_t *table, std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 4);
    for (char ch : bytes) {
        const auto b = uint8_t(ch);
        if (b < 0x80)
            out += ch;
        else
            appendUtf8(out, table ? table[b - 0x80] : b);
    }
    return out;
}

std::string decodeUtf8(std::string_view bytes)
{
    if (isValidUtf8(bytes))
        return std::string(bytes);
    std::string out;
    for (size_t i = 0; i < bytes.size();) {
        uint32_t c;
        const size_t n = nextUtf8(bytes, i, c);
        if (n == 0) {
            out += "\xEF\xBF\xBD";
            ++i;
        } else {
            out.append(bytes.substr(i, n));
            i += n;
        }
    }
    return out;
}

std::string normalized(std::string_view text)
{
    std::string s;
    for (char c : text)
        if (!std::isspace(uint8_t(c)) && c != '-' && c != '_')
            s += char(std::toupper(uint8_t(c)));
    return s;
}

} // namespace

const char *codePageName(CodePage cp)
{
    switch (cp) {
    case CodePage::Utf8: return "UTF-8";
    case CodePage::Cp437: return "cp437";
    case CodePage::Cp850: return "cp850";
    case CodePage::Cp1252: return "cp1252";
    case CodePage::Latin1: return "ISO-8859-1";
    case CodePage::Undeclared: return "undeclared";
    }
    return "undeclared";
}

CodePage codePageOfDriver(uint8_t d)
{
    switch (d) {
    case 0x01: case 0x09: case 0x0B: case 0x0D: case 0x0F: case 0x11:
    case 0x15: case 0x18: case 0x19: case 0x1B:
        return CodePage::Cp437;
    case 0x02: case 0x0A: case 0x0E: case 0x10: case 0x12: case 0x14:
    case 0x16: case 0x1A: case 0x1D: case 0x25: case 0x37:
        return CodePage::Cp850;
    case 0x03: case 0x57: case 0x58: case 0x59:
        return CodePage::Cp1252;
    default:
        return CodePage::Undeclared;
    }
}

uint8_t driverOfCodePage(CodePage cp)
{
    switch (cp) {
    case CodePage::Cp437: return 0x01;
    case CodePage::Cp850: return 0x02;
    case CodePage::Cp1252: return 0x03;
    default: return 0x00;
    }
}

CodePage codePageOfCpg(std::string_view text)
{
    const std::string s = normalized(text);
    if (s == "UTF8" || s == "65001")
        return CodePage::Utf8;
    if (s == "1252" || s == "ANSI1252" || s == "CP1252" || s == "WINDOWS1252")
        return CodePage::Cp1252;
    if (s == "437" || s == "OEM437" || s == "CP437" || s == "IBM437")
        return CodePage::Cp437;
    if (s == "850" || s == "OEM850" || s == "CP850" || s == "IBM850")
        return CodePage::Cp850;
    if (s == "ISO88591" || s == "88591" || s == "LATIN1" || s == "28591")
        return CodePage::Latin1;
    return CodePage::Undeclared;
}

std::string cpgText(CodePage cp)
{
    switch (cp) {
    case CodePage::Utf8: return "UTF-8";
    case CodePage::Cp437: return "437";
    case CodePage::Cp850: return "850";
    case CodePage::Cp1252: return "1252";
    case CodePage::Latin1: return "ISO-8859-1";
    case CodePage::Undeclared: return "";
    }
    return "";
}

bool isValidUtf8(std::string_view s)
{
    for (size_t i = 0; i < s.size();) {
        if (uint8_t(s[i]) < 0x80) {
            ++i;
            continue;
        }
        uint32_t c;
        const size_t n = nextUtf8(s, i, c);
        if (n == 0)
            return false;
        i += n;
    }
    return true;
}

std::string decodeText(CodePage cp, std::string_view bytes)
{
    bool ascii = true;
    for (char c : bytes)
        if (uint8_t(c) >= 0x80) {
            ascii = false;
            break;
        }
    if (ascii)
        return std::string(bytes);
    switch (cp) {
    case CodePage::Utf8:
        return decodeUtf8(bytes);
    case CodePage::Latin1:
        return decodeSingleByte(nullptr, bytes);
    case CodePage::Undeclared:
        if (isValidUtf8(bytes))
            return std::string(bytes);
        return decodeSingleByte(kCp1252High, bytes);
    default:
        return decodeSingleByte(highTable(cp), bytes);
    }
}

bool encodeText(CodePage cp, std::string_view utf8, std::string &out, std::string &bad)
{
    out.clear();
    if (cp == CodePage::Utf8 || cp == CodePage::Undeclared) {
        if (!isValidUtf8(utf8)) {
            bad = "invalid UTF-8";
            return false;
        }
        out.assign(utf8);
        return true;
    }
    const uint16_t *table = highTable(cp);
    out.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size();) {
        uint32_t c;
        const size_t n = nextUtf8(utf8, i, c);
        if (n == 0) {
            bad = "invalid UTF-8";
            return false;
        }
        if (c < 0x80) {
            out += char(c);
        } else {
            int found = -1;
            if (!table) {
                if (c <= 0xFF)
                    found = int(c);
            } else {
                for (int k = 0; k < 128; ++k)
                    if (table[k] == c) {
                        found = 0x80 + k;
                        break;
                    }
            }
            if (found < 0) {
                bad.assign(utf8.substr(i, n));
                return false;
            }
            out += char(found);
        }
        i += n;
    }
    return true;
}

size_t cutAtCharacter(CodePage cp, std::string_view bytes, size_t limit)
{
    if (bytes.size() <= limit)
        return bytes.size();
    if (cp != CodePage::Utf8 && cp != CodePage::Undeclared)
        return limit;
    size_t n = limit;
    // Step back over continuation bytes to the start of the cut character.
    while (n > 0 && (uint8_t(bytes[n]) & 0xC0) == 0x80)
        --n;
    return n;
}

} // namespace qb::engine
