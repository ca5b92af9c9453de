/*
 * Recognizes Unicode whitespace and trims it from UTF-8 text by decoding one character at a time.
 * The trimming functions return views into the text they are given, so that text must outlive the
 * result.
 */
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

// Zero means no whitespace here, and also covers the end of the text and bytes that do not decode.
// `trim_start` relies on this to stop.
std::size_t whitespace_length_at(std::string_view text, std::size_t offset)
{
    if (offset >= text.size())
    {
        return 0;
    }
    const Character character = decode(text, offset);
    return character.valid && is_whitespace(character.code_point) ? character.length : 0;
}

std::string_view trim_start(std::string_view text)
{
    while (const std::size_t length = whitespace_length_at(text, 0))
    {
        text.remove_prefix(length);
    }
    return text;
}

std::string_view trim_end(std::string_view text)
{
    while (!text.empty())
    {
        // Decoding runs forwards, so the start of the last character is found first. For `a`
        // followed by U+00A0 that is offset 1, and two bytes are removed.
        const Character character = decode(text, utf8::character_start_before(text, text.size()));
        if (!character.valid || !is_whitespace(character.code_point))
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
