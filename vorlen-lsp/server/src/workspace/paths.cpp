/*
 * Path tests and range conversion for the workspace code. Paths are compared by their text alone,
 * without touching the disk, so symbolic links are not followed.
 */
#include "tarnwick_lsp/workspace/paths.hpp"

#include <algorithm>
#include <string>
#include <vector>

namespace tarnwick_lsp::workspace
{

namespace
{

// The components of the normal form, without the empty one a trailing separator leaves.
std::vector<std::filesystem::path> components(const std::filesystem::path& path)
{
    std::vector<std::filesystem::path> parts;
    for (const std::filesystem::path& part : path.lexically_normal())
    {
        if (!part.empty())
        {
            parts.push_back(part);
        }
    }
    return parts;
}

} // namespace

bool is_squirrel_file(const std::filesystem::path& path)
{
    const std::string extension = path.extension().native();
    // The match is exact, case included: a.nut passes, a.NUT does not.
    return extension == ".nut" || extension == ".gnut";
}

// Compares whole components, so /a/bc is not under /a/b, while /a/b itself is. /a/b/../c is not
// either, as it normalises to /a/c.
bool is_under(const std::filesystem::path& path, const std::filesystem::path& directory)
{
    const std::vector<std::filesystem::path> inner = components(path);
    const std::vector<std::filesystem::path> outer = components(directory);
    // The size test comes first because equal reads as many components from inner as outer has.
    return outer.size() <= inner.size() && std::equal(outer.begin(), outer.end(), inner.begin());
}

Range lsp_range(std::string_view text, std::size_t start, std::size_t end)
{
    return {position_at(text, start), position_at(text, end)};
}

Range lsp_range(const LineIndex& lines, std::size_t start, std::size_t end)
{
    return {lines.position_at(start), lines.position_at(end)};
}

} // namespace tarnwick_lsp::workspace
