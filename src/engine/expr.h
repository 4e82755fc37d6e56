// dBase key expressions: parsed once when a tag is added or opened, evaluated
// for every record written to the tag.
#pragma once

#include "value.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qb::engine {

// What an expression may read of the current record.
class RecordSource {
public:
    virtual ~RecordSource() = default;
    // Field `index` of the table's descriptors. Character fields come padded
    // to their width with blanks (as stored); memo fields (M) give their text;
    // binary fields (B) are not readable by expressions.
    virtual Value fieldValue(int index) const = 0;
    // Appends the text of Character field `index` (as fieldValue gives it) to
    // `out`. Sources that can do it without building a Value override it:
    // keys are computed for every record when a tag is built.
    virtual void appendText(int index, std::string &out) const { out += fieldValue(index).text; }
};

class Expression {
public:
    // Parses `text` against the table's fields (names compared without regard
    // to case). Throws EngineError(ErrorCode::Expression) with a clear message
    // for a malformed expression or an unknown field or function.
    static Expression compile(std::string_view text, const std::vector<FieldDescriptor> &fields);

    Value::Type resultType() const;
    Value evaluate(const RecordSource &record) const;

    // The index key of a value: bytes that sort (unsigned, shorter first) in
    // the value's order. Character: the UTF-8 text with trailing blanks removed.
    // Numeric and Date: fixed-width encodings that sort numerically.
    static std::string keyOf(const Value &v);
    // The index key of the record: keyOf(evaluate(record)), except that each
    // STR() whose text goes straight into the key (the whole expression, a
    // piece of a + join, an IIF branch) is written in an order-preserving form
    // instead of its right-aligned text, so that negative numbers, values that
    // lose places to the width and fractions beyond the shown places still sort
    // correctly and distinctly. Always build keys with this, never from
    // evaluate(). Never throws on record data.
    std::string key(const RecordSource &record) const;
    // The order-preserving form key() gives STR(x, width, decimals), for
    // building range ends and search keys by hand ("2" + strKey(x, 4)).
    static std::string strKey(const Decimal &x, int decimals);

    const std::string &text() const { return text_; }

    Expression(const Expression &) ;
    Expression(Expression &&) noexcept;
    Expression &operator=(const Expression &);
    Expression &operator=(Expression &&) noexcept;
    ~Expression();

    struct Node; // parse tree, private to expr.cpp

private:
    Expression() = default;
    std::string text_;
    std::shared_ptr<const Node> root_;
};

// Upper-cases UTF-8 text (ASCII and the common Latin, Greek and Cyrillic
// letters), as UPPER() does in key expressions.
std::string upperUtf8(std::string_view text);

} // namespace qb::engine
