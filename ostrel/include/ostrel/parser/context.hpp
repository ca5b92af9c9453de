#pragma once

#include <cstdint>
#include <string_view>

namespace ostrel::parser::context
{

// The construct an error was found in; `Span` is a placeholder that the next context replaces.
enum class ContextType : std::uint8_t
{
    Span,
    Expression,
    TableLiteral,
    ArrayLiteral,
    VectorLiteral,
    FunctionLiteral,
    LambdaLiteral,
    ClassLiteral,
    ArgumentList,
    Statement,
    BlockStatement,
    IfStatement,
    IfStatementCondition,
    WhileLoop,
    WhileLoopCondition,
    DoWhileLoop,
    DoWhileLoopCondition,
    SwitchStatement,
    SwitchStatementCondition,
    ForLoop,
    ForLoopCondition,
    ForeachLoop,
    ForeachLoopCondition,
    TryStatement,
    TryCatchName,
    ReturnStatement,
    YieldStatement,
    ThrowStatement,
    ThreadStatement,
    DelayThreadStatement,
    WaitThreadStatement,
    WaitThreadSoloStatement,
    WaitStatement,
    GlobalStatement,
    ClassDefinition,
    EnumDefinition,
    FunctionDefinition,
    ConstDefinition,
    VarDefinition,
    StructDefinition,
    TypeDefinition,
    Property,
    Constructor,
    Method,
    ParameterList,
    FunctionEnvironment,
    FunctionCaptureList,
    Type,
    GenericTypeList,
};

// What a report prints after "in this" or "for this".
std::string_view text(ContextType type);

} // namespace ostrel::parser::context
