/*
 * Builds diagnostics from byte ranges by turning the offsets into positions, either straight from
 * the text or through a `LineIndex`. Both ways end in one helper that fills in the range, message
 * and severity; the duplicate warning is built on the second and then gains a link to the first
 * declaration.
 */
#include "tarnwick_lsp/diagnostics.hpp"

#include <utility>

namespace tarnwick_lsp::diagnostics
{

namespace
{

Diagnostic make(Range range, std::string message, Severity severity)
{
    Diagnostic diagnostic;
    diagnostic.range = range;
    diagnostic.severity = severity;
    diagnostic.message = std::move(message);
    return diagnostic;
}

// The name goes in backticks and `rest` follows directly, so `rest` has to bring its own leading
// space.
std::string quoted(std::string_view name, std::string_view rest)
{
    std::string message = "`";
    message.append(name).append("`").append(rest);
    return message;
}

} // namespace

Diagnostic build(std::string_view text, std::size_t start, std::size_t end, std::string message, Severity severity)
{
    return make({position_at(text, start), position_at(text, end)}, std::move(message), severity);
}

Diagnostic build(const LineIndex& lines, std::size_t start, std::size_t end, std::string message, Severity severity)
{
    return make({lines.position_at(start), lines.position_at(end)}, std::move(message), severity);
}

Diagnostic duplicate_diagnostic(std::string_view uri, const LineIndex& lines, const semantic::OwnedDuplicate& duplicate)
{
    // A parameter repeated by another parameter is an ordinary duplicate; the shadowing text is
    // for a different kind of declaration that reuses a parameter's name.
    const bool shadows_parameter = duplicate.first_kind == semantic::DeclarationKind::Parameter &&
                                   duplicate.kind != semantic::DeclarationKind::Parameter;
    Diagnostic diagnostic = build(
        lines,
        duplicate.range.start,
        duplicate.range.end,
        quoted(
            duplicate.name,
            shadows_parameter ? " shadows the parameter of the same name" : " is already declared in this scope"
        ),
        Severity::Warning
    );
    // The related location uses the same URI and line index, so both declarations have to be in
    // this one document.
    diagnostic.related_information.push_back({
        std::string(uri),
        {lines.position_at(duplicate.first_range.start), lines.position_at(duplicate.first_range.end)},
        quoted(duplicate.name, " is first declared here"),
    });
    return diagnostic;
}

} // namespace tarnwick_lsp::diagnostics
