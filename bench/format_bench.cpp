#include "heap_counter.hpp"
#include "tarnwick_testing/corpus.hpp"
#include "vorlen_lib/format.hpp"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

namespace
{

// The text of every corpus script that formats.
const std::vector<std::string>& formattable_scripts()
{
    static const std::vector<std::string> all = []
    {
        std::vector<std::string> formattable;
        for (const auto& script : tarnwick_testing::corpus())
        {
            if (vorlen_lib::format_source_default(script.text))
            {
                formattable.push_back(script.text);
            }
        }
        return formattable;
    }();
    return all;
}

std::int64_t total_bytes(const std::vector<std::string>& texts)
{
    std::int64_t bytes = 0;
    for (const std::string& text : texts)
    {
        bytes += static_cast<std::int64_t>(text.size());
    }
    return bytes;
}

void run_formatting(benchmark::State& state, const std::string& text)
{
    if (!vorlen_lib::format_source_default(text))
    {
        state.SkipWithError("the text does not format");
        return;
    }
    for (auto _ : state)
    {
        auto formatted = vorlen_lib::format_source_default(text);
        benchmark::DoNotOptimize(formatted);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}

// The peak heap of formatting `text` once, outside the timed loop, in all and per byte of the text; the text itself
// not counted. It runs on a thread of its own, which has no free node slabs kept from the timed runs.
void report_peak_heap(benchmark::State& state, const std::string& text)
{
    const std::optional<std::size_t> peak = bench::heap::peak_bytes_during(
        [&text]
        {
            std::thread(
                [&text]
                {
                    auto formatted = vorlen_lib::format_source_default(text);
                    benchmark::DoNotOptimize(formatted);
                }
            ).join();
        }
    );
    if (peak)
    {
        state.counters["peak_heap_MB"] = static_cast<double>(*peak) / 1e6;
        state.counters["heap_per_source_byte"] = static_cast<double>(*peak) / static_cast<double>(text.size());
    }
}

// Throughput over the whole corpus on one core.
void format_corpus(benchmark::State& state)
{
    const std::vector<std::string>& texts = formattable_scripts();
    for (auto _ : state)
    {
        for (const std::string& text : texts)
        {
            auto formatted = vorlen_lib::format_source_default(text);
            benchmark::DoNotOptimize(formatted);
        }
    }
    state.SetBytesProcessed(state.iterations() * total_bytes(texts));
}

BENCHMARK(format_corpus)->Unit(benchmark::kMillisecond);

void format_largest_script(benchmark::State& state)
{
    const std::vector<std::string>& texts = formattable_scripts();
    if (texts.empty())
    {
        state.SkipWithError("no corpus");
        return;
    }
    const std::string& largest = *std::max_element(
        texts.begin(), texts.end(), [](const std::string& a, const std::string& b) { return a.size() < b.size(); }
    );
    run_formatting(state, largest);
    report_peak_heap(state, largest);
}

BENCHMARK(format_largest_script)->Unit(benchmark::kMillisecond);

// A script of about 5 MB, the corpus's scripts one after another, as a generated script may be: the memory of a
// formatting must stay in proportion to the text.
void format_generated_script(benchmark::State& state)
{
    const std::vector<std::string>& texts = formattable_scripts();
    if (texts.empty())
    {
        state.SkipWithError("no corpus");
        return;
    }
    constexpr std::size_t size = 5'000'000;
    std::string text;
    for (std::size_t i = 0; text.size() < size; i = (i + 1) % texts.size())
    {
        text += texts[i];
        text += '\n';
    }
    run_formatting(state, text);
    report_peak_heap(state, text);
}

BENCHMARK(format_generated_script)->Unit(benchmark::kMillisecond);

// One statement whose single line holds `n` array elements: the cost may grow with the size times the line.
void format_wide_array(benchmark::State& state)
{
    std::string text = "local values = [";
    for (std::int64_t i = 0; i < state.range(0); ++i)
    {
        text += "element_" + std::to_string(i) + ", ";
    }
    text += "]\n";
    run_formatting(state, text);
    state.SetComplexityN(state.range(0));
}

BENCHMARK(format_wide_array)->RangeMultiplier(2)->Range(16, 1024)->Complexity()->Unit(benchmark::kMicrosecond);

// `a.f(1).f(2)...` written on one line.
void format_call_chain(benchmark::State& state)
{
    std::string text = "start";
    for (std::int64_t i = 0; i < state.range(0); ++i)
    {
        text += ".method_" + std::to_string(i) + "( " + std::to_string(i) + " )";
    }
    text += "\n";
    run_formatting(state, text);
    state.SetComplexityN(state.range(0));
}

// Longer chains pass the parser's nesting bound.
BENCHMARK(format_call_chain)->RangeMultiplier(2)->Range(4, 64)->Complexity()->Unit(benchmark::kMicrosecond);

// `a.b.c...` longer than the line: must not take time exponential in its length.
void format_property_chain(benchmark::State& state)
{
    std::string text = "x = start";
    for (std::int64_t i = 0; i < state.range(0); ++i)
    {
        text += ".property_" + std::to_string(i);
    }
    text += "\n";
    run_formatting(state, text);
    state.SetComplexityN(state.range(0));
}

BENCHMARK(format_property_chain)->RangeMultiplier(2)->Range(4, 128)->Complexity()->Unit(benchmark::kMicrosecond);

} // namespace
