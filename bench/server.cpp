/*
 * Times the language server from end to end by running whole sessions in memory. A benchmark
 * writes a session as a list of steps, each held back until the server's output contains a given
 * text, and `BenchTransport` feeds them to the server while recording when a step was sent and
 * when a watched text first appeared. `serve` runs one session to its end, after which the
 * benchmark reports the difference of the two times as the iteration's time. A session runs either
 * on the corpus folder or on a workspace about five times as large.
 */
#include "tarnwick_lsp/protocol/server.hpp"

#include "tarnwick_lsp/protocol/framing.hpp"
#include "tarnwick_lsp/protocol/transport.hpp"
#include "tarnwick_lsp/server/service.hpp"
#include "tarnwick_lsp/uri.hpp"
#include "tarnwick_testing/corpus.hpp"
#include "tarnwick_testing/temp_folder.hpp"

#include <algorithm>
#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/io_context.hpp>
#include <asio/post.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace
{

using nlohmann::json;
using Clock = std::chrono::steady_clock;

// One message of a scripted session, sent once the output so far satisfies `ready`.
struct Step
{
    json message;
    std::function<bool(const std::string& output)> ready;
    // Where to note the time of sending, or null if the step is not measured. The target must
    // outlive the session.
    std::optional<Clock::time_point>* sent_at = nullptr;
};

// An in-memory client: sends its steps in order and keeps what the server writes, noting when a watched text
// first appears in the output.
class BenchTransport final : public tarnwick_lsp::protocol::Transport
{
public:
    BenchTransport(
        std::vector<Step> steps, std::vector<std::pair<std::string, std::optional<Clock::time_point>*>> marks
    )
        : steps_(std::move(steps))
        , marks_(std::move(marks))
    {
    }

    // Hands out the current message in pieces, and picks the next one only when the previous is
    // used up.
    asio::awaitable<std::size_t> read_some(std::span<char> buffer) override
    {
        while (pending_.empty())
        {
            // With all steps sent, a count of zero tells the server that its input has ended.
            if (next_ == steps_.size())
            {
                co_return 0;
            }
            // Goes back through the executor before each check, so that the server's other
            // handlers can run and write the output that the step waits for. Without this the loop
            // would hold the context's only thread.
            co_await asio::post(co_await asio::this_coro::executor, asio::use_awaitable);
            if (steps_[next_].ready(output_))
            {
                pending_ = tarnwick_lsp::protocol::framing::frame(steps_[next_].message.dump());
                if (steps_[next_].sent_at != nullptr)
                {
                    *steps_[next_].sent_at = Clock::now();
                }
                ++next_;
            }
        }
        // A message may be longer than the buffer: 100 bytes read into a buffer of 64 come out as
        // 64 and then 36.
        auto count = std::min(buffer.size(), pending_.size());
        std::memcpy(buffer.data(), pending_.data(), count);
        pending_.erase(0, count);
        co_return count;
    }

    void write(std::string bytes) override
    {
        // Taken before the searches, so that looking through a long output does not add to the
        // measured time.
        auto now = Clock::now();
        for (auto& [text, seen_at] : marks_)
        {
            // Only the first appearance counts. The text is sought in this write alone, so it must
            // arrive whole in one write, whereas `ready` sees the output of the entire session.
            if (!seen_at->has_value() && bytes.find(text) != std::string_view::npos)
            {
                *seen_at = now;
            }
        }
        output_.append(bytes);
    }

private:
    std::vector<Step> steps_;
    std::vector<std::pair<std::string, std::optional<Clock::time_point>*>> marks_;
    std::string output_;
    std::string pending_;
    std::size_t next_ = 0;
};

// Builds a request if there is an id, otherwise a notification, which by JSON-RPC has no id and
// gets no response.
json message(std::optional<int> id, std::string_view method, json params)
{
    json value = {{"jsonrpc", "2.0"}, {"method", method}, {"params", std::move(params)}};
    if (id)
    {
        value["id"] = *id;
    }
    return value;
}

// The condition for a step: true once the text occurs anywhere in the output so far. It compares
// raw JSON text, so a pattern such as `"id":1` has to match the server's spacing.
std::function<bool(const std::string&)> after(std::string text)
{
    return [text = std::move(text)](const std::string& output) { return output.find(text) != std::string::npos; };
}

// Runs one session and blocks until it is over, so callers can keep the transport and its time
// points on their stack.
void serve(BenchTransport& transport)
{
    asio::io_context context(1);
    // This only queues the server's coroutine; it starts in `run`, which returns when the context
    // has no work left.
    asio::co_spawn(context, tarnwick_lsp::protocol::serve(transport, tarnwick_lsp::service_factory()), asio::detached);
    context.run();
}

// Null for an empty corpus.
const tarnwick_testing::Script* largest_script()
{
    const auto& all = tarnwick_testing::corpus();
    auto largest = std::max_element(
        all.begin(), all.end(), [](const auto& left, const auto& right) { return left.text.size() < right.text.size(); }
    );
    return largest == all.end() ? nullptr : &*largest;
}

// The corpus copied into five mod folders, each with its own `mod.json`: about five times the corpus, made in a
// temporary folder for the benchmarks' process and removed at its end.
class LargeWorkspace
{
public:
    static constexpr int mods = 5;

    LargeWorkspace()
    {
        for (int mod = 1; mod <= mods; ++mod)
        {
            auto folder = folder_.make_dir("mod" + std::to_string(mod));
            std::filesystem::copy(tarnwick_testing::corpus_folder(), folder, std::filesystem::copy_options::recursive);
            // For the third folder this writes the name `Bench.Mod3` and the load priority 3. The
            // temporary stream closes at the end of the statement, so the file is complete before
            // anything reads it.
            std::ofstream(folder / "mod.json")
                << R"({"Name": "Bench.Mod)" << mod << R"(", "LoadPriority": )" << mod << R"(, "Scripts": []})";
        }
    }

    const std::filesystem::path& root() const
    {
        return folder_.path();
    }

private:
    tarnwick_testing::TempFolder folder_{"tarnwick_bench_large"};
};

const LargeWorkspace& large_workspace()
{
    // Made on first use, so a run on the corpus folder alone never pays for the copies.
    static const LargeWorkspace workspace;
    return workspace;
}

std::string file_uri(const std::filesystem::path& path)
{
    // `canonical` needs an existing path and resolves symbolic links, so the folder and the
    // document inside it get URIs with the same root.
    return tarnwick_lsp::uri::from_file_path(std::filesystem::canonical(path)).value_or("");
}

// Argument 0: the corpus folder; 1: the large workspace.
bool is_large(const benchmark::State& state)
{
    return state.range(0) == 1;
}

std::filesystem::path workspace_folder(bool large)
{
    return large ? large_workspace().root() : tarnwick_testing::corpus_folder();
}

// The largest script as the workspace holds it: in the large workspace, its copy in the first mod folder.
std::filesystem::path largest_script_path(bool large)
{
    // Not checked for null: the corpus must not be empty here, which the caller tests first.
    const auto* largest = largest_script();
    if (!large)
    {
        return largest->path;
    }
    // The copy keeps the layout of the corpus, so `a/b.nut` there is `mod1/a/b.nut` under the
    // root.
    return large_workspace().root() / "mod1" /
           std::filesystem::relative(largest->path, tarnwick_testing::corpus_folder());
}

json initialize_params(bool large = false)
{
    // The outermost braces around the folder make an array of one object; with one pair fewer it
    // would be a plain object.
    return {
        {"capabilities", json::object()},
        {"workspaceFolders", {{{"uri", file_uri(workspace_folder(large))}, {"name", "workspace"}}}}};
}

void report_peak_memory(benchmark::State& state)
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    // Linux gives `ru_maxrss` in kilobytes, so 512,000 becomes 500. It is a high-water mark that
    // never falls during the process.
    state.counters["peak_rss_MB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// From the `initialized` notification to the first diagnostics the server publishes: the whole first scan and the
// first publishing pass. The peak memory is the process's, so run one workspace at a time to read it.
void server_initialized_to_first_publication(benchmark::State& state)
{
    if (tarnwick_testing::corpus().empty())
    {
        state.SkipWithError("corpus folder missing or empty");
        return;
    }
    const bool large = is_large(state);
    for (auto _ : state)
    {
        std::optional<Clock::time_point> sent;
        std::optional<Clock::time_point> published;
        std::vector<Step> steps;
        steps.push_back({message(1, "initialize", initialize_params(large)), after("")});
        // The protocol has the client wait for the answer to `initialize`, which carries id 1. The
        // clock starts when this message is handed over.
        steps.push_back({message(std::nullopt, "initialized", json::object()), after("\"id\":1"), &sent});
        // Held back until the publication is out, so that the session cannot end before the
        // measured event.
        steps.push_back({message(2, "shutdown", nullptr), after("textDocument/publishDiagnostics")});
        BenchTransport transport(std::move(steps), {{"textDocument/publishDiagnostics", &published}});
        serve(transport);
        if (!sent || !published)
        {
            state.SkipWithError("no publication");
            return;
        }
        // Only this span counts; starting the server, the handshake and the shutdown stay outside
        // it.
        state.SetIterationTime(std::chrono::duration<double>(*published - *sent).count());
    }
    report_peak_memory(state);
}

// From a `didChange` of the corpus's largest script to that document's new diagnostics, in the indexed workspace.
void server_change_of_largest_file_to_diagnostics(benchmark::State& state)
{
    const auto* largest = largest_script();
    if (largest == nullptr)
    {
        state.SkipWithError("corpus folder missing or empty");
        return;
    }
    const bool large = is_large(state);
    // Also builds the large workspace if it is needed, before the first session.
    auto uri = file_uri(largest_script_path(large));
    for (auto _ : state)
    {
        std::optional<Clock::time_point> changed;
        std::optional<Clock::time_point> published;
        std::vector<Step> steps;
        steps.push_back({message(1, "initialize", initialize_params(large)), after("")});
        steps.push_back({message(std::nullopt, "initialized", json::object()), after("\"id\":1")});
        json opened = {
            {"textDocument", {{"uri", uri}, {"languageId", "squirrel"}, {"version", 1}, {"text", largest->text}}}};
        // Waits for the end of indexing, so that the change is measured against a full index and
        // not during the first scan.
        steps.push_back({message(std::nullopt, "textDocument/didOpen", opened), after("files indexed")});
        // A change without a range replaces the whole text. The added newline makes it differ from
        // the opened one, and version 2 tells its diagnostics from those of the open.
        json change = {
            {"textDocument", {{"uri", uri}, {"version", 2}}},
            {"contentChanges", {{{"text", largest->text + "\n"}}}},
        };
        // After the open's own pass: its publication carries version 1.
        steps.push_back({message(std::nullopt, "textDocument/didChange", change), after("\"version\":1"), &changed});
        steps.push_back({message(2, "shutdown", nullptr), after("\"version\":2")});
        BenchTransport transport(std::move(steps), {{"\"version\":2", &published}});
        serve(transport);
        if (!changed || !published)
        {
            state.SkipWithError("no publication after the change");
            return;
        }
        state.SetIterationTime(std::chrono::duration<double>(*published - *changed).count());
    }
    state.counters["bytes"] = static_cast<double>(largest->text.size());
    report_peak_memory(state);
}

} // namespace

// Each iteration is a complete session, so the count is fixed instead of being left to the
// library, and `UseManualTime` makes it use the times set in the loop.
BENCHMARK(server_initialized_to_first_publication)
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
// Every iteration starts a new server and indexes the workspace again, though only the change is
// timed.
BENCHMARK(server_change_of_largest_file_to_diagnostics)
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
