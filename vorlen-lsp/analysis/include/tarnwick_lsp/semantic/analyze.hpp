#pragma once

#include "ostrel/ast/statement.hpp"
#include "tarnwick_lsp/semantic/document.hpp"
#include "tarnwick_lsp/semantic/walk_layout.hpp"

#include <span>
#include <string_view>

namespace tarnwick_lsp::semantic
{

// The model of a bare text: tokenized and parsed tolerantly, keeping the statements a cut region can trust.
SemanticDocument analyze(std::string_view text);

// The model of the file's top-level statements, in source order, parsed from the text.
SemanticDocument analyze_statements(
    std::string_view text, std::span<const ostrel::ast::statement::Statement* const> statements
);

// The same, filling `layout` with how the model was built.
SemanticDocument analyze_statements(
    std::string_view text, std::span<const ostrel::ast::statement::Statement* const> statements, WalkLayout& layout
);

// The model without its calls, which only requests about the document itself read.
SemanticDocument analyze_statements_without_calls(
    std::string_view text, std::span<const ostrel::ast::statement::Statement* const> statements
);

} // namespace tarnwick_lsp::semantic
