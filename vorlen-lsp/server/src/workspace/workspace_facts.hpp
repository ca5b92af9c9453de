#pragma once

#include "tarnwick_lsp/semantic/document.hpp"

namespace tarnwick_lsp::workspace
{

// Keeps of a file's model only what is read of it while another document is the one asked about or checked: its
// declarations that are global, top-level or members and those their values and the owners of its member accesses
// start from, and its uses of globals and members and of names that resolved to nothing.
void keep_workspace_facts(semantic::SemanticDocument& model);

} // namespace tarnwick_lsp::workspace
