// dbftool's commands, apart from main() so that they read and write streams.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace qb::dbftool {

// Runs one command line (without the program name). Returns the exit code:
// 0 success, 1 failure (an error, or problems found by check), 2 bad usage.
// Errors are one line on `err` beginning "dbftool: ".
int run(const std::vector<std::string> &args, std::istream &in, std::ostream &out, std::ostream &err);

extern const char *const UsageText;

} // namespace qb::dbftool
