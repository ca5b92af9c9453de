/*
 * Answers a request for a document's semantic tokens as JSON text. Work that depends only on the
 * document is prepared once and kept in its slot, while the file's targets and the kinds of global
 * declarations are read from the workspace index on each request. The resulting tokens are then
 * flattened into one array of numbers.
 */
#include "tarnwick_lsp/server/semantic_tokens_request.hpp"

#include "tarnwick_lsp/server/backend.hpp"
#include "tarnwick_lsp/server/json_text.hpp"
#include "tarnwick_lsp/server/open_document.hpp"
#include "tarnwick_lsp/workspace/queries.hpp"

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace tarnwick_lsp
{

// Writes five numbers for each token in a fixed order. A token with line delta 1, start delta 4,
// length 3, type 2 and no modifiers becomes 1,4,3,2,0. No tokens give an empty data array.
std::string semantic_tokens_text(std::span<const tokens::SemanticToken> tokens)
{
    // Most numbers of a document are a digit or two.
    constexpr std::size_t room_per_token = 16;
    std::string text;
    text.reserve(tokens.size() * room_per_token + 16);
    text.append("{\"data\":[");
    for (const tokens::SemanticToken& token : tokens)
    {
        // Comparing addresses with the start of the span recognises the first token without a
        // counter.
        if (&token != tokens.data())
        {
            text.push_back(',');
        }
        for (const std::uint32_t number :
             {token.delta_line,
              token.delta_start,
              token.length,
              static_cast<std::uint32_t>(token.token_type),
              token.token_modifiers})
        {
            append_json_number(text, number);
            text.push_back(',');
        }
        // The inner loop leaves a comma after the fifth number, which is dropped here; the comma
        // between tokens is written at the top of the loop.
        text.pop_back();
    }
    text.append("]}");
    return text;
}

const tokens::PreparedTokens& prepared_tokens(const Document& document)
{
    PreparedTokensSlot& slot = *document.prepared_tokens;
    // Concurrent requests for the same document wait here until one has filled the slot. If the
    // preparation throws, the flag stays unset and the next call tries again.
    std::call_once(
        slot.once,
        [&] {
            slot.tokens =
                tokens::prepare_tokens(document.text, *document.analysis.lexical_tokens, *document.analysis.semantic);
        }
    );
    return slot.tokens;
}

std::string semantic_tokens_result(Backend& backend, const nlohmann::json& params)
{
    auto encoded = read_open_document(
        backend,
        params,
        [&](const Document& document, const std::string& uri) -> std::optional<std::vector<tokens::SemanticToken>>
        {
            const tokens::PreparedTokens& prepared = prepared_tokens(document);
            auto index = backend.workspace.read();
            return tokens::semantic_tokens(
                prepared,
                document.text,
                *document.analysis.semantic,
                index->file_targets(uri),
                workspace::global_declaration_kinds(*index, prepared.global_names)
            );
        }
    );
    return encoded ? semantic_tokens_text(*encoded) : "null";
}

} // namespace tarnwick_lsp
