/*
 * Appends underscores until the text no longer contains the name: with base x, the text x_ gives
 * x__.
 */
#include "tarnwick_lsp/server/probe_name.hpp"

namespace tarnwick_lsp
{

std::string unique_probe_name(std::string_view text, std::string_view base)
{
    std::string name(base);
    while (text.find(name) != std::string_view::npos)
    {
        name.push_back('_');
    }
    return name;
}

} // namespace tarnwick_lsp
