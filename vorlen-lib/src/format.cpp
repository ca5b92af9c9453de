#include "vorlen_lib/format.hpp"

#include "ostrel/ast/ast.hpp"
#include "ostrel/lexer/error.hpp"
#include "ostrel/parser/error_report.hpp"
#include "ostrel/parser/parse.hpp"
#include "vorlen_lib/disabled.hpp"
#include "vorlen_lib/statement.hpp"
#include "vorlen_lib/writer.hpp"

#include <memory>

namespace vorlen_lib
{

namespace
{

constexpr std::string_view could_not_fit = "Formatting failed: could not fit output within column limit";

// The layout of a text, with what joining it into the output still needs to know.
struct LaidOut
{
    writer::Writer written;
    bool has_disabled_regions = false;
};

// Lexes, parses and lays out `input`. The tokens and the tree are dropped on return: joining the lines into the
// output needs neither, and so never holds them at the same time as the output.
std::expected<LaidOut, std::string> lay_out(std::string_view input, config::Format format)
{
    auto tokens = ostrel::lexer::tokenize(input, ostrel::Dialect::Extended);
    if (!tokens)
    {
        return std::unexpected(ostrel::lexer::error::render_report(tokens.error(), input, "Lexer error"));
    }
    auto program = ostrel::parser::parse(*tokens, ostrel::Dialect::Extended);
    if (!program)
    {
        return std::unexpected(ostrel::parser::error::render_report({program.error(), input, *tokens, "Parse error"}));
    }

    std::optional<writer::Writer> written = statement::statement_list(program->statements
    )(writer::Writer(std::make_shared<const config::Format>(std::move(format)), input));
    if (!written)
    {
        return std::unexpected(std::string(could_not_fit));
    }
    return LaidOut{std::move(*written), !disabled::format_disabled_regions(input).empty()};
}

bool parses(std::string_view text)
{
    const auto tokens = ostrel::lexer::tokenize(text, ostrel::Dialect::Extended);
    return tokens && ostrel::parser::parse(*tokens, ostrel::Dialect::Extended);
}

} // namespace

std::expected<std::string, std::string> format_source(std::string_view source, config::Format format)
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

    std::expected<LaidOut, std::string> laid_out = lay_out(input, std::move(format));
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

std::expected<std::string, std::string> format_source_default(std::string_view source)
{
    return format_source(source, config::Format::default_());
}

} // namespace vorlen_lib
