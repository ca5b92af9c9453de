#pragma once

#include "ostrel/ast/statement.hpp"
#include "tarnwick_lsp/semantic/document.hpp"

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

} // namespace tarnwick_lsp::semantic
