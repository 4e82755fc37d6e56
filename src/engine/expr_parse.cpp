// Parsing key expressions: a recursive-descent parser over the dBase grammar
// (.OR. < .AND. < .NOT. < comparisons < + - < * / < signs), type-checking as it
// builds the tree, so every type error is found before any record is read.
#include "errors.h"
#include "expr_tree.h"
#include "expr_utf8.h"

#include <algorithm>
#include <cstring>

namespace qb::engine::expr_tree {

namespace {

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

// ---------------------------------------------------------------- parsing

struct Token {
    // next() resets tok_ to a default Token before it scans, so kind End with empty text marks the
    // end of the input. A Dotted token keeps both of its dots and is upper-cased, for example
    // ".and." becomes ".AND.".
    enum Kind { End, Number, String, Date, Ident, Punct, Dotted } kind = End;
    std::string text;          // identifier (upper case), punctuation, literal contents
    // This is a byte offset; fail() converts it into a character column for the message.
    size_t pos = 0;            // byte offset in the expression
};

struct FunctionInfo {
    const char *name;
    Op op;
    int minArgs, maxArgs;
};

// findFunction searches this table in the order written here. Exact names are tried before
// prefixes, so a shortened name resolves to the first entry it prefixes. RTRIM and TRIM build the
// same Op::Trim node. parseCall checks minArgs and maxArgs only after every argument has been
// parsed.
constexpr FunctionInfo kFunctions[] = {
    {"UPPER", Op::Upper, 1, 1},  {"SUBSTR", Op::Substr, 2, 3}, {"LEFT", Op::Left, 2, 2},
    {"RIGHT", Op::Right, 2, 2},  {"TRIM", Op::Trim, 1, 1},     {"RTRIM", Op::Trim, 1, 1},
    {"LTRIM", Op::Ltrim, 1, 1},  {"MLINE", Op::Mline, 2, 2},   {"STR", Op::Str, 1, 3},
    {"DTOS", Op::Dtos, 1, 1},    {"DTOC", Op::Dtoc, 1, 1},     {"VAL", Op::Val, 1, 1},
    {"IIF", Op::Iif, 3, 3},
};

// Keeps exactly one token of lookahead in tok_; the constructor reads the first token. Each parse
// method returns with tok_ on the first token it did not consume. fields_ is a reference, so the
// vector must outlive the parser. Every error throws through fail(), which abandons the whole
// parse.
class Parser {
public:
    Parser(std::string_view text, const std::vector<FieldDescriptor> &fields)
        : src_(text), fields_(fields)
    {
        next();
    }

    // A blank input is rejected before any grammar method runs. The check after parseOr makes sure
    // the whole text was consumed: "A B" parses A and then fails with "unexpected 'B'".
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
    // Byte offset of the next unread character; tok_ has already been read from before this point.
    size_t at_ = 0;
    Token tok_;
    // Counts the live DepthGuards. They are placed only in parseOr, parseNot and parseUnary, which
    // are the points where the grammar calls back into itself: parentheses and function arguments
    // go through parseOr, and chained .NOT. or signs recurse directly.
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
    // Applies to grammar recursion only; kMaxHeight separately limits the tree that is built.
    static constexpr int kMaxDepth = 100;

    // The column starts at 1 and counts each byte before bytePos that is not a UTF-8 continuation
    // byte (10xxxxxx). For "é+" stored as C3 A9 2B with bytePos 2, byte C3 raises the column to 2
    // and A9 does not, so '+' is reported at position 2.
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

    // Dotted, Ident and Punct tokens use the default case and are shown in quotes, such as '+' or
    // '.XYZ.'.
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
        // Only spaces and tabs are skipped. Any other control character, such as a newline,
        // reaches the final branch and is reported as an unexpected character.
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
        // A number starts with a digit, or with '.' followed by a digit. Signs are never part of a
        // number; parseUnary handles them. For ".5", the integer loop reads nothing, then the '.'
        // and the 5 are taken, giving ".5".
        if (isDigit(c) || (c == '.' && at_ + 1 < src_.size() && isDigit(src_[at_ + 1]))) {
            const size_t start = at_;
            while (at_ < src_.size() && isDigit(src_[at_]))
                ++at_;
            // A dot followed by a letter is left for a dotted word. In "1.AND.X" this yields the
            // number "1" followed by ".AND.", instead of reading "1." as a number.
            if (at_ < src_.size() && src_[at_] == '.' && !(at_ + 1 < src_.size() && isAlpha(src_[at_ + 1]))) {
                ++at_;
                while (at_ < src_.size() && isDigit(src_[at_]))
                    ++at_;
            }
            tok_.kind = Token::Number;
            tok_.text = std::string(src_.substr(start, at_ - start));
            return;
        }
        // An identifier is ASCII letters, digits and '_', and it cannot start with a digit. It is
        // upper-cased so that field and function lookups ignore case.
        if (isAlpha(c)) {
            const size_t start = at_;
            while (at_ < src_.size() && (isAlpha(src_[at_]) || isDigit(src_[at_])))
                ++at_;
            tok_.kind = Token::Ident;
            tok_.text = upperUtf8(src_.substr(start, at_ - start));
            return;
        }
        // A '.' that does not start a number must open a dotted word: one or more letters followed
        // by a closing dot. Inputs such as "..", ".X" or ". AND." fail here. An unknown word like
        // ".XYZ." is still tokenised and rejected later by the grammar.
        if (c == '.') {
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
        // There are three delimiter pairs and no escapes. The text runs up to the first matching
        // closer and keeps its original case; '' gives an empty string.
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
        // Only the raw text between the braces is kept here; parseDate checks it when the literal
        // is used as a primary.
        if (c == '{') {
            const size_t end = src_.find('}', at_ + 1);
            if (end == std::string_view::npos)
                fail(at_, "date without its closing }");
            tok_.kind = Token::Date;
            tok_.text = std::string(src_.substr(at_ + 1, end - at_ - 1));
            at_ = end + 1;
            return;
        }
        // Two-character operators are matched before single characters, so "<=" is not split into
        // "<" and "=". Near the end of the input, substr returns fewer than two bytes, which
        // matches nothing.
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
        // The message shows the whole UTF-8 character at this position, not a single byte of it.
        const size_t len = utf8::charLength(src_.data() + at_, src_.size() - at_);
        fail(at_, "unexpected character '" + std::string(src_.substr(at_, len)) + "'");
    }

