#pragma once

#include "tarnwick_lsp/document_analysis.hpp"
#include "tarnwick_lsp/semantic/document.hpp"
#include "tarnwick_lsp/semantic/walk_layout.hpp"
#include "tarnwick_lsp/symbol/document_symbol.hpp"
#include "tarnwick_lsp/tokens.hpp"
#include "vorlen_lint/analysis.hpp"

#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <tuple>
#include <vector>

// The analysis of an edited document from the analysis of the text before the edit.
namespace tarnwick_lsp
{

// A part of the analysis before an edit as the analysis of the edit reads it: a list as a span, anything else by
// reference.
template <class Part> struct KeptView
{
    using type = const Part&;
};

template <class Item> struct KeptView<std::vector<Item>>
{
    using type = std::span<const Item>;
};

template <class Part> using KeptPart = typename KeptView<Part>::type;

// What the analysis of the text before an edit left, with that text.
struct PreviousAnalysis
{
    std::string_view text;
    AnalysisParts<KeptPart> parts;
};

// A part as the analysis of the next edit reads it, whether owned or shared.
template <class Part> KeptPart<Part> kept(const Part& part)
{
    return part;
}

template <class Part> KeptPart<Part> kept(const std::shared_ptr<const Part>& part)
{
    return *part;
}

// What the analysis of `text` leaves for the analysis of the next edit.
template <template <class> class Hold>
PreviousAnalysis previous_analysis(std::string_view text, const AnalysisParts<Hold>& analysis)
{
    return std::apply([&](const auto&... part) { return PreviousAnalysis{text, {kept(part)...}}; }, parts(analysis));
}

// `analyze_document` of `text`, lint included, when the edit from the previous text stays inside the body of one
// top-level function: only that function is lexed, parsed and analysed again, and the records of the rest are moved.
// A syntax error inside the body may drop the function after the edit, or before and after it; its error is then
// replaced by the new one. Nothing when anything leaves a doubt
// (the function does not lex as itself or parse as the whole text would parse it, other syntax errors near it,
// suppression comments in it, records of the rest reaching into it); the whole analysis is then needed.
std::optional<DocumentAnalysis> reanalyze_document(const PreviousAnalysis& previous, std::string_view text);

} // namespace tarnwick_lsp
