#include "ostrel/ast/ast.hpp"
#include "ostrel/lexer/lexer.hpp"
#include "ostrel/parser/parse.hpp"
#include "vorlen_lint/lib.hpp"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace
{

namespace fs = std::filesystem;

// Every script of the corpus, read once.
const std::vector<std::string>& corpus()
{
    static const std::vector<std::string> texts = []
    {
        std::vector<fs::path> paths;
        if (fs::is_directory(TARNWICK_CORPUS_DIR))
        {
            for (const auto& entry : fs::recursive_directory_iterator(TARNWICK_CORPUS_DIR))
            {
                const auto extension = entry.path().extension();
                if (entry.is_regular_file() && (extension == ".nut" || extension == ".gnut"))
                {
                    paths.push_back(entry.path());
                }
            }
        }
        std::sort(paths.begin(), paths.end());
        std::vector<std::string> contents;
        for (const fs::path& path : paths)
        {
            std::ifstream in(path, std::ios::binary);
            std::ostringstream content;
            content << in.rdbuf();
            contents.push_back(content.str());
        }
        return contents;
    }();
    return texts;
}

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
        for (const std::string& text : corpus())
        {
            auto tokens = ostrel::lexer::tokenize(text, ostrel::Dialect::Extended);
            if (!tokens)
            {
                continue;
            }
            ParsedScript script;
            script.text = &text;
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

std::int64_t bytes_of(const std::vector<std::string>& texts)
{
    std::int64_t bytes = 0;
    for (const std::string& text : texts)
    {
        bytes += static_cast<std::int64_t>(text.size());
    }
    return bytes;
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
        for (const std::string& text : corpus())
        {
            if (auto analysis = vorlen_lint::analyze(text))
            {
                analyses.push_back(std::move(*analysis));
            }
        }
        benchmark::DoNotOptimize(finish_workspace(analyses));
    }
    state.SetBytesProcessed(state.iterations() * bytes_of(corpus()));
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
