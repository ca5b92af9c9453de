/*
 * Builds the Markdown pieces of an answer: fenced code blocks, lists without adjacent repeats, and
 * the protocol's content object.
 */
#include "tarnwick_lsp/server/markdown.hpp"

#include <algorithm>
#include <utility>

namespace tarnwick_lsp
{

std::string squirrel_code_block(std::string_view code)
{
    std::string block(squirrel_fence_open);
    block.append(code).append(squirrel_fence_close);
    return block;
}

std::vector<std::string> without_repeated_neighbours(std::vector<std::string> texts)
{
    // Equal texts that are not next to each other stay, and the order is kept.
    texts.erase(std::unique(texts.begin(), texts.end()), texts.end());
    return texts;
}

nlohmann::json markdown_content(std::string value)
{
    return {{"kind", "markdown"}, {"value", std::move(value)}};
}

} // namespace tarnwick_lsp
