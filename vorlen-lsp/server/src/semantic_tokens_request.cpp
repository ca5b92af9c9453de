#include "tarnwick_lsp/server/semantic_tokens_request.hpp"

#include "tarnwick_lsp/server/backend.hpp"
#include "tarnwick_lsp/server/open_document.hpp"
#include "tarnwick_lsp/server/params.hpp"
#include "tarnwick_lsp/workspace/queries.hpp"

#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace tarnwick_lsp
{

nlohmann::json semantic_tokens_json(std::span<const tokens::SemanticToken> tokens)
{
    std::vector<std::uint32_t> data;
    data.reserve(tokens.size() * 5);
    for (const tokens::SemanticToken& token : tokens)
    {
        data.push_back(token.delta_line);
        data.push_back(token.delta_start);
        data.push_back(token.length);
        data.push_back(static_cast<std::uint32_t>(token.token_type));
        data.push_back(token.token_modifiers);
    }
    return {{"data", std::move(data)}};
}

asio::awaitable<protocol::Outcome> semantic_tokens_request(Backend& backend, nlohmann::json params)
{
    auto uri = params::string_member(params::member(params, "textDocument"), "uri");
    if (!uri)
    {
        co_return nullptr;
    }
    std::vector<tokens::SemanticToken> encoded;
    {
        auto documents = backend.documents.read();
        const Document* document = find_open_document(*documents, *uri);
        if (document == nullptr)
        {
            co_return nullptr;
        }
        auto index = backend.workspace.read();
        const workspace::WorkspaceIndex& held = *index;
        tokens::GlobalKindLookup global_kind = [&held](std::string_view name)
        { return workspace::global_declaration_kind(held, name); };
        encoded = tokens::semantic_tokens(
            document->text, *document->lexical_tokens, *document->semantic, held.file_targets(*uri), global_kind
        );
    }
    co_return semantic_tokens_json(encoded);
}

} // namespace tarnwick_lsp
