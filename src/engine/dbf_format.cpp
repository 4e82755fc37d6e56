/*
 * Reads and writes the pieces of a .dbf file as plain bytes, without touching any file.
 * parseHeader and encodeHeader move the 32-byte header between its raw copy and named fields, and
 * encodeHeader overwrites only the bytes it knows, so a Header filled by parseHeader keeps its
 * other raw bytes when written back. parseFields turns the descriptor area into Field records with
 * byte offsets, while normalizeFields and buildHeader produce the header of a new table. The
 * remaining functions are codecs for single field contents: blank trimming, numbers, YYYYMMDD
 * dates, memo pointers and dBase 7's binary fields.
 */
#include "dbf_format.h"

#include "errors.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <set>

namespace qb::engine::dbf {

// Little-endian readers and writers; le64 joins two le32 reads, with the low word first.
uint16_t le16(const uint8_t *p) { return uint16_t(p[0] | (p[1] << 8)); }
uint32_t le32(const uint8_t *p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
uint64_t le64(const uint8_t *p) { return uint64_t(le32(p)) | uint64_t(le32(p + 4)) << 32; }
void putLe16(uint8_t *p, uint16_t v) { p[0] = uint8_t(v); p[1] = uint8_t(v >> 8); }
void putLe32(uint8_t *p, uint32_t v) { for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i)); }
void putLe64(uint8_t *p, uint64_t v) { for (int i = 0; i < 8; ++i) p[i] = uint8_t(v >> (8 * i)); }

// Copies the whole header into raw first, so bytes not interpreted here go back out unchanged when
// encodeHeader later writes over the known ones. Counter and flags are read only when bytes 24-25
// hold the marker; otherwise they keep their defaults of 0.
Header parseHeader(const uint8_t *b)
{
    Header h;
    std::memcpy(h.raw, b, HeaderSize);
    h.version = b[0];
    // Years since 1900; some programs write the year modulo 100 instead.
    h.year = b[1] < 80 ? 2000 + b[1] : 1900 + b[1];
    // For the year decoded above, byte 124 (years since 1900) and byte 24 (year modulo 100) both
    // give 2024, and bytes 80 to 99 give 1980 to 1999.
    h.month = b[2];
    h.day = b[3];
    h.recordCount = le32(b + 4);
    h.headerLength = le16(b + 8);
    h.recordLength = le16(b + 10);
    h.driver = b[29];
    // Without the marker, bytes 16-23 and 26 belong to some other program and are left unread.
    h.ours = b[24] == 'Q' && b[25] == 'B';
    if (h.ours) {
        h.counter = le64(b + 16);
        h.flags = b[26];
    }
    return h;
}

// Writes bytes 0-11 and 16-29 of raw; bytes 12-15 and 30-31 keep whatever parseHeader copied in,
// or zeros for a new Header. The year goes back as years since 1900, clamped at 0, so 2024 is
// stored as 124, which parseHeader reads back as 2024 because it is not below 80. Setting ours
// makes the Header agree with the marker just written.
void encodeHeader(Header &h)
{
    uint8_t *b = h.raw;
    b[0] = h.version;
    b[1] = uint8_t(std::max(0, h.year - 1900));
    b[2] = uint8_t(h.month);
    b[3] = uint8_t(h.day);
    putLe32(b + 4, h.recordCount);
    putLe16(b + 8, h.headerLength);
    putLe16(b + 10, h.recordLength);
    putLe64(b + 16, h.counter);
    b[24] = 'Q';
    b[25] = 'B';
    b[26] = h.flags;
    b[27] = 0;
    b[28] = 0;   // never claim a dBase production index
    b[29] = h.driver;
    h.ours = true;
}

// The current time is split into local calendar fields with the POSIX localtime_r. tm_year counts
// from 1900 and tm_mon from 0, hence the adjustments.
void stampToday(Header &h)
{
    const std::time_t now = std::time(nullptr);
    std::tm tm {};
    localtime_r(&now, &tm);
    h.year = tm.tm_year + 1900;
    h.month = tm.tm_mon + 1;
    h.day = tm.tm_mday;
}

// parseFields uses this to read an 8-byte 'B' field as a double.
bool isFoxPro(uint8_t version)
{
    return version == 0x30 || version == 0x31 || version == 0x32 || version == 0xF5 || version == 0xFB;
}

bool isDBase7(uint8_t version) { return version == 0x04 || version == 0x8C; }

