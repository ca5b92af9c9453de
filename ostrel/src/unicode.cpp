#include "ostrel/unicode.hpp"

namespace ostrel::unicode
{

bool is_whitespace(char32_t code_point)
{
    switch (code_point)
    {
    case U'\t':
    case U'\n':
    case U'\v':
    case U'\f':
    case U'\r':
    case U' ':
    case 0x85:
    case 0xA0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
        return true;
    default:
        return code_point >= 0x2000 && code_point <= 0x200A;
    }
}

std::string_view trim_start(std::string_view text)
{
    while (!text.empty())
    {
        const Character character = decode(text, 0);
        if (!character.valid || !is_whitespace(character.code_point))
        {
            return text;
        }
        text.remove_prefix(character.length);
    }
    return text;
}

std::string_view trim_end(std::string_view text)
{
    // Every byte that is no continuation byte starts a character, so the last character starts at most three
    // continuation bytes before the end; it is the last character only when it reaches the end.
    while (!text.empty())
    {
        std::size_t start = text.size() - 1;
        while (start > 0 && text.size() - start < 4 && utf8::is_continuation(static_cast<unsigned char>(text[start])))
        {
            --start;
        }
        const Character character = decode(text, start);
        if (!character.valid || start + character.length != text.size() || !is_whitespace(character.code_point))
        {
            return text;
        }
        text.remove_suffix(character.length);
    }
    return text;
}

std::string_view trim(std::string_view text)
{
    return trim_end(trim_start(text));
}

bool ends_with_whitespace(std::string_view text)
{
    return trim_end(text).size() != text.size();
}

} // namespace ostrel::unicode
