// Evaluating key expressions: one routine per result type over the tree that
// expr_parse.cpp builds. Text is built by appending into one buffer and edited
// in place (UPPER, SUBSTR, TRIM ...), so a key costs few allocations beyond
// reading the fields.
//
// Evaluation never fails on record data: arithmetic that overflows, or divides
// by zero, gives the largest number of the right sign (STR() shows asterisks);
// date arithmetic that leaves the years 1..9999 gives the blank date.
#include "expr.h"
#include "expr_tree.h"
#include "expr_utf8.h"

#include <algorithm>
#include <cstring>

namespace qb::engine {

namespace {

using namespace expr_tree;

// A memo line is at most this many characters; longer lines continue on the
// next line, so a memo key stays bounded however long the memo's first line is.
constexpr size_t kMemoLineWidth = 79;

// ---------------------------------------------------------------- evaluation

// Whole-number argument (count, width, position) clamped to a sane range.
int64_t clampedInt(const Decimal &d, int64_t lo, int64_t hi)
{
    // Dividing by 10^12 (10^Scale) drops the fraction toward zero before clamping, so 2.9 gives 2
    // and -2.9 gives -2; a SUBSTR start of -3.5 with lo 1 becomes 1.
    const __int128 v = d.scaled() / 1000000000000;   // toward zero
    return int64_t(std::clamp<__int128>(v, lo, hi));
}

// The caller chooses the sign of the overflow result: the first operand's sign for + and -, and
// differing operand signs for * and /. So -5 / 0 gives -largest() and 5 / 0 gives largest().
Decimal saturate(const std::optional<Decimal> &r, bool negative)
{
    if (r)
        return *r;
    return negative ? -Decimal::largest() : Decimal::largest();
}

// Year 0 from ymdFromJulian is how this code recognises the blank date, as DTOS and DTOC do. A day
// whose year comes back as 0 is treated as unusable.
bool validDate(JulianDay jd)
{
    int y, m, d;
    ymdFromJulian(jd, y, m, d);
    return y != 0;
}

// Writes exactly `width` digits with leading zeros, lowest digits last: (7, 2) gives "07" and
// (2024, 4) gives "2024". Higher digits beyond the width are dropped. The buffer allows at most 8
// digits.
void appendDigits(std::string &out, int value, int width)
{
    char buf[8];
    for (int i = width - 1; i >= 0; --i) {
        buf[i] = char('0' + value % 10);
        value /= 10;
    }
    out.append(buf, size_t(width));
}

// Leading number of a text, as VAL() reads it: blanks, a sign, digits and one
// decimal point; anything after them is ignored, no number at all gives 0.
Decimal valueOfText(const std::string &s)
{
    size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t'))
        ++i;
    // j is where the digits start, after an optional sign.
    size_t j = i;
    if (j < s.size() && (s[j] == '+' || s[j] == '-'))
        ++j;
    bool dot = false;
    size_t digitsEnd = j;
    // digitsEnd follows the last digit seen, so a trailing point is left out. For "  -12.5kg" the
    // text passed on is "-12.5"; for "12.x" it is "12". A second point ends the scan.
    for (size_t k = j; k < s.size(); ++k) {
        if (s[k] >= '0' && s[k] <= '9')
            digitsEnd = k + 1;
        else if (s[k] == '.' && !dot)
            dot = true;
        else
            break;
    }
    // No digit at all gives zero, as for "abc", "-" or "-.".
    if (digitsEnd == j)
        return Decimal();
    const std::string_view text(s.data() + i, digitsEnd - i);
    if (auto d = Decimal::parse(text))
        return *d;
    // A digit string that parse rejects gets the largest value of its sign, the same saturation
    // the arithmetic uses.
    return text.find('-') == 0 ? -Decimal::largest() : Decimal::largest();
}

// Texts compare as if the shorter were padded with blanks.
int compareText(const std::string &a, const std::string &b)
{
    // Equal prefixes are settled by the first non-blank byte in the longer text's tail, compared
    // against the blank the shorter text is taken to have there. For a = "AB", b = "AB\t", the tab
    // is below ' ' and lies in b, so the result is 1 (a > b).
    const size_t n = std::min(a.size(), b.size());
    const int c = n ? std::memcmp(a.data(), b.data(), n) : 0;
    if (c != 0)
        return c;
    const std::string &longer = a.size() > b.size() ? a : b;
    for (size_t i = n; i < longer.size(); ++i) {
        const auto ch = static_cast<unsigned char>(longer[i]);
        if (ch != ' ')
            return (ch < ' ') == (&longer == &a) ? -1 : 1;
    }
    return 0;
}

// The key form of STR(x, w, d): x rounded to d places, written so that keys
// sort by value, negative numbers included, and never lose places to the
// width. A class letter ('P' for zero, 'P' + n for a positive number of n
// digits, 'P' - n for a negative one) is followed by the digits, nines'
// complement for negative numbers. The form is prefix-free, so a following
// part of a joined key still compares correctly.
void appendNumberKey(std::string &out, const Decimal &x, int decimals)
{
    char buf[Decimal::FormatBufferSize];
    // STR's width plays no part, and places beyond Scale are capped at 12. Trailing zeros stay
    // because every value under one STR has the same number of places, so the digit count n orders
    // magnitudes.
    const int len = x.format(std::clamp(decimals, 0, int(Decimal::Scale)), buf);
    const bool negative = buf[0] == '-';
    char digits[Decimal::FormatBufferSize];
    int n = 0;
    // Drops the sign, the point and leading zeros. Example: -12.5 at 2 places formats as "-12.50",
    // gives digits "1250" and n = 4, so the key is 'L' (P-4) followed by "8749". Positive 12.5
    // gives 'T' followed by "1250".
    for (int i = negative ? 1 : 0; i < len; ++i)
        if (buf[i] != '.' && (n > 0 || buf[i] != '0'))
            digits[n++] = buf[i];
    // A value that rounds to zero at these places gets the single 'P', whatever sign its text
    // shows.
    if (n == 0) {
        out += 'P';
        return;
    }
    out += char(negative ? 'P' - n : 'P' + n);
    for (int i = 0; i < n; ++i)
        out += negative ? char('9' - (digits[i] - '0')) : digits[i];
}

// The four routines (text, number, date, boolean) call one another by the type each argument
// needs. Key mode only changes STR nodes marked keyStr.
class Evaluator {
public:
    Evaluator(const RecordSource &record, bool keyMode) : rec_(record), key_(keyMode) {}

