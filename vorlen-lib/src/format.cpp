#include "vorlen_lib/format.hpp"

#include "ostrel/ast/ast.hpp"
#include "ostrel/overloaded.hpp"
#include "ostrel/parser/source.hpp"
#include "vorlen_lib/disabled.hpp"
#include "vorlen_lib/statement.hpp"
#include "vorlen_lib/writer.hpp"

#include <memory>
#include <variant>

namespace vorlen_lib
{

namespace
{

// The layout of a text, with what joining it into the output still needs to know.
struct LaidOut
{
    writer::Writer written;
    bool has_disabled_regions = false;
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
    return LaidOut{std::move(*written), !disabled::format_disabled_regions(input).empty()};
}

bool parses(std::string_view text)
{
    return ostrel::parser::parse_source(text, ostrel::Dialect::Extended).has_value();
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
    std::string restored = disabled::restore_disabled_regions(input, output);
    // A region that begins or ends inside a construct whose tokens the layout changed (doubled parentheses made one
    // pair) can give back a text that no longer reads: then the formatted text stands.
    return parses(restored) ? restored : output;
}

std::expected<std::string, FormatError> format_source_default(std::string_view source)
{
    return format_source(source, config::Format::default_());
}

} // namespace vorlen_lib
