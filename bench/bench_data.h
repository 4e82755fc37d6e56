// Generated records in the product's record layout: the same data for every
// engine measured, made on the fly from the record number (nothing is held).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qb::bench {

struct FieldSpec {
    const char *name;
    char type;      // C, N, D, M, B
    int width;      // C and N only
    int decimals;   // N only
};

// EntryNo, FilterMark, then the 24 user fields.
const std::vector<FieldSpec> &recordLayout();

// Values of one record, one string per field of recordLayout(): text for C,
// "1234.56" for N, "YYYYMMDD" or "" for D, text or "" for M, bytes or "" for B.
void makeRecord(uint64_t n, std::vector<std::string> &values);

// Field numbers the benchmarks use.
enum : int { F_ENTRYNO = 0, F_TITLE = 2, F_PRODUCER = 3, F_PRICE = 7, F_VDATE = 8, F_NOTES = 24, F_PICTURE = 25 };

} // namespace qb::bench