    // The kind is compared as well as the text, so a string literal '+' is never taken as an
    // operator.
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
        // A null a or b is skipped, so make(op, type, x) produces a node with one child. Every
        // operator node passes through measured(), which keeps the height limit applied across the
        // whole tree.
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
        // A node's height is one more than its tallest child's; leaves keep the default of 1. For
        // a+b+c, (a+b) has height 2 and the outer + has height 3.
        for (const auto &a : n->args)
            n->height = std::max(n->height, a->height + 1);
        if (n->height > kMaxHeight)
            fail(tok_.pos, "the expression is nested too deeply");
        return n;
    }
    // Set higher than kMaxDepth because loops over + - * / .AND. .OR. make tall left-leaning trees
    // without deep recursion. A chain of 400 added terms already exceeds this limit while the
    // parser's depth stays small.
    static constexpr int kMaxHeight = 400;

    void requireType(const Node &n, Type t, size_t pos, const std::string &where) const
    {
        if (n.type != t)
            fail(pos, where + " needs " + typeName(t) + ", not " + typeName(n.type));
    }

    NodePtr parseOr()
    {
        // The guard here is what bounds nesting through parentheses and function arguments,
        // because both of them re-enter at parseOr.
        const DepthGuard guard(*this);
        const size_t pos = tok_.pos;
        NodePtr left = parseAnd();
        while (isDotted(".OR.")) {
            const size_t opPos = tok_.pos;
            next();
            NodePtr right = parseAnd();
            // Types are checked only after both operands are parsed. The left side is reported at
            // the start of the whole chain and the right side at its operator. The result is
            // left-associative: A .OR. B .OR. C builds Or(Or(A,B),C).
            requireType(*left, Type::Logical, pos, ".OR.");
            requireType(*right, Type::Logical, opPos, ".OR.");
            left = make(Op::Or, Type::Logical, std::move(left), std::move(right));
        }
        return left;
    }

