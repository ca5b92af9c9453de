/*
 * Builds parse error types, turns them into message text and maintains the context attached to a
 * parse error. Terminal errors carry the tokens that `message` spells out, while the other kinds
 * map to fixed strings. A context offered to an error without one is stored; if one is there, it
 * gives way only when its kind is the one named as replaceable, and the two ranges are then
 * merged. The nesting error is held fatal whatever the caller asks.
 */
#include "ostrel/parser/error.hpp"

#include <algorithm>

namespace ostrel::parser::error
{

ParseErrorType expected_terminal(token::TerminalToken terminal)
{
    // Spare slots repeat the last terminal, so the array is filled in full; the kind, not the
    // array, tells how many of the three count.
    return {ParseErrorKind::ExpectedTerminal, {terminal, terminal, terminal}};
}

ParseErrorType expected_terminal2(token::TerminalToken first, token::TerminalToken second)
{
    return {ParseErrorKind::ExpectedTerminal2, {first, second, second}};
}

ParseErrorType expected_terminal3(token::TerminalToken first, token::TerminalToken second, token::TerminalToken third)
{
    return {ParseErrorKind::ExpectedTerminal3, {first, second, third}};
}

namespace
{

std::string expected_terminals(const ParseErrorType& type, std::size_t count)
{
    // The terminals are joined without a separator inside one pair of backquotes, so two that are
    // spelled `>` and `>` read as one `>>`.
    std::string text = "expected `";
    for (std::size_t i = 0; i < count; ++i)
    {
        text += token::as_str(type.terminals[i]);
    }
    text += '`';
    return text;
}

std::string_view fixed_message(ParseErrorKind kind)
{
    switch (kind)
    {
    case ParseErrorKind::ExpectedTerminal:
    case ParseErrorKind::ExpectedTerminal2:
    case ParseErrorKind::ExpectedTerminal3:
        // `message` handles these three kinds before it calls here, because their text needs the
        // stored terminals.
        return "";
    case ParseErrorKind::ExpectedIdentifier:
        return "expected an identifier";
    case ParseErrorKind::ExpectedLiteral:
        return "expected a literal";
    case ParseErrorKind::ExpectedExpression:
        return "expected an expression";
    case ParseErrorKind::ExpectedValue:
        return "expected a value";
    case ParseErrorKind::ExpectedOperator:
        return "expected an operator";
    case ParseErrorKind::ExpectedPrefixOperator:
        return "expected a prefix operator";
    case ParseErrorKind::ExpectedPostfixOperator:
        return "expected a postfix operator";
    case ParseErrorKind::ExpectedBinaryOperator:
        return "expected a binary operator";
    case ParseErrorKind::ExpectedType:
        return "expected a type";
    case ParseErrorKind::ExpectedTypeModifier:
        return "expected a type modifier";
    case ParseErrorKind::ExpectedTableSlot:
        return "expected a table slot";
    case ParseErrorKind::ExpectedClassMember:
        return "expected a class member";
    case ParseErrorKind::ExpectedStatement:
        return "expected a statement";
    case ParseErrorKind::ExpectedEndOfStatement:
        return "expected a newline or `;`";
    case ParseErrorKind::ExpectedGlobalDefinition:
        return "expected a global definition";
    case ParseErrorKind::IllegalLineBreak:
        return "expected anything but `\\n`; got it anyway";
    case ParseErrorKind::Precedence:
        return "not allowed due to precedence rules";
    case ParseErrorKind::ExpectedSlot:
        return "expected a slot";
    case ParseErrorKind::ExpectedStringLiteral:
        return "expected a string literal";
    case ParseErrorKind::NestingTooDeep:
        return "nesting too deep";
    }
    return "";
}

} // namespace

std::string message(const ParseErrorType& type)
{
    if (type.kind == ParseErrorKind::ExpectedTerminal)
    {
        return expected_terminals(type, 1);
    }
    if (type.kind == ParseErrorKind::ExpectedTerminal2)
    {
        return expected_terminals(type, 2);
    }
    if (type.kind == ParseErrorKind::ExpectedTerminal3)
    {
        return expected_terminals(type, 3);
    }
    return std::string(fixed_message(type.kind));
}

namespace
{

TokenRange widened(TokenRange range, std::size_t token_index)
{
    // The end is exclusive, hence the `+ 1` that takes in the error token: the range 4 to 6 with
    // the error at token 8 becomes 4 to 9.
    return {std::min(range.start, token_index), std::max(range.end, token_index + 1)};
}

void add_or_replace(
    ParseError& error, context::ContextType replaceable, context::ContextType type, TokenRange range, bool is_delimited
)
{
    const TokenRange candidate = widened(range, error.token_index);
    if (!error.context)
    {
        error.context = ParseErrorContext{candidate, type, is_delimited};
        return;
    }
    auto& existing = *error.context;
    // A context of another kind stays as it was, its range and delimited flag included.
    if (existing.ty != replaceable)
    {
        return;
    }
    // The merged range covers both: 5 to 9 joined with 2 to 7 gives 2 to 9.
    existing.token_range = {
        std::min(existing.token_range.start, candidate.start), std::max(existing.token_range.end, candidate.end)};
    existing.ty = type;
    existing.is_delimited = existing.is_delimited || is_delimited;
}

} // namespace

void with_context(ParseError& error, context::ContextType type, TokenRange range, bool is_delimited)
{
    add_or_replace(error, context::ContextType::Span, type, range, is_delimited);
}

void replace_context(
    ParseError& error, context::ContextType from, context::ContextType to, TokenRange range, bool is_delimited
)
{
    add_or_replace(error, from, to, range, is_delimited);
}

void set_fatal(ParseError& error, bool is_fatal)
{
    // Overwrites the earlier flag, so passing false can make a fatal error non-fatal again, except
    // for the nesting error.
    error.is_fatal = is_fatal || error.ty.kind == ParseErrorKind::NestingTooDeep;
}

} // namespace ostrel::parser::error
