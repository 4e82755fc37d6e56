// CSV as RFC 4180 has it: comma-separated fields, a field holding a comma, a
// quote or a line break is quoted, quotes inside are doubled. Rows are written
// with CR LF and read with CR LF or LF. Text is passed through as bytes (UTF-8).
#pragma once

#include <istream>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace qb::dbftool {

class CsvReader {
public:
    explicit CsvReader(std::istream &in);
    // Reads the next row into `fields`. Returns false at the end of input.
    // Throws std::runtime_error naming the line for a malformed row (a quote
    // inside an unquoted field, text after a closing quote, an unclosed quote).
    // A UTF-8 byte-order mark at the start of the input is skipped.
    bool readRow(std::vector<std::string> &fields);
    // Line number (1-based) where the last row read began.
    int rowLine() const { return rowLine_; }

private:
    int get();
    int peek();

    std::istream &in_;
    std::string pending_; // bytes read ahead while looking for a byte-order mark
    int line_ = 1;
    int rowLine_ = 0;
    bool started_ = false;
};

// The field as it appears in a row: quoted when it holds a comma, a quote, CR or LF.
std::string csvQuote(std::string_view field);
void writeCsvRow(std::ostream &out, const std::vector<std::string> &fields);

} // namespace qb::dbftool
