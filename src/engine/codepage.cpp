/*
 * Converts text between UTF-8 and the legacy code pages a CodePage names, and maps code pages to
 * and from the language-driver byte and the .cpg text, with kPages as the table these lookups
 * share. Single-byte pages decode and encode through a 128-entry table of their high bytes, built
 * once per page from iconv; double-byte pages go through an iconv converter kept open per thread
 * and direction. All-ASCII bytes pass through unchanged, and text of an undeclared or
 * unconvertible page is kept when it is valid UTF-8 and otherwise read as cp1252, or byte for byte
 * as Latin-1 when no cp1252 converter exists. cutAtCharacter shortens bytes without splitting a
 * character.
 */
#include "codepage.h"

#include <array>
#include <algorithm>
#include <cctype>
#include <map>
#include <mutex>
#include <utility>

#include <cerrno>
#include <iconv.h>

namespace qb::engine {

namespace {

// One row of kPages; pageInfo searches it linearly and returns null for Utf8, Latin1 and
// Undeclared, which have no row.
struct PageInfo {
    CodePage cp;
    const char *name;    // for messages
    const char *iconv;   // the C library's name
    const char *cpg;     // what a .cpg of ours holds
    uint8_t driver;      // the language-driver byte we write (0: the .cpg says it)
    bool doubleByte;
};

const PageInfo kPages[] = {
    {CodePage::Cp437, "cp437", "CP437", "437", 0x01, false},
    {CodePage::Cp850, "cp850", "CP850", "850", 0x02, false},
    {CodePage::Cp1252, "cp1252", "CP1252", "1252", 0x03, false},
    {CodePage::Cp620, "cp620", "MAZOVIA", "620", 0x69, false},
    {CodePage::Cp737, "cp737", "CP737", "737", 0x6A, false},
    {CodePage::Cp852, "cp852", "CP852", "852", 0x64, false},
    {CodePage::Cp857, "cp857", "CP857", "857", 0x6B, false},
    {CodePage::Cp860, "cp860", "CP860", "860", 0x24, false},
    {CodePage::Cp861, "cp861", "CP861", "861", 0x67, false},
    {CodePage::Cp862, "cp862", "CP862", "862", 0x00, false},
    {CodePage::Cp863, "cp863", "CP863", "863", 0x6C, false},
    {CodePage::Cp864, "cp864", "CP864", "864", 0x00, false},
    {CodePage::Cp865, "cp865", "CP865", "865", 0x66, false},
    {CodePage::Cp866, "cp866", "CP866", "866", 0x65, false},
    {CodePage::Cp874, "cp874", "CP874", "874", 0x7C, false},
    {CodePage::Cp895, "cp895", "KEYBCS2", "895", 0x68, false},
    {CodePage::Cp1250, "cp1250", "CP1250", "1250", 0xC8, false},
    {CodePage::Cp1251, "cp1251", "CP1251", "1251", 0xC9, false},
    {CodePage::Cp1253, "cp1253", "CP1253", "1253", 0xCB, false},
    {CodePage::Cp1254, "cp1254", "CP1254", "1254", 0xCA, false},
    {CodePage::Cp1255, "cp1255", "CP1255", "1255", 0x7D, false},
    {CodePage::Cp1256, "cp1256", "CP1256", "1256", 0x7E, false},
    {CodePage::Cp1257, "cp1257", "CP1257", "1257", 0xCC, false},
    {CodePage::Cp932, "cp932", "CP932", "932", 0x7B, true},
    {CodePage::Cp936, "cp936", "CP936", "936", 0x7A, true},
    {CodePage::Cp949, "cp949", "CP949", "949", 0x79, true},
    {CodePage::Cp950, "cp950", "CP950", "950", 0x78, true},
};

const PageInfo *pageInfo(CodePage cp)
{
    for (const PageInfo &p : kPages)
        if (p.cp == cp)
            return &p;
    return nullptr;
}

// One converter per direction, code page and thread, opened once. Null when
// the C library has no converter for the code page.
iconv_t converter(CodePage cp, bool toUtf8)
{
    // Each thread gets its own descriptors, since an iconv descriptor carries conversion state; a
    // failed open is stored as iconv_t(-1) so it is not retried.
    thread_local std::map<std::pair<CodePage, bool>, iconv_t> open;
    const auto key = std::make_pair(cp, toUtf8);
    auto it = open.find(key);
    if (it == open.end()) {
        const PageInfo *p = pageInfo(cp);
        iconv_t cd = p ? (toUtf8 ? iconv_open("UTF-8", p->iconv) : iconv_open(p->iconv, "UTF-8")) : iconv_t(-1);
        it = open.emplace(key, cd).first;
    }
    return it->second == iconv_t(-1) ? nullptr : it->second;
}

// Unicode code points of the bytes 0x80..0xFF of a single-byte code page,
// read once from the C library's converter; bytes the code page leaves
// undefined read as the C1 control of the same number, so they survive a
// read and write back unchanged. Null when there is no converter.
const uint16_t *highTable(CodePage cp)
{
    // The mutex guards both maps; a built table is never erased and std::map does not move its
    // nodes, so the returned pointer stays valid.
    static std::mutex mutex;
    static std::map<CodePage, std::array<uint16_t, 128>> tables;
    static std::map<CodePage, bool> missing;
    std::lock_guard<std::mutex> lock(mutex);
    if (auto it = tables.find(cp); it != tables.end())
        return it->second.data();
    // Pages known to lack a converter return at once, without another iconv_open.
    if (missing.count(cp))
        return nullptr;
    const PageInfo *p = pageInfo(cp);
    // Double-byte pages get no table.
    iconv_t cd = p && !p->doubleByte ? iconv_open("UTF-32LE", p->iconv) : iconv_t(-1);
    if (cd == iconv_t(-1)) {
        missing[cp] = true;
        return nullptr;
    }
    std::array<uint16_t, 128> t{};
    for (int b = 0x80; b <= 0xFF; ++b) {
        char in = char(b);
        char out[8] = {};
        char *ip = &in, *op = out;
        size_t il = 1, ol = sizeof out;
        // Resets the state before each byte so one byte's result cannot affect the next.
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        const size_t r = iconv(cd, &ip, &il, &op, &ol);
        uint32_t c = uint32_t(b);
        // UTF-32LE writes four bytes per character, so ol falling from 8 to 4 means exactly one
        // character came out; its code point is in the low three bytes.
        if (r != size_t(-1) && ol == 4)
            c = uint32_t(uint8_t(out[0])) | uint32_t(uint8_t(out[1])) << 8 | uint32_t(uint8_t(out[2])) << 16;
        // A failed conversion or a code point above 0xFFFF does not fit the 16-bit table and keeps
        // the byte's own value.
        t[size_t(b - 0x80)] = c <= 0xFFFF ? uint16_t(c) : uint16_t(b);
    }
    iconv_close(cd);
    return tables.emplace(cp, t).first->second.data();
}

bool isDoubleByte(CodePage cp)
{
    const PageInfo *p = pageInfo(cp);
    return p && p->doubleByte;
}

// Length of the character starting with `b` in a double-byte code page.
size_t doubleByteLength(CodePage cp, uint8_t b)
{
    // Cp932 lead bytes lie in two ranges; the other double-byte pages use 0x81..0xFE. Any other
    // byte is a one-byte character.
    if (cp == CodePage::Cp932)
        return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC) ? 2 : 1;
    return b >= 0x81 && b <= 0xFE ? 2 : 1;
}

void appendUtf8(std::string &out, uint32_t c)
{
    // Encodes by size: below 0x80 one byte, below 0x800 two, below 0x10000 three, else four; e.g.
    // U+00E9 gives C3 A9.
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
    // The lead byte fixes the length and its payload bits; min catches overlong forms, e.g. C0 80
    // decodes to 0, below 0x80, and is refused.
    if ((b0 & 0xE0) == 0xC0) { n = 2; c = b0 & 0x1F; min = 0x80; }
    else if ((b0 & 0xF0) == 0xE0) { n = 3; c = b0 & 0x0F; min = 0x800; }
    else if ((b0 & 0xF8) == 0xF0) { n = 4; c = b0 & 0x07; min = 0x10000; }
    else return 0;
    // A sequence cut off at the end of s is invalid.
    if (i + n > s.size())
        return 0;
    for (size_t k = 1; k < n; ++k) {
        const auto b = uint8_t(s[i + k]);
        if ((b & 0xC0) != 0x80)
            return 0;
        c = (c << 6) | (b & 0x3F);
    }
    // Refuses overlong forms, values past U+10FFFF and UTF-16 surrogates.
    if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        return 0;
    return n;
}

std::string decodeSingleByte(const uint16_t *table, std::string_view bytes)
{
    std::string out;
    // Reserves some room for growth, as each high byte becomes two or three UTF-8 bytes.
    out.reserve(bytes.size() + bytes.size() / 4);
    for (char ch : bytes) {
        // With no table (Latin-1) the byte is its own code point: 0xE9 gives U+00E9.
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
    // Valid input is copied whole; otherwise each byte that starts no valid sequence becomes
    // U+FFFD and valid sequences are kept.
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
    // Drops spaces, hyphens and underscores and uppercases, so "windows-1252" and "Windows 1252"
    // both give "WINDOWS1252"; the unsigned cast keeps bytes from 0x80 up within what <cctype>
    // accepts.
    for (char c : text)
        if (!std::isspace(uint8_t(c)) && c != '-' && c != '_')
            s += char(std::toupper(uint8_t(c)));
    return s;
}

} // namespace

namespace {

// Double-byte text through the converter; bytes it cannot read come out as
// U+FFFD, one byte each.
std::string decodeDoubleByte(CodePage cp, std::string_view bytes)
{
    iconv_t cd = converter(cp, true);
    // Without a converter the bytes are read as undeclared text.
    if (!cd)
        return decodeText(CodePage::Undeclared, bytes);
    // The converter is reused across calls, so its state is reset before new text.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    std::string out;
    // Four output bytes per input byte gives room for the UTF-8 of each character read.
    std::string buf(bytes.size() * 4 + 16, '\0');
    char *ip = const_cast<char *>(bytes.data());
    size_t il = bytes.size();
    while (il > 0) {
        char *op = buf.data();
        size_t ol = buf.size();
        const size_t r = iconv(cd, &ip, &il, &op, &ol);
        // Output made before a stop is kept whether or not the call failed.
        out.append(buf.data(), size_t(op - buf.data()));
        if (r == size_t(-1)) {
            // A full buffer is not an error: what was made is appended and the loop goes on with a
            // fresh buffer.
            if (errno == E2BIG)
                continue;
            // An invalid or cut-off sequence costs one byte: U+FFFD is written, the byte skipped
            // and the state reset so reading resumes at the next byte.
            out += "\xEF\xBF\xBD";
            ++ip;
            --il;
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
        }
    }
    return out;
}

bool encodeDoubleByte(CodePage cp, std::string_view utf8, std::string &out, std::string &bad)
{
    iconv_t cd = converter(cp, false);
    if (!cd) {
        bad = std::string("no converter for ") + codePageName(cp);
        return false;
    }
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    std::string buf(utf8.size() * 2 + 16, '\0');
    char *ip = const_cast<char *>(utf8.data());
    size_t il = utf8.size();
    char *op = buf.data();
    size_t ol = buf.size();
    // On failure ip points at the character the converter stopped on; bad gets that UTF-8
    // character, or "invalid UTF-8" when it does not decode.
    if (iconv(cd, &ip, &il, &op, &ol) == size_t(-1)) {
        uint32_t c;
        const size_t at = size_t(ip - utf8.data());
        const size_t n = at < utf8.size() ? nextUtf8(utf8, at, c) : 0;
        bad = n ? std::string(utf8.substr(at, n)) : std::string("invalid UTF-8");
        return false;
    }
    // A null input flushes any closing shift sequence into the output.
    iconv(cd, nullptr, nullptr, &op, &ol);
    out.assign(buf.data(), size_t(op - buf.data()));
    return true;
}

} // namespace

const char *codePageName(CodePage cp)
{
    switch (cp) {
    case CodePage::Utf8: return "UTF-8";
    case CodePage::Latin1: return "ISO-8859-1";
    case CodePage::Undeclared: return "undeclared";
    default: break;
    }
    const PageInfo *p = pageInfo(cp);
    return p ? p->name : "undeclared";
}

CodePage codePageOfDriver(uint8_t d)
{
    // Several driver bytes lead to one page. Each nonzero driver byte in kPages leads back to its
    // own page, so driverOfCodePage then codePageOfDriver gives the same page, while pages written
    // with driver 0 read back as Undeclared.
    switch (d) {
    case 0x01: case 0x09: case 0x0B: case 0x0D: case 0x0F: case 0x11:
    case 0x15: case 0x18: case 0x19: case 0x1B:
        return CodePage::Cp437;
    case 0x02: case 0x0A: case 0x0E: case 0x10: case 0x12: case 0x14:
    case 0x16: case 0x1A: case 0x1D: case 0x25: case 0x37:
        return CodePage::Cp850;
    case 0x03: case 0x57: case 0x58: case 0x59:
        return CodePage::Cp1252;
    case 0x08: case 0x17: case 0x66: return CodePage::Cp865;
    case 0x13: case 0x7B: return CodePage::Cp932;
    case 0x1C: case 0x6C: return CodePage::Cp863;
    case 0x1F: case 0x22: case 0x23: case 0x40: case 0x64: case 0x87: return CodePage::Cp852;
    case 0x24: return CodePage::Cp860;
    case 0x26: case 0x65: return CodePage::Cp866;
    case 0x4D: case 0x7A: return CodePage::Cp936;
    case 0x4E: case 0x79: return CodePage::Cp949;
    case 0x4F: case 0x78: return CodePage::Cp950;
    case 0x50: case 0x7C: return CodePage::Cp874;
    case 0x67: return CodePage::Cp861;
    case 0x68: return CodePage::Cp895;
    case 0x69: return CodePage::Cp620;
    case 0x6A: case 0x86: return CodePage::Cp737;
    case 0x6B: case 0x88: return CodePage::Cp857;
    case 0x7D: return CodePage::Cp1255;
    case 0x7E: return CodePage::Cp1256;
    case 0xC8: return CodePage::Cp1250;
    case 0xC9: return CodePage::Cp1251;
    case 0xCA: return CodePage::Cp1254;
    case 0xCB: return CodePage::Cp1253;
    case 0xCC: return CodePage::Cp1257;
    default:
        return CodePage::Undeclared;
    }
}

uint8_t driverOfCodePage(CodePage cp)
{
    const PageInfo *p = pageInfo(cp);
    // Also 0 for Utf8, Latin1 and Undeclared.
    return p ? p->driver : 0x00;
}

CodePage codePageOfCpg(std::string_view text)
{
    std::string s = normalized(text);
    if (s == "UTF8" || s == "65001")
        return CodePage::Utf8;
    if (s == "ISO88591" || s == "88591" || s == "LATIN1" || s == "28591")
        return CodePage::Latin1;
    if (s == "SJIS" || s == "SHIFTJIS" || s == "MSKANJI")
        return CodePage::Cp932;
    if (s == "GBK" || s == "GB2312" || s == "EUCCN")
        return CodePage::Cp936;
    if (s == "UHC" || s == "EUCKR" || s == "KSC5601")
        return CodePage::Cp949;
    if (s == "BIG5")
        return CodePage::Cp950;
    // Strips the first matching prefix, only when something is left: "WINDOWS1252" gives "1252",
    // "IBM850" gives "850"; "CP" alone stays and matches nothing.
    for (const char *prefix : {"WINDOWS", "ANSI", "OEM", "IBM", "CP", "MS", "DOS"})
        if (s.rfind(prefix, 0) == 0 && s.size() > std::string_view(prefix).size()) {
            s.erase(0, std::string_view(prefix).size());
            break;
        }
    // The remaining digits are compared with the cpg column, so "1252" gives Cp1252.
    for (const PageInfo &p : kPages)
        if (s == p.cpg)
            return p.cp;
    return CodePage::Undeclared;
}

std::string cpgText(CodePage cp)
{
    // Undeclared and unknown pages give an empty text; each non-empty text returned here reads
    // back to the same page through codePageOfCpg.
    switch (cp) {
    case CodePage::Utf8: return "UTF-8";
    case CodePage::Latin1: return "ISO-8859-1";
    case CodePage::Undeclared: return "";
    default: break;
    }
    const PageInfo *p = pageInfo(cp);
    return p ? p->cpg : "";
}

bool isValidUtf8(std::string_view s)
{
    for (size_t i = 0; i < s.size();) {
        // ASCII bytes are one-byte characters and need no decoding.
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
    // All-ASCII input is returned unchanged for every page.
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
        // No table: each byte is read as its own code point.
        return decodeSingleByte(nullptr, bytes);
    case CodePage::Undeclared:
        break;
    default:
        if (isDoubleByte(cp))
            return decodeDoubleByte(cp, bytes);
        if (const uint16_t *table = highTable(cp))
            return decodeSingleByte(table, bytes);
        break;   // no converter: read as an undeclared table is
    }
    // Undeclared bytes are kept when valid UTF-8, else read through the cp1252 table, or as
    // Latin-1 when that table is missing.
    if (isValidUtf8(bytes))
        return std::string(bytes);
    return decodeSingleByte(highTable(CodePage::Cp1252), bytes);
}

bool encodeText(CodePage cp, std::string_view utf8, std::string &out, std::string &bad)
{
    // On failure out keeps the characters converted before the bad one.
    out.clear();
    // Undeclared is written as UTF-8, unchanged, but invalid UTF-8 is still refused.
    if (cp == CodePage::Utf8 || cp == CodePage::Undeclared) {
        if (!isValidUtf8(utf8)) {
            bad = "invalid UTF-8";
            return false;
        }
        out.assign(utf8);
        return true;
    }
    if (isDoubleByte(cp))
        return encodeDoubleByte(cp, utf8, out, bad);
    // Latin1 maps code points up to 0xFF to the same byte; other pages search their high-byte
    // table in reverse. With no table every non-ASCII character fails.
    const uint16_t *table = cp == CodePage::Latin1 ? nullptr : highTable(cp);
    const bool identity = cp == CodePage::Latin1;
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
            if (identity) {
                if (c <= 0xFF)
                    found = int(c);
            } else if (table) {
                // Linear search of 128 entries; a code point listed twice encodes to the lower
                // byte.
                for (int k = 0; k < 128; ++k)
                    if (table[k] == c) {
                        found = 0x80 + k;
                        break;
                    }
            }
            if (found < 0) {
                // bad gets the UTF-8 bytes of the first character the page cannot hold.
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
    // Returns a byte count no larger than limit; bytes that fit are returned whole.
    if (bytes.size() <= limit)
        return bytes.size();
    // Walks from the start by lead bytes: "A" followed by a two-byte Cp936 character with limit 2
    // gives 1, since 1 + 2 is past the limit.
    if (isDoubleByte(cp)) {
        size_t at = 0;
        while (at < bytes.size()) {
            const size_t n = doubleByteLength(cp, uint8_t(bytes[at]));
            if (at + n > limit)
                break;
            at += n;
        }
        return at;
    }
    // In the other single-byte pages each byte is a character, so any cut is whole.
    if (cp != CodePage::Utf8 && cp != CodePage::Undeclared)
        return limit;
    // bytes[limit] exists because the size exceeds limit; e.g. "aé" (61 C3 A9) with limit 2:
    // bytes[2] is a continuation byte, so the cut moves to 1 and keeps "a".
    size_t n = limit;
    // Step back over continuation bytes to the start of the cut character.
    while (n > 0 && (uint8_t(bytes[n]) & 0xC0) == 0x80)
        --n;
    return n;
}

} // namespace qb::engine
