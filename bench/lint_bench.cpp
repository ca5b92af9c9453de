/*
 * Times the linter over the corpus as one workspace, once from the raw texts and once from scripts
 * parsed beforehand, so that the difference shows the share of lexing and parsing. Both benchmarks
 * collect one analysis per script and hand the whole vector to `finish_workspace`, which needs all
 * of them before it can finish the findings of a single file.
 */
#include "parsed_corpus.hpp"
#include "tarnwick_testing/corpus.hpp"
#include "vorlen_lint/lib.hpp"

#include <benchmark/benchmark.h>
#include <cstdint>
#include <vector>

namespace
{

using bench::parsed_corpus;
using bench::parsed_corpus_bytes;
using tarnwick_testing::corpus;
using tarnwick_testing::corpus_bytes;

// The workspace view over the analyses and every file's finished findings.
std::size_t finish_workspace(const std::vector<vorlen_lint::Analysis>& analyses)
{
    // Built from all analyses first, because each file's diagnostics are then asked of this shared
    // view.
    const auto workspace = vorlen_lint::Workspace::build(analyses);
    std::size_t findings = 0;
    for (const auto& analysis : analyses)
    {
        findings += workspace.diagnostics(analysis).size();
    }
    // The sum gives the caller a value that depends on every file's findings, which it passes to
    // `DoNotOptimize`.
    return findings;
}

// The whole corpus as one workspace from its texts: lexing, parsing, per-file analyses, the workspace view.
void lint_corpus_workspace(benchmark::State& state)
{
    if (corpus().empty())
    {
        state.SkipWithError("corpus folder missing or empty");
        return;
    }
    for (auto _ : state)
    {
        std::vector<vorlen_lint::Analysis> analyses;
        analyses.reserve(corpus().size());
        for (const auto& script : corpus())
        {
            // A script without an analysis is left out of the workspace.
            if (auto analysis = vorlen_lint::analyze(script.text))
            {
                analyses.push_back(std::move(*analysis));
            }
        }
        benchmark::DoNotOptimize(finish_workspace(analyses));
    }
    state.SetBytesProcessed(state.iterations() * corpus_bytes());
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(corpus().size()));
}

// The linter alone over already parsed scripts: per-file analyses with suppressions, then the workspace view.
void lint_parsed_corpus_workspace(benchmark::State& state)
{
    // The first use of the parsed corpus builds it, here ahead of the timed loop.
    if (parsed_corpus().empty())
    {
        state.SkipWithError("corpus folder missing or empty");
        return;
    }
    for (auto _ : state)
    {
        std::vector<vorlen_lint::Analysis> analyses;
        analyses.reserve(parsed_corpus().size());
        for (const auto& script : parsed_corpus())
        {
            analyses.push_back(
                vorlen_lint::analyze_statements_with_tokens(*script.text, script.statements, script.token_refs)
            );
        }
        benchmark::DoNotOptimize(finish_workspace(analyses));
    }
    // Counted over the parsed scripts alone, since the others give this benchmark no work.
    state.SetBytesProcessed(state.iterations() * parsed_corpus_bytes());
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(parsed_corpus().size()));
}

} // namespace

BENCHMARK(lint_corpus_workspace)->Unit(benchmark::kMillisecond);
BENCHMARK(lint_parsed_corpus_workspace)->Unit(benchmark::kMillisecond);
