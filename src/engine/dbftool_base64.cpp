/*
 * Converts bytes to and from standard base64 text with '=' padding. Encoding turns each three
 * bytes into four characters and pads a one- or two-byte tail. Decoding looks up 6-bit values in a
 * table built at compile time and emits three bytes per full quantum of four. A 2- or 3-character
 * tail is flushed at the end.
 */
#include "dbftool_base64.h"

#include <array>
#include <cstdint>

namespace qb::dbftool {

namespace {

constexpr char Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Every byte outside Alphabet maps to -1, which base64Decode rejects.
constexpr std::array<int8_t, 256> makeDecodeTable()
{
    std::array<int8_t, 256> t{};
    for (auto &v : t)
        v = -1;
    for (int i = 0; i < 64; ++i)
        t[static_cast<unsigned char>(Alphabet[i])] = static_cast<int8_t>(i);
    return t;
}

constexpr auto DecodeTable = makeDecodeTable();

} // namespace

std::string base64Encode(std::string_view bytes)
{
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        uint32_t n = uint32_t(uint8_t(bytes[i])) << 16 | uint32_t(uint8_t(bytes[i + 1])) << 8
                     | uint8_t(bytes[i + 2]);
        out += Alphabet[n >> 18];
        out += Alphabet[(n >> 12) & 63];
        out += Alphabet[(n >> 6) & 63];
        out += Alphabet[n & 63];
    }
    size_t rest = bytes.size() - i;
    // One leftover byte gives two characters and "==", and two give three characters and "=". For
    // example, "M" (0x4D) becomes "TQ==".
    if (rest > 0) {
        uint32_t n = uint32_t(uint8_t(bytes[i])) << 16;
        if (rest == 2)
            n |= uint32_t(uint8_t(bytes[i + 1])) << 8;
        out += Alphabet[n >> 18];
        out += Alphabet[(n >> 12) & 63];
        out += rest == 2 ? Alphabet[(n >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

std::optional<std::string> base64Decode(std::string_view text)
{
    std::string out;
    out.reserve(text.size() / 4 * 3);
    uint32_t acc = 0;
    int bits = 0;      // sextets collected in the current quantum
    int padding = 0;   // '=' seen; only more '=' and blanks may follow
    for (char c : text) {
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n')
            continue;
        if (c == '=') {
            // Padding completes a quantum of 2 or 3 sextets, never 0 or 1.
            if (bits + padding < 2)
                return std::nullopt;
            ++padding;
            if (bits + padding > 4)
                return std::nullopt;
            continue;
        }
        // Any letter after an '=' is rejected, so padding can only end the text. Padding is
        // optional: "TQ" decodes the same as "TQ==".
        int v = DecodeTable[static_cast<unsigned char>(c)];
        if (v < 0 || padding > 0)
            return std::nullopt;
        acc = acc << 6 | uint32_t(v);
        if (++bits == 4) {
            out += char(acc >> 16);
            out += char((acc >> 8) & 0xFF);
            out += char(acc & 0xFF);
            acc = 0;
            bits = 0;
        }
    }
    if (padding > 0 && bits + padding != 4)
        return std::nullopt;
    switch (bits) {
    case 0:
        break;
    // Two sextets carry 12 bits, the top 8 of which are one byte. Three carry 18 bits, the top 16
    // of which are two bytes. The leftover low bits are dropped.
    case 2:
        out += char(acc >> 4);
        break;
    case 3:
        out += char(acc >> 10);
        out += char((acc >> 2) & 0xFF);
        break;
    default:
        return std::nullopt; // a single sextet cannot encode a byte
    }
    return out;
}

} // namespace qb::dbftool
