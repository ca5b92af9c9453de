#include "../scanner.hpp"

namespace ostrel::lexer::scanner
{

namespace
{

// A comment that runs up to, not including, the next line feed.
ScannedComment line_comment(std::string_view source, std::size_t text_start, token::CommentKind kind)
{
    std::size_t end = source.find('\n', text_start);
    if (end == std::string_view::npos)
    {
        end = source.size();
    }
    return {{kind, source.substr(text_start, end - text_start)}, end};
}

} // namespace

std::optional<ScannedComment> scan_comment(std::string_view source, std::size_t pos)
{
    const std::string_view rest = source.substr(pos);
    if (rest.starts_with("/*"))
    {
        const std::size_t text_start = pos + 2;
        const std::size_t close = source.find("*/", text_start);
        if (close == std::string_view::npos)
        {
            // An unclosed comment runs to the end of the input; that is no error.
            return ScannedComment{{token::CommentKind::MultiLine, source.substr(text_start)}, source.size()};
        }
        return ScannedComment{
            {token::CommentKind::MultiLine, source.substr(text_start, close - text_start)}, close + 2};
    }
    if (rest.starts_with("//"))
    {
        return line_comment(source, pos + 2, token::CommentKind::SingleLine);
    }
    if (rest.starts_with('#'))
    {
        return line_comment(source, pos + 1, token::CommentKind::ScriptStyle);
    }
    return std::nullopt;
}

} // namespace ostrel::lexer::scanner
