// Field descriptors and the values that records and expressions exchange.
#pragma once

#include "decimal.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qb::engine {

// One field of a table: dBase type letter C, N, F, D, L, M or B.
// Widths of D (8), L (1), M and B (10) are fixed by the format.
struct FieldDescriptor {
    std::string name;   // upper case, at most 10 characters
    char type = 'C';
    int width = 0;      // bytes in the record
    int decimals = 0;   // N and F only
};

// A date as a Julian day number; 0 is the blank date.
using JulianDay = int32_t;
JulianDay julianFromYmd(int year, int month, int day);   // 0 when not a valid date
void ymdFromJulian(JulianDay jd, int &year, int &month, int &day);

struct Value {
    enum class Type : uint8_t { Character, Numeric, Date, Logical };
    Type type = Type::Character;
    std::string text;        // Character (UTF-8); memo fields give their text here too
    Decimal number;          // Numeric; a blank numeric field reads as zero
    JulianDay date = 0;      // Date
    bool logical = false;    // Logical

    static Value character(std::string s) { Value v; v.text = std::move(s); return v; }
    static Value numeric(Decimal d) { Value v; v.type = Type::Numeric; v.number = d; return v; }
    static Value ofDate(JulianDay d) { Value v; v.type = Type::Date; v.date = d; return v; }
    static Value ofLogical(bool b) { Value v; v.type = Type::Logical; v.logical = b; return v; }
};

} // namespace qb::engine
