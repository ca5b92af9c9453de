#pragma once

#include "ostrel/token.hpp"

#include <array>
#include <cstdint>

namespace ostrel::ast::operator_
{

enum class BinaryOperatorKind : std::uint8_t
{
    Assign,
    NewSlot,
    AddAssign,
    SubtractAssign,
    MultiplyAssign,
    DivideAssign,
    ModuloAssign,
    Add,
    Subtract,
    Multiply,
    Divide,
    Modulo,
    Equal,
    NotEqual,
    Less,
    LessEqual,
    Greater,
    GreaterEqual,
    ThreeWay,
    LogicalAnd,
    LogicalOr,
    BitwiseAnd,
    BitwiseOr,
    BitwiseXor,
    ShiftLeft,
    ShiftRight,
    UnsignedShiftRight,
    In,
    Instanceof,
};

// A binary operator with the first and last of the tokens it was written as: one, or two for `<-`, `<<` and `>>`,
// three for `>>>`. They lie next to each other in their token list; `last` is `first` for one token.
struct BinaryOperator
{
    BinaryOperatorKind kind = BinaryOperatorKind::Assign;
    const token::Token* first = nullptr;
    const token::Token* last = nullptr;
};

// The operator's tokens in order; the unused are null.
std::array<const token::Token*, 3> tokens(const BinaryOperator& op);

// Higher binds tighter; every assignment form has the lowest, 2.
std::uint8_t precedence(BinaryOperatorKind kind);

enum class PrefixOperatorKind : std::uint8_t
{
    Negate,
    LogicalNot,
    BitwiseNot,
    Typeof,
    Clone,
    Delete,
    Increment,
    Decrement,
};

struct PrefixOperator
{
    PrefixOperatorKind kind = PrefixOperatorKind::Negate;
    const token::Token* token = nullptr;
};

enum class PostfixOperatorKind : std::uint8_t
{
    Increment,
    Decrement,
};

struct PostfixOperator
{
    PostfixOperatorKind kind = PostfixOperatorKind::Increment;
    const token::Token* token = nullptr;
};

} // namespace ostrel::ast::operator_