// Walks the descriptor area one fixed-size descriptor at a time. It stops at the 0x0D terminator
// or when a full descriptor no longer fits in `header`. Offsets start at 1 because byte 0 of each
// record is the deletion flag, and each field's offset is the running sum of the widths before it.
// Raw type letters are mapped onto the reported types C, N, F, D, L, M and B, and unknown letters
// become read-only character fields.
std::vector<Field> parseFields(std::string_view header, uint16_t recordLength, uint8_t version)
{
    std::vector<Field> out;
    int offset = 1;
    // dBase 7: 32 more header bytes (the language driver's name and a
    // reserved word), then 48-byte descriptors with 32-byte names.
    const bool v7 = isDBase7(version);
    const size_t first = v7 ? HeaderSize + 36 : HeaderSize;
    const size_t size = v7 ? 48 : 32;
    const size_t nameMax = v7 ? 32 : 11;
    const size_t typeAt = v7 ? 32 : 11, widthAt = v7 ? 33 : 16, decimalsAt = v7 ? 34 : 17;
    // The size test comes first, so header[pos] is read only when a whole descriptor fits, and a
    // truncated header is never read past its end.
    for (size_t pos = first; pos + size <= header.size() && header[pos] != '\x0D'; pos += size) {
        const auto *d = reinterpret_cast<const uint8_t *>(header.data() + pos);
        Field f;
        size_t nameLen = 0;
        // A name ends at the first NUL or at the slot size (11 or 32 bytes), whichever comes
        // first.
        while (nameLen < nameMax && d[nameLen] != 0)
            ++nameLen;
        // Names keep the letter case they were stored in; lookups by name
        // ignore case.
        f.desc.name.assign(reinterpret_cast<const char *>(d), nameLen);
        while (!f.desc.name.empty() && f.desc.name.back() == ' ')
            f.desc.name.pop_back();
        // Lower-case type letters are accepted: 'c' is read as 'C'.
        f.raw = char(std::toupper(d[typeAt]));
        f.width = d[widthAt];
        int decimals = d[decimalsAt];
        if (v7) {
            // The binary types of dBase 7 (read only): long and
            // autoincrement, double, timestamp.
            if (f.raw == 'I' || f.raw == '+') {
                f.raw = '+';
                f.desc.type = 'N';
                f.writable = false;
                decimals = 0;
            } else if (f.raw == 'O') {
                f.desc.type = 'N';
                f.writable = false;
                decimals = std::min(decimals, 15);
            } else if (f.raw == '@') {
                f.desc.type = 'D';
                f.writable = false;
                decimals = 0;
            }
        }
        // The dBase 7 binary types already have their reported type, so they take the empty '\0'
        // case. Every other letter, including 'I' in an older table, goes through the normal
        // mapping.
        switch (v7 && !f.writable ? '\0' : f.raw) {
        case '\0':
            break;
        // For example, a width byte of 44 with a decimals byte of 1 gives 1 * 256 + 44 = 300
        // bytes.
        case 'C':
            // Wide character fields keep the high byte of the width in the decimals byte.
            f.width += decimals * 256;
            decimals = 0;
            f.desc.type = 'C';
            break;
        case 'N': case 'F':
            f.desc.type = f.raw;
            break;
        case 'D': case 'L':
            f.desc.type = f.raw;
            break;
        case 'M':
            f.desc.type = 'M';
            break;
        // 'B' is a double only when it is 8 wide in a FoxPro version. Anywhere else it is a binary
        // memo and must pass the memo-width check below.
        case 'B':
            if (f.width == 8 && isFoxPro(version)) {   // FoxPro double
                f.desc.type = 'F';
            } else {
                f.desc.type = 'B';
            }
            break;
        case 'G': case 'P':
            f.desc.type = 'B';
            break;
        // Outside dBase 7, 'I' is an integer shown as N with no decimals, and 'Y' always gets 4
        // decimals.
        case 'I':
            f.desc.type = 'N';
            decimals = 0;
            break;
        case 'Y':
            f.desc.type = 'N';
            decimals = 4;
            break;
        case 'T':
            f.desc.type = 'D';
            break;
        default:
            f.desc.type = 'C';
            f.writable = false;
            break;
        }
        // Memo and binary fields hold a block pointer: 10 bytes for ASCII digits or 4 for a binary
        // number, as readMemoPointer reads them.
        if ((f.desc.type == 'M' || f.desc.type == 'B') && f.width != 10 && f.width != 4)
            throw EngineError(ErrorCode::Corrupt, "Field " + f.desc.name + " has an impossible memo width");
        if (f.width <= 0)
            throw EngineError(ErrorCode::Corrupt, "Field " + f.desc.name + " has no width");
        // dBase 7 longs are 4 bytes, and doubles and timestamps are 8; any other width could not
        // be decoded by dBase7Value.
        if ((f.raw == '+' && f.width != 4) || ((f.raw == 'O' || f.raw == '@') && f.width != 8))
            throw EngineError(ErrorCode::Corrupt, "Field " + f.desc.name + " has an impossible width");
        f.desc.width = f.width;
        f.desc.decimals = decimals;
        f.offset = offset;
        offset += f.width;
        // offset now marks the end of this field, so a deletion flag plus one 10-byte field needs
        // a record length of at least 11.
        if (offset > recordLength)
            throw EngineError(ErrorCode::Corrupt, "The field descriptors do not fit the record length");
        out.push_back(std::move(f));
    }
    // A table without fields is an empty table, not a damaged one.
    return out;
}

