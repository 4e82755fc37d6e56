// UTF-8 helpers for key expressions: characters are code points, and text is
// never cut inside one. Bytes that do not form a valid sequence count as one
// character each, so damaged record data is handled without error.
#pragma once

#include <cstddef>
#include <string>

namespace qb::engine::utf8 {

// Length in bytes of the character starting at p (1 for an invalid byte).
inline size_t charLength(const char *p, size_t avail)
{
    const auto b = static_cast<unsigned char>(p[0]);
    size_t len;
    if (b < 0x80)
        return 1;
    if (b >= 0xC2 && b <= 0xDF)
        len = 2;
    else if (b >= 0xE0 && b <= 0xEF)
        len = 3;
    else if (b >= 0xF0 && b <= 0xF4)
        len = 4;
    else
        return 1;
    if (len > avail)
        return 1;
    for (size_t i = 1; i < len; ++i)
        if ((static_cast<unsigned char>(p[i]) & 0xC0) != 0x80)
            return 1;
    return len;
}

// Position after `count` characters from `pos`, at most `end`.
inline size_t advance(const std::string &s, size_t pos, size_t end, size_t count)
{
    while (count > 0 && pos < end) {
        pos += charLength(s.data() + pos, end - pos);
        --count;
    }
    return pos;
}

inline size_t countChars(const std::string &s, size_t pos, size_t end)
{
    size_t n = 0;
    while (pos < end) {
        pos += charLength(s.data() + pos, end - pos);
        ++n;
    }
    return n;
}

// Upper-cases s[start, end) in place and returns the new end. Every mapping
// keeps or shortens the byte length, so the text never has to grow.
size_t upperInPlace(std::string &s, size_t start, size_t end);

} // namespace qb::engine::utf8
