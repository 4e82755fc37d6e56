// dBase key expressions: a recursive-descent parser that type-checks while it
// builds a tree, and an evaluator with one routine per result type. Text is
// built by appending into one buffer and edited in place (UPPER, SUBSTR, TRIM
// ...), so a key costs few allocations beyond reading the fields.
//
// Evaluation never fails on record data: arithmetic that overflows, or divides
// by zero, gives the largest number of the right sign (STR() shows asterisks);
// date arithmetic that leaves the years 1..9999 gives the blank date.
#include "expr.h"
#include "errors.h"
#include "expr_utf8.h"

#include <algorithm>
#include <cstring>

namespace qb::engine {

namespace {

using Type = Value::Type;

enum class Op : uint8_t {
    Field, Const,
    Concat, ConcatMove,                  // C + C, C - C
    Add, Sub, Mul, Div, Neg,             // numbers
    DateAdd, DateSub, DateDiff,          // D + N, D - N, D - D
    Compare, Contains, And, Or, Not,
    Upper, Substr, Left, Right, Trim, Ltrim, Mline, Str, Dtos, Dtoc, Val, Iif,
};

enum class Cmp : uint8_t { Eq, Ne, Lt, Gt, Le, Ge };

// A memo line is at most this many characters; longer lines continue on the
// next line, so a memo key stays bounded however long the memo's first line is.
constexpr size_t kMemoLineWidth = 79;

const char *typeName(Type t)
{
    switch (t) {
    case Type::Character: return "text";
    case Type::Numeric: return "a number";
    case Type::Date: return "a date";
    case Type::Logical: return "a logical value";
    }
    return "?";
}

} // namespace

struct Expression::Node {
    Op op = Op::Const;
    Type type = Type::Character;
    Cmp cmp = Cmp::Eq;
    bool keyStr = false;       // a STR() whose text goes straight into the key
    int field = -1;
    int height = 1;
    Value constant;
    std::vector<std::unique_ptr<Node>> args;
};

namespace {

using Node = Expression::Node;
using NodePtr = std::unique_ptr<Node>;

// ---------------------------------------------------------------- parsing

struct Token {
    enum Kind { End, Number, String, Date, Ident, Punct, Dotted } kind = End;
    std::string text;          // identifier (upper case), punctuation, literal contents
    size_t pos = 0;            // byte offset in the expression
};

struct FunctionInfo {
    const char *name;
    Op op;
    int minArgs, maxArgs;
};

constexpr FunctionInfo kFunctions[] = {
    {"UPPER", Op::Upper, 1, 1},  {"SUBSTR", Op::Substr, 2, 3}, {"LEFT", Op::Left, 2, 2},
    {"RIGHT", Op::Right, 2, 2},  {"TRIM", Op::Trim, 1, 1},     {"RTRIM", Op::Trim, 1, 1},
    {"LTRIM", Op::Ltrim, 1, 1},  {"MLINE", Op::Mline, 2, 2},   {"STR", Op::Str, 1, 3},
    {"DTOS", Op::Dtos, 1, 1},    {"DTOC", Op::Dtoc, 1, 1},     {"VAL", Op::Val, 1, 1},
    {"IIF", Op::Iif, 3, 3},
};

class Parser {
public:
    Parser(std::string_view text, const std::vector<FieldDescriptor> &fields)
        : src_(text), fields_(fields)
    {
        next();
    }

    NodePtr parseAll()
    {
        if (tok_.kind == Token::End)
            fail(0, "the expression is empty");
        NodePtr n = parseOr();
        if (tok_.kind != Token::End)
            fail(tok_.pos, "unexpected " + describe(tok_));
        return n;
    }

private:
    std::string_view src_;
    const std::vector<FieldDescriptor> &fields_;
    size_t at_ = 0;
    Token tok_;
    int depth_ = 0;

