/*
 * Tells which source tokens spell a binary operator and how tightly the operator binds. An
 * operator is read through its first and last token only, so the middle one of a three-token
 * operator is reached through the token list that holds them.
 */
#include "ostrel/ast/operator.hpp"

#include "ostrel/lexer/lexer.hpp"

#include <type_traits>

namespace ostrel::ast::operator_
{

// A token of a list is the first member of its item, so the token after it is that of the next item.
static_assert(std::is_standard_layout_v<lexer::TokenItem>);

// Gives the tokens in source order and fills unused places with null: one token when first and
// last are the same, three for `UnsignedShiftRight`, two otherwise.
std::array<const token::Token*, 3> tokens(const BinaryOperator& op)
{
    if (op.last == op.first)
    {
        return {op.first, nullptr, nullptr};
    }
    if (op.kind != BinaryOperatorKind::UnsignedShiftRight)
    {
        return {op.first, op.last, nullptr};
    }
    // The token is the first member of a standard-layout item, so its address is also the item's.
    // This needs `op.first` to point into the token list itself, with the operator's tokens next
    // to each other; a copied token would have no neighbour to step to.
    const auto* first_item = reinterpret_cast<const lexer::TokenItem*>(op.first);
    return {op.first, &first_item[1].token, op.last};
}

// A higher number binds tighter: with Multiply at 13 and Add at 12, `a + b * c` groups as `a + (b
// * c)`.
std::uint8_t precedence(BinaryOperatorKind kind)
{
    switch (kind)
    {
    case BinaryOperatorKind::Assign:
    case BinaryOperatorKind::NewSlot:
    case BinaryOperatorKind::AddAssign:
    case BinaryOperatorKind::SubtractAssign:
    case BinaryOperatorKind::MultiplyAssign:
    case BinaryOperatorKind::DivideAssign:
    case BinaryOperatorKind::ModuloAssign:
        return 2;
    case BinaryOperatorKind::LogicalOr:
        return 4;
    // `in` and `instanceof` sit with logical and, below the comparisons, so `a == b in c` groups
    // as `(a == b) in c`.
    case BinaryOperatorKind::LogicalAnd:
    case BinaryOperatorKind::In:
    case BinaryOperatorKind::Instanceof:
        return 5;
    case BinaryOperatorKind::BitwiseOr:
        return 6;
    case BinaryOperatorKind::BitwiseXor:
        return 7;
    case BinaryOperatorKind::BitwiseAnd:
        return 8;
    case BinaryOperatorKind::Equal:
    case BinaryOperatorKind::NotEqual:
        return 9;
    case BinaryOperatorKind::Less:
    case BinaryOperatorKind::LessEqual:
    case BinaryOperatorKind::Greater:
    case BinaryOperatorKind::GreaterEqual:
    case BinaryOperatorKind::ThreeWay:
        return 10;
    case BinaryOperatorKind::ShiftLeft:
    case BinaryOperatorKind::ShiftRight:
    case BinaryOperatorKind::UnsignedShiftRight:
        return 11;
    case BinaryOperatorKind::Add:
    case BinaryOperatorKind::Subtract:
        return 12;
    case BinaryOperatorKind::Multiply:
    case BinaryOperatorKind::Divide:
    case BinaryOperatorKind::Modulo:
        return 13;
    }
    // Reached only by a value that matches no case; it lies below every level above.
    return 0;
}

} // namespace ostrel::ast::operator_
