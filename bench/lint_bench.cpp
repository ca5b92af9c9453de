#include "ostrel/ast/ast.hpp"
#include "ostrel/lexer/lexer.hpp"
#include "ostrel/parser/parse.hpp"
#include "tarnwick_testing/corpus.hpp"
#include "vorlen_lint/lib.hpp"

#include <benchmark/benchmark.h>
#include <cstdint>
#include <string>
#include <vector>

namespace
{

using tarnwick_testing::corpus;
using tarnwick_testing::corpus_bytes;

// One parsed script, kept alive so that only the linter is measured.
struct ParsedScript
{
    const std::string* text = nullptr;
    std::vector<ostrel::lexer::TokenItem> tokens;
    ostrel::ast::Program program;
    std::vector<const ostrel::ast::statement::Statement*> statements;
    std::vector<const ostrel::token::Token*> token_refs;
};

const std::vector<ParsedScript>& parsed_corpus()
{
    static const std::vector<ParsedScript> scripts = []
    {
        std::vector<ParsedScript> parsed;
        parsed.reserve(corpus().size());
        for (const auto& source : corpus())
        {
            auto tokens = ostrel::lexer::tokenize(source.text, ostrel::Dialect::Extended);
            if (!tokens)
            {
                continue;
            }
            ParsedScript script;
            script.text = &source.text;
            script.tokens = std::move(*tokens);
            auto program = ostrel::parser::parse(script.tokens, ostrel::Dialect::Extended);
            if (!program)
            {
                continue;
            }
            script.program = std::move(*program);
            parsed.push_back(std::move(script));
        }
        // The tree and the tokens point into vectors that no longer move.
        for (auto& script : parsed)
        {
            for (const auto& statement : script.program.statements)
            {
                script.statements.push_back(&statement);
            }
            for (const auto& item : script.tokens)
            {
                script.token_refs.push_back(&item.token);
            }
        }
        return parsed;
    }();
    return scripts;
}

// The workspace view over the analyses and every file's finished findings.
std::size_t finish_workspace(const std::vector<vorlen_lint::Analysis>& analyses)
{
    const auto workspace = vorlen_lint::Workspace::build(analyses);
    std::size_t findings = 0;
    for (const auto& analysis : analyses)
    {
        findings += workspace.diagnostics(analysis).size();
    }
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
    if (parsed_corpus().empty())
    {
        state.SkipWithError("corpus folder missing or empty");
        return;
    }
    std::int64_t bytes = 0;
    for (const auto& script : parsed_corpus())
    {
        bytes += static_cast<std::int64_t>(script.text->size());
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
    state.SetBytesProcessed(state.iterations() * bytes);
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(parsed_corpus().size()));
}

} // namespace

BENCHMARK(lint_corpus_workspace)->Unit(benchmark::kMillisecond);
BENCHMARK(lint_parsed_corpus_workspace)->Unit(benchmark::kMillisecond);
