// The partial tokenizer's regions through the statement-by-statement parse, as the language server reads a file.

#include "ostrel/ast/ast.hpp"
#include "ostrel/lexer/lexer.hpp"
#include "ostrel/parser/error_report.hpp"
#include "ostrel/parser/parse.hpp"
#include "support/partial_parse.hpp"
#include "support/text.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace
{

using tarnwick_fuzz::require;

// The language server's larger error limit; the limit changes no region.
constexpr std::size_t error_limit = 100;

// A few reports per region reach every report path without drawing one for each of thousands of recoveries.
constexpr std::size_t reported_recoveries = 3;

void check(std::string_view text, ostrel::Dialect dialect)
{
    const ostrel::lexer::PartialTokenization tokenization =
        ostrel::lexer::tokenize_partial_with_error_limit(text, dialect, error_limit);
    for (const ostrel::lexer::TokenRegion& region : tokenization.regions)
    {
        const ostrel::parser::PartialParse partial = ostrel::parser::parse_partial(region.tokens, dialect);
        tarnwick_fuzz::check_partial_parse(partial, region.tokens);
        for (std::size_t i = 0; i < std::min(partial.recoveries.size(), reported_recoveries); ++i)
        {
            const ostrel::parser::error::ParseError& error = partial.recoveries[i].error;
            require(error.token_index <= region.tokens.size(), "a recovery's error lies inside its region");
            static_cast<void>(ostrel::parser::error::render_report({error, text, region.tokens, std::nullopt}));
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text = tarnwick_fuzz::as_text(data, size);
    check(text, ostrel::Dialect::Extended);
    check(text, ostrel::Dialect::Standard);
    return 0;
}
