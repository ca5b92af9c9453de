/*
 * Checks whether text is JSON and finds the callback names that follow `Before` and `After` keys,
 * with their places in the text. The callback search scans raw string literals instead of a parsed
 * document, because a parsed value would not carry source offsets.
 */
#include "vorlen_lint/manifest.hpp"

#include "ostrel/unicode.hpp"

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace vorlen_lint
{

namespace
{

namespace unicode = ostrel::unicode;

struct StringLiteral
{
    std::string decoded;
    Range range;
};

// Expects the literal with its quotes. Exceptions are turned off, so a bad escape such as `"\q"`
// gives a discarded value and then nullopt.
std::optional<std::string> decoded_string(std::string_view literal)
{
    const auto value = nlohmann::json::parse(literal, nullptr, false);
    if (value.is_discarded() || !value.is_string())
    {
        return std::nullopt;
    }
    return value.get<std::string>();
}

// Every decodable string literal in order; an unclosed one ends the scan.
std::vector<StringLiteral> string_literals(std::string_view text)
{
    std::vector<StringLiteral> literals;
    std::size_t offset = text.find('"');
    while (offset != std::string_view::npos)
    {
        std::size_t close = offset + 1;
        while (close < text.size() && text[close] != '"')
        {
            // A backslash takes the next character with it, so the inner quote of `"a\"b"` does
            // not close the literal. This step can land one past the end of the text, hence the
            // `>=` test below.
            close += text[close] == '\\' ? 2 : 1;
        }
        if (close >= text.size())
        {
            break;
        }
        // The range includes both quotes: `"ab"` opening at offset 10 closes at 13 and gives 10 to
        // 14.
        const Range range{offset, close + 1};
        if (auto decoded = decoded_string(text.substr(range.start, range.end - range.start)))
        {
            literals.push_back({std::move(*decoded), range});
        }
        offset = text.find('"', close + 1);
    }
    return literals;
}

} // namespace

bool is_json(std::string_view text)
{
    // The parser would skip a leading UTF-8 byte order mark, so it has to be refused beforehand.
    if (text.starts_with("\xEF\xBB\xBF"))
    {
        return false;
    }
    // Validation alone builds no value, so deeply nested input costs no recursion.
    return nlohmann::json::accept(text);
}

std::vector<ManifestCallback> manifest_callbacks(std::string_view text)
{
    const std::vector<StringLiteral> literals = string_literals(text);
    std::vector<ManifestCallback> callbacks;
    for (std::size_t i = 0; i + 1 < literals.size(); ++i)
    {
        const auto& key = literals[i];
        const auto& value = literals[i + 1];
        if (key.decoded != "Before" && key.decoded != "After")
        {
            continue;
        }
        // Neighbouring literals form a pair only with a lone colon between them. `"Before": "Foo"`
        // matches, while `"Before": { "x"` leaves `: {` and does not.
        const std::string_view between = text.substr(key.range.end, value.range.start - key.range.end);
        if (unicode::trim(between) == ":")
        {
            callbacks.push_back({.name = value.decoded, .range = value.range});
        }
    }
    return callbacks;
}

} // namespace vorlen_lint