    // Appends the node's text to `out`. Each editing case notes `start` first so it changes only
    // the text its own argument appended, leaving earlier parts of a joined key alone.
    void text(const Node &n, std::string &out) const
    {
        switch (n.op) {
        case Op::Field:
            rec_.appendText(n.field, out);
            return;
        case Op::Const:
            out += n.constant.text;
            return;
        case Op::Concat:
            text(*n.args[0], out);
            text(*n.args[1], out);
            return;
        // The left part's trailing blanks are moved after the right part, so the length is kept:
        // "AB  " and "CD" give "ABCD  ".
        case Op::ConcatMove: {
            const size_t start = out.size();
            text(*n.args[0], out);
            size_t end = out.size();
            while (end > start && out[end - 1] == ' ')
                --end;
            const size_t blanks = out.size() - end;
            out.resize(end);
            text(*n.args[1], out);
            out.append(blanks, ' ');
            return;
        }
        case Op::Upper: {
            const size_t start = out.size();
            text(*n.args[0], out);
            utf8::upperInPlace(out, start, out.size());
            return;
        }
        case Op::Substr: {
            const size_t start = out.size();
            text(*n.args[0], out);
            // Positions and counts are in characters, not bytes; keep walks UTF-8 sequences. A
            // start below 1 acts as 1, and with no count the rest of the text is kept.
            const int64_t from = clampedInt(number(*n.args[1]), 1, INT32_MAX);
            const int64_t count = n.args.size() > 2 ? clampedInt(number(*n.args[2]), 0, INT32_MAX)
                                                    : INT32_MAX;
            keep(out, start, size_t(from - 1), size_t(count));
            return;
        }
        case Op::Left: {
            const size_t start = out.size();
            text(*n.args[0], out);
            keep(out, start, 0, size_t(clampedInt(number(*n.args[1]), 0, INT32_MAX)));
            return;
        }
        case Op::Right: {
            const size_t start = out.size();
            text(*n.args[0], out);
            const size_t total = utf8::countChars(out, start, out.size());
            // The count is capped at the character total, so total - count cannot wrap below zero.
            const size_t count = std::min(total, size_t(clampedInt(number(*n.args[1]), 0, INT32_MAX)));
            keep(out, start, total - count, count);
            return;
        }
        case Op::Trim: {
            const size_t start = out.size();
            text(*n.args[0], out);
            size_t end = out.size();
            while (end > start && out[end - 1] == ' ')
                --end;
            out.resize(end);
            return;
        }
        case Op::Ltrim: {
            const size_t start = out.size();
            text(*n.args[0], out);
            size_t first = start;
            while (first < out.size() && out[first] == ' ')
                ++first;
            out.erase(start, first - start);
            return;
        }
        case Op::Mline: {
            const size_t start = out.size();
            text(*n.args[0], out);
            memoLine(out, start, clampedInt(number(*n.args[1]), 0, INT32_MAX));
            return;
        }
        case Op::Str: {
            const Decimal x = number(*n.args[0]);
            // Defaults as in STR(): width 10, no places. In key mode the width is ignored (see
            // appendNumberKey).
            const int width = n.args.size() > 1
                                  ? int(clampedInt(number(*n.args[1]), 1, Decimal::MaxStrWidth)) : 10;
            const int decimals = n.args.size() > 2 ? int(clampedInt(number(*n.args[2]), 0, 30)) : 0;
            if (key_ && n.keyStr) {
                appendNumberKey(out, x, decimals);
            } else {
                char buf[Decimal::MaxStrWidth];
                out.append(buf, size_t(x.formatStr(width, decimals, buf)));
            }
            return;
        }
        case Op::Dtos: {
            int y, m, d;
            ymdFromJulian(date(*n.args[0]), y, m, d);
            // A blank date gives blanks of the same width as a real one (8 here, 10 for DTOC), so
            // fixed-width keys keep their layout.
            if (y == 0) {
                out.append(8, ' ');
                return;
            }
            appendDigits(out, y, 4);
            appendDigits(out, m, 2);
            appendDigits(out, d, 2);
            return;
        }
        case Op::Dtoc: {
            int y, m, d;
            ymdFromJulian(date(*n.args[0]), y, m, d);
            if (y == 0) {
                out.append(10, ' ');
                return;
            }
            appendDigits(out, m, 2);
            out += '/';
            appendDigits(out, d, 2);
            out += '/';
            appendDigits(out, y, 4);
            return;
        }
        case Op::Iif:
            // Only the chosen branch is evaluated.
            text(boolean(*n.args[0]) ? *n.args[1] : *n.args[2], out);
            return;
        default:
            return;
        }
    }

