// The work of the fuzz target, shared by the fuzzer and the corpus replay test.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace qb::enginetest {

// Splits `data` into table files in `dir` and exercises them: bytes 0-1 and
// 2-3 (little-endian) give the lengths of the .dbf and .dbt parts that follow,
// the rest is the .mdx (an input under 4 bytes is all .dbf; an empty part
// writes no file). Opens the table, reads every record and field, walks every
// tag, and runs the table's check. An EngineError is the expected outcome for
// damaged files; anything else (another exception, a crash, a hang) escapes.
// Returns a one-line summary of what happened.
std::string fuzzOpenCheck(const uint8_t *data, size_t size, const std::string &dir);

// The input that fuzzOpenCheck splits into the given files (for making seeds).
std::string fuzzInputOf(const std::string &dbf, const std::string &dbt, const std::string &mdx);

} // namespace qb::enginetest