namespace {

// Reads most significant byte first, the order in which dBase 7 stores its binary values.
uint64_t be64(const uint8_t *p)
{
    uint64_t v = 0;
    for (int i = 0; i < 8; ++i)
        v = v << 8 | p[i];
    return v;
}

// dBase 7 stores doubles so that their bytes sort like their values: the
// sign bit set for positive numbers, every bit inverted for negative ones.
// All zero bytes: no value.
std::optional<double> dBase7Double(const uint8_t *p)
{
    // Example: 1.0 is 0x3FF0000000000000 in IEEE form and is stored as 0xBFF0000000000000. The
    // sign bit is set, so clearing it gives 1.0 back. A stored negative has its sign bit clear,
    // and ~v restores every bit.
    uint64_t v = be64(p);
    if (v == 0)
        return std::nullopt;
    v = (v & 0x8000000000000000ull) ? v ^ 0x8000000000000000ull : ~v;
    double d;
    // Copying the bits into the double is the defined way to reinterpret them in C++.
    std::memcpy(&d, &v, 8);
    return d;
}

} // namespace

// Only the three dBase 7 binary raw letters can be blank. Any other field returns false even when
// all its bytes are zero.
bool dBase7Blank(char raw, std::string_view bytes)
{
    if (raw != '+' && raw != 'O' && raw != '@')
        return false;
    for (char c : bytes)
        if (c != 0)
            return false;
    return true;
}

// Slices shorter than the type needs read as empty values instead of failing.
Value dBase7Value(char raw, std::string_view bytes, int decimals)
{
    const auto *u = reinterpret_cast<const uint8_t *>(bytes.data());
    if (raw == '+') {
        // Stored big-endian with the sign bit flipped, so 0x80000001 reads as 1 and 0x7FFFFFFF as
        // -1. Four zero bytes mean no value.
        if (bytes.size() < 4 || dBase7Blank(raw, bytes.substr(0, 4)))
            return Value::numeric(Decimal());
        const uint32_t v = (uint32_t(u[0]) << 24 | uint32_t(u[1]) << 16 | uint32_t(u[2]) << 8 | u[3]) ^ 0x80000000u;
        return Value::numeric(Decimal::fromInteger(int32_t(v)));
    }
    if (bytes.size() < 8)
        return raw == '@' ? Value::ofDate(0) : Value::numeric(Decimal());
    const auto d = dBase7Double(u);
    if (raw == '@') {
        // Milliseconds since the start of Julian day 0; the date part is kept.
        if (!d || *d <= 0)
            return Value::ofDate(0);
        // floor drops the time of day: 2451545 days' worth of milliseconds plus 43200000 ms (half
        // a day) gives Julian day 2451545.
        return Value::ofDate(JulianDay(std::floor(*d / 86400000.0)));
    }
    if (!d || !std::isfinite(*d))
        return Value::numeric(Decimal());
    // Printed with the field's decimals, clamped to 0-15, and parsed back, so 3.14159 with 2
    // decimals becomes "3.14". A failed parse gives a default Decimal.
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", std::clamp(decimals, 0, 15), *d);
    return Value::numeric(Decimal::parse(buf).value_or(Decimal()));
}