    // Bounds the recursion, so that an expression read from a damaged or
    // hostile index file cannot exhaust the stack.
    struct DepthGuard {
        Parser &p;
        explicit DepthGuard(Parser &parser) : p(parser)
        {
            if (++p.depth_ > kMaxDepth)
                p.fail(p.tok_.pos, "the expression is nested too deeply");
        }
        ~DepthGuard() { --p.depth_; }
    };
    static constexpr int kMaxDepth = 100;

    [[noreturn]] void fail(size_t bytePos, const std::string &what) const
    {
        // Positions are counted in characters, from 1.
        size_t column = 1;
        for (size_t i = 0; i < bytePos && i < src_.size(); ++i)
            if ((static_cast<unsigned char>(src_[i]) & 0xC0) != 0x80)
                ++column;
        throw EngineError(ErrorCode::Expression,
                          "Error in expression \"" + std::string(src_) + "\" at position "
                              + std::to_string(column) + ": " + what);
    }

    static std::string describe(const Token &t)
    {
        switch (t.kind) {
        case Token::End: return "end of expression";
        case Token::String: return "text '" + t.text + "'";
        case Token::Number: return "number " + t.text;
        case Token::Date: return "date {" + t.text + "}";
        default: return "'" + t.text + "'";
        }
    }

    // ------------------------------------------------------------ tokens

