#include "ostrel/ast/ast.hpp"
#include "ostrel/lexer/lexer.hpp"
#include "ostrel/parser/parse.hpp"
#include "tarnwick_lsp/semantic.hpp"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace
{

namespace fs = std::filesystem;

// Every corpus script, read once, in path order.
const std::vector<std::string>& scripts()
{
    static const std::vector<std::string> all = []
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
        std::vector<std::string> read;
        for (const fs::path& path : paths)
        {
            std::ifstream in(path, std::ios::binary);
            std::ostringstream content;
            content << in.rdbuf();
            read.push_back(content.str());
        }
        return read;
    }();
    return all;
}

const std::string& largest_script()
{
    static const std::string none;
    const auto& all = scripts();
    const auto largest = std::max_element(
        all.begin(), all.end(), [](const std::string& a, const std::string& b) { return a.size() < b.size(); }
    );
    return largest != all.end() ? *largest : none;
}

// A script tokenized and parsed whole, with its top-level statements listed.
struct ParsedScript
{
    const std::string* text = nullptr;
    std::vector<ostrel::lexer::TokenItem> tokens;
    ostrel::ast::Program program;
    std::vector<const ostrel::ast::statement::Statement*> statements;
};

const std::vector<ParsedScript>& parsed_scripts()
{
    static const std::vector<ParsedScript> parsed = []
    {
        std::vector<ParsedScript> all;
        for (const std::string& text : scripts())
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
            all.push_back(std::move(script));
        }
        // The tree points into token lists that no longer move.
        for (ParsedScript& script : all)
        {
            for (const auto& statement : script.program.statements)
            {
                script.statements.push_back(&statement);
            }
        }
        return all;
    }();
    return parsed;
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

// Lexing, tolerant parsing and the model, for every corpus script.
void semantic_corpus(benchmark::State& state)
{
    if (scripts().empty())
    {
        state.SkipWithError("corpus folder missing or empty");
        return;
    }
    for (auto _ : state)
    {
        for (const std::string& text : scripts())
        {
            benchmark::DoNotOptimize(tarnwick_lsp::semantic::analyze(text));
        }
    }
    state.SetBytesProcessed(state.iterations() * bytes_of(scripts()));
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
    state.SetLabel(std::to_string(text.size()) + " bytes");
}

// The model alone over already parsed scripts.
void semantic_model_only(benchmark::State& state)
{
    if (parsed_scripts().empty())
    {
        state.SkipWithError("corpus folder missing or empty");
        return;
    }
    std::int64_t bytes = 0;
    for (const ParsedScript& script : parsed_scripts())
    {
        bytes += static_cast<std::int64_t>(script.text->size());
    }
    for (auto _ : state)
    {
        for (const ParsedScript& script : parsed_scripts())
        {
            benchmark::DoNotOptimize(tarnwick_lsp::semantic::analyze_statements(*script.text, script.statements));
        }
    }
    state.SetBytesProcessed(state.iterations() * bytes);
}

} // namespace

BENCHMARK(semantic_corpus)->Unit(benchmark::kMillisecond);
BENCHMARK(semantic_largest)->Unit(benchmark::kMillisecond);
BENCHMARK(semantic_model_only)->Unit(benchmark::kMillisecond);
