#pragma once

#include "ostrel/token.hpp"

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

// A binary operator with the tokens it was written as: one, or two for `<-`, `<<` and `>>`, three for `>>>`
// (unused ones are null).
struct BinaryOperator
{
    BinaryOperatorKind kind = BinaryOperatorKind::Assign;
    const token::Token* first = nullptr;
    const token::Token* second = nullptr;
    const token::Token* third = nullptr;
};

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
