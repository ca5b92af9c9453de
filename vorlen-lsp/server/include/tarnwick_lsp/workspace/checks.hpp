#pragma once

#include "tarnwick_lsp/diagnostics.hpp"
#include "tarnwick_lsp/semantic/document.hpp"
#include "tarnwick_lsp/workspace/index.hpp"

#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

// The checks of an open document that need the whole workspace. Each takes the document's URI, its current text
// and its model (standing in for the index's copy), and returns every finding as a warning, in the order of the
// records it walks; whatever the workspace does not fully determine is skipped silently.
namespace tarnwick_lsp::workspace
{

// Accesses of members that a value's declared class and its ancestors do not declare.
std::vector<diagnostics::Diagnostic> invalid_member_diagnostics(
    const WorkspaceIndex& index, std::string_view uri, std::string_view text, const semantic::SemanticDocument& model
);

// Calls with a number of arguments no reachable declaration accepts; at the parentheses.
std::vector<diagnostics::Diagnostic> call_arity_diagnostics(
    const WorkspaceIndex& index, std::string_view uri, std::string_view text, const semantic::SemanticDocument& model
);

// Arguments of a class no reachable declaration accepts at their position.
std::vector<diagnostics::Diagnostic> call_argument_type_diagnostics(
    const WorkspaceIndex& index, std::string_view uri, std::string_view text, const semantic::SemanticDocument& model
);

// Declarations initialised, and functions returning, values of another class than the declared one.
std::vector<diagnostics::Diagnostic> type_mismatch_diagnostics(
    const WorkspaceIndex& index, std::string_view uri, std::string_view text, const semantic::SemanticDocument& model
);

// What the checks of one document read of the index: they find the same while the files they read and the
// declarations of the names they looked up in every file stay as they are.
struct CheckReads
{
    std::set<std::string, std::less<>> files;
    std::vector<std::string> names;
    bool every_file = false;
};

// The four groups above of one document, in the order they are published, and what they were found from.
struct CheckGroups
{
    std::vector<diagnostics::Diagnostic> invalid_members;
    std::vector<diagnostics::Diagnostic> call_arity;
    std::vector<diagnostics::Diagnostic> call_argument_types;
    std::vector<diagnostics::Diagnostic> type_mismatches;
    CheckReads reads;
};

// All four checks with one resolution session and one lookup of each call's signatures; the same findings as the
// four apart.
CheckGroups check_diagnostics(
    const WorkspaceIndex& index, std::string_view uri, std::string_view text, const semantic::SemanticDocument& model
);

} // namespace tarnwick_lsp::workspace
