#pragma once

#include "vorlen_lint/analysis.hpp"

#include <string_view>
#include <vector>

namespace vorlen_lint
{

// The string values of "Before" and "After" keys anywhere in a manifest text, escapes decoded, each with the
// range of its literal. The text is scanned as written: callers check first that it is JSON.
std::vector<ManifestCallback> manifest_callbacks(std::string_view text);

// Whether the text is one JSON value; a leading byte-order mark makes it none.
bool is_json(std::string_view text);

} // namespace vorlen_lint
