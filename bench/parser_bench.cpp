/*
 * Times the parser alone on token lists made in advance, in three ways: whole programs with the
 * trees freed off the clock, whole programs with the freeing included, and the partial parser. All
 * three share the token lists of `scripts`, which they fetch before their timed loop so that
 * tokenizing stays out of the figures.
 */
#include "ostrel/ast/ast.hpp"
#include "ostrel/lexer/lexer.hpp"
#include "ostrel/parser/parse.hpp"
#include "tarnwick_testing/corpus.hpp"

#include <benchmark/benchmark.h>
#include <cstdint>
#include <expected>
#include <string>
#include <vector>

namespace
{

struct Script
{
    // Points into the corpus, which must stay in place as long as the token lists are used; only
    // its size is read here.
    const std::string* text = nullptr;
    std::vector<ostrel::lexer::TokenItem> tokens;
};

// Every script of the corpus that tokenizes, tokenized once.
const std::vector<Script>& scripts()
{
    static const std::vector<Script> all = []
    {
        std::vector<Script> tokenized;
        for (const auto& script : tarnwick_testing::corpus())
        {
            auto tokens = ostrel::lexer::tokenize(script.text, ostrel::Dialect::Extended);
            // A script that does not tokenize is dropped, and `script_bytes` leaves it out too, so
            // the throughput covers just the text that is parsed.
            if (tokens)
            {
                tokenized.push_back({&script.text, std::move(*tokens)});
            }
        }
        return tokenized;
    }();
    return all;
}

std::int64_t script_bytes()
{
    std::int64_t bytes = 0;
    for (const Script& script : scripts())
    {
        bytes += static_cast<std::int64_t>(script.text->size());
    }
    return bytes;
}

// Parses every tokenized corpus file as a whole program once per iteration (tokenizing and freeing the trees
// not included).
void parse_corpus(benchmark::State& state)
{
    const auto& all = scripts();
    std::vector<std::expected<ostrel::ast::Program, ostrel::parser::error::ParseError>> programs;
    // Space for all results is taken before timing starts, and `clear` keeps it, so no iteration
    // pays for growing the vector.
    programs.reserve(all.size());
    for (auto _ : state)
    {
        for (const Script& script : all)
        {
            programs.push_back(ostrel::parser::parse(script.tokens, ostrel::Dialect::Extended));
        }
        // The trees of this iteration are destroyed with the clock stopped; without the `clear`
        // they would pile up from one iteration to the next.
        state.PauseTiming();
        programs.clear();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * script_bytes());
}

// The same, freeing each tree right after it is built.
void parse_and_free_corpus(benchmark::State& state)
{
    const auto& all = scripts();
    for (auto _ : state)
    {
        for (const Script& script : all)
        {
            // The result dies at the end of each pass, so its destruction is timed and only one
            // script's tree is held at once.
            auto program = ostrel::parser::parse(script.tokens, ostrel::Dialect::Extended);
            benchmark::DoNotOptimize(program);
        }
    }
    state.SetBytesProcessed(state.iterations() * script_bytes());
}

BENCHMARK(parse_and_free_corpus)->Unit(benchmark::kMillisecond);

BENCHMARK(parse_corpus)->Unit(benchmark::kMillisecond);

// The same statement by statement, as the language server's analysis parses.
void parse_partial_corpus(benchmark::State& state)
{
    const auto& all = scripts();
    for (auto _ : state)
    {
        for (const Script& script : all)
        {
            auto parsed = ostrel::parser::parse_partial(script.tokens, ostrel::Dialect::Extended);
            benchmark::DoNotOptimize(parsed);
        }
    }
    state.SetBytesProcessed(state.iterations() * script_bytes());
}

BENCHMARK(parse_partial_corpus)->Unit(benchmark::kMillisecond);

} // namespace