    Decimal number(const Node &n) const
    {
        switch (n.op) {
        case Op::Field:
            return rec_.fieldValue(n.field).number;
        case Op::Const:
            return n.constant.number;
        case Op::Add: {
            const Decimal a = number(*n.args[0]), b = number(*n.args[1]);
            return saturate(a.checkedAdd(b), a.isNegative());
        }
        case Op::Sub: {
            const Decimal a = number(*n.args[0]), b = number(*n.args[1]);
            return saturate(a.checkedSub(b), a.isNegative());
        }
        case Op::Mul: {
            const Decimal a = number(*n.args[0]), b = number(*n.args[1]);
            return saturate(a.checkedMul(b), a.isNegative() != b.isNegative());
        }
        // 0 / 0 gives zero rather than a saturated value. For x / 0 with x non-zero, checkedDiv
        // fails and the sign comes from x, because zero is not negative.
        case Op::Div: {
            const Decimal a = number(*n.args[0]), b = number(*n.args[1]);
            if (b.isZero() && a.isZero())
                return Decimal();
            return saturate(a.checkedDiv(b), a.isNegative() != b.isNegative());
        }
        case Op::Neg:
            return -number(*n.args[0]);
        case Op::DateDiff:
            // Computed in 64 bits, then made an exact whole Decimal.
            return Decimal::fromInteger(int64_t(date(*n.args[0])) - date(*n.args[1]));
        case Op::Val: {
            std::string s;
            // VAL reads its argument's text in a fresh buffer, not in the caller's `out`.
            text(*n.args[0], s);
            return valueOfText(s);
        }
        case Op::Iif:
            return number(boolean(*n.args[0]) ? *n.args[1] : *n.args[2]);
        default:
            return Decimal();
        }
    }

