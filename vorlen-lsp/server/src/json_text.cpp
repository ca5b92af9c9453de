#include "tarnwick_lsp/server/json_text.hpp"

#include <algorithm>
#include <nlohmann/json.hpp>

namespace tarnwick_lsp
{

namespace
{

// Printable ASCII other than the quote and the backslash stands for itself.
bool is_plain(char c)
{
    return c >= ' ' && c != '"' && c != '\\' && static_cast<unsigned char>(c) < 0x80U;
}

} // namespace

void append_json_string_content(std::string& text, std::string_view value)
{
    if (std::ranges::all_of(value, is_plain))
    {
        text.append(value);
        return;
    }
    // Escapes and the check of multi-byte characters are left to the library, which writes them rarely enough.
    const std::string quoted = nlohmann::json(value).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    text.append(std::string_view(quoted).substr(1, quoted.size() - 2));
}

void append_json_string(std::string& text, std::string_view value)
{
    text.push_back('"');
    append_json_string_content(text, value);
    text.push_back('"');
}

} // namespace tarnwick_lsp
