/*
 * Turns a lexer error into text for the user. One visitor words the headline and another the short
 * label shown at the error's place in the source, each choosing by the alternative the error
 * holds. The report functions join both with an excerpt of the source: `render_report` takes its
 * styling from the console and hands the work to `render_report_with_styling`.
 */
#include "ostrel/lexer/error.hpp"

#include "ostrel/annotation/annotation.hpp"

#include <fmt/format.h>

namespace ostrel::lexer::error
{

namespace
{

using token::to_string;

// There is no catch-all overload, so a new alternative of `LexerErrorType` does not compile until
// it is worded both here and in `InlineLabel`.
struct Message
{
    std::string operator()(const EndOfInputInsideString&) const
    {
        return "input ended in the middle of a string";
    }

    std::string operator()(const StringSpansLines&) const
    {
        return "strings cannot span multiple lines";
    }

    std::string operator()(const UnrecognizedToken&) const
    {
        return "unrecognized token";
    }

    std::string operator()(const UnclosedDelimiter& error) const
    {
        return fmt::format("unclosed delimiter {}", to_string(error.open));
    }

    std::string operator()(const UnexpectedCloser& error) const
    {
        return fmt::format("unexpected closing delimiter {}", to_string(error.close));
    }

    // If `CloseBrace` meets an open `OpenSquare`, `open` is `OpenSquare`, `close` is `CloseBrace`
    // and `expected` is `CloseSquare`.
    std::string operator()(const MismatchedDelimiter& error) const
    {
        return fmt::format(
            "mismatched delimiter: {} cannot be closed with {}, expected {}",
            to_string(error.open),
            to_string(error.close),
            to_string(error.expected)
        );
    }

    std::string operator()(const SourceTooLarge&) const
    {
        // The limit that is enforced is `token::max_source_size`; this wording is fixed text and
        // has to be changed along with it.
        return "the text is larger than 4 GiB";
    }
};

struct InlineLabel
{
    std::string operator()(const EndOfInputInsideString&) const
    {
        return "help: add a `\"`";
    }

    std::string operator()(const StringSpansLines&) const
    {
        return "help: add a `\"`";
    }

    std::string operator()(const UnrecognizedToken&) const
    {
        return "not sure what this is";
    }

    // The lexer gives this error the range of the opener, so the label speaks of the opener and
    // names the closer it lacks.
    std::string operator()(const UnclosedDelimiter& error) const
    {
        return fmt::format("does not have a matching {}", to_string(error.expected));
    }

    std::string operator()(const UnexpectedCloser& error) const
    {
        return fmt::format("{} has no matching opener", to_string(error.close));
    }

    // The range here is that of the wrong closer, and the headline already names all three
    // delimiters, so only the wanted one is repeated.
    std::string operator()(const MismatchedDelimiter& error) const
    {
        return fmt::format("expected {}", to_string(error.expected));
    }

    std::string operator()(const SourceTooLarge&) const
    {
        return "too large to read";
    }
};

} // namespace

std::string message(const LexerErrorType& type)
{
    return std::visit(Message{}, type);
}

std::string inline_label(const LexerErrorType& type)
{
    return std::visit(InlineLabel{}, type);
}

std::string render_report(const LexerError& error, std::string_view source, std::optional<std::string_view> source_name)
{
    // The choice depends on standard error alone; a report meant for another place should go
    // through `render_report_with_styling`.
    return render_report_with_styling(error, source, source_name, annotation::console_styling());
}

// `source` must be the text the error was found in, because the error's range is applied to it.
std::string render_report_with_styling(
    const LexerError& error,
    std::string_view source,
    std::optional<std::string_view> source_name,
    annotation::Styling styling
)
{
    std::string out;
    annotation::write_error_header(out, message(error.ty), styling);
    out += '\n';
    std::vector<annotation::Annotation> annotations;
    annotations.push_back({inline_label(error.ty), "", error.range, error.range, annotation::AnnotationMode::Error});
    const auto display = annotation::display_annotations(source_name, source, std::move(annotations));
    annotation::write_annotations(out, display, styling);
    return out;
}

} // namespace ostrel::lexer::error
