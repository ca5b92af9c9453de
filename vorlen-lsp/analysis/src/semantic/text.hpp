#pragma once

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>

namespace tarnwick_lsp::semantic
{

// The parts joined into one string. Used instead of chains of `+`, which GCC 12 at -O2 reports as overlapping
// copies (a false -Wrestrict).
inline std::string concat(std::initializer_list<std::string_view> parts)
{
    std::size_t size = 0;
    for (const std::string_view part : parts)
    {
        size += part.size();
    }
    std::string text;
    text.reserve(size);
    for (const std::string_view part : parts)
    {
        text += part;
    }
    return text;
}

} // namespace tarnwick_lsp::semantic
