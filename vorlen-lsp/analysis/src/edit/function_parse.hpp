#pragma once

#include "ostrel/ast/statement.hpp"
#include "ostrel/lexer/lexer.hpp"
#include "ostrel/parser/parse.hpp"
#include "ostrel/range.hpp"
#include "tarnwick_lsp/document_analysis.hpp"
#include "tarnwick_lsp/semantic/document.hpp"
#include "tarnwick_lsp/semantic/walk_layout.hpp"
#include "tarnwick_lsp/symbol/document_symbol.hpp"
#include "tarnwick_lsp/tokens.hpp"
#include "vorlen_lint/analysis.hpp"

#include <optional>
#include <string_view>
#include <variant>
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

// What a function's span holds of a part of the analysis: its records of a list, its lint facts, the one syntax error
// that drops it; nothing of the model and its layout, which the analysis of the span builds.
template <class Part> struct SpanView
{
    using type = Part;
};

template <> struct SpanView<std::vector<SyntaxError>>
{
    using type = std::optional<SyntaxError>;
};

template <> struct SpanView<semantic::SemanticDocument>
{
    using type = std::monostate;
};

template <> struct SpanView<semantic::WalkLayout>
{
    using type = std::monostate;
};

template <class Part> using SpanPart = typename SpanView<Part>::type;

// What the edited span of the text held before the edit and holds after it.
struct Replacement
{
    ostrel::Range old_extent;
    AnalysisParts<SpanPart> old;
    AnalysisParts<SpanPart> fresh;
};

// The span `old_extent` held the function `old_function` and holds `function`.
Replacement function_replacement(
    ostrel::Range old_extent, const FunctionParse& old_function, const FunctionParse& function
);

} // namespace tarnwick_lsp::edit
