#pragma once

#include "tarnwick_lsp/position.hpp"
#include "tarnwick_lsp/protocol/message.hpp"

#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

// Rename of a local declaration, a global name or a member across the workspace; API files are never changed.
namespace tarnwick_lsp
{

class Backend;

inline constexpr std::string_view invalid_new_name_message = "new name must be a valid non-keyword Squirrel identifier";
inline constexpr std::string_view api_document_message = "cannot rename symbols in an API source root";
inline constexpr std::string_view ambiguous_member_message = "cannot rename an ambiguous member";
inline constexpr std::string_view api_member_declaration_message =
    "cannot rename a member declared in an API source root";
inline constexpr std::string_view api_member_reference_message =
    "cannot rename a member referenced from an API source root";
inline constexpr std::string_view member_conflict_message = "new name conflicts with an existing member";
inline constexpr std::string_view api_symbol_reference_message =
    "cannot rename a symbol referenced from an API source root";
inline constexpr std::string_view unresolved_global_message = "cannot rename an unresolved global symbol";

struct TextEdit
{
    Range range;
    std::string new_text;

    friend bool operator==(const TextEdit&, const TextEdit&) = default;
};

void to_json(nlohmann::json& value, const TextEdit& edit);

// The edits of each URI.
using WorkspaceChanges = std::map<std::string, std::vector<TextEdit>, std::less<>>;

// Each URI's edits from the latest start to the earliest; edits with equal starts keep their order.
void sort_edits(WorkspaceChanges& changes);

// The answer to `textDocument/prepareRename` with the params as given: the range and text of the name a rename
// would change, or null when it would change nothing or be refused.
nlohmann::json prepare_rename_result(Backend& backend, const nlohmann::json& params);

// The answer to `textDocument/rename` with the params as given: a workspace edit, null, or a refusal.
protocol::Outcome rename_result(Backend& backend, const nlohmann::json& params);

} // namespace tarnwick_lsp
