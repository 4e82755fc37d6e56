/*
 * Builds benchmark records from nothing but a record number, so every engine measured gets the
 * same data without storing it. `makeRecord` seeds from the number, and `words`, `date` and
 * `money` each advance that one seed by reference. Every value therefore depends on the fields
 * filled before it, and reordering or adding a call changes all later values. `recordLayout` fixes
 * the 26 fields that the values line up with, one string per field.
 */
#include "bench_data.h"

#include <array>
#include <cstdio>

namespace qb::bench {

namespace {

// Scrambles all 64 bits so that neighbouring inputs give unrelated outputs, while the same input
// always gives the same output; the whole generator rests on that repeatability.
uint64_t mix(uint64_t x)
{
    x += 0x9E3779B97F4A7C15ULL;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ULL;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBULL;
    return x ^ (x >> 31);
}

const std::array<const char *, 32> Words = {
    "alpha", "basic", "cobalt", "delta", "echo", "falcon", "graphic", "harbor", "index", "jumbo",
    "kernel", "lumen", "matrix", "nova", "orbit", "pixel", "quartz", "radar", "sigma", "turbo",
    "ultra", "vector", "wizard", "xenon", "yield", "zephyr", "studio", "office", "paint", "tools",
    "suite", "desk"};

// Each word advances the seed once and picks from the 32-entry list by `seed % 32`. The words are
// joined by single spaces, then cut to `maxLen` bytes, possibly mid-word. For example, with count
// 2 and maxLen 7, "alpha delta" becomes "alpha d".
std::string words(uint64_t &seed, int count, size_t maxLen)
{
    std::string s;
    for (int i = 0; i < count; ++i) {
        seed = mix(seed);
        if (!s.empty())
            s += ' ';
        s += Words[seed % Words.size()];
    }
    if (s.size() > maxLen)
        s.resize(maxLen);
    return s;
}

// All three parts come from one mixed value, read at bit offsets 0, 8 and 16. The result is years
// 1980..2024, months 1..12 and days 1..28, so every produced date exists. The output is always
// eight digits, well inside the 16-byte buffer.
std::string date(uint64_t &seed)
{
    seed = mix(seed);
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d%02d%02d", int(1980 + seed % 45), int(1 + (seed >> 8) % 12),
                  int(1 + (seed >> 16) % 28));
    return buf;
}

// The whole part is 0..99999 and the two-digit cents come from bits 20 and up. For example, a
// remainder of 123 and a cents value of 5 give "123.05".
std::string money(uint64_t &seed)
{
    seed = mix(seed);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%llu.%02llu", (unsigned long long)(seed % 100000),
                  (unsigned long long)((seed >> 20) % 100));
    return buf;
}

} // namespace

// Built once on first call and returned by reference. Character widths match the caps that
// `makeRecord` passes to `words`, for example 120 for TITLE.
const std::vector<FieldSpec> &recordLayout()
{
    static const std::vector<FieldSpec> layout = {
        {"ENTRYNO", 'N', 10, 0},  {"FILTERMARK", 'C', 1, 0},
        {"TITLE", 'C', 120, 0},   {"PRODUCER", 'C', 60, 0},   {"CATEGORY", 'C', 40, 0},
        {"VERSION", 'C', 30, 0},  {"SERIAL", 'C', 40, 0},     {"PRICE", 'N', 12, 2},
        {"VDATE", 'D', 0, 0},     {"IDATE", 'D', 0, 0},       {"MEDIA", 'C', 30, 0},
        {"OS", 'C', 40, 0},       {"LOGO", 'B', 0, 0},        {"PHONE", 'C', 30, 0},
        {"EMAIL", 'C', 60, 0},    {"INTERNET", 'C', 120, 0},  {"STATUS", 'C', 30, 0},
        {"CUSTOM1", 'C', 40, 0},  {"CUSTOM2", 'C', 60, 0},    {"CUSTOM3", 'C', 60, 0},
        {"CUSTOM4", 'N', 12, 2},  {"CUSTOM5", 'C', 40, 0},    {"CUSTOM6", 'D', 0, 0},
        {"ATTACH", 'C', 120, 0},  {"NOTES", 'M', 0, 0},       {"PICTURE", 'B', 0, 0},
    };
    return layout;
}

// `v` is resized to the layout, so callers can reuse one vector across records. Field 0 is the
// entry number n+1 and field 1 the mark "2" or "0" from the seed's low bit.
void makeRecord(uint64_t n, std::vector<std::string> &v)
{
    v.resize(recordLayout().size());
    uint64_t seed = mix(n + 1);
    v[0] = std::to_string(n + 1);
    v[1] = (seed & 1) ? "2" : "0";
    // Titles start with a letter, a digit now and then, so letter ranges differ in size.
    seed = mix(seed);
    // About one title in twenty gets a numeric prefix 0..999, so a few titles sort before the
    // letters.
    std::string title = (seed % 20 == 0) ? std::to_string(seed % 1000) + " " : "";
    v[2] = title + words(seed, 2 + int(seed % 4), 120);
    v[3] = words(seed, 1 + int(seed % 2), 60) + " inc";
    v[4] = words(seed, 1, 40);
    v[5] = std::to_string(seed % 20) + "." + std::to_string((seed >> 8) % 10);
    // Mixes a copy, leaving the shared seed unchanged for the fields after it.
    v[6] = "SN-" + std::to_string(mix(seed) % 100000000);
    v[7] = money(seed);
    v[8] = date(seed);
    // About a third of records get an empty IDATE. Because `date` advances the seed only when
    // called, every later field depends on this choice.
    v[9] = (seed % 3 == 0) ? std::string() : date(seed);
    v[10] = words(seed, 1, 30);
    v[11] = words(seed, 1, 40);
    // LOGO always stays empty, and CUSTOM4 is emptied just below.
    v[12].clear();
    v[13] = "+1 555 " + std::to_string(seed % 10000000);
    v[14] = words(seed, 1, 20) + "@example.com";
    v[15] = "https://www." + words(seed, 1, 40) + ".example/";
    v[16] = words(seed, 1, 30);
    v[17] = words(seed, 1, 40);
    v[18] = words(seed, 2, 60);
    v[19] = "";
    v[20] = money(seed);
    v[21] = words(seed, 1, 40);
    v[22] = (seed % 4 == 0) ? date(seed) : std::string();
    v[23] = (seed % 8 == 0) ? "/home/user/media/" + words(seed, 1, 20) + ".wav" : std::string();
    seed = mix(seed);
    // Notes appear in roughly one record in five, with 40..119 words capped at 4000 bytes.
    v[24] = (seed % 5 == 0) ? words(seed, 40 + int(seed % 80), 4000) : std::string();
    seed = mix(seed);
    // Roughly one record in twenty gets a picture of 600..2099 bytes that starts with "BM" and is
    // filled from byte position and record number.
    if (seed % 20 == 0) {
        // A small picture: a BMP-like header and patterned bytes.
        std::string pic = "BM";
        pic.resize(600 + seed % 1500);
        for (size_t i = 2; i < pic.size(); ++i)
            pic[i] = char((i * 31 + n) & 0xFF);
        v[25] = std::move(pic);
    } else {
        v[25].clear();
    }
}

} // namespace qb::bench
