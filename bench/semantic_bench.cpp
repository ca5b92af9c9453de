/*
 * Times the building of the semantic model: from text for the whole corpus, from text for the
 * largest script, and from statements that are already parsed. Comparing the first with the last
 * separates the cost of the model from that of lexing and parsing, though the last covers only the
 * scripts that parse without error.
 */
#include "parsed_corpus.hpp"
#include "tarnwick_lsp/semantic.hpp"
#include "tarnwick_testing/corpus.hpp"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdint>
#include <string>

namespace
{

using bench::parsed_corpus;
using bench::parsed_corpus_bytes;
using bench::ParsedScript;
using tarnwick_testing::corpus;
using tarnwick_testing::corpus_bytes;
using tarnwick_testing::Script;

const std::string& largest_script()
{
    // Static, so that the returned reference stays valid when the corpus is empty.
    static const std::string none;
    const auto& all = corpus();
    // Among scripts of equal size the first one wins, so the choice is stable for an unchanged
    // corpus order.
    const auto largest = std::max_element(
        all.begin(), all.end(), [](const Script& a, const Script& b) { return a.text.size() < b.text.size(); }
    );
    return largest != all.end() ? largest->text : none;
}

// Lexing, tolerant parsing and the model, for every corpus script.
void semantic_corpus(benchmark::State& state)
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
            benchmark::DoNotOptimize(tarnwick_lsp::semantic::analyze(script.text));
        }
    }
    state.SetBytesProcessed(state.iterations() * corpus_bytes());
}

// The same for the largest script alone.
void semantic_largest(benchmark::State& state)
{
    const std::string& text = largest_script();
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(tarnwick_lsp::semantic::analyze(text));
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
    // The label shows which size the time belongs to, as the largest script changes with the
    // corpus.
    state.SetLabel(std::to_string(text.size()) + " bytes");
}

// The model alone over already parsed scripts.
void semantic_model_only(benchmark::State& state)
{
    // This call parses the corpus if nothing has done so yet, which keeps that work out of the
    // loop.
    if (parsed_corpus().empty())
    {
        state.SkipWithError("corpus folder missing or empty");
        return;
    }
    for (auto _ : state)
    {
        for (const ParsedScript& script : parsed_corpus())
        {
            // The statements are pointers into the stored trees, so no tree is copied or rebuilt
            // here.
            benchmark::DoNotOptimize(tarnwick_lsp::semantic::analyze_statements(*script.text, script.statements));
        }
    }
    state.SetBytesProcessed(state.iterations() * parsed_corpus_bytes());
}

} // namespace

BENCHMARK(semantic_corpus)->Unit(benchmark::kMillisecond);
BENCHMARK(semantic_largest)->Unit(benchmark::kMillisecond);
BENCHMARK(semantic_model_only)->Unit(benchmark::kMillisecond);
