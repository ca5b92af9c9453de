/*
 * Builds the hover answer for the name under the cursor. The kind of target decides where the
 * declaration details come from: members and globals are looked up in the workspace index, locals
 * in the semantic model of the open document. The details are joined into one Markdown text of
 * code blocks and returned with the target's range. Without a target, a member's owner type or any
 * detail the answer is null.
 */
#include "tarnwick_lsp/server/hover.hpp"

#include "tarnwick_lsp/server/backend.hpp"
#include "tarnwick_lsp/server/cursor.hpp"
#include "tarnwick_lsp/server/markdown.hpp"
#include "tarnwick_lsp/server/open_document.hpp"
#include "tarnwick_lsp/server/protocol_json.hpp"
#include "tarnwick_lsp/server/symbol_at.hpp"
#include "tarnwick_lsp/workspace/queries.hpp"

#include <utility>
#include <variant>

namespace tarnwick_lsp
{

namespace
{

nlohmann::json hover_answer(std::vector<std::string> details, const Range& range)
{
    auto markdown = hover_markdown(std::move(details));
    if (!markdown)
    {
        return nullptr;
    }
    return {{"contents", markdown_content(std::move(*markdown))}, {"range", range}};
}

} // namespace

std::optional<std::string> hover_markdown(std::vector<std::string> details)
{
    // Only adjacent repeats go: the details A, A, B, A become A, B, A.
    details = without_repeated_neighbours(std::move(details));
    if (details.empty())
    {
        return std::nullopt;
    }
    std::string markdown;
    for (const auto& detail : details)
    {
        if (!markdown.empty())
        {
            markdown.append("\n\n");
        }
        markdown.append(squirrel_code_block(detail));
    }
    return markdown;
}

nlohmann::json hover_result(Backend& backend, const nlohmann::json& params)
{
    const auto request = cursor_request(backend, params);
    if (!request)
    {
        return nullptr;
    }
    const auto& [cursor, target] = *request;
    std::vector<std::string> details;
    if (const auto* member = std::get_if<CursorTarget::Member>(&target.node))
    {
        // Each branch holds just the one guard it needs and drops it at its end, so the Markdown
        // is built with none held.
        auto index = backend.workspace.read();
        auto type = member_owner(*index, cursor.uri, member->owner, target.name);
        if (!type)
        {
            return nullptr;
        }
        for (auto& declaration : workspace::member_declarations_for_type(*index, *type, target.name))
        {
            details.push_back(std::move(declaration.detail));
        }
    }
    else if (const auto* local = std::get_if<SymbolTarget::Local>(&target.node))
    {
        auto documents = backend.documents.read();
        // The reference points into the document map and is valid only while the guard above is
        // held.
        const auto& document = document_remained_open(*documents, cursor.uri);
        if (const auto* declaration = document.analysis.semantic->declaration_for_range(local->range))
        {
            details.emplace_back(declaration->detail.view());
        }
    }
    else
    {
        auto index = backend.workspace.read();
        // Taken for every target that is neither a member nor a local; std::get throws if it is
        // not a global either.
        const auto& global = std::get<SymbolTarget::Global>(target.node);
        for (auto& declaration : workspace::global_declarations(*index, global.name))
        {
            details.push_back(std::move(declaration.detail));
        }
    }
    return hover_answer(std::move(details), target.range);
}

} // namespace tarnwick_lsp
