#pragma once

#include <nlohmann/json.hpp>

namespace tarnwick_lsp
{

// The capabilities the server announces; formatting only when it is provided.
nlohmann::json server_capabilities(bool provide_formatting);

// The answer to `initialize`: the capabilities and the server's name and version.
nlohmann::json initialize_result(bool provide_formatting);

} // namespace tarnwick_lsp
