#include "ostrel/lexer/lexer.hpp"
#include "tarnwick_testing/corpus.hpp"

#include <benchmark/benchmark.h>

namespace
{

using tarnwick_testing::corpus;
using tarnwick_testing::corpus_bytes;

// Tokenizes every corpus file once per iteration: scanning, comment attachment and delimiter pairing.
void tokenize_corpus(benchmark::State& state)
{
    if (corpus().empty())
    {
        state.SkipWithError("corpus folder missing or empty");
        return;
    }
    for (auto _ : state)
    {
        for (const auto& script : corpus())
        {
            auto tokens = ostrel::lexer::tokenize(script.text, ostrel::Dialect::Extended);
            benchmark::DoNotOptimize(tokens);
        }
    }
    state.SetBytesProcessed(state.iterations() * corpus_bytes());
}

// The same with the partial tokenizer and the error limit the language server uses.
void tokenize_partial_corpus(benchmark::State& state)
{
    if (corpus().empty())
    {
        state.SkipWithError("corpus folder missing or empty");
        return;
    }
    for (auto _ : state)
    {
        for (const auto& script : corpus())
        {
            auto partial =
                ostrel::lexer::tokenize_partial_with_error_limit(script.text, ostrel::Dialect::Extended, 100);
            benchmark::DoNotOptimize(partial);
        }
    }
    state.SetBytesProcessed(state.iterations() * corpus_bytes());
}

} // namespace

BENCHMARK(tokenize_corpus)->Unit(benchmark::kMillisecond);
BENCHMARK(tokenize_partial_corpus)->Unit(benchmark::kMillisecond);