    NodePtr parseAnd()
    {
        // Same shape as parseOr, without a guard, because parseAnd never calls itself.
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
        // Each .NOT. recurses and is guarded, so ".NOT. .NOT. x" nests two Not nodes. .NOT. binds
        // more loosely than comparisons: ".NOT. a = b" means Not(a = b).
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
        // Comparisons chain to the left, and each result is Logical. So in "a < b < c", the right
        // side c must be Logical for the types to match, and ordering two logical values then
        // fails.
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
            // $ is stored as Op::Contains with cmp set to Eq; every other operator is stored as
            // Op::Compare with its Cmp value.
            const size_t opPos = tok_.pos;
            const std::string opText = tok_.text;
            next();
            NodePtr right = parseSum();
            // No implicit conversion is done. A type mismatch is reported first, then $ used on
            // non-text, then <, >, <= or >= used on logical values.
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
        // Accepted pairs are C±C, N±N, D±N, N+D and D−D. N+D swaps its operands so that DateAdd
        // always has the date first: 5+{01/02/2000} becomes DateAdd(date, 5). D−D yields a number
        // through DateDiff.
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
                // The message puts the right operand's type first: 1+'a' gives "cannot add text to
                // a number".
                fail(opPos, std::string("cannot ") + (plus ? "add " : "subtract ") + typeName(b)
                                + (plus ? " to " : " from ") + typeName(a));
            }
            left = make(op, result, std::move(left), std::move(right));
        }
        return left;
    }

    NodePtr parseProduct()
    {
        // Both operands must be numeric. The message names the left operand's type if it is not
        // numeric, otherwise the right one's.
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
        // Signs bind more tightly than * and /, so "-a*b" is (-a)*b. Recursion handles stacked
        // signs such as "- -5". A unary plus only checks the type and returns its operand
        // unchanged.
        if (isPunct("-") || isPunct("+")) {
            const DepthGuard guard(*this);
            const bool minus = tok_.text == "-";
            const size_t pos = tok_.pos;
            next();
            NodePtr operand = parseUnary();
            requireType(*operand, Type::Numeric, pos, minus ? "the sign -" : "the sign +");
            if (!minus)
                return operand;
            // Folding keeps "-1" a Const node, so the constantBelow checks in parseCall catch
            // SUBSTR(x, -1) at parse time. "0-1" is a Sub node and is not caught there.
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
        // Constant leaves skip measured() and keep the default height of 1.
        auto n = std::make_unique<Node>();
        n->op = Op::Const;
        n->type = v.type;
        n->constant = std::move(v);
        return n;
    }

    JulianDay parseDate(const std::string &text, size_t pos) const
    {
        // Text made only of spaces and slashes, including {} and {  /  /    }, gives JulianDay 0
        // without any error.
        if (text.find_first_not_of(" /") == std::string::npos)
            return 0;
        int part[3] = {0, 0, 0};
        int digits[3] = {0, 0, 0};
        // The expected form is mm/dd/yyyy. Spaces are ignored anywhere, at most two slashes are
        // allowed, each part is limited to four digits, and all three parts must contain a digit.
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
        // A year written with one or two digits is counted from 1900: {1/2/99} is 1999 and {1/2/5}
        // is 1905, while {1/2/999} stays year 999. Range checks on the month and day are left to
        // julianFromYmd, whose result of 0 is reported as an invalid date.
        const int year = digits[2] <= 2 ? 1900 + part[2] : part[2];
        const JulianDay jd = julianFromYmd(year, part[0], part[1]);
        if (jd == 0)
            fail(pos, "{" + text + "} is not a valid date");
        return jd;
    }

    NodePtr parsePrimary()
    {
        // The token is copied because next() overwrites tok_. fail() never returns, so the cases
        // need no break.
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
            // .T. and .Y. both mean true; .F. and .N. both mean false. Any other dotted word is
            // rejected here.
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
            // An identifier followed by "(" is always parsed as a function call, even when a field
            // has the same name.
            if (isPunct("("))
                return parseCall(t);
            return parseField(t);
        }
        fail(t.pos, "unexpected " + describe(t));
    }

    NodePtr parseField(const Token &t)
    {
        // A linear search compares upper-cased field names with the upper-cased token, and the
        // first match wins. The node stores index i into fields_, so the tree is only valid
        // together with this exact field list.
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
        // An exact match always beats a prefix match. "SUBS" resolves to SUBSTR, while "DTO" is
        // too short for prefix matching and returns nullptr. A name longer than an entry never
        // matches it, because strncmp reaches that entry's terminating NUL.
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
        // Only literal constants are range-checked at parse time; a computed argument always
        // passes this test.
        return n.op == Op::Const && n.constant.number < Decimal::fromInteger(limit);
    }
    static bool constantAbove(const Node &n, int64_t limit)
    {
        return n.op == Op::Const && n.constant.number > Decimal::fromInteger(limit);
    }

    NodePtr parseCall(const Token &t)
    {
        // On entry tok_ is the "(" that parsePrimary saw, and t is the name token.
        const FunctionInfo *f = findFunction(t.text);
        if (!f)
            fail(t.pos, "unknown function " + t.text);
        next();   // '('
        std::vector<NodePtr> args;
        // Records where each argument begins, so a type or range error points at that argument.
        std::vector<size_t> argPos;
        if (!isPunct(")")) {
            for (;;) {
                argPos.push_back(tok_.pos);
                // Each argument is a full expression parsed through parseOr, so its nesting is
                // counted by the depth guard.
                args.push_back(parseOr());
                if (!isPunct(","))
                    break;
                next();
            }
        }
        expect(")", "',' or ')'");
        const int count = int(args.size());
        // "LEFT(x)" gives "LEFT takes 2 arguments, not 1". STR gives "1 to 3 arguments", and
        // UPPER() gives "1 argument, not 0". Messages use the table's canonical name even when a
        // shortened name was written.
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
        // Most functions return text. VAL returns a number, and IIF returns the type its two
        // branches share.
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
                // The width and decimal limits apply only to literal arguments, such as STR(n, 0)
                // or STR(n, 10, 31).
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
            // The condition must be logical and both branches must have one type. The mismatch is
            // reported at the third argument.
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
        // The function node is measured here, so a call counts toward the tree-height limit like
        // any operator.
        return measured(std::move(n));
    }
};


// STR() parts whose text becomes part of the key directly: the whole
// expression, the pieces of a + join, the branches of an IIF.
void markKeyStr(Node &n)
{
    // The walk descends only through Concat and the two IIF branches, and it stops at any non-text
    // node. In STR(n,5)+name, the STR node is marked; in UPPER(STR(n)), it is not.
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


} // namespace

// markKeyStr runs only when parsing succeeds, starting at the root, so the whole expression counts
// as key text.
NodePtr parse(std::string_view text, const std::vector<FieldDescriptor> &fields)
{
    Parser parser(text, fields);
    NodePtr root = parser.parseAll();
    markKeyStr(*root);
    return root;
}

} // namespace qb::engine::expr_tree