    JulianDay date(const Node &n) const
    {
        switch (n.op) {
        case Op::Field:
            return rec_.fieldValue(n.field).date;
        case Op::Const:
            return n.constant.date;
        case Op::DateAdd:
        case Op::DateSub: {
            const JulianDay base = date(*n.args[0]);
            // Adding to or subtracting from a blank date keeps it blank.
            if (base == 0)
                return 0;
            // Clamping the day count keeps base + days far from int64 overflow. A sum that is not
            // positive, not below INT32_MAX or not in a valid year gives the blank date.
            int64_t days = clampedInt(number(*n.args[1]), -100000000, 100000000);
            if (n.op == Op::DateSub)
                days = -days;
            const int64_t r = base + days;
            return r > 0 && r < INT32_MAX && validDate(JulianDay(r)) ? JulianDay(r) : 0;
        }
        case Op::Iif:
            return date(boolean(*n.args[0]) ? *n.args[1] : *n.args[2]);
        default:
            return 0;
        }
    }

    bool boolean(const Node &n) const
    {
        switch (n.op) {
        case Op::Field:
            return rec_.fieldValue(n.field).logical;
        case Op::Const:
            return n.constant.logical;
        case Op::And:
            return boolean(*n.args[0]) && boolean(*n.args[1]);
        case Op::Or:
            return boolean(*n.args[0]) || boolean(*n.args[1]);
        case Op::Not:
            return !boolean(*n.args[0]);
        case Op::Contains: {
            std::string a, b;
            text(*n.args[0], a);
            text(*n.args[1], b);
            // True when the left text occurs inside the right one. An empty left text is always
            // found.
            return b.find(a) != std::string::npos;
        }
        case Op::Compare:
            return compare(n);
        case Op::Iif:
            return boolean(boolean(*n.args[0]) ? *n.args[1] : *n.args[2]);
        default:
            return false;
        }
    }

private:
    const RecordSource &rec_;
    bool key_;

    bool compare(const Node &n) const
    {
        // The left operand's type picks the comparison. Logical values order false before true.
        const Node &l = *n.args[0], &r = *n.args[1];
        int c = 0;
        switch (l.type) {
        case Type::Character: {
            std::string a, b;
            text(l, a);
            text(r, b);
            c = compareText(a, b);
            break;
        }
        case Type::Numeric: {
            const Decimal a = number(l), b = number(r);
            c = a < b ? -1 : (b < a ? 1 : 0);
            break;
        }
        case Type::Date: {
            const JulianDay a = date(l), b = date(r);
            c = a < b ? -1 : (b < a ? 1 : 0);
            break;
        }
        case Type::Logical:
            c = int(boolean(l)) - int(boolean(r));
            break;
        }
        switch (n.cmp) {
        case Cmp::Eq: return c == 0;
        case Cmp::Ne: return c != 0;
        case Cmp::Lt: return c < 0;
        case Cmp::Gt: return c > 0;
        case Cmp::Le: return c <= 0;
        case Cmp::Ge: return c >= 0;
        }
        return false;
    }

    // Keeps `count` characters from character `from` of out[start, end).
    static void keep(std::string &out, size_t start, size_t from, size_t count)
    {
        // Cutting the tail with resize before erasing the head keeps e a valid offset. Erasing
        // first would shift the bytes e points to.
        const size_t b = utf8::advance(out, start, out.size(), from);
        const size_t e = utf8::advance(out, b, out.size(), count);
        out.resize(e);
        out.erase(start, b - start);
    }

