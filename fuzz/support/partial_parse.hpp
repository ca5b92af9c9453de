/*
 * Gathers the token ranges of both lists, sorts them by start and walks them once, stopping the
 * run through `require` at the first range that breaks the chain.
 */
#pragma once

#include "ostrel/ast/ast.hpp"
#include "ostrel/parser/parse.hpp"
#include "support/text.hpp"

#include <algorithm>
#include <cstddef>
#include <span>
#include <vector>

namespace tarnwick_fuzz
{

// The statements and recoveries of a partial parse cover `tokens` in order, without gap or overlap.
inline void check_partial_parse(
    const ostrel::parser::PartialParse& parse, std::span<const ostrel::lexer::TokenItem> tokens
)
{
    std::vector<ostrel::parser::error::TokenRange> ranges;
    for (const ostrel::parser::ParsedStatement& statement : parse.statements)
    {
        ranges.push_back(statement.token_range);
    }
    for (const ostrel::parser::ParseRecovery& recovery : parse.recoveries)
    {
        ranges.push_back(recovery.token_range);
    }
    // The lists were appended one after the other, so a recovery between two statements reaches
    // its place only here.
    std::ranges::sort(ranges, {}, &ostrel::parser::error::TokenRange::start);
    std::size_t next = 0;
    for (const ostrel::parser::error::TokenRange& range : ranges)
    {
        // With ranges 0-3 and 3-5, `next` goes 0, 3, 5; a second start of 4 would be a gap, 2 an
        // overlap.
        require(range.start == next && range.end > range.start, "partial parse ranges are consecutive and non-empty");
        next = range.end;
    }
    require(next == tokens.size(), "partial parse ranges reach the end of the tokens");
}

} // namespace tarnwick_fuzz
