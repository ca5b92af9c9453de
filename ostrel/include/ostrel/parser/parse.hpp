#pragma once

#include "ostrel/ast/program.hpp"
#include "ostrel/dialect.hpp"
#include "ostrel/lexer/lexer.hpp"
#include "ostrel/parser/error.hpp"

#include <expected>
#include <span>
#include <vector>

namespace ostrel::parser
{

struct ParsedStatement
{
    ast::statement::Statement statement;
    // Its first token and one past its last, in the parsed list.
    error::TokenRange token_range;
};

struct ParseRecovery
{
    // From the failed statement's first token to where parsing resumed.
    error::TokenRange token_range;
    error::ParseError error;
};

// Statements and recoveries in source order; their ranges cover the list without overlap.
struct PartialParse
{
    std::vector<ParsedStatement> statements;
    std::vector<ParseRecovery> recoveries;
};

// The whole list as a program, or the first error.
std::expected<ast::Program, error::ParseError> parse(std::span<const lexer::TokenItem> tokens, Dialect dialect);

// Statement by statement; a statement that fails is skipped up to a likely statement start.
PartialParse parse_partial(std::span<const lexer::TokenItem> tokens, Dialect dialect);

} // namespace ostrel::parser
