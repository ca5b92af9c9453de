#pragma once

#include "ostrel/ast/statement.hpp"
#include "ostrel/lexer/lexer.hpp"
#include "ostrel/parser/parse.hpp"
#include "ostrel/range.hpp"
#include "tarnwick_lsp/document_analysis.hpp"
#include "tarnwick_lsp/symbol/document_symbol.hpp"
#include "tarnwick_lsp/tokens.hpp"
#include "vorlen_lint/analysis.hpp"

#include <optional>
#include <string_view>
#include <vector>

// A top-level function of an edited text lexed and parsed again alone, and what it holds.
namespace tarnwick_lsp::edit
{

// One top-level function lexed and parsed as a text of its own, in one clean region: either one statement of all its
// tokens, or one recovery of them all, which a syntax error inside its body makes. The statement points into the
// tokens, which view the document text.
struct FunctionParse
{
    ostrel::lexer::PartialTokenization tokenization;
    ostrel::parser::PartialParse parse;

    // Nothing when the function is dropped.
    const ostrel::ast::statement::Statement* statement() const;

    // The syntax error that drops the function.
    std::optional<SyntaxError> error() const;
};

// The function's parse as the whole text's parse makes it: a function definition statement of exactly the extent, or
// one recovery spanning the extent that fails inside the group its last `}` closes, so that the text's parse fails
// there the same way and resumes after that `}` as well.
std::optional<FunctionParse> parse_function(std::string_view text, ostrel::Range extent);

// What the edited span of the text held before the edit and holds after it.
struct Replacement
{
    ostrel::Range old_extent;
    std::vector<tokens::LexicalToken> old_tokens;
    std::vector<tokens::LexicalToken> tokens;
    std::vector<symbol::OwnedDocumentSymbol> old_symbols;
    std::vector<symbol::OwnedDocumentSymbol> symbols;
    vorlen_lint::Analysis old_lint;
    vorlen_lint::Analysis lint;
    std::optional<SyntaxError> old_error;
    std::optional<SyntaxError> error;
};

// The span `old_extent` held the function `old_function` and holds `function`.
Replacement function_replacement(
    ostrel::Range old_extent, const FunctionParse& old_function, const FunctionParse& function
);

} // namespace tarnwick_lsp::edit
