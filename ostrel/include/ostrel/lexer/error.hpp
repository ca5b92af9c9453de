#pragma once

#include "ostrel/annotation/style.hpp"
#include "ostrel/range.hpp"
#include "ostrel/token.hpp"

#include <optional>
#include <string>
#include <string_view>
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

// The source is larger than `token::max_source_size`.
struct SourceTooLarge
{
    friend bool operator==(const SourceTooLarge&, const SourceTooLarge&) = default;
};

using LexerErrorType = std::variant<
    EndOfInputInsideString,
    StringSpansLines,
    UnrecognizedToken,
    UnclosedDelimiter,
    UnexpectedCloser,
    MismatchedDelimiter,
    SourceTooLarge>;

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

// The report of an error: a header line with the message, then the marked place as an annotated excerpt of
// `source` (no line break at the end). Styled when the console accepts escape sequences.
std::string render_report(
    const LexerError& error, std::string_view source, std::optional<std::string_view> source_name
);

std::string render_report_with_styling(
    const LexerError& error,
    std::string_view source,
    std::optional<std::string_view> source_name,
    annotation::Styling styling
);

} // namespace ostrel::lexer::error
