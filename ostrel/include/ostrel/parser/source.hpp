#pragma once

#include "ostrel/ast/program.hpp"
#include "ostrel/dialect.hpp"
#include "ostrel/lexer/error.hpp"
#include "ostrel/lexer/lexer.hpp"
#include "ostrel/parser/error.hpp"

#include <expected>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace ostrel::parser
{

// A whole text tokenized and parsed. The tokens and the tree view into the text, which must outlive them.
struct ParsedSource
{
    std::vector<lexer::TokenItem> tokens;
    ast::Program program;
};

// Why a whole text does not parse: the first lexer error, or the parse error with the tokens it indexes.
struct SyntaxError
{
    struct Parse
    {
        error::ParseError error;
        std::vector<lexer::TokenItem> tokens;
    };

    std::variant<lexer::error::LexerError, Parse> kind;
};

// The text as tokens and program, or the first syntax error.
std::expected<ParsedSource, SyntaxError> parse_source(std::string_view source, Dialect dialect);

// The error's report against the text it was found in, naming the source "Lexer error" or "Parse error" (no line
// break at the end). Styled when the console accepts escape sequences.
std::string render_report(const SyntaxError& error, std::string_view source);

} // namespace ostrel::parser
