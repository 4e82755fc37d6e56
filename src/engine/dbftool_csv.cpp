/*
 * Reads CSV rows one byte at a time from a stream and writes rows back out, quoting a field only
 * where it has to be. get and peek serve bytes first from pending_ and then from the stream.
 * pending_ holds the bytes read while checking for a byte-order mark. get counts line feeds so
 * that errors and rowLine can name a line. readRow runs a small loop: a quote at the start of a
 * field switches to quoted reading, a comma ends a field, and CR, CR LF, LF or end of input ends
 * the row.
 */
#include "dbftool_csv.h"

#include <stdexcept>

namespace qb::dbftool {

CsvReader::CsvReader(std::istream &in) : in_(in) {}

int CsvReader::get()
{
    int c;
    if (!pending_.empty()) {
        c = static_cast<unsigned char>(pending_.front());
        pending_.erase(0, 1);
    } else {
        c = in_.get();
    }
    if (c == '\n')
        ++line_;
    return c;
}

int CsvReader::peek()
{
    if (!pending_.empty())
        return static_cast<unsigned char>(pending_.front());
    return in_.peek();
}

bool CsvReader::readRow(std::vector<std::string> &fields)
{
    fields.clear();
    if (!started_) {
        started_ = true;
        if (peek() == 0xEF) {
            char bom[3] = {};
            // These bytes are read straight from the stream, because pending_ is still empty at
            // this point.
            in_.read(bom, 3);
            // Anything but a byte-order mark is kept as the start of the first field.
            if (std::string_view(bom, size_t(in_.gcount())) != "\xEF\xBB\xBF")
                pending_.assign(bom, size_t(in_.gcount()));
            // A read shorter than three bytes sets failbit as well as eofbit; this leaves only
            // eofbit set.
            if (in_.eof())
                in_.clear(std::ios::eofbit);
        }
    }
    if (peek() == EOF)
        return false;
    // Taken before reading, so a row whose quoted field spans several lines reports the line it
    // began on.
    rowLine_ = line_;

    auto fail = [&](const char *what) {
        throw std::runtime_error("CSV line " + std::to_string(line_) + ": " + what);
    };

    std::string field;
    for (;;) {
        int c = get();
        // A quote opens a quoted field only as the first byte of a field; a quote found later
        // fails below.
        if (c == '"' && field.empty()) {
            // Quoted field: runs to the closing quote; "" is one quote.
            for (;;) {
                int q = get();
                if (q == EOF)
                    fail("a quoted field is not closed");
                if (q == '"') {
                    // Inside quotes, a"" followed by b gives a"b: this consumes the second quote
                    // of the pair.
                    if (peek() == '"') {
                        get();
                        field += '"';
                        continue;
                    }
                    break;
                }
                field += char(q);
            }
            // After the closing quote, only a comma or a row end may follow; that byte then falls
            // through to the checks below.
            c = get();
            if (c != ',' && c != '\n' && c != '\r' && c != EOF)
                fail("text after a closing quote");
        }
        if (c == ',') {
            fields.push_back(std::move(field));
            field.clear();
            continue;
        }
        // A lone CR and CR LF both end the row, just as LF does.
        if (c == '\r') {
            if (peek() == '\n')
                get();
            c = '\n';
        }
        // Input that ends without a line break still yields its last row; a blank line yields one
        // empty field.
        if (c == '\n' || c == EOF) {
            fields.push_back(std::move(field));
            return true;
        }
        if (c == '"')
            fail("a quote inside an unquoted field");
        field += char(c);
    }
}

std::string csvQuote(std::string_view field)
{
    // A field holding a"b comes out as "a""b", while plain text is returned unchanged.
    if (field.find_first_of(",\"\r\n") == std::string_view::npos)
        return std::string(field);
    std::string out = "\"";
    for (char c : field) {
        if (c == '"')
            out += '"';
        out += c;
    }
    out += '"';
    return out;
}

void writeCsvRow(std::ostream &out, const std::vector<std::string> &fields)
{
    for (size_t i = 0; i < fields.size(); ++i) {
        if (i > 0)
            out << ',';
        out << csvQuote(fields[i]);
    }
    out << "\r\n";
}

} // namespace qb::dbftool
