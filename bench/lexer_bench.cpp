#include "ostrel/lexer/lexer.hpp"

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

std::int64_t corpus_bytes()
{
    std::int64_t bytes = 0;
    for (const std::string& text : corpus())
    {
        bytes += static_cast<std::int64_t>(text.size());
    }
    return bytes;
}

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
        for (const std::string& text : corpus())
        {
            auto tokens = ostrel::lexer::tokenize(text, ostrel::Dialect::Extended);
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
        for (const std::string& text : corpus())
        {
            auto partial = ostrel::lexer::tokenize_partial_with_error_limit(text, ostrel::Dialect::Extended, 100);
            benchmark::DoNotOptimize(partial);
        }
    }
    state.SetBytesProcessed(state.iterations() * corpus_bytes());
}

} // namespace

BENCHMARK(tokenize_corpus)->Unit(benchmark::kMillisecond);
BENCHMARK(tokenize_partial_corpus)->Unit(benchmark::kMillisecond);
