#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

// What the symbol, formatting and semantic-token requests read of their params.
namespace tarnwick_lsp
{

// `textDocument.uri` of a request's params, when it is a string.
std::optional<std::string> text_document_uri(const nlohmann::json& params);

} // namespace tarnwick_lsp
