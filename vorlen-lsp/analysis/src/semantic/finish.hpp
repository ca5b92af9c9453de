#pragma once

#include "tarnwick_lsp/conditional.hpp"
#include "tarnwick_lsp/semantic/document.hpp"

#include <string_view>
#include <vector>

// The steps that complete a model once its statements are walked.
namespace tarnwick_lsp::semantic
{

// Drops the duplicates whose two bindings are never compiled together.
void keep_duplicates_compiled_together(
    std::vector<OwnedDuplicate>& duplicates,
    const std::vector<conditional::ConditionalSpan>& spans,
    std::string_view text
);

// The model is kept for as long as its file is indexed: give back what the lists reserved while growing.
void release_spare_capacity(SemanticDocument& document);

void build_indices(SemanticDocument& document);

} // namespace tarnwick_lsp::semantic
