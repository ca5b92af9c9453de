/*
 * Writes JSON strings, numbers and locations straight onto the end of a text, without building a
 * JSON value for them. Runs of plain ASCII are copied whole and single characters are escaped in
 * between. From the first non-ASCII byte on, the rest of the string is left to nlohmann::json,
 * which also deals with invalid UTF-8.
 */
#include "tarnwick_lsp/server/json_text.hpp"

#include <array>
#include <charconv>
#include <nlohmann/json.hpp>

namespace tarnwick_lsp
{

namespace
{

// The escape of an ASCII character that a JSON string cannot hold as it is; empty for the others.
std::string_view ascii_escape(char c, std::array<char, 6>& spelled)
{
    switch (c)
    {
    case '"':
        return "\\\"";
    case '\\':
        return "\\\\";
    case '\b':
        return "\\b";
    case '\f':
        return "\\f";
    case '\n':
        return "\\n";
    case '\r':
        return "\\r";
    case '\t':
        return "\\t";
    default:
        break;
    }
    if (c >= ' ')
    {
        return {};
    }
    constexpr std::string_view digits = "0123456789abcdef";
    const auto code = static_cast<unsigned char>(c);
    spelled = {'\\', 'u', '0', '0', digits[code >> 4U], digits[code & 0xFU]};
    return {spelled.data(), spelled.size()};
}

void append_position(std::string& text, const Position& position)
{
    // The keys stand in alphabetical order, as nlohmann::json writes its default objects.
    text.append("{\"character\":");
    append_json_number(text, position.character);
    text.append(",\"line\":");
    append_json_number(text, position.line);
    text.push_back('}');
}

} // namespace

void append_json_string_content(std::string& text, std::string_view value)
{
    std::array<char, 6> spelled{};
    std::size_t plain_from = 0;
    for (std::size_t at = 0; at < value.size(); ++at)
    {
        if (static_cast<unsigned char>(value[at]) >= 0x80U)
        {
            // Multi-byte characters are checked, and invalid UTF-8 replaced, by the library itself.
            text.append(value.substr(plain_from, at - plain_from));
            const std::string quoted =
                nlohmann::json(value.substr(at)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
            // The library returns a quoted string, so its first and last characters are cut off;
            // the caller adds the quotes.
            text.append(std::string_view(quoted).substr(1, quoted.size() - 2));
            return;
        }
        const auto escape = ascii_escape(value[at], spelled);
        if (!escape.empty())
        {
            // For a"b the quote at 1 first flushes a, then adds its escape, and the next run
            // starts at 2. The escape may point into the shared buffer, so it must be appended
            // before the next character is looked at.
            text.append(value.substr(plain_from, at - plain_from)).append(escape);
            plain_from = at + 1;
        }
    }
    text.append(value.substr(plain_from));
}

void append_json_string(std::string& text, std::string_view value)
{
    text.push_back('"');
    append_json_string_content(text, value);
    text.push_back('"');
}

void append_json_number(std::string& text, std::uint64_t value)
{
    // The largest 64-bit value has 20 digits, so the conversion always fits.
    std::array<char, 20> digits{};
    const auto written = std::to_chars(digits.data(), digits.data() + digits.size(), value);
    text.append(digits.data(), written.ptr);
}

void append_location(std::string& text, std::string_view uri, const Range& range)
{
    text.append("{\"range\":{\"end\":");
    append_position(text, range.end);
    text.append(",\"start\":");
    append_position(text, range.start);
    text.append("},\"uri\":");
    append_json_string(text, uri);
    text.push_back('}');
}

} // namespace tarnwick_lsp