    void next()
    {
        while (at_ < src_.size() && (src_[at_] == ' ' || src_[at_] == '\t'))
            ++at_;
        tok_ = Token();
        tok_.pos = at_;
        if (at_ >= src_.size())
            return;
        const char c = src_[at_];
        const auto isDigit = [](char ch) { return ch >= '0' && ch <= '9'; };
        const auto isAlpha = [](char ch) {
            return (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || ch == '_';
        };
        if (isDigit(c) || (c == '.' && at_ + 1 < src_.size() && isDigit(src_[at_ + 1]))) {
            const size_t start = at_;
            while (at_ < src_.size() && isDigit(src_[at_]))
                ++at_;
            if (at_ < src_.size() && src_[at_] == '.' && !(at_ + 1 < src_.size() && isAlpha(src_[at_ + 1]))) {
                ++at_;
                while (at_ < src_.size() && isDigit(src_[at_]))
                    ++at_;
            }
            tok_.kind = Token::Number;
            tok_.text = std::string(src_.substr(start, at_ - start));
            return;
        }
        if (isAlpha(c)) {
            const size_t start = at_;
            while (at_ < src_.size() && (isAlpha(src_[at_]) || isDigit(src_[at_])))
                ++at_;
            tok_.kind = Token::Ident;
            tok_.text = upperUtf8(src_.substr(start, at_ - start));
            return;
        }
        if (c == '.' ) {
            size_t e = at_ + 1;
            while (e < src_.size() && isAlpha(src_[e]))
                ++e;
            if (e < src_.size() && src_[e] == '.' && e > at_ + 1) {
                tok_.kind = Token::Dotted;
                tok_.text = upperUtf8(src_.substr(at_, e + 1 - at_));
                at_ = e + 1;
                return;
            }
            fail(at_, "unexpected '.'");
        }
        if (c == '\'' || c == '"' || c == '[') {
            const char close = c == '[' ? ']' : c;
            const size_t end = src_.find(close, at_ + 1);
            if (end == std::string_view::npos)
                fail(at_, "text without its closing " + std::string(1, close));
            tok_.kind = Token::String;
            tok_.text = std::string(src_.substr(at_ + 1, end - at_ - 1));
            at_ = end + 1;
            return;
        }
        if (c == '{') {
            const size_t end = src_.find('}', at_ + 1);
            if (end == std::string_view::npos)
                fail(at_, "date without its closing }");
            tok_.kind = Token::Date;
            tok_.text = std::string(src_.substr(at_ + 1, end - at_ - 1));
            at_ = end + 1;
            return;
        }
        static constexpr const char *kTwo[] = {"<>", "<=", ">=", "!=", "=="};
        for (const char *two : kTwo)
            if (src_.substr(at_, 2) == two) {
                tok_.kind = Token::Punct;
                tok_.text = two;
                at_ += 2;
                return;
            }
        if (std::strchr("+-*/(),=#<>$", c)) {
            tok_.kind = Token::Punct;
            tok_.text = std::string(1, c);
            ++at_;
            return;
        }
        const size_t len = utf8::charLength(src_.data() + at_, src_.size() - at_);
        fail(at_, "unexpected character '" + std::string(src_.substr(at_, len)) + "'");
    }

    bool isPunct(const char *p) const { return tok_.kind == Token::Punct && tok_.text == p; }
    bool isDotted(const char *p) const { return tok_.kind == Token::Dotted && tok_.text == p; }

    void expect(const char *p, const char *what)
    {
        if (!isPunct(p))
            fail(tok_.pos, std::string("expected ") + what + ", found " + describe(tok_));
        next();
    }

    // ------------------------------------------------------------ grammar

    NodePtr make(Op op, Type type, NodePtr a = nullptr, NodePtr b = nullptr)
    {
        auto n = std::make_unique<Node>();
        n->op = op;
        n->type = type;
        if (a)
            n->args.push_back(std::move(a));
        if (b)
            n->args.push_back(std::move(b));
        return measured(std::move(n));
    }

    // Evaluation recurses over the tree, so its height is bounded too (long
    // chains of + build tall trees without nesting).
    NodePtr measured(NodePtr n)
    {
        for (const auto &a : n->args)
            n->height = std::max(n->height, a->height + 1);
        if (n->height > kMaxHeight)
            fail(tok_.pos, "the expression is nested too deeply");
        return n;
    }
    static constexpr int kMaxHeight = 400;

    void requireType(const Node &n, Type t, size_t pos, const std::string &where) const
    {
        if (n.type != t)
            fail(pos, where + " needs " + typeName(t) + ", not " + typeName(n.type));
    }

    NodePtr parseOr()
    {
        const DepthGuard guard(*this);
        const size_t pos = tok_.pos;
        NodePtr left = parseAnd();
        while (isDotted(".OR.")) {
            const size_t opPos = tok_.pos;
            next();
            NodePtr right = parseAnd();
            requireType(*left, Type::Logical, pos, ".OR.");
            requireType(*right, Type::Logical, opPos, ".OR.");
            left = make(Op::Or, Type::Logical, std::move(left), std::move(right));
        }
        return left;
    }

    NodePtr parseAnd()
    {
        const size_t pos = tok_.pos;
        NodePtr left = parseNot();
        while (isDotted(".AND.")) {
            const size_t opPos = tok_.pos;
            next();
            NodePtr right = parseNot();
            requireType(*left, Type::Logical, pos, ".AND.");
            requireType(*right, Type::Logical, opPos, ".AND.");
            left = make(Op::And, Type::Logical, std::move(left), std::move(right));
        }
        return left;
    }

    NodePtr parseNot()
    {
        if (isDotted(".NOT.")) {
            const DepthGuard guard(*this);
            const size_t pos = tok_.pos;
            next();
            NodePtr operand = parseNot();
            requireType(*operand, Type::Logical, pos, ".NOT.");
            return make(Op::Not, Type::Logical, std::move(operand));
        }
        return parseRelation();
    }

    NodePtr parseRelation()
    {
        NodePtr left = parseSum();
        for (;;) {
            Cmp cmp;
            bool contains = false;
            if (isPunct("=") || isPunct("=="))
                cmp = Cmp::Eq;
            else if (isPunct("<>") || isPunct("#") || isPunct("!="))
                cmp = Cmp::Ne;
            else if (isPunct("<"))
                cmp = Cmp::Lt;
            else if (isPunct(">"))
                cmp = Cmp::Gt;
            else if (isPunct("<="))
                cmp = Cmp::Le;
            else if (isPunct(">="))
                cmp = Cmp::Ge;
            else if (isPunct("$"))
                cmp = Cmp::Eq, contains = true;
            else
                return left;
            const size_t opPos = tok_.pos;
            const std::string opText = tok_.text;
            next();
            NodePtr right = parseSum();
            if (left->type != right->type)
                fail(opPos, "cannot compare " + std::string(typeName(left->type)) + " with "
                                + typeName(right->type));
            if (contains && left->type != Type::Character)
                fail(opPos, "$ needs text on both sides");
            if (left->type == Type::Logical && cmp != Cmp::Eq && cmp != Cmp::Ne)
                fail(opPos, "logical values can only be compared with = and <>");
            NodePtr n = make(contains ? Op::Contains : Op::Compare, Type::Logical, std::move(left),
                             std::move(right));
            n->cmp = cmp;
            left = std::move(n);
        }
    }

    NodePtr parseSum()
    {
        NodePtr left = parseProduct();
        while (isPunct("+") || isPunct("-")) {
            const bool plus = tok_.text == "+";
            const size_t opPos = tok_.pos;
            next();
            NodePtr right = parseProduct();
            const Type a = left->type, b = right->type;
            Op op;
            Type result;
            if (a == Type::Character && b == Type::Character) {
                op = plus ? Op::Concat : Op::ConcatMove;
                result = Type::Character;
            } else if (a == Type::Numeric && b == Type::Numeric) {
                op = plus ? Op::Add : Op::Sub;
                result = Type::Numeric;
            } else if (a == Type::Date && b == Type::Numeric) {
                op = plus ? Op::DateAdd : Op::DateSub;
                result = Type::Date;
            } else if (plus && a == Type::Numeric && b == Type::Date) {
                std::swap(left, right);
                op = Op::DateAdd;
                result = Type::Date;
            } else if (!plus && a == Type::Date && b == Type::Date) {
                op = Op::DateDiff;
                result = Type::Numeric;
            } else {
                fail(opPos, std::string("cannot ") + (plus ? "add " : "subtract ") + typeName(b)
                                + (plus ? " to " : " from ") + typeName(a));
            }
            left = make(op, result, std::move(left), std::move(right));
        }
        return left;
    }

    NodePtr parseProduct()
    {
        NodePtr left = parseUnary();
        while (isPunct("*") || isPunct("/")) {
            const bool mul = tok_.text == "*";
            const size_t opPos = tok_.pos;
            next();
            NodePtr right = parseUnary();
            if (left->type != Type::Numeric || right->type != Type::Numeric)
                fail(opPos, std::string(mul ? "*" : "/") + " needs numbers, not "
                                + typeName(left->type != Type::Numeric ? left->type : right->type));
            left = make(mul ? Op::Mul : Op::Div, Type::Numeric, std::move(left), std::move(right));
        }
        return left;
    }

    NodePtr parseUnary()
    {
        if (isPunct("-") || isPunct("+")) {
            const DepthGuard guard(*this);
            const bool minus = tok_.text == "-";
            const size_t pos = tok_.pos;
            next();
            NodePtr operand = parseUnary();
            requireType(*operand, Type::Numeric, pos, minus ? "the sign -" : "the sign +");
            if (!minus)
                return operand;
            if (operand->op == Op::Const) {   // a negative literal stays a constant
                operand->constant.number = -operand->constant.number;
                return operand;
            }
            return make(Op::Neg, Type::Numeric, std::move(operand));
        }
        return parsePrimary();
    }

    NodePtr constant(Value v)
    {
        auto n = std::make_unique<Node>();
        n->op = Op::Const;
        n->type = v.type;
        n->constant = std::move(v);
        return n;
    }

    JulianDay parseDate(const std::string &text, size_t pos) const
    {
        if (text.find_first_not_of(" /") == std::string::npos)
            return 0;
        int part[3] = {0, 0, 0};
        int digits[3] = {0, 0, 0};
        int k = 0;
        for (char ch : text) {
            if (ch == ' ')
                continue;
            if (ch == '/') {
                if (++k > 2)
                    fail(pos, "invalid date {" + text + "}, expected {mm/dd/yyyy}");
                continue;
            }
            if (ch < '0' || ch > '9' || digits[k] >= 4)
                fail(pos, "invalid date {" + text + "}, expected {mm/dd/yyyy}");
            part[k] = part[k] * 10 + (ch - '0');
            ++digits[k];
        }
        if (k != 2 || !digits[0] || !digits[1] || !digits[2])
            fail(pos, "invalid date {" + text + "}, expected {mm/dd/yyyy}");
        const int year = digits[2] <= 2 ? 1900 + part[2] : part[2];
        const JulianDay jd = julianFromYmd(year, part[0], part[1]);
        if (jd == 0)
            fail(pos, "{" + text + "} is not a valid date");
        return jd;
    }

    NodePtr parsePrimary()
    {
        const Token t = tok_;
        switch (t.kind) {
        case Token::End:
            fail(t.pos, "the expression ends too early");
        case Token::Number: {
            next();
            auto d = Decimal::parse(t.text);
            if (!d)
                fail(t.pos, "number " + t.text + " is too large");
            return constant(Value::numeric(*d));
        }
        case Token::String:
            next();
            return constant(Value::character(t.text));
        case Token::Date:
            next();
            return constant(Value::ofDate(parseDate(t.text, t.pos)));
        case Token::Dotted:
            if (t.text == ".T." || t.text == ".Y.") {
                next();
                return constant(Value::ofLogical(true));
            }
            if (t.text == ".F." || t.text == ".N.") {
                next();
                return constant(Value::ofLogical(false));
            }
            fail(t.pos, "unexpected " + describe(t));
        case Token::Punct:
            if (t.text == "(") {
                next();
                NodePtr inner = parseOr();
                expect(")", "')'");
                return inner;
            }
            fail(t.pos, "unexpected " + describe(t));
        case Token::Ident:
            next();
            if (isPunct("("))
                return parseCall(t);
            return parseField(t);
        }
        fail(t.pos, "unexpected " + describe(t));
    }

    NodePtr parseField(const Token &t)
    {
        for (size_t i = 0; i < fields_.size(); ++i) {
            if (upperUtf8(fields_[i].name) != t.text)
                continue;
            Type type;
            switch (fields_[i].type) {
            case 'C': case 'M': type = Type::Character; break;
            case 'N': case 'F': case 'I': case 'Y': case 'O': case '+': type = Type::Numeric; break;
            case 'D': type = Type::Date; break;
            case 'L': type = Type::Logical; break;
            default:
                fail(t.pos, "field " + t.text + " (type " + std::string(1, fields_[i].type)
                                + ") cannot be used in an expression");
            }
            auto n = std::make_unique<Node>();
            n->op = Op::Field;
            n->type = type;
            n->field = int(i);
            return n;
        }
        fail(t.pos, "unknown field " + t.text);
    }

    static const FunctionInfo *findFunction(const std::string &name)
    {
        for (const auto &f : kFunctions)
            if (name == f.name)
                return &f;
        // Names may be shortened to their first four letters or more.
        if (name.size() >= 4)
            for (const auto &f : kFunctions)
                if (std::strncmp(f.name, name.c_str(), name.size()) == 0)
                    return &f;
        return nullptr;
    }

    static bool constantBelow(const Node &n, int64_t limit)
    {
        return n.op == Op::Const && n.constant.number < Decimal::fromInteger(limit);
    }
    static bool constantAbove(const Node &n, int64_t limit)
    {
        return n.op == Op::Const && n.constant.number > Decimal::fromInteger(limit);
    }

    NodePtr parseCall(const Token &t)
    {
        const FunctionInfo *f = findFunction(t.text);
        if (!f)
            fail(t.pos, "unknown function " + t.text);
        next();   // '('
        std::vector<NodePtr> args;
        std::vector<size_t> argPos;
        if (!isPunct(")")) {
            for (;;) {
                argPos.push_back(tok_.pos);
                args.push_back(parseOr());
                if (!isPunct(","))
                    break;
                next();
            }
        }
        expect(")", "',' or ')'");
        const int count = int(args.size());
        if (count < f->minArgs || count > f->maxArgs) {
            std::string want = f->minArgs == f->maxArgs
                                   ? std::to_string(f->minArgs)
                                   : std::to_string(f->minArgs) + " to " + std::to_string(f->maxArgs);
            fail(t.pos, std::string(f->name) + " takes " + want + " argument"
                            + (f->maxArgs == 1 ? "" : "s") + ", not " + std::to_string(count));
        }
        const auto need = [&](int i, Type type) {
            requireType(*args[size_t(i)], type, argPos[size_t(i)],
                        std::string(f->name) + " argument " + std::to_string(i + 1));
        };
        Type result = Type::Character;
        switch (f->op) {
        case Op::Upper: case Op::Trim: case Op::Ltrim:
            need(0, Type::Character);
            break;
        case Op::Substr:
            need(0, Type::Character);
            need(1, Type::Numeric);
            if (constantBelow(*args[1], 1))
                fail(argPos[1], "SUBSTR start must be 1 or more");
            if (count == 3) {
                need(2, Type::Numeric);
                if (constantBelow(*args[2], 0))
                    fail(argPos[2], "SUBSTR length must not be negative");
            }
            break;
        case Op::Left: case Op::Right: case Op::Mline:
            need(0, Type::Character);
            need(1, Type::Numeric);
            if (constantBelow(*args[1], 0))
                fail(argPos[1], std::string(f->name) + " count must not be negative");
            break;
        case Op::Str:
            need(0, Type::Numeric);
            if (count >= 2) {
                need(1, Type::Numeric);
                if (constantBelow(*args[1], 1) || constantAbove(*args[1], Decimal::MaxStrWidth))
                    fail(argPos[1], "STR width must be 1 to " + std::to_string(Decimal::MaxStrWidth));
            }
            if (count == 3) {
                need(2, Type::Numeric);
                if (constantBelow(*args[2], 0) || constantAbove(*args[2], 30))
                    fail(argPos[2], "STR decimals must be 0 to 30");
            }
            break;
        case Op::Dtos: case Op::Dtoc:
            need(0, Type::Date);
            break;
        case Op::Val:
            need(0, Type::Character);
            result = Type::Numeric;
            break;
        case Op::Iif:
            need(0, Type::Logical);
            if (args[1]->type != args[2]->type)
                fail(argPos[2], "IIF gives " + std::string(typeName(args[1]->type)) + " or "
                                    + typeName(args[2]->type) + "; both must be of one type");
            result = args[1]->type;
            break;
        default:
            break;
        }
        auto n = std::make_unique<Node>();
        n->op = f->op;
        n->type = result;
        n->args = std::move(args);
        return measured(std::move(n));
    }
};

// STR() parts whose text becomes part of the key directly: the whole
// expression, the pieces of a + join, the branches of an IIF.
void markKeyStr(Node &n)
{
    if (n.type != Type::Character)
        return;
    if (n.op == Op::Str)
        n.keyStr = true;
    else if (n.op == Op::Concat) {
        markKeyStr(*n.args[0]);
        markKeyStr(*n.args[1]);
    } else if (n.op == Op::Iif) {
        markKeyStr(*n.args[1]);
        markKeyStr(*n.args[2]);
    }
}

// ---------------------------------------------------------------- evaluation

// Whole-number argument (count, width, position) clamped to a sane range.
int64_t clampedInt(const Decimal &d, int64_t lo, int64_t hi)
{
    const __int128 v = d.scaled() / 1000000000000;   // toward zero
    return int64_t(std::clamp<__int128>(v, lo, hi));
}

Decimal saturate(const std::optional<Decimal> &r, bool negative)
{
    if (r)
        return *r;
    return negative ? -Decimal::largest() : Decimal::largest();
}

bool validDate(JulianDay jd)
{
    int y, m, d;
    ymdFromJulian(jd, y, m, d);
    return y != 0;
}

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
    size_t j = i;
    if (j < s.size() && (s[j] == '+' || s[j] == '-'))
        ++j;
    bool dot = false;
    size_t digitsEnd = j;
    for (size_t k = j; k < s.size(); ++k) {
        if (s[k] >= '0' && s[k] <= '9')
            digitsEnd = k + 1;
        else if (s[k] == '.' && !dot)
            dot = true;
        else
            break;
    }
    if (digitsEnd == j)
        return Decimal();
    const std::string_view text(s.data() + i, digitsEnd - i);
    if (auto d = Decimal::parse(text))
        return *d;
    return text.find('-') == 0 ? -Decimal::largest() : Decimal::largest();
}

// Texts compare as if the shorter were padded with blanks.
int compareText(const std::string &a, const std::string &b)
{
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
    const int len = x.format(std::clamp(decimals, 0, int(Decimal::Scale)), buf);
    const bool negative = buf[0] == '-';
    char digits[Decimal::FormatBufferSize];
    int n = 0;
    for (int i = negative ? 1 : 0; i < len; ++i)
        if (buf[i] != '.' && (n > 0 || buf[i] != '0'))
            digits[n++] = buf[i];
    if (n == 0) {
        out += 'P';
        return;
    }
    out += char(negative ? 'P' - n : 'P' + n);
    for (int i = 0; i < n; ++i)
        out += negative ? char('9' - (digits[i] - '0')) : digits[i];
}

class Evaluator {
public:
    Evaluator(const RecordSource &record, bool keyMode) : rec_(record), key_(keyMode) {}

