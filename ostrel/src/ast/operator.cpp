#include "ostrel/ast/operator.hpp"

namespace ostrel::ast::operator_
{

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
    return 0;
}

} // namespace ostrel::ast::operator_
