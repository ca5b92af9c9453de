/*
 * Steps over white space and measures characters, decoding UTF-8 only for bytes outside ASCII.
 */
#include "../scanner.hpp"
#include "ostrel/unicode.hpp"

namespace ostrel::lexer::scanner
{

std::size_t character_length(std::string_view source, std::size_t pos)
{
    return unicode::decode(source, pos).length;
}

std::size_t skip_whitespace(std::string_view source, std::size_t pos)
{
    while (pos < source.size())
    {
        switch (source[pos])
        {
        case ' ':
        case '\t':
        case '\v':
        case '\f':
        case '\r':
            ++pos;
            continue;
        default:
            break;
        }
        // A line feed also stops here, since it is ASCII and not among the cases above; the token
        // iterator needs to see it to record the line.
        if (static_cast<unsigned char>(source[pos]) < 0x80U)
        {
            return pos;
        }
        const unicode::Character character = unicode::decode(source, pos);
        if (!character.valid || !unicode::is_whitespace(character.code_point))
        {
            return pos;
        }
        pos += character.length;
    }
    return pos;
}

} // namespace ostrel::lexer::scanner
