// The parse tree of a key expression, shared by the parser (expr_parse.cpp)
// and the evaluator (expr.cpp). Internal to the engine.
#pragma once

#include "expr.h"

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace qb::engine {

namespace expr_tree {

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

} // namespace expr_tree

struct Expression::Node {
    expr_tree::Op op = expr_tree::Op::Const;
    Value::Type type = Value::Type::Character;
    expr_tree::Cmp cmp = expr_tree::Cmp::Eq;
    bool keyStr = false;       // a STR() whose text goes straight into the key
    int field = -1;
    int height = 1;
    Value constant;
    std::vector<std::unique_ptr<Node>> args;
};

namespace expr_tree {

using Node = Expression::Node;
using NodePtr = std::unique_ptr<Node>;

// Parses and type-checks `text`; throws EngineError(Expression) with the
// problem and its position.
NodePtr parse(std::string_view text, const std::vector<FieldDescriptor> &fields);

} // namespace expr_tree

} // namespace qb::engine
