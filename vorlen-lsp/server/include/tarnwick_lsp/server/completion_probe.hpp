#pragma once

#include "tarnwick_lsp/semantic/document.hpp"
#include "tarnwick_lsp/semantic/value.hpp"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// Member completion while the member name is still being typed: a probe name spliced into a copy of the text in
// place of the typed prefix, so the copy's model shows the member access and the value before the dot.
namespace tarnwick_lsp
{

inline constexpr std::string_view completion_probe_name = "__tarnwick_completion";

// The model of the probed copy and what it tells about the access.
struct MemberCompletionProbe
{
    // The copy of the text with the probe in it, and its model.
    std::string text;
    semantic::SemanticDocument model;
    // The value before the dot.
    semantic::ValueSource owner;
    // The cursor in the copy: just after the probe, which replaced the typed prefix.
    std::size_t offset = 0;
};

// Where the identifier that ends at the offset starts: the offset itself when no letter, digit or `_` precedes it.
std::size_t identifier_prefix_start(std::string_view text, std::size_t offset);

// True when only white space lies between a `.` and the identifier being typed at the offset.
bool completion_follows_dot(std::string_view text, std::size_t offset);

// Nothing when the offset does not follow a dot or the probed copy shows no access of the probe.
std::optional<MemberCompletionProbe> member_completion_probe(std::string_view text, std::size_t offset);

} // namespace tarnwick_lsp
