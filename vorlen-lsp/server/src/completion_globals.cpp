/*
 * Keeps the completion items of all global names between requests and rebuilds them only when the
 * globals differ. Each file is remembered by key, stamp and a fingerprint of its globals, so an
 * edit inside a function body changes the stamp but not the items. The cache and the index are
 * compared in one pass, and a mismatch replaces sources and items together.
 */
#include "tarnwick_lsp/server/completion_globals.hpp"

#include "tarnwick_lsp/server/completion.hpp"
#include "tarnwick_lsp/workspace/queries.hpp"

#include <functional>
#include <string_view>
#include <utility>

namespace tarnwick_lsp
{

namespace
{

// The multiplication after the xor makes the result depend on the order of the values; overflow
// wraps, as the type is unsigned.
void mix(std::uint64_t& hash, std::uint64_t value)
{
    hash = (hash ^ value) * 0x100000001b3U;
}

// Tells the global declarations of a file apart from others: their names, kinds, details and machines, in order.
std::uint64_t globals_fingerprint(const semantic::SemanticDocument& model)
{
    std::uint64_t hash = 0xcbf29ce484222325U;
    for (const std::size_t at : model.declarations_by_range)
    {
        const semantic::OwnedDeclaration& declaration = model.declarations[at];
        if (declaration.global)
        {
            mix(hash, std::hash<std::string_view>{}(declaration.name));
            mix(hash, static_cast<std::uint64_t>(declaration.kind));
            mix(hash, std::hash<std::string_view>{}(declaration.detail));
            mix(hash, declaration.targets.bits);
        }
    }
    return hash;
}

GlobalItemSources sources_of(const workspace::WorkspaceIndex& index)
{
    GlobalItemSources sources;
    sources.files.reserve(index.files.size());
    for (const auto& [key, file] : index.files)
    {
        sources.files.push_back({key, file.stamp, globals_fingerprint(*file.semantic)});
    }
    sources.scripts = index.scripts;
    return sources;
}

// Whether the index holds the files of the sources with the same globals; the stamps of files that changed without
// changing their globals are brought up to date.
bool same_globals(GlobalItemSources& sources, const workspace::WorkspaceIndex& index)
{
    if (sources.files.size() != index.files.size() || sources.scripts != index.scripts)
    {
        return false;
    }
    // Both sequences are walked in step, which relies on sources_of having stored the files in the
    // index's own iteration order. With a, b stored and a, c indexed the counts agree, but the
    // second key differs and the answer is false.
    auto kept = sources.files.begin();
    for (const auto& [key, file] : index.files)
    {
        if (kept->key != key)
        {
            return false;
        }
        // An equal stamp spares the walk over the file's declarations.
        if (kept->stamp != file.stamp)
        {
            if (kept->globals != globals_fingerprint(*file.semantic))
            {
                return false;
            }
            kept->stamp = file.stamp;
        }
        ++kept;
    }
    return true;
}

std::vector<GlobalItem> global_items(const workspace::WorkspaceIndex& index)
{
    const std::vector<workspace::StoredGlobal> globals = workspace::globals(index);
    std::vector<GlobalItem> items;
    // Each round consumes one run of neighbours with the same name, so the globals must arrive
    // with equal names side by side; a name split into two runs would be offered twice.
    for (auto group = globals.begin(); group != globals.end();)
    {
        const std::string_view name = group->declaration->name;
        GlobalItem item{std::string(name), conditional::no_machines, {}};
        std::vector<std::string_view> details;
        auto end = group;
        for (; end != globals.end() && end->declaration->name == name; ++end)
        {
            item.targets = item.targets | end->targets;
            details.emplace_back(end->declaration->detail.view());
        }
        // The kind comes from the first declaration of the run, while the machines are the union
        // over all of them. Details A, A, B come out as A, B, since neighbouring duplicates are
        // dropped there.
        global_completion_item(item.text, name, group->declaration->kind, std::move(details));
        items.push_back(std::move(item));
        group = end;
    }
    return items;
}

} // namespace

void refresh_global_items(GlobalItems& cache, const workspace::WorkspaceIndex& index)
{
    if (cache.built && same_globals(cache.sources, index))
    {
        return;
    }
    cache.sources = sources_of(index);
    cache.items = global_items(index);
    cache.built = true;
}

} // namespace tarnwick_lsp
