#pragma once

#include "tarnwick_lsp/conditional.hpp"
#include "tarnwick_lsp/manifest.hpp"
#include "tarnwick_lsp/workspace/index.hpp"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// The workspace's global completion items, grouped by name and written as JSON text once, kept until the global
// declarations they were made from change.
namespace tarnwick_lsp
{

// The item of every declaration of one global name.
struct GlobalItem
{
    std::string name;
    // The machines of any of the declarations: the item is offered where one of them is compiled.
    conditional::VmTargets targets;
    // The item as JSON text.
    std::string text;
};

// What the items were made from: each indexed file's stamp and a fingerprint of its global declarations, in key
// order, and the scripts the manifests list.
struct GlobalItemSources
{
    struct File
    {
        std::string key;
        std::uint64_t stamp = 0;
        std::uint64_t globals = 0;
    };

    std::vector<File> files;
    std::map<std::string, manifest::ScriptEntry, std::less<>> scripts;
};

struct GlobalItems
{
    GlobalItemSources sources;
    // By name.
    std::vector<GlobalItem> items;
    bool built = false;
};

// Makes the items anew unless every file that changed since they were made declares the same globals as before.
void refresh_global_items(GlobalItems& cache, const workspace::WorkspaceIndex& index);

} // namespace tarnwick_lsp
