#pragma once

#include "ostrel/parser/context.hpp"
#include "ostrel/token.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace ostrel::parser::error
{

enum class ParseErrorKind : std::uint8_t
{
    ExpectedTerminal,
    ExpectedTerminal2,
    ExpectedTerminal3,
    ExpectedIdentifier,
    ExpectedLiteral,
    ExpectedExpression,
    ExpectedValue,
    ExpectedOperator,
    ExpectedPrefixOperator,
    ExpectedPostfixOperator,
    ExpectedBinaryOperator,
    ExpectedType,
    ExpectedTypeModifier,
    ExpectedTableSlot,
    ExpectedClassMember,
    ExpectedStatement,
    ExpectedEndOfStatement,
    ExpectedGlobalDefinition,
    IllegalLineBreak,
    Precedence,
    ExpectedSlot,
    ExpectedStringLiteral,
    // Input nested beyond the parser's depth bound; always fatal, never cleared by an alternative.
    NestingTooDeep,
};

// What was expected. The three `ExpectedTerminal` kinds use the first one, two or three terminals.
struct ParseErrorType
{
    ParseErrorKind kind = ParseErrorKind::ExpectedStatement;
    std::array<token::TerminalToken, 3> terminals{};

    friend bool operator==(const ParseErrorType&, const ParseErrorType&) = default;
};

ParseErrorType expected_terminal(token::TerminalToken terminal);

ParseErrorType expected_terminal2(token::TerminalToken first, token::TerminalToken second);

ParseErrorType expected_terminal3(token::TerminalToken first, token::TerminalToken second, token::TerminalToken third);

// "expected `(`", "expected a value", "nesting too deep", ...
std::string message(const ParseErrorType& type);

// A half-open range of token indices.
struct TokenRange
{
    std::size_t start = 0;
    std::size_t end = 0;

    friend bool operator==(const TokenRange&, const TokenRange&) = default;
};

struct ParseErrorContext
{
    TokenRange token_range;
    context::ContextType ty = context::ContextType::Span;
    // Added by a bracketed group.
    bool is_delimited = false;

    friend bool operator==(const ParseErrorContext&, const ParseErrorContext&) = default;
};

struct ParseError
{
    // Index of the token where the error was found; may be the end of the list.
    std::size_t token_index = 0;
    std::optional<ParseErrorContext> context;
    ParseErrorType ty;
    // False: the report marks the point right after the previous token.
    bool at_token = false;
    // The construct was recognised: no other alternative may be tried.
    bool is_fatal = false;

    friend bool operator==(const ParseError&, const ParseError&) = default;
};

// Names the construct the error was found in, unless a real (not `Span`) context is already there.
void with_context(ParseError& error, context::ContextType type, TokenRange range, bool is_delimited);

// As `with_context`, but widens and retypes an existing context of type `from` instead of `Span`.
void replace_context(
    ParseError& error, context::ContextType from, context::ContextType to, TokenRange range, bool is_delimited
);

// Sets the fatal flag; clearing it has no effect on a nesting error, which no alternative may clear.
void set_fatal(ParseError& error, bool is_fatal);

} // namespace ostrel::parser::error
