#pragma once

#include "tarnwick_lsp/line_index.hpp"
#include "tarnwick_lsp/position.hpp"
#include "tarnwick_lsp/semantic/document.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Findings about the code as diagnostics in protocol terms, for every producer of them.
namespace tarnwick_lsp::diagnostics
{

// The protocol's severity numbers.
enum class Severity : std::uint8_t
{
    Error = 1,
    Warning = 2,
};

// Another place in a document that explains a diagnostic.
struct RelatedInformation
{
    std::string uri;
    Range range;
    std::string message;

    friend bool operator==(const RelatedInformation&, const RelatedInformation&) = default;
};

inline constexpr std::string_view source_name = "tarnwick";

// A diagnostic ready for publishing; empty `code` and `related_information` are left out on the wire.
struct Diagnostic
{
    Range range;
    Severity severity = Severity::Error;
    std::string source{source_name};
    std::string message;
    std::optional<std::string> code;
    std::vector<RelatedInformation> related_information;

    friend bool operator==(const Diagnostic&, const Diagnostic&) = default;
};

// The diagnostic of a byte range of the text.
Diagnostic build(std::string_view text, std::size_t start, std::size_t end, std::string message, Severity severity);

// As above through the text's line index, for many diagnostics of one text.
Diagnostic build(const LineIndex& lines, std::size_t start, std::size_t end, std::string message, Severity severity);

// The warning at a repeated binding, pointing back at the binding it repeats.
Diagnostic duplicate_diagnostic(
    std::string_view uri, const LineIndex& lines, const semantic::OwnedDuplicate& duplicate
);

} // namespace tarnwick_lsp::diagnostics
