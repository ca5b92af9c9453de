/*
 * Answers a symbol search over the indexed files and turns a found symbol into JSON. The query
 * gathers each file's matches with their rank and lowered name, converts their offsets to
 * positions with that file's own line table, sorts them all together and only then cuts the list
 * to the limit.
 */
#include "tarnwick_lsp/workspace/workspace_symbols.hpp"

#include "tarnwick_lsp/document_analysis.hpp"
#include "tarnwick_lsp/line_index.hpp"
#include "tarnwick_lsp/workspace/index.hpp"

#include <algorithm>
#include <utility>

namespace tarnwick_lsp::workspace
{

namespace
{

struct RankedSymbol
{
    unsigned rank = 0;
    std::string lowered_name;
    WorkspaceSymbol symbol;
};

std::string ascii_lowered(std::string_view text)
{
    // Only the bytes A to Z change, so `OnInit` becomes `oninit`, while the bytes of a non-ASCII
    // UTF-8 letter stay as they are.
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

nlohmann::json position_json(const Position& position)
{
    return {{"line", position.line}, {"character", position.character}};
}

} // namespace

nlohmann::json to_json(const WorkspaceSymbol& symbol)
{
    nlohmann::json value = {
        {"name", symbol.name},
        {"kind", static_cast<std::uint32_t>(symbol.kind)},
        {"location",
         {{"uri", symbol.uri},
          {"range", {{"start", position_json(symbol.range.start)}, {"end", position_json(symbol.range.end)}}}}},
    };
    // The key is left out, not set to null, when the symbol has no container.
    if (symbol.container_name)
    {
        value["containerName"] = *symbol.container_name;
    }
    return value;
}

std::vector<WorkspaceSymbol> WorkspaceIndex::query(std::string_view query_text, std::size_t limit) const
{
    std::vector<RankedSymbol> ranked;
    for (const auto& [key, file] : files)
    {
        std::vector<symbol::OwnedWorkspaceSymbol> matches = tarnwick_lsp::workspace_symbols(*file.symbols, query_text);
        if (matches.empty())
        {
            continue;
        }
        const LineIndex& lines = file.lines;
        for (symbol::OwnedWorkspaceSymbol& match : matches)
        {
            std::string lowered = ascii_lowered(match.name);
            const Range range{lines.position_at(match.range.start), lines.position_at(match.range.end)};
            ranked.push_back(
                {match.rank,
                 std::move(lowered),
                 {std::move(match.name), match.kind, std::move(match.container_name), key, range}}
            );
        }
    }
    // Lower ranks come first, then lowered names, then URIs: `Zed` of rank 0 precedes `abc` of
    // rank 1. The sort is stable, so symbols of one file that tie on rank and name keep the order
    // of their matches.
    std::ranges::stable_sort(
        ranked,
        [](const RankedSymbol& left, const RankedSymbol& right)
        {
            return std::tie(left.rank, left.lowered_name, left.symbol.uri) <
                   std::tie(right.rank, right.lowered_name, right.symbol.uri);
        }
    );
    std::vector<WorkspaceSymbol> symbols;
    symbols.reserve(std::min(limit, ranked.size()));
    // A limit of zero gives an empty list.
    for (std::size_t i = 0; i < ranked.size() && i < limit; ++i)
    {
        symbols.push_back(std::move(ranked[i].symbol));
    }
    return symbols;
}

} // namespace tarnwick_lsp::workspace
