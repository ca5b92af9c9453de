/*
 * Answers questions about global names from the stored models: where a name is declared or used,
 * what kind it is, and which globals exist. Most queries walk the files and keep the declarations
 * marked global, while global_declaration_kinds first asks an index of declaring files which ones
 * to look at. Results are then sorted, either by place in the sources or, for definitions, by the
 * order in which the scripts load. The machines a declaration is for are narrowed by those of its
 * file.
 */
#include "queries_session.hpp"
#include "tarnwick_lsp/workspace/paths.hpp"
#include "tarnwick_lsp/workspace/queries.hpp"

#include <algorithm>
#include <tuple>
#include <unordered_map>
#include <utility>

namespace tarnwick_lsp::workspace
{

namespace
{

// Every global declaration of the name in the stored models, with the text of its file.
template <class Visit> void for_each_global(const WorkspaceIndex& index, std::string_view name, Visit visit)
{
    for (const auto& [uri, file] : index.files)
    {
        for (const semantic::OwnedDeclaration* declaration : file.semantic->declarations_named(name))
        {
            if (declaration->global)
            {
                visit(uri, file, *declaration);
            }
        }
    }
}

// Orders by URI, then line, then character. tie compares through references, so no strings are
// copied.
void sort_by_place(std::vector<WorkspaceDeclaration>& declarations)
{
    std::ranges::stable_sort(
        declarations,
        [](const WorkspaceDeclaration& left, const WorkspaceDeclaration& right)
        {
            return std::tie(left.uri, left.range.start.line, left.range.start.character) <
                   std::tie(right.uri, right.range.start.line, right.range.start.character);
        }
    );
}

} // namespace

// A declaration exists only on machines that both it and its file are for. A file without a script
// entry does not narrow the set.
conditional::VmTargets declaration_targets(
    const WorkspaceIndex& index, std::string_view uri, const semantic::OwnedDeclaration& declaration
)
{
    return declaration.targets & index.file_targets(uri);
}

// The strings are copied, so the result does not depend on the model. The lines have to be those
// of the declaring file, as the range is converted with them.
WorkspaceDeclaration workspace_declaration(
    const WorkspaceIndex& index,
    std::string_view uri,
    const LineIndex& lines,
    const semantic::OwnedDeclaration& declaration
)
{
    return {
        std::string(uri),
        std::string(declaration.name.view()),
        std::string(declaration.detail.view()),
        lsp_range(lines, declaration.range.start, declaration.range.end),
        declaration.kind,
        declaration_targets(index, uri, declaration),
    };
}

// The places that declare the name for at least one of the given machines, in load order.
std::vector<Location> definitions(const WorkspaceIndex& index, std::string_view name, conditional::VmTargets targets)
{
    struct Placed
    {
        // Unlisted files first, then by load priority and position in the manifest.
        std::tuple<bool, std::int64_t, std::size_t> load;
        Location location;
    };

    std::vector<Placed> placed;
    for_each_global(
        index,
        name,
        [&](const std::string& uri, const IndexedFile& file, const semantic::OwnedDeclaration& declaration)
        {
            // One machine in common is enough to keep the declaration.
            if ((declaration_targets(index, uri, declaration) & targets) == conditional::no_machines)
            {
                return;
            }
            const auto order = index.load_order(uri);
            // The leading flag decides first, since false sorts before true. Among listed files,
            // priority 1 at position 4 comes before priority 2 at position 0. Unlisted files all
            // get the same zeros, so their URIs decide.
            placed.push_back({
                order ? std::tuple(true, order->first, order->second)
                      : std::tuple(false, std::int64_t{0}, std::size_t{0}),
                {uri, lsp_range(file.lines, declaration.range.start, declaration.range.end)},
            });
        }
    );
    std::ranges::stable_sort(
        placed,
        [](const Placed& left, const Placed& right)
        {
            const auto key = [](const Placed& entry)
            {
                // Place breaks ties in load order, so several declarations within one file come
                // out from top to bottom.
                return std::tuple(
                    entry.load,
                    std::string_view(entry.location.uri),
                    entry.location.range.start.line,
                    entry.location.range.start.character
                );
            };
            return key(left) < key(right);
        }
    );
    std::vector<Location> locations;
    locations.reserve(placed.size());
    for (Placed& entry : placed)
    {
        locations.push_back(std::move(entry.location));
    }
    return locations;
}

std::vector<WorkspaceDeclaration> global_declarations(const WorkspaceIndex& index, std::string_view name)
{
    std::vector<WorkspaceDeclaration> found;
    for_each_global(
        index,
        name,
        [&](const std::string& uri, const IndexedFile& file, const semantic::OwnedDeclaration& declaration)
        { found.push_back(workspace_declaration(index, uri, file.lines, declaration)); }
    );
    sort_by_place(found);
    return found;
}

// The entries point at declarations inside the stored models, so they must not be used once those
// models are gone.
std::vector<StoredGlobal> globals(const WorkspaceIndex& index)
{
    // Files in URI order and each file's declarations by place fill one list per name: sorting the names alone
    // orders everything.
    std::unordered_map<std::string_view, std::vector<StoredGlobal>> by_name;
    for (const auto& [uri, file] : index.files)
    {
        // Looked up once per file, as it is the same for each of its declarations.
        const conditional::VmTargets file_targets = index.file_targets(uri);
        // This list holds positions in declarations, ordered by range, so each one is used as an
        // index.
        for (const std::size_t at : file.semantic->declarations_by_range)
        {
            const semantic::OwnedDeclaration& declaration = file.semantic->declarations[at];
            if (declaration.global)
            {
                by_name[declaration.name].push_back({&declaration, declaration.targets & file_targets});
            }
        }
    }
    std::vector<std::string_view> names;
    names.reserve(by_name.size());
    std::size_t count = 0;
    for (const auto& [name, group] : by_name)
    {
        names.push_back(name);
        count += group.size();
    }
    std::ranges::sort(names);
    std::vector<StoredGlobal> found;
    found.reserve(count);
    for (const std::string_view name : names)
    {
        // Each name was taken from this map, so the lookup succeeds.
        const auto& group = by_name.find(name)->second;
        found.insert(found.end(), group.begin(), group.end());
    }
    return found;
}

std::optional<semantic::DeclarationKind> global_declaration_kind(const WorkspaceIndex& index, std::string_view name)
{
    const std::string owned(name);
    // The list version returns one entry per name, so front has an element to read. The copy is
    // needed because it takes a span of strings.
    return global_declaration_kinds(index, {&owned, 1}).front();
}

// The result has one entry per name, in the order given. An entry is empty when the name has no
// global declaration or when its declarations differ in kind.
std::vector<std::optional<semantic::DeclarationKind>> global_declaration_kinds(
    const WorkspaceIndex& index, std::span<const std::string> names
)
{
    // Has to run before any lookup: the keys found are used below without a check, so they must
    // belong to files the index holds now.
    index.declaring_files->synchronise(index.files);
    std::vector<std::optional<semantic::DeclarationKind>> kinds;
    kinds.reserve(names.size());
    for (const std::string& name : names)
    {
        std::optional<semantic::DeclarationKind> shared;
        bool agree = true;
        for (const std::string& key : index.declaring_files->lookup(name))
        {
            for (const semantic::OwnedDeclaration* declaration :
                 index.files.find(key)->second.semantic->declarations_named(name))
            {
                if (declaration->global)
                {
                    // Once false, agree stays false. Kinds Function, Class, Class make it false at
                    // the second step, and the match at the third does not bring it back, although
                    // shared holds Class by then.
                    agree = agree && (!shared || *shared == declaration->kind);
                    shared = declaration->kind;
                }
            }
        }
        kinds.push_back(agree ? shared : std::nullopt);
    }
    return kinds;
}

// Sorts by place, and at the same place puts a declaration before a use, because the negated flag
// is false for it.
void sort_occurrences(std::vector<WorkspaceOccurrence>& occurrences)
{
    std::ranges::stable_sort(
        occurrences,
        [](const WorkspaceOccurrence& left, const WorkspaceOccurrence& right)
        {
            const auto key = [](const WorkspaceOccurrence& occurrence)
            {
                return std::tuple(
                    std::string_view(occurrence.location.uri),
                    occurrence.location.range.start.line,
                    occurrence.location.range.start.character,
                    !occurrence.is_declaration
                );
            };
            return key(left) < key(right);
        }
    );
}

// Declarations and uses are gathered file by file and sorted together at the end. Only
// declarations marked global count, and repeats are not removed.
std::vector<WorkspaceOccurrence> global_occurrences(const WorkspaceIndex& index, std::string_view name)
{
    std::vector<WorkspaceOccurrence> occurrences;
    for (const auto& [uri, file] : index.files)
    {
        for (const semantic::OwnedDeclaration* declaration : file.semantic->declarations_named(name))
        {
            if (declaration->global)
            {
                occurrences.push_back(
                    {{uri, lsp_range(file.lines, declaration->range.start, declaration->range.end)}, true}
                );
            }
        }
        for (const ostrel::Range& use : file.semantic->global_references(name))
        {
            occurrences.push_back({{uri, lsp_range(file.lines, use.start, use.end)}, false});
        }
    }
    sort_occurrences(occurrences);
    return occurrences;
}

} // namespace tarnwick_lsp::workspace
