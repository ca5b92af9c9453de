/*
 * Runs the whole path from source text to syntax tree and renders whichever error stopped it.
 * `parse_source` tokenizes and then parses, wrapping a failure of either stage in one
 * `SyntaxError`; `render_report` picks the matching renderer.
 */
#include "ostrel/parser/source.hpp"

#include "ostrel/ast/ast.hpp"
#include "ostrel/overloaded.hpp"
#include "ostrel/parser/error_report.hpp"
#include "ostrel/parser/parse.hpp"

namespace ostrel::parser
{

std::expected<ParsedSource, SyntaxError> parse_source(std::string_view source, Dialect dialect)
{
    auto tokens = lexer::tokenize(source, dialect);
    if (!tokens)
    {
        return std::unexpected(SyntaxError{tokens.error()});
    }
    auto program = parse(*tokens, dialect);
    if (!program)
    {
        // The error locates itself by token index, so the tokens travel with it for the report.
        return std::unexpected(SyntaxError{SyntaxError::Parse{program.error(), std::move(*tokens)}});
    }
    // Tree nodes hold pointers to tokens, so the tokens must live as long as the program.
    return ParsedSource{std::move(*tokens), std::move(*program)};
}

// `source` must be the same text that produced the error.
std::string render_report(const SyntaxError& error, std::string_view source)
{
    return std::visit(
        Overloaded{
            [source](const lexer::error::LexerError& lexed)
            { return lexer::error::render_report(lexed, source, "Lexer error"); },
            [source](const SyntaxError::Parse& parsed)
            {
                return error::render_report({
                    .error = parsed.error,
                    .source = source,
                    .tokens = parsed.tokens,
                    .source_name = "Parse error",
                });
            },
        },
        error.kind
    );
}

} // namespace ostrel::parser