    void text(const Node &n, std::string &out) const
    {
        switch (n.op) {
        case Op::Field: {
            const Value v = rec_.fieldValue(n.field);
            out += v.text;
            return;
        }
        case Op::Const:
            out += n.constant.text;
            return;
        case Op::Concat:
            text(*n.args[0], out);
            text(*n.args[1], out);
            return;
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
        case Op::Div: {
            const Decimal a = number(*n.args[0]), b = number(*n.args[1]);
            if (b.isZero() && a.isZero())
                return Decimal();
            return saturate(a.checkedDiv(b), a.isNegative() != b.isNegative());
        }
        case Op::Neg:
            return -number(*n.args[0]);
        case Op::DateDiff:
            return Decimal::fromInteger(int64_t(date(*n.args[0])) - date(*n.args[1]));
        case Op::Val: {
            std::string s;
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
            if (base == 0)
                return 0;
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
            if (eol == end)
                break;
            pos = eol + ((out[eol] == '\r' && eol + 1 < end && out[eol + 1] == '\n') ? 2 : 1);
        }
        out.resize(start);
    }
};

} // namespace

// ---------------------------------------------------------------- Expression

Expression Expression::compile(std::string_view text, const std::vector<FieldDescriptor> &fields)
{
    Parser parser(text, fields);
    NodePtr root = parser.parseAll();
    markKeyStr(*root);
    Expression e;
    e.text_ = std::string(text);
    e.root_ = std::shared_ptr<const Node>(std::move(root));
    return e;
}

Value::Type Expression::resultType() const
{
    return root_->type;
}

Value Expression::evaluate(const RecordSource &record) const
{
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
        s.reserve(128);
        ev.text(*root_, s);
        size_t end = s.size();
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
        unsigned __int128 mag = s < 0 ? (unsigned __int128)(-s) : (unsigned __int128)s;
        std::string k(40, '0');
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
