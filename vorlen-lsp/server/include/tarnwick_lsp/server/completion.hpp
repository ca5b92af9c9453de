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

// The items below are appended to a list's JSON text, each as one element without a separator.

// The item of a document declaration; `sort_prefix` groups it before or after others.
void completion_item(std::string& items, const semantic::OwnedDeclaration& declaration, std::string_view sort_prefix);

// The item of all declarations of a global name, with the detail of each; a detail equal to the one before it is left
// out.
void global_completion_item(
    std::string& items, std::string_view name, semantic::DeclarationKind kind, std::vector<std::string_view> details
);

void member_completion_item(std::string& items, const workspace::WorkspaceMember& member);

// The answer to `textDocument/completion` with the params as given, as JSON text: null when the document is not open
// or the position does not exist, else a list of items.
std::string completion_result(Backend& backend, const nlohmann::json& params);

} // namespace tarnwick_lsp
