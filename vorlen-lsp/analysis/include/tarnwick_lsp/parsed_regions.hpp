#pragma once

#include "ostrel/ast/ast.hpp"
#include "ostrel/lexer/lexer.hpp"
#include "ostrel/parser/parse.hpp"

#include <cstddef>
#include <string_view>
#include <vector>

namespace tarnwick_lsp
{

// A text tokenized through its lexer errors, each token region parsed statement by statement. The statements
// point into the regions' tokens and view the text, so both must outlive every use of them.
struct ParsedRegions
{
    ostrel::lexer::PartialTokenization tokenization;
    // One parse per region, in region order.
    std::vector<ostrel::parser::PartialParse> parses;
};

// Tokenizes keeping at most `error_limit` lexer errors (the regions are the same for every limit) and parses
// every region in the extended dialect.
ParsedRegions parse_regions(std::string_view text, std::size_t error_limit);

// Whether a statement parsed from a region can be believed. A statement cut off by a lexer error may be the
// beginning of a longer one: it is kept only when its last token ends a line or is a `}` or `;`.
bool is_trusted(const ostrel::lexer::TokenRegion& region, const ostrel::parser::ParsedStatement& statement);

// Every trusted statement of every region, in source order.
std::vector<const ostrel::ast::statement::Statement*> trusted_statements(const ParsedRegions& parsed);

} // namespace tarnwick_lsp
