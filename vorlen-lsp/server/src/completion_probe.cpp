/*
 * Finds the member access being typed even when the text does not parse as one yet. The typed
 * prefix is replaced by a unique name in a copy of the text, the copy is analysed, and the
 * reference with that name yields the owner. Offsets in the result belong to the copy, not to the
 * document.
 */
#include "tarnwick_lsp/server/completion_probe.hpp"

#include "tarnwick_lsp/document_analysis.hpp"
#include "tarnwick_lsp/server/probe_name.hpp"
#include "tarnwick_lsp/unicode.hpp"

#include <algorithm>
#include <utility>

namespace tarnwick_lsp
{

namespace
{

bool is_identifier_character(const unicode::Character& character)
{
    return character.valid && (character.code_point == U'_' || unicode::is_alphanumeric(character.code_point));
}

// White space between the dot and the prefix is skipped, line breaks included.
bool dot_before(std::string_view text, std::size_t prefix_start)
{
    auto before = unicode::trim_end(text.substr(0, prefix_start));
    return !before.empty() && before.back() == '.';
}

} // namespace

// An offset past the end is clamped. For "a.bar" and offset 5 the walk stops at the dot and
// returns 2; with no identifier before the offset, the offset itself comes back.
std::size_t identifier_prefix_start(std::string_view text, std::size_t offset)
{
    std::size_t start = std::min(offset, text.size());
    while (start > 0)
    {
        std::size_t previous = unicode::character_start_before(text, start);
        if (!is_identifier_character(unicode::decode(text, previous)))
        {
            break;
        }
        start = previous;
    }
    return start;
}

bool completion_follows_dot(std::string_view text, std::size_t offset)
{
    return dot_before(text, identifier_prefix_start(text, offset));
}

std::optional<MemberCompletionProbe> member_completion_probe(std::string_view text, std::size_t offset)
{
    if (offset > text.size())
    {
        return std::nullopt;
    }
    const std::size_t prefix_start = identifier_prefix_start(text, offset);
    if (!dot_before(text, prefix_start))
    {
        return std::nullopt;
    }
    const std::string probe = unique_probe_name(text, completion_probe_name);
    std::string copy(text.substr(0, prefix_start));
    // Text after the offset stays. With the cursor inside a name, as in a.ba|r, the remaining r
    // fuses with the probe, so no reference matches and the result is empty.
    copy.append(probe).append(text.substr(offset));
    auto model = semantic_document(copy);
    const ostrel::Range probe_range{prefix_start, prefix_start + probe.size()};
    auto access = std::find_if(
        model.member_references.begin(),
        model.member_references.end(),
        [&](const semantic::OwnedMemberReference& reference)
        { return reference.range == probe_range && reference.name == probe; }
    );
    if (access == model.member_references.end())
    {
        return std::nullopt;
    }
    // Kept as an index, since the model is moved before the owner is read from it.
    const auto at = static_cast<std::size_t>(access - model.member_references.begin());
    MemberCompletionProbe found{std::move(copy), std::move(model), {}, probe_range.end};
    found.owner = found.model.member_references[at].owner;
    return found;
}

} // namespace tarnwick_lsp