// Returns upper-cased copies of the descriptors, with width and decimals fixed for D (8), L (1), M
// and B (10). Names are compared after upper-casing, so "name" and "NAME" count as one field named
// twice. Messages quote the name as the caller gave it.
std::vector<FieldDescriptor> normalizeFields(const std::vector<FieldDescriptor> &fields)
{
    if (fields.empty() || fields.size() > 255)
        throw EngineError(ErrorCode::InvalidArgument, "A table needs 1 to 255 fields");
    std::vector<FieldDescriptor> out;
    std::set<std::string> names;
    long recordLength = 1;
    for (const auto &in : fields) {
        FieldDescriptor f = in;
        for (auto &c : f.name)
            c = char(std::toupper(uint8_t(c)));
        f.type = char(std::toupper(uint8_t(f.type)));
        const std::string label = "Field \"" + in.name + "\"";
        // Ten characters at most, because the 11-byte name slot needs a terminating NUL;
        // buildHeader copies at most 10.
        if (f.name.empty() || f.name.size() > 10 || !std::isalpha(uint8_t(f.name[0])))
            throw EngineError(ErrorCode::InvalidArgument, label + ": a name is 1 to 10 characters beginning with a letter");
        for (char c : f.name)
            if (!std::isalnum(uint8_t(c)) && c != '_')
                throw EngineError(ErrorCode::InvalidArgument, label + ": a name holds only letters, digits and \"_\"");
        if (!names.insert(f.name).second)
            throw EngineError(ErrorCode::InvalidArgument, label + " appears twice");
        switch (f.type) {
        case 'C':
            if (f.width < 1 || f.width > 254)
                throw EngineError(ErrorCode::InvalidArgument, label + ": a character field is 1 to 254 wide");
            f.decimals = 0;
            break;
        case 'N': case 'F':
            if (f.width < 1 || f.width > 20)
                throw EngineError(ErrorCode::InvalidArgument, label + ": a numeric field is 1 to 20 wide");
            // A field with decimals needs two more places of width, one for the point and one for
            // a digit before it: width 5 allows up to 3 decimals, as in "1.234".
            if (f.decimals < 0 || (f.decimals > 0 && f.decimals > f.width - 2) || f.decimals > 15)
                throw EngineError(ErrorCode::InvalidArgument, label + ": too many decimals for its width");
            break;
        case 'D': f.width = 8; f.decimals = 0; break;
        case 'L': f.width = 1; f.decimals = 0; break;
        case 'M': case 'B': f.width = 10; f.decimals = 0; break;
        default:
            throw EngineError(ErrorCode::InvalidArgument, label + ": unknown field type " + std::string(1, in.type));
        }
        recordLength += f.width;
        out.push_back(f);
    }
    if (recordLength > 65535)
        throw EngineError(ErrorCode::InvalidArgument, "The record is longer than 65535 bytes");
    return out;
}

bool needsMemo(const std::vector<FieldDescriptor> &fields)
{
    for (const auto &f : fields)
        if (f.type == 'M' || f.type == 'B')
            return true;
    return false;
}

// Expects normalized descriptors, since width and decimals are each written as one byte. Header
// length is 32, plus 32 per descriptor, plus the 0x0D terminator, so three fields give 129. The
// date is stamped and the header encoded into h.raw before being copied out, so h holds exactly
// what was written; recordCount is whatever the caller set.
std::string buildHeader(Header &h, const std::vector<FieldDescriptor> &fields)
{
    int recordLength = 1;
    for (const auto &f : fields)
        recordLength += f.width;
    h.version = needsMemo(fields) ? VersionMemo : VersionPlain;
    h.headerLength = uint16_t(HeaderSize + 32 * fields.size() + 1);
    h.recordLength = uint16_t(recordLength);
    stampToday(h);
    encodeHeader(h);
    std::string out(reinterpret_cast<const char *>(h.raw), HeaderSize);
    for (const auto &f : fields) {
        char d[32] = {};
        // d is zero-filled, so even a 10-character name is followed by a NUL at byte 10. Type,
        // width and decimals go at bytes 11, 16 and 17, where parseFields reads them.
        std::memcpy(d, f.name.data(), std::min<size_t>(f.name.size(), 10));
        d[11] = f.type;
        d[16] = char(f.width);
        d[17] = char(f.decimals);
        out.append(d, 32);
    }
    out += '\x0D';
    return out;
}

