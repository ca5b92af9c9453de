#pragma once

#include "ostrel/range.hpp"
#include "ostrel/token.hpp"

#include <string>
#include <variant>

namespace ostrel::lexer::error
{

struct EndOfInputInsideString
{
    friend bool operator==(const EndOfInputInsideString&, const EndOfInputInsideString&) = default;
};

struct StringSpansLines
{
    friend bool operator==(const StringSpansLines&, const StringSpansLines&) = default;
};

struct UnrecognizedToken
{
    friend bool operator==(const UnrecognizedToken&, const UnrecognizedToken&) = default;
};

struct UnclosedDelimiter
{
    token::TokenType open;
    token::TokenType expected;

    friend bool operator==(const UnclosedDelimiter&, const UnclosedDelimiter&) = default;
};

struct UnexpectedCloser
{
    token::TokenType close;

    friend bool operator==(const UnexpectedCloser&, const UnexpectedCloser&) = default;
};

struct MismatchedDelimiter
{
    token::TokenType open;
    token::TokenType close;
    token::TokenType expected;

    friend bool operator==(const MismatchedDelimiter&, const MismatchedDelimiter&) = default;
};

using LexerErrorType = std::variant<
    EndOfInputInsideString,
    StringSpansLines,
    UnrecognizedToken,
    UnclosedDelimiter,
    UnexpectedCloser,
    MismatchedDelimiter>;

struct LexerError
{
    LexerErrorType ty;
    // The bytes the report marks; empty for the two string errors.
    Range range;

    friend bool operator==(const LexerError&, const LexerError&) = default;
};

// "unrecognized token", "unclosed delimiter `(`", ...: the message alone, as diagnostics show it.
std::string message(const LexerErrorType& type);

// The short label printed under the marked source in a report.
std::string inline_label(const LexerErrorType& type);

} // namespace ostrel::lexer::error
