#include "vorlen_lib/format.hpp"

#include "ostrel/ast/ast.hpp"
#include "ostrel/overloaded.hpp"
#include "ostrel/parser/source.hpp"
#include "vorlen_lib/disabled.hpp"
#include "vorlen_lib/statement.hpp"
#include "vorlen_lib/unicode.hpp"
#include "vorlen_lib/writer.hpp"

#include <memory>
#include <variant>

namespace vorlen_lib
{

namespace
{

// A line comment that prints as a marker. A comment that only mentions the words prints as a marker line only
// when wrapped, and then the output holds more marker lines than the source.
bool is_marker_like(const ostrel::token::Comment& comment)
{
    const std::string_view text = unicode::trim(comment.text);
    return comment.kind == ostrel::token::CommentKind::SingleLine && (text == "fmt: off" || text == "fmt: on");
}

bool is_marker_line(const ostrel::token::TokenLine& line)
{
    if (line.comments.size() != 1 || line.comments.front().kind != ostrel::token::CommentKind::SingleLine)
    {
        return false;
    }
    const std::string_view text = unicode::trim_end(line.comments.front().text);
    return text == " fmt: off" || text == " fmt: on";
}

// Every line comment that could print as a marker line is a marker comment alone on its line in the source: then
// the formatted text's marker lines are those comments, each printed alone on its line as written.
bool markers_are_own_lines(std::span<const ostrel::lexer::TokenItem> tokens)
{
    for (const ostrel::lexer::TokenItem& item : tokens)
    {
        const ostrel::token::Token& t = item.token;
        for (const ostrel::token::TokenLine& line : t.before_lines())
        {
            for (const ostrel::token::Comment& comment : line.comments)
            {
                if (is_marker_like(comment) && !is_marker_line(line))
                {
                    return false;
                }
            }
        }
        for (const ostrel::token::Comment& comment : t.comments())
        {
            if (is_marker_like(comment))
            {
                return false;
            }
        }
        if (t.new_line())
        {
            for (const ostrel::token::Comment& comment : t.new_line()->comments)
            {
                if (is_marker_like(comment))
                {
                    return false;
                }
            }
        }
    }
    return true;
}

// The layout of a text, with what joining it into the output still needs to know.
struct LaidOut
{
    writer::Writer written;
    bool has_disabled_regions = false;
    // Read of the tokens only when the text has disabled regions.
    bool markers_are_own_lines = false;
};

// Lexes, parses and lays out `input`. The tokens and the tree are dropped on return: joining the lines into the
// output needs neither, and so never holds them at the same time as the output.
std::expected<LaidOut, FormatError> lay_out(std::string_view input, config::Format format)
{
    const auto parsed = ostrel::parser::parse_source(input, ostrel::Dialect::Extended);
    if (!parsed)
    {
        return std::unexpected(FormatError{FormatError::Syntax{ostrel::parser::render_report(parsed.error(), input)}});
    }

    std::optional<writer::Writer> written = statement::statement_list(parsed->program.statements
    )(writer::Writer(std::make_shared<const config::Format>(std::move(format)), input));
    if (!written)
    {
        return std::unexpected(FormatError{FormatError::DoesNotFit{}});
    }
    const bool has_disabled_regions = !disabled::format_disabled_regions(input).empty();
    return LaidOut{
        std::move(*written), has_disabled_regions, has_disabled_regions && markers_are_own_lines(parsed->tokens)};
}

} // namespace

std::string to_string(const FormatError& error)
{
    return std::visit(
        ostrel::Overloaded{
            [](const FormatError::Syntax& syntax) { return syntax.report; },
            [](const FormatError::DoesNotFit&)
            { return std::string("Formatting failed: could not fit output within column limit"); },
        },
        error.kind
    );
}

std::expected<std::string, FormatError> format_source(std::string_view source, config::Format format)
{
    // The text is copied only to end it with a line feed.
    std::string ended;
    std::string_view input = source;
    if (input.empty() || input.back() != '\n')
    {
        ended.reserve(source.size() + 1);
        ended = source;
        ended.push_back('\n');
        input = ended;
    }

    std::expected<LaidOut, FormatError> laid_out = lay_out(input, std::move(format));
    if (!laid_out)
    {
        return std::unexpected(std::move(laid_out.error()));
    }
    std::string output = laid_out->written.text();
    if (output.empty() || output.back() != '\n')
    {
        output.push_back('\n');
    }
    if (!laid_out->has_disabled_regions)
    {
        return output;
    }
    return disabled::restore_disabled_regions(input, std::move(output), laid_out->markers_are_own_lines);
}

std::expected<std::string, FormatError> format_source_default(std::string_view source)
{
    return format_source(source, config::Format::default_());
}

} // namespace vorlen_lib
