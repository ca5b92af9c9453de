// The partial tokenizer with an error limit, against the whole-text tokenizer and the error reports.

#include "ostrel/lexer/lexer.hpp"
#include "support/text.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>

namespace
{

using ostrel::lexer::PartialTokenization;
using tarnwick_fuzz::require;

// Errors are the only reports drawn for a text; a few are enough to reach every report path.
constexpr std::size_t reported_errors = 3;

// Low enough that a text with three errors already makes the limited run drop one.
constexpr std::size_t small_limit = 2;

void check_regions(const PartialTokenization& partial, std::string_view text)
{
    // Kept across regions, so a region's first token cannot start before the previous region's
    // last token ended.
    std::size_t last_end = 0;
    for (std::size_t r = 0; r < partial.regions.size(); ++r)
    {
        const auto& tokens = partial.regions[r].tokens;
        require(!tokens.empty(), "a region holds tokens");
        // Every region before the last must end at an error; the last one may end either way.
        require(
            partial.regions[r].ends_at_error || r + 1 == partial.regions.size(), "only the last region ends cleanly"
        );
        for (std::size_t i = 0; i < tokens.size(); ++i)
        {
            const ostrel::Range range = tokens[i].token.range();
            require(range.start <= range.end && range.end <= text.size(), "a token lies inside the text");
            // Tokens may touch but not overlap: after one that ends at 5, the next may start at 5
            // but not at 4.
            require(range.start >= last_end, "tokens come in text order");
            last_end = range.end;
            if (tokens[i].closer_index())
            {
                // The index counts within the region's own tokens: in a region of 4, an opener at
                // 1 may name only 2 or 3.
                require(
                    *tokens[i].closer_index() > i && *tokens[i].closer_index() < tokens.size(),
                    "an opener's closer follows it in its region"
                );
            }
        }
    }
}

// Compares how each region ends, its token ranges and its closer indexes; a difference in anything
// else about a token goes unnoticed.
bool same_regions(const PartialTokenization& a, const PartialTokenization& b)
{
    return std::ranges::equal(
        a.regions,
        b.regions,
        [](const ostrel::lexer::TokenRegion& x, const ostrel::lexer::TokenRegion& y)
        {
            return x.ends_at_error == y.ends_at_error &&
                   std::ranges::equal(
                       x.tokens,
                       y.tokens,
                       [](const ostrel::lexer::TokenItem& s, const ostrel::lexer::TokenItem& t)
                       { return s.token.range() == t.token.range() && s.closer_index() == t.closer_index(); }
                   );
        }
    );
}

void check_dialect(std::string_view text, ostrel::Dialect dialect)
{
    // With the largest possible limit no error is cut off, so this run is the baseline for the
    // checks below.
    const PartialTokenization all =
        ostrel::lexer::tokenize_partial_with_error_limit(text, dialect, std::numeric_limits<std::size_t>::max());
    check_regions(all, text);

    const PartialTokenization limited = ostrel::lexer::tokenize_partial_with_error_limit(text, dialect, small_limit);
    require(same_regions(all, limited), "the error limit does not change the regions");
    // With 5 errors in the full run the limited one must hold 2, with 1 it must hold 1. The size
    // test comes first because `std::equal` is given no end for `all.errors` and would read past
    // it if the limited list were longer.
    require(
        limited.errors.size() == std::min(all.errors.size(), small_limit) &&
            std::equal(limited.errors.begin(), limited.errors.end(), all.errors.begin()),
        "the error limit keeps the first errors"
    );

    const auto whole = ostrel::lexer::tokenize(text, dialect);
    if (whole)
    {
        require(all.errors.empty(), "a text that tokenizes has no partial errors");
        // A text without tokens must give no region at all, since `check_regions` rejects an empty
        // one.
        require(
            whole->empty() ? all.regions.empty()
                           : all.regions.size() == 1 && all.regions.front().tokens.size() == whole->size(),
            "a text that tokenizes is one clean region"
        );
    }
    else
    {
        require(!all.errors.empty(), "a text that fails to tokenize has partial errors");
        // The report's text is discarded; rendering it is the test, as a crash there ends the run.
        static_cast<void>(ostrel::lexer::error::render_report(whole.error(), text, "fuzz"));
    }
    for (std::size_t i = 0; i < std::min(all.errors.size(), reported_errors); ++i)
    {
        const ostrel::lexer::error::LexerError& error = all.errors[i];
        require(
            error.range.start <= error.range.end && error.range.end <= text.size(), "an error lies inside the text"
        );
        // Passes no value where the report above passes "fuzz", so both forms of the last argument
        // are exercised.
        static_cast<void>(ostrel::lexer::error::render_report(error, text, std::nullopt));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text = tarnwick_fuzz::as_text(data, size);
    // The same text goes through both dialects, each checked on its own; their results are not
    // compared with each other.
    check_dialect(text, ostrel::Dialect::Extended);
    check_dialect(text, ostrel::Dialect::Standard);
    return 0;
}
