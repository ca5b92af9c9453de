#pragma once

#include "tarnwick_lsp/protocol/service.hpp"
#include "tarnwick_lsp/semantic/document.hpp"
#include "tarnwick_lsp/workspace/queries.hpp"

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

// Completion: the members of the value before a dot, else the declarations visible at the cursor and the globals
// of the workspace, all compiled for a machine of the cursor.
namespace tarnwick_lsp
{

class Backend;

// The protocol completion kind of a declaration kind.
std::uint8_t completion_kind(semantic::DeclarationKind kind);

// A squirrel block around the detail text, as markdown content.
nlohmann::json completion_documentation(std::string_view detail);

// The item of a document declaration; `sort_prefix` groups it before or after others.
nlohmann::json completion_item(const semantic::OwnedDeclaration& declaration, std::string_view sort_prefix);

// The item of all declarations of a global name, with the detail of each.
nlohmann::json global_completion_item(
    std::string_view name, semantic::DeclarationKind kind, std::vector<std::string> details
);

nlohmann::json member_completion_item(workspace::WorkspaceMember member);

// The answer to `textDocument/completion` with the params as given, as JSON text: null when the document is not open
// or the position does not exist, else a list of items.
std::string completion_result(Backend& backend, const nlohmann::json& params);

} // namespace tarnwick_lsp
