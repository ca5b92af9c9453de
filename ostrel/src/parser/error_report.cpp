#include "ostrel/parser/error_report.hpp"

#include "ostrel/annotation/annotation.hpp"

#include <algorithm>
#include <utility>
#include <variant>
#include <vector>

namespace ostrel::parser::error
{

namespace
{

// ", found a `)`", ", found an integer literal", ", found the end of input"
std::string found_clause(const Display& display)
{
    const std::size_t index = display.error.token_index;
    if (index >= display.tokens.size())
    {
        return ", found the end of input";
    }
    const auto& type = display.tokens[index].token.ty();
    if (const auto* literal = std::get_if<token::LiteralToken>(&type))
    {
        // The literal's description carries its own article.
        return ", found " + std::string(token::describe(*literal));
    }
    return ", found a " + token::to_string(type);
}

// The empty range at the end of the last token, or at byte 0 without tokens.
Range end_of_tokens(std::span<const lexer::TokenItem> tokens)
{
    if (tokens.empty())
    {
        return {};
    }
    const std::size_t end = tokens.back().token.range().end;
    return {end, end};
}

Range error_span(const Display& display)
{
    const auto& tokens = display.tokens;
    const std::size_t index = display.error.token_index;
    if (tokens.empty())
    {
        return {};
    }
    if (display.error.at_token)
    {
        return index < tokens.size() ? tokens[index].token.range() : end_of_tokens(tokens);
    }
    if (index == 0)
    {
        return {};
    }
    const std::size_t end = tokens[std::min(index, tokens.size()) - 1].token.range().end;
    return {end, end};
}

// From the construct's first token to its closer (delimited) or to the last token before the error token.
// A construct that holds only one token has nothing before the error token: it is marked empty at its start.
Range context_span(const Display& display, const ParseErrorContext& context)
{
    const auto& tokens = display.tokens;
    if (tokens.empty())
    {
        return {};
    }
    const std::size_t last = tokens.size() - 1;
    const auto [first, end] = context.token_range;
    const std::size_t start = first <= last ? tokens[first].token.range().start : tokens[last].token.range().end;
    const std::size_t back = context.is_delimited ? 1 : 2;
    if (end < first + back)
    {
        return {start, start};
    }
    const std::size_t stop = tokens[std::min(end - back, last)].token.range().end;
    return {start, std::max(start, stop)};
}

std::string context_label(const ParseError& error, const ParseErrorContext& context)
{
    const bool for_this = !context.is_delimited && context.token_range.end == error.token_index + 1;
    return std::string(for_this ? "for this " : "in this ") + std::string(context::text(context.ty)) + ":";
}

} // namespace

std::string render_report(const Display& display)
{
    return render_report_with_styling(display, annotation::console_styling());
}

std::string render_report_with_styling(const Display& display, annotation::Styling styling)
{
    const auto& error = display.error;
    const std::string text = message(error.ty);
    std::string out;
    annotation::write_error_header(out, text + found_clause(display), styling);
    out += '\n';

    const Range span = error_span(display);
    std::vector<annotation::Annotation> annotations;
    annotations.push_back(
        {text, error.context ? context_label(error, *error.context) : "", span, span, annotation::AnnotationMode::Error}
    );
    if (error.context)
    {
        annotations.push_back({"", "", context_span(display, *error.context), span, annotation::AnnotationMode::Context}
        );
    }
    const auto excerpt = annotation::display_annotations(display.source_name, display.source, std::move(annotations));
    annotation::write_annotations(out, excerpt, styling);
    return out;
}

} // namespace ostrel::parser::error