// Text fields are mostly padding: blanks are skipped eight at a time.
std::string_view trimRight(std::string_view s)
{
    // Comparing a whole block with eight blanks does not depend on byte order, since all eight
    // bytes are equal. The block loop stops at the first block that is not all blanks, including
    // one holding a NUL. The byte loop then removes the remaining trailing blanks and NULs.
    constexpr uint64_t blanks = 0x2020202020202020ULL;
    while (s.size() >= 8) {
        uint64_t tail;
        std::memcpy(&tail, s.data() + s.size() - 8, 8);
        if (tail != blanks)
            break;
        s.remove_suffix(8);
    }
    while (!s.empty() && (s.back() == ' ' || s.back() == '\0'))
        s.remove_suffix(1);
    return s;
}

std::string_view trim(std::string_view s)
{
    s = trimRight(s);
    while (!s.empty() && (s.front() == ' ' || s.front() == '\0'))
        s.remove_prefix(1);
    return s;
}

bool allBlank(std::string_view s) { return trimRight(s).empty(); }

// Blank text reads as a default Decimal, not nullopt, so an empty N field is a value. A comma is
// taken as the decimal point: "  1,5 " becomes "1.5". A copy is made only when a comma is present.
std::optional<Decimal> parseNumber(std::string_view s)
{
    s = trim(s);
    if (s.empty())
        return Decimal();
    if (s.find(',') != std::string_view::npos) {
        std::string t(s);
        for (auto &c : t)
            if (c == ',')
                c = '.';
        return Decimal::parse(t);
    }
    return Decimal::parse(s);
}

// Only the first 8 bytes are read, and each must be a digit, so blanks give 0 at once. "20240229"
// gives year 2024, month 2 and day 29, which are passed to julianFromYmd.
JulianDay parseDate(std::string_view s)
{
    if (s.size() < 8)
        return 0;
    int v[8];
    for (int i = 0; i < 8; ++i) {
        if (!std::isdigit(uint8_t(s[i])))
            return 0;
        v[i] = s[i] - '0';
    }
    const int y = v[0] * 1000 + v[1] * 100 + v[2] * 10 + v[3];
    const int m = v[4] * 10 + v[5];
    const int d = v[6] * 10 + v[7];
    return julianFromYmd(y, m, d);
}

std::string formatDate(JulianDay jd)
{
    if (jd == 0)
        return std::string(8, ' ');
    int y, m, d;
    ymdFromJulian(jd, y, m, d);
    if (y < 0 || y > 9999)
        return std::string(8, ' ');
    // Written digit by digit: dates are formatted for every record posted.
    std::string out(8, '0');
    // Each part is written right to left into its slot, so year 987 comes out as "0987" and month
    // 3 as "03". Years outside 0-9999 were already turned into blanks above.
    const int parts[3][2] = {{y, 4}, {m, 2}, {d, 2}};
    size_t at = 0;
    for (const auto &[value, width] : parts) {
        int v = value;
        for (int i = width - 1; i >= 0; --i, v /= 10)
            out[at + size_t(i)] = char('0' + v % 10);
        at += size_t(width);
    }
    return out;
}

// A 4-byte slice is a binary little-endian block number, and any other width is ASCII digits with
// blanks around them. Blank text gives 0, meaning no memo. A non-digit or a value above UINT32_MAX
// also gives 0.
uint32_t readMemoPointer(std::string_view bytes)
{
    if (bytes.size() == 4)
        return le32(reinterpret_cast<const uint8_t *>(bytes.data()));
    const std::string_view t = trim(bytes);
    uint64_t v = 0;
    for (char c : t) {
        if (!std::isdigit(uint8_t(c)))
            return 0;
        v = v * 10 + uint64_t(c - '0');
        if (v > UINT32_MAX)
            return 0;
    }
    return uint32_t(v);
}

// Writes the binary form for width 4; otherwise the decimal digits are right-aligned in blanks, so
// block 123 in 10 bytes becomes seven blanks followed by "123". Block 0 leaves the field all
// blank, which readMemoPointer reads back as 0. The digits must fit in width, and a uint32 has at
// most 10.
void writeMemoPointer(char *p, int width, uint32_t block)
{
    if (width == 4) {
        putLe32(reinterpret_cast<uint8_t *>(p), block);
        return;
    }
    std::memset(p, ' ', size_t(width));
    if (block == 0)
        return;
    const std::string s = std::to_string(block);
    std::memcpy(p + width - int(s.size()), s.data(), s.size());
}

} // namespace qb::engine::dbf
