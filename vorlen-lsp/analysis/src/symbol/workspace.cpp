/*
 * Turns a document's nested symbols into a flat list of those that match a query, best match
 * first. workspace_symbols lower-cases the query once, flatten_symbols walks the tree and keeps
 * the symbols that rank_of gives a rank, and the result is sorted by rank, then lower-cased name,
 * then container. Case is folded for ASCII letters only, so other letters must agree exactly.
 */
#include "tarnwick_lsp/symbol/workspace.hpp"

#include "tarnwick_lsp/unicode.hpp"

#include <algorithm>
#include <cstddef>
#include <string>
#include <utility>

namespace tarnwick_lsp::symbol
{

namespace
{

// Ranks sort ascending and real matches take 0 to 3. With an empty query every symbol gets this
// one, which leaves the order to the names.
constexpr unsigned empty_query_rank = 4;

std::string ascii_lowercase(std::string_view text)
{
    std::string lowered(text);
    for (char& c : lowered)
    {
        if (c >= 'A' && c <= 'Z')
        {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return lowered;
}

// Whether every character of the query occurs in the name in order. A character is a lead byte with the
// continuation bytes after it, searched for whole, so a match never straddles two characters of the name.
bool has_characters_in_order(std::string_view name, std::string_view query)
{
    // Taking the earliest hit leaves the most name for the rest: "gtt" matches "getstate" at 0, 2
    // and 4, while "gg" fails because its second search starts at 1.
    std::size_t from = 0;
    for (std::size_t at = 0; at < query.size();)
    {
        std::size_t length = 1;
        while (at + length < query.size() && unicode::is_continuation(static_cast<unsigned char>(query[at + length])))
        {
            ++length;
        }
        const std::size_t found = name.find(query.substr(at, length), from);
        if (found == std::string_view::npos)
        {
            return false;
        }
        from = found + length;
        at += length;
    }
    return true;
}

// With the query "gs", "GS" ranks 0, "GSInit" 1, "MyGs" 2 and "GetState" 3. The tests run from
// strictest to loosest, since a name that passes one also passes those after it.
std::optional<unsigned> rank_of(std::string_view name, std::string_view lowered_query)
{
    if (lowered_query.empty())
    {
        return empty_query_rank;
    }
    const std::string lowered_name = ascii_lowercase(name);
    if (lowered_name == lowered_query)
    {
        return 0;
    }
    if (lowered_name.starts_with(lowered_query))
    {
        return 1;
    }
    if (lowered_name.find(lowered_query) != std::string::npos)
    {
        return 2;
    }
    if (has_characters_in_order(lowered_name, lowered_query))
    {
        return 3;
    }
    return std::nullopt;
}

} // namespace

std::vector<OwnedWorkspaceSymbol> workspace_symbols(
    std::span<const OwnedDocumentSymbol> symbols, std::string_view query
)
{
    std::vector<OwnedWorkspaceSymbol> matches;
    flatten_symbols(symbols, std::nullopt, ascii_lowercase(query), matches);

    // Lower-cased names are made once, beside the index of their symbol.
    std::vector<std::pair<std::string, std::size_t>> keys;
    keys.reserve(matches.size());
    for (std::size_t i = 0; i < matches.size(); ++i)
    {
        keys.emplace_back(ascii_lowercase(matches[i].name), i);
    }
    // Only the keys move during the sort. The comparison reads `matches` by index, so its elements
    // must stay in place until sorting ends.
    std::ranges::stable_sort(
        keys,
        [&matches](const auto& left, const auto& right)
        {
            const OwnedWorkspaceSymbol& a = matches[left.second];
            const OwnedWorkspaceSymbol& b = matches[right.second];
            if (a.rank != b.rank)
            {
                return a.rank < b.rank;
            }
            if (left.first != right.first)
            {
                return left.first < right.first;
            }
            // A symbol without a container sorts before one that has a container.
            return a.container_name < b.container_name;
        }
    );

    std::vector<OwnedWorkspaceSymbol> sorted;
    sorted.reserve(matches.size());
    for (const auto& key : keys)
    {
        sorted.push_back(std::move(matches[key.second]));
    }
    return sorted;
}

void flatten_symbols(
    std::span<const OwnedDocumentSymbol> symbols,
    const std::optional<std::string>& container_name,
    std::string_view lowered_query,
    std::vector<OwnedWorkspaceSymbol>& output
)
{
    for (std::size_t at = 0; at < symbols.size(); at = next_sibling(symbols, at))
    {
        const OwnedDocumentSymbol& symbol = symbols[at];
        const std::string_view name = symbol.name;
        if (const auto rank = rank_of(name, lowered_query))
        {
            output.push_back({std::string(name), container_name, symbol.selection_range, *rank, symbol.kind});
        }
        // Children are visited whether or not their parent matched the query.
        if (symbol.descendants == 0)
        {
            continue;
        }
        // The whole path is handed down, so a symbol in B, itself inside A, gets the container
        // "A::B".
        const std::string child_container =
            container_name ? std::string(*container_name).append("::").append(name) : std::string(name);
        flatten_symbols(children_of(symbols, at), child_container, lowered_query, output);
    }
}

} // namespace tarnwick_lsp::symbol
