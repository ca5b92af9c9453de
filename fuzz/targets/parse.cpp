// The whole-program parse of every text that tokenizes, checked against the statement-by-statement parse.

#include "ostrel/parser/parse.hpp"

#include "ostrel/ast/ast.hpp"
#include "ostrel/lexer/lexer.hpp"
#include "ostrel/parser/error_report.hpp"
#include "support/partial_parse.hpp"
#include "support/text.hpp"

#include <cstddef>
#include <cstdint>

namespace
{

using tarnwick_fuzz::require;

// Both parsers get the same tokens and dialect, so a disagreement comes from the parsing alone.
// The whole parse must succeed exactly when the partial one has no recoveries.
void check_dialect(std::string_view text, ostrel::Dialect dialect)
{
    const auto tokens = ostrel::lexer::tokenize(text, dialect);
    if (!tokens)
    {
        return;
    }
    const auto program = ostrel::parser::parse(*tokens, dialect);
    const ostrel::parser::PartialParse partial = ostrel::parser::parse_partial(*tokens, dialect);
    // Runs before the outcomes are compared, so the partial parse is checked whether or not the
    // whole parse succeeded.
    tarnwick_fuzz::check_partial_parse(partial, *tokens);
    if (program)
    {
        require(partial.recoveries.empty(), "a program that parses whole parses statement by statement");
        require(program->statements.size() == partial.statements.size(), "both parses find the same statements");
        return;
    }
    require(!partial.recoveries.empty(), "a program that fails to parse has a recovery");
    // An index equal to the token count is allowed, for an error after the last token: with 3
    // tokens, 0 to 3 pass.
    require(program.error().token_index <= tokens->size(), "a parse error lies inside the tokens");
    static_cast<void>(ostrel::parser::error::render_report({program.error(), text, *tokens, "fuzz"}));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text = tarnwick_fuzz::as_text(data, size);
    // Each dialect tokenizes afresh, so a text one rejects can still be checked in the other.
    check_dialect(text, ostrel::Dialect::Extended);
    check_dialect(text, ostrel::Dialect::Standard);
    return 0;
}
