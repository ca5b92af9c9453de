#pragma once

#include <string>
#include <string_view>

namespace tarnwick_lsp
{

// The base name with as many `_` appended as it takes not to occur in the text, so a probe spliced into a copy of
// the text names nothing the text names.
std::string unique_probe_name(std::string_view text, std::string_view base);

} // namespace tarnwick_lsp
