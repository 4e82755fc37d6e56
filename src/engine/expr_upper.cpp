// Upper case for key expressions: ASCII, Latin-1 Supplement, Latin Extended-A,
// Greek and Cyrillic, by fixed rules (no locale), simple one-to-one mappings only.
#include "expr.h"
#include "expr_utf8.h"

#include <cstring>

namespace qb::engine {

namespace {

char32_t upperOf(char32_t c)
{
    if (c < 0x80)
        return c >= 'a' && c <= 'z' ? c - 32 : c;
    if (c < 0x100) {
        if (c == 0xB5)
            return 0x39C;                          // micro sign -> capital mu
        if (c == 0xFF)
            return 0x178;
        if (c >= 0xE0 && c != 0xF7)
            return c - 32;
        return c;
    }
    if (c < 0x180) {
        if (c == 0x131)
            return 'I';                            // dotless i
        if (c == 0x17F)
            return 'S';                            // long s
        if ((c <= 0x137) || (c >= 0x14A && c <= 0x177))
            return (c & 1) ? c - 1 : c;            // pairs: even upper, odd lower
        if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E))
            return (c & 1) ? c : c - 1;            // pairs: odd upper, even lower
        return c;
    }
    if (c >= 0x370 && c < 0x400) {
        if (c == 0x3AC)
            return 0x386;
        if (c >= 0x3AD && c <= 0x3AF)
            return c - 0x25;
        if (c == 0x3C2)
            return 0x3A3;                          // final sigma
        if (c >= 0x3B1 && c <= 0x3CB)
            return c - 32;
        if (c == 0x3CC)
            return 0x38C;
        if (c == 0x3CD || c == 0x3CE)
            return c - 0x3F;
        return c;
    }
    if (c >= 0x400 && c < 0x530) {
        if (c >= 0x430 && c <= 0x44F)
            return c - 32;
        if (c >= 0x450 && c <= 0x45F)
            return c - 80;
        if ((c >= 0x460 && c <= 0x481) || (c >= 0x48A && c <= 0x4BF) || c >= 0x4D0)
            return (c & 1) ? c - 1 : c;
        if (c == 0x4CF)
            return 0x4C0;
        if (c >= 0x4C1 && c <= 0x4CE)
            return (c & 1) ? c : c - 1;
        return c;
    }
    return c;
}

} // namespace

size_t utf8::upperInPlace(std::string &s, size_t start, size_t end)
{
    char *p = s.data();
    size_t w = start;
    size_t r = start;
    // Plain ASCII eight bytes at a time (keys are mostly that): a byte from
    // 'a' to 'z' loses its 0x20 bit.
    constexpr uint64_t ones = 0x0101010101010101ULL, highs = 0x8080808080808080ULL;
    for (; r + 8 <= end; r += 8) {
        uint64_t word;
        std::memcpy(&word, p + r, 8);
        if (word & highs)
            break;
        const uint64_t atLeastA = word + ones * (0x80 - 'a');
        const uint64_t aboveZ = word + ones * (0x80 - 'z' - 1);
        word ^= ((atLeastA & ~aboveZ) & highs) >> 2;
        std::memcpy(p + r, &word, 8);
    }
    w = r;
    for (; r < end;) {
        const auto b = static_cast<unsigned char>(p[r]);
        if (b < 0x80) {
            p[w++] = (b >= 'a' && b <= 'z') ? char(b - 32) : char(b);
            ++r;
            continue;
        }
        const size_t len = charLength(p + r, end - r);
        if (len != 2) {
            // Every mapped letter is a two-byte character; copy the rest.
            for (size_t i = 0; i < len; ++i)
                p[w++] = p[r + i];
            r += len;
            continue;
        }
        const char32_t c = (char32_t(b & 0x1F) << 6) | (static_cast<unsigned char>(p[r + 1]) & 0x3F);
        const char32_t u = upperOf(c);
        if (u < 0x80) {
            p[w++] = char(u);
        } else {
            p[w++] = char(0xC0 | (u >> 6));
            p[w++] = char(0x80 | (u & 0x3F));
        }
        r += 2;
    }
    if (w != end)
        s.erase(w, end - w);
    return w;
}

std::string upperUtf8(std::string_view text)
{
    std::string s(text);
    utf8::upperInPlace(s, 0, s.size());
    return s;
}

} // namespace qb::engine
