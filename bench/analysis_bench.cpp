#include "tarnwick_lsp/document_analysis.hpp"
#include "tarnwick_lsp/tokens.hpp"
#include "tarnwick_testing/corpus.hpp"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace
{

using tarnwick_testing::corpus;
using tarnwick_testing::corpus_bytes;
using tarnwick_testing::Script;

// The corpus script whose size is nearest to 120 KB, the size the analysis must handle well within an edit.
const std::string& script_near_120_kb()
{
    static const std::string none;
    constexpr std::size_t target = 120 * 1024;
    const auto& all = corpus();
    const auto distance = [](const Script& script)
    { return script.text.size() > target ? script.text.size() - target : target - script.text.size(); };
    const auto nearest = std::min_element(
        all.begin(), all.end(), [&](const Script& a, const Script& b) { return distance(a) < distance(b); }
    );
    return nearest != all.end() ? nearest->text : none;
}

// Lexing to lint, for every corpus script.
void analysis_corpus(benchmark::State& state)
{
    if (corpus().empty())
    {
        state.SkipWithError("corpus folder missing or empty");
        return;
    }
    for (auto _ : state)
    {
        for (const Script& script : corpus())
        {
            benchmark::DoNotOptimize(tarnwick_lsp::analyze_document(script.text));
        }
    }
    state.SetBytesProcessed(state.iterations() * corpus_bytes());
}

// The same for one script of about 120 KB.
void analysis_120_kb(benchmark::State& state)
{
    const std::string& text = script_near_120_kb();
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(tarnwick_lsp::analyze_document(text));
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
    state.SetLabel(std::to_string(text.size()) + " bytes");
}

// The analysis plus the document's own diagnostics, as an edit of an open document costs.
void analysis_with_diagnostics_120_kb(benchmark::State& state)
{
    const std::string& text = script_near_120_kb();
    for (auto _ : state)
    {
        const auto analysis = tarnwick_lsp::analyze_document(text);
        benchmark::DoNotOptimize(analysis.diagnostics("file:///bench.nut", text));
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}

// Semantic tokens of every corpus script from its stored analysis, as the first request after a change makes them:
// prepared, then encoded with no workspace names.
void semantic_tokens_corpus(benchmark::State& state)
{
    if (corpus().empty())
    {
        state.SkipWithError("corpus folder missing or empty");
        return;
    }
    std::vector<tarnwick_lsp::DocumentAnalysis> analyses;
    for (const Script& script : corpus())
    {
        analyses.push_back(tarnwick_lsp::analyze_document(script.text));
    }
    for (auto _ : state)
    {
        for (std::size_t i = 0; i < analyses.size(); ++i)
        {
            const std::string_view text = corpus()[i].text;
            const auto prepared =
                tarnwick_lsp::tokens::prepare_tokens(text, analyses[i].lexical_tokens, analyses[i].semantic);
            const std::vector<std::optional<tarnwick_lsp::semantic::DeclarationKind>> kinds(prepared.global_names.size()
            );
            benchmark::DoNotOptimize(tarnwick_lsp::tokens::semantic_tokens(
                prepared, text, analyses[i].semantic, tarnwick_lsp::conditional::server, kinds
            ));
        }
    }
    state.SetBytesProcessed(state.iterations() * corpus_bytes());
}

} // namespace

BENCHMARK(analysis_corpus)->Unit(benchmark::kMillisecond);
BENCHMARK(analysis_120_kb)->Unit(benchmark::kMillisecond);
BENCHMARK(analysis_with_diagnostics_120_kb)->Unit(benchmark::kMillisecond);
BENCHMARK(semantic_tokens_corpus)->Unit(benchmark::kMillisecond);
