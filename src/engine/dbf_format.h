// The .dbf layout: the 32-byte header, the field descriptors and the codecs
// of field contents. Pure functions over bytes; the file handling is in
// table_file.cpp.
//
// Header bytes used by this engine inside the range dBase readers ignore
// (16-27, "reserved for multi-user processing"):
//   16-23  change counter (little endian), bumped by every write we make
//   24-25  "QB", telling that 16-23 and 26 are ours
//   26     flags: 0x01 = the table was created with an index file (.mdx)
// The production-index flag (28) stays clear.
#pragma once

#include "decimal.h"
#include "value.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qb::engine::dbf {

constexpr size_t HeaderSize = 32;
constexpr uint8_t VersionPlain = 0x03;
constexpr uint8_t VersionMemo = 0x8B;      // dBase IV with a .dbt
constexpr uint8_t FlagIndex = 0x01;
constexpr char EndMark = 0x1A;

struct Header {
    uint8_t raw[HeaderSize] = {};  // kept so bytes we do not interpret are written back
    uint8_t version = VersionPlain;
    int year = 0, month = 0, day = 0;
    uint32_t recordCount = 0;
    uint16_t headerLength = 0;
    uint16_t recordLength = 0;
    uint8_t driver = 0;
    bool ours = false;             // bytes 16-26 carry our marker
    uint64_t counter = 0;
    uint8_t flags = 0;
};

Header parseHeader(const uint8_t *bytes);
// Writes `h` over h.raw and returns it (the marker is always written).
void encodeHeader(Header &h);
// Sets the last-update date to today (local time).
void stampToday(Header &h);

// Which files a version byte goes with.
bool isFoxPro(uint8_t version);

struct Field {
    FieldDescriptor desc;  // as reported to callers (type C, N, F, D, L, M or B)
    char raw = 'C';        // the type letter stored (also I, Y, T, G, P, B as double, ...)
    int offset = 0;        // from the start of the record (byte 0 is the deletion flag)
    int width = 0;         // bytes in the record
    bool writable = true;  // false for foreign types we only read
};

// dBase 7 tables (version 0x04, or 0x8C with a memo file): read, not written.
bool isDBase7(uint8_t version);

// Parses the descriptors of a header (`header` holds headerLength bytes):
// 32-byte descriptors, or dBase 7's 48-byte ones after its longer header.
// Field names keep their letter case. No descriptors: no fields (an empty
// table). Throws Corrupt for descriptors that do not fit the record length.
// dBase 7's binary types get the raw letters '+' (long and autoincrement:
// type N), 'O' (double: type N) and '@' (timestamp: type D), read only.
std::vector<Field> parseFields(std::string_view header, uint16_t recordLength, uint8_t version);

// The value of a dBase 7 binary field ('+', 'O', '@'); all zero bytes read
// as zero or the blank date.
Value dBase7Value(char raw, std::string_view bytes, int decimals);
// True for a dBase 7 binary field holding no value (all zero bytes).
bool dBase7Blank(char raw, std::string_view bytes);

// Validates and completes descriptors for a new table (upper-case names,
// fixed widths). Throws InvalidArgument with a clear message.
std::vector<FieldDescriptor> normalizeFields(const std::vector<FieldDescriptor> &fields);
// The complete header of a new, empty table: 32 bytes, descriptors, 0x0D.
std::string buildHeader(Header &h, const std::vector<FieldDescriptor> &fields);
bool needsMemo(const std::vector<FieldDescriptor> &fields);

// --- field contents ---
std::string_view trimRight(std::string_view s);   // blanks and NULs
std::string_view trim(std::string_view s);
bool allBlank(std::string_view s);

// A number as stored in N/F fields (blanks around, "," taken as "."); nullopt
// when it is not a number.
std::optional<Decimal> parseNumber(std::string_view s);
// "YYYYMMDD" to a Julian day; 0 for blanks or an impossible date.
JulianDay parseDate(std::string_view s);
std::string formatDate(JulianDay jd);             // "YYYYMMDD", 8 blanks for 0

// Memo pointers: 10 ASCII digits (dBase, FoxPro 2) or 4 binary bytes
// (Visual FoxPro); 0 means no memo.
uint32_t readMemoPointer(std::string_view bytes);
void writeMemoPointer(char *p, int width, uint32_t block);

uint16_t le16(const uint8_t *p);
uint32_t le32(const uint8_t *p);
uint64_t le64(const uint8_t *p);
void putLe16(uint8_t *p, uint16_t v);
void putLe32(uint8_t *p, uint32_t v);
void putLe64(uint8_t *p, uint64_t v);

} // namespace qb::engine::dbf
