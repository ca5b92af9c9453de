#pragma once

#include <cstddef>
#include <nlohmann/json.hpp>

namespace tarnwick_lsp
{

class Backend;

// At most this many symbols answer one workspace symbol search.
inline constexpr std::size_t workspace_symbol_limit = 100;

// `workspace/symbol`: the best matches of the query across the workspace index, never null. A missing query
// matches nothing.
nlohmann::json workspace_symbol_result(Backend& backend, const nlohmann::json& params);

} // namespace tarnwick_lsp