    // Keeps line `line` (from 1) of the memo text out[start, end). Lines end at
    // CR LF, LF or a lone CR; a line longer than kMemoLineWidth characters
    // continues on the next line. No such line gives empty text.
    static void memoLine(std::string &out, size_t start, int64_t line)
    {
        const size_t end = out.size();
        size_t pos = start;
        int64_t current = 1;
        while (line >= 1 && pos <= end) {
            size_t eol = pos;
            while (eol < end && out[eol] != '\n' && out[eol] != '\r')
                ++eol;
            size_t piece = pos;
            // do/while, so an empty physical line still counts as one line.
            do {
                const size_t pieceEnd = utf8::advance(out, piece, eol, kMemoLineWidth);
                if (current == line) {
                    out.resize(pieceEnd);
                    out.erase(start, piece - start);
                    return;
                }
                ++current;
                piece = pieceEnd;
            } while (piece < eol);
            // The last line has no break after it.
            if (eol == end)
                break;
            // CR LF is one break; a lone CR or LF is one break too.
            pos = eol + ((out[eol] == '\r' && eol + 1 < end && out[eol + 1] == '\n') ? 2 : 1);
        }
        out.resize(start);
    }
};


} // namespace

// ---------------------------------------------------------------- Expression

Expression Expression::compile(std::string_view text, const std::vector<FieldDescriptor> &fields)
{
    NodePtr root = expr_tree::parse(text, fields);
    Expression e;
    e.text_ = std::string(text);
    // A shared_ptr to a const tree lets the defaulted copy operations share one parse tree between
    // copies.
    e.root_ = std::shared_ptr<const Node>(std::move(root));
    return e;
}

Value::Type Expression::resultType() const
{
    return root_->type;
}

Value Expression::evaluate(const RecordSource &record) const
{
    // Not key mode, so STR renders its right-aligned text as the user sees it.
    const Evaluator ev(record, false);
    switch (root_->type) {
    case Type::Character: {
        std::string s;
        ev.text(*root_, s);
        return Value::character(std::move(s));
    }
    case Type::Numeric:
        return Value::numeric(ev.number(*root_));
    case Type::Date:
        return Value::ofDate(ev.date(*root_));
    case Type::Logical:
        return Value::ofLogical(ev.boolean(*root_));
    }
    return Value();
}

std::string Expression::key(const RecordSource &record) const
{
    const Evaluator ev(record, true);
    switch (root_->type) {
    case Type::Character: {
        std::string s;
        // Reserved once, so most keys build without regrowing.
        s.reserve(128);
        ev.text(*root_, s);
        size_t end = s.size();
        // Trailing blanks are removed, matching keyOf for Character values.
        while (end > 0 && s[end - 1] == ' ')
            --end;
        s.resize(end);
        return s;
    }
    case Type::Numeric:
        return keyOf(Value::numeric(ev.number(*root_)));
    case Type::Date:
        return keyOf(Value::ofDate(ev.date(*root_)));
    case Type::Logical:
        return ev.boolean(*root_) ? "T" : "F";
    }
    return {};
}

std::string Expression::strKey(const Decimal &x, int decimals)
{
    std::string k;
    // Gives the same bytes as a STR() in key(), including the 0..12 place cap, so hand-built
    // search keys match stored ones.
    appendNumberKey(k, x, decimals);
    return k;
}

std::string Expression::keyOf(const Value &v)
{
    switch (v.type) {
    case Type::Character: {
        size_t end = v.text.size();
        while (end > 0 && v.text[end - 1] == ' ')
            --end;
        return v.text.substr(0, end);
    }
    case Type::Numeric: {
        // A sign class ('0' negative, '1' otherwise) and the 39-digit scaled
        // magnitude, in nines' complement when negative: fixed width, so plain
        // byte order is numeric order.
        const __int128 s = v.number.scaled();
        // fromScaled never stores -2^127, so negating a negative scaled value cannot overflow. The
        // largest magnitude, 2^127 - 1, has 39 digits, which fits the 39 digit places.
        unsigned __int128 mag = s < 0 ? (unsigned __int128)(-s) : (unsigned __int128)s;
        std::string k(40, '0');
        // Class '0' puts negatives before everything else, and nines' complement reverses their
        // order among themselves. Zero gives '1' followed by 39 zeros, which sorts after every
        // negative and before every positive.
        k[0] = s < 0 ? '0' : '1';
        for (int i = 39; i >= 1; --i) {
            const int digit = int(mag % 10);
            mag /= 10;
            k[size_t(i)] = char('0' + (s < 0 ? 9 - digit : digit));
        }
        return k;
    }
    case Type::Date: {
        int y, m, d;
        ymdFromJulian(v.date, y, m, d);
        std::string k;
        k.reserve(8);
        appendDigits(k, y, 4);   // the blank date gives 00000000, before every date
        appendDigits(k, m, 2);
        appendDigits(k, d, 2);
        return k;
    }
    case Type::Logical:
        return v.logical ? "T" : "F";
    }
    return {};
}

Expression::Expression(const Expression &) = default;
Expression::Expression(Expression &&) noexcept = default;
Expression &Expression::operator=(const Expression &) = default;
Expression &Expression::operator=(Expression &&) noexcept = default;
Expression::~Expression() = default;

} // namespace qb::engine
