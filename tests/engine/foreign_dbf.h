// dBase tables as other programs write them, made byte by byte from the
// documented layouts: dBase III/IV (32-byte descriptors) and dBase 7 (a
// 68-byte header and 48-byte descriptors with long names). For tests of
// reading foreign tables.
#pragma once

#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace foreign {

struct Field {
    std::string name;
    char type;
    int width;
    int decimals = 0;
};

inline bool IsDBase7(uint8_t version) { return version == 0x04 || version == 0x8C; }

// `records` hold each field's bytes; shorter values are padded with blanks.
inline std::string Table(uint8_t version, uint8_t driver, const std::vector<Field> &fields,
                         const std::vector<std::vector<std::string>> &records)
{
    const bool v7 = IsDBase7(version);
    const size_t descSize = v7 ? 48 : 32;
    const size_t first = v7 ? 68 : 32;
    const size_t headerLength = first + descSize * fields.size() + 1;
    size_t recordLength = 1;
    for (const Field &f : fields)
        recordLength += size_t(f.width);
    std::string out(headerLength, '\0');
    out[0] = char(version);
    out[1] = char(124);
    out[2] = 5;
    out[3] = 17;
    const uint32_t n = uint32_t(records.size());
    std::memcpy(&out[4], &n, 4);
    out[8] = char(headerLength & 0xFF);
    out[9] = char(headerLength >> 8);
    out[10] = char(recordLength & 0xFF);
    out[11] = char(recordLength >> 8);
    out[29] = char(driver);
    if (v7)
        std::memcpy(&out[32], "DBWINUS0", 8);
    for (size_t i = 0; i < fields.size(); ++i) {
        char *d = &out[first + i * descSize];
        std::memcpy(d, fields[i].name.data(), std::min(fields[i].name.size(), v7 ? size_t(32) : size_t(10)));
        d[v7 ? 32 : 11] = fields[i].type;
        d[v7 ? 33 : 16] = char(fields[i].width);
        d[v7 ? 34 : 17] = char(fields[i].decimals);
    }
    out[headerLength - 1] = '\x0D';
    for (const auto &r : records) {
        out += ' ';
        for (size_t i = 0; i < fields.size(); ++i) {
            std::string v = i < r.size() ? r[i] : std::string();
            v.resize(size_t(fields[i].width), fields[i].type == 'C' || fields[i].type == 'N' || fields[i].type == 'D'
                                                  || fields[i].type == 'M' ? ' ' : '\0');
            out += v;
        }
    }
    out += '\x1A';
    return out;
}

inline void Write(const std::string &path, const std::string &bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// dBase 7's binary encodings: big-endian, sign bit flipped (integers) or
// order-preserving (doubles: sign bit set when positive, all bits inverted
// when negative).
inline std::string Long7(int32_t v)
{
    const uint32_t u = uint32_t(v) ^ 0x80000000u;
    return {char(u >> 24), char(u >> 16), char(u >> 8), char(u)};
}

inline std::string Double7(double d)
{
    uint64_t u;
    std::memcpy(&u, &d, 8);
    u = (u & 0x8000000000000000ull) ? ~u : u | 0x8000000000000000ull;
    std::string s(8, '\0');
    for (int i = 0; i < 8; ++i)
        s[size_t(i)] = char(u >> (56 - 8 * i));
    return s;
}

} // namespace foreign
