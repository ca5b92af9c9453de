#include "long_strings.hpp"

#include "utf8/character.hpp"

#include <charconv>
#include <cstdint>
#include <optional>
#include <utility>

namespace tarnwick_lsp::json_keys
{

namespace
{

// Shorter string literals are left to the reader.
constexpr std::size_t long_literal = 1024;

// A placeholder's value is a NUL and its number. Only the escape `\u0000` puts a NUL in a string, so a text without
// one cannot hold a string that looks like a placeholder.
constexpr std::string_view nul_escape = "\\u0000";

bool is_whitespace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Whether the literal ending before `end` is an object key: a `:` follows it.
bool is_key(std::string_view text, std::size_t end)
{
    while (end < text.size() && is_whitespace(text[end]))
    {
        ++end;
    }
    return end < text.size() && text[end] == ':';
}

std::optional<std::uint32_t> hex4(std::string_view text, std::size_t at)
{
    std::uint32_t value = 0;
    if (at + 4 > text.size())
    {
        return std::nullopt;
    }
    auto [end, error] = std::from_chars(text.data() + at, text.data() + at + 4, value, 16);
    if (error != std::errc() || end != text.data() + at + 4)
    {
        return std::nullopt;
    }
    return value;
}

void append_utf8(std::string& out, std::uint32_t code)
{
    if (code < 0x80)
    {
        out.push_back(static_cast<char>(code));
    }
    else if (code < 0x800)
    {
        out.push_back(static_cast<char>(0xC0 | (code >> 6)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
    else if (code < 0x10000)
    {
        out.push_back(static_cast<char>(0xE0 | (code >> 12)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
    else
    {
        out.push_back(static_cast<char>(0xF0 | (code >> 18)));
        out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
}

// The character a one-letter escape stands for, or none when it is not one.
std::optional<char> single_escape(char letter)
{
    constexpr std::string_view letters = "\"\\/bfnrt";
    constexpr std::string_view meanings = "\"\\/\b\f\n\r\t";
    const std::size_t found = letters.find(letter);
    return found == std::string_view::npos ? std::nullopt : std::optional<char>(meanings[found]);
}

// The escape at `at` (just after its backslash) appended to `out`; the position after it, or none when the reader
// would refuse it. A `\u` escape of a high surrogate must be followed by one of a low surrogate.
std::optional<std::size_t> unescape_one(std::string_view text, std::size_t at, std::string& out)
{
    if (at >= text.size())
    {
        return std::nullopt;
    }
    if (text[at] != 'u')
    {
        const auto meaning = single_escape(text[at]);
        if (!meaning)
        {
            return std::nullopt;
        }
        out.push_back(*meaning);
        return at + 1;
    }
    auto code = hex4(text, at + 1);
    if (!code || (*code >= 0xDC00 && *code <= 0xDFFF))
    {
        return std::nullopt;
    }
    at += 5;
    if (*code >= 0xD800 && *code <= 0xDBFF)
    {
        if (text.substr(at, 2) != "\\u")
        {
            return std::nullopt;
        }
        auto low = hex4(text, at + 2);
        if (!low || *low < 0xDC00 || *low > 0xDFFF)
        {
            return std::nullopt;
        }
        code = 0x10000 + ((*code - 0xD800) << 10) + (*low - 0xDC00);
        at += 6;
    }
    append_utf8(out, *code);
    return at;
}

struct Literal
{
    std::string value;
    // Just past the closing quote.
    std::size_t end = 0;
};

// The string literal from its opening quote at `start` to just past its closing quote at `end`, or none when the
// reader would refuse it. Its value is no longer than its text, so it is made in one piece.
std::optional<Literal> read_literal(std::string_view text, std::size_t start, std::size_t end)
{
    Literal literal;
    literal.value.reserve(end - start);
    std::size_t at = start + 1;
    std::size_t plain = at;
    while (at < text.size())
    {
        const auto c = static_cast<unsigned char>(text[at]);
        if (c >= 0x20 && c < 0x80 && c != '"' && c != '\\')
        {
            ++at;
            continue;
        }
        literal.value.append(text, plain, at - plain);
        if (c == '"')
        {
            literal.end = at + 1;
            return literal;
        }
        if (c == '\\')
        {
            auto next = unescape_one(text, at + 1, literal.value);
            if (!next)
            {
                return std::nullopt;
            }
            at = *next;
        }
        else if (c < 0x20)
        {
            return std::nullopt;
        }
        else
        {
            const utf8::Character character = utf8::decode(text, at);
            if (!character.valid)
            {
                return std::nullopt;
            }
            literal.value.append(text, at, character.length);
            at += character.length;
        }
        plain = at;
    }
    return std::nullopt;
}

// Where the literal opening at `start` ends, or npos when it does not.
std::size_t literal_end(std::string_view text, std::size_t start)
{
    for (std::size_t at = start + 1; at < text.size(); ++at)
    {
        if (text[at] == '\\')
        {
            ++at;
        }
        else if (text[at] == '"')
        {
            return at + 1;
        }
    }
    return std::string_view::npos;
}

void append_placeholder(std::string& text, std::size_t number)
{
    text.push_back('"');
    text.append(nul_escape);
    text.append(std::to_string(number));
    text.push_back('"');
}

// The number of the placeholder the string is, if it is one.
std::optional<std::size_t> placeholder_number(const std::string& value)
{
    if (value.size() < 2 || value[0] != '\0')
    {
        return std::nullopt;
    }
    std::size_t number = 0;
    auto [end, error] = std::from_chars(value.data() + 1, value.data() + value.size(), number);
    if (error != std::errc() || end != value.data() + value.size())
    {
        return std::nullopt;
    }
    return number;
}

} // namespace

std::optional<SetAside> set_aside_long_strings(std::string_view text)
{
    if (text.size() < long_literal || text.find(nul_escape) != std::string_view::npos)
    {
        return std::nullopt;
    }
    SetAside aside;
    std::size_t copied = 0;
    std::size_t at = text.find('"');
    while (at != std::string_view::npos)
    {
        const std::size_t end = literal_end(text, at);
        if (end == std::string_view::npos)
        {
            break;
        }
        if (end - at >= long_literal && !is_key(text, end))
        {
            auto literal = read_literal(text, at, end);
            if (!literal)
            {
                break;
            }
            aside.text.append(text, copied, at - copied);
            append_placeholder(aside.text, aside.strings.size());
            aside.strings.push_back(std::move(literal->value));
            copied = end;
        }
        at = text.find('"', end);
    }
    if (aside.strings.empty())
    {
        return std::nullopt;
    }
    aside.text.append(text, copied);
    return aside;
}

void restore_long_strings(nlohmann::json& value, std::vector<std::string>& strings)
{
    // A loop, not recursion: the reader takes any depth.
    std::vector<nlohmann::json*> pending{&value};
    while (!pending.empty())
    {
        nlohmann::json& next = *pending.back();
        pending.pop_back();
        if (next.is_string())
        {
            auto number = placeholder_number(next.get_ref<const std::string&>());
            if (number && *number < strings.size())
            {
                next = std::move(strings[*number]);
            }
        }
        else if (next.is_structured())
        {
            for (auto& element : next)
            {
                pending.push_back(&element);
            }
        }
    }
}

} // namespace tarnwick_lsp::json_keys
