#include "tarnwick_lsp/protocol/server.hpp"

#include "tarnwick_lsp/protocol/framing.hpp"
#include "tarnwick_lsp/protocol/message.hpp"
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
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>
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

    asio::awaitable<std::size_t> read_some(std::span<char> buffer) override
    {
        while (pending_.empty())
        {
            if (next_ == steps_.size())
            {
                co_return 0;
            }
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
        auto count = std::min(buffer.size(), pending_.size());
        std::memcpy(buffer.data(), pending_.data(), count);
        pending_.erase(0, count);
        co_return count;
    }

    void write(std::string bytes) override
    {
        auto now = Clock::now();
        for (auto& [text, seen_at] : marks_)
        {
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

json message(std::optional<int> id, std::string_view method, json params)
{
    json value = {{"jsonrpc", "2.0"}, {"method", method}, {"params", std::move(params)}};
    if (id)
    {
        value["id"] = *id;
    }
    return value;
}

std::function<bool(const std::string&)> after(std::string text)
{
    return [text = std::move(text)](const std::string& output) { return output.find(text) != std::string::npos; };
}

void serve(BenchTransport& transport)
{
    asio::io_context context(1);
    asio::co_spawn(context, tarnwick_lsp::protocol::serve(transport, tarnwick_lsp::service_factory()), asio::detached);
    context.run();
}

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
    static const LargeWorkspace workspace;
    return workspace;
}

std::string file_uri(const std::filesystem::path& path)
{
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
    const auto* largest = largest_script();
    if (!large)
    {
        return largest->path;
    }
    return large_workspace().root() / "mod1" /
           std::filesystem::relative(largest->path, tarnwick_testing::corpus_folder());
}

json initialize_params(bool large = false)
{
    return {
        {"capabilities", json::object()},
        {"workspaceFolders", {{{"uri", file_uri(workspace_folder(large))}, {"name", "workspace"}}}}};
}

void report_peak_memory(benchmark::State& state)
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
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
        steps.push_back({message(std::nullopt, "initialized", json::object()), after("\"id\":1"), &sent});
        steps.push_back({message(2, "shutdown", nullptr), after("textDocument/publishDiagnostics")});
        BenchTransport transport(std::move(steps), {{"textDocument/publishDiagnostics", &published}});
        serve(transport);
        if (!sent || !published)
        {
            state.SkipWithError("no publication");
            return;
        }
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
        steps.push_back({message(std::nullopt, "textDocument/didOpen", opened), after("files indexed")});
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

// A server on pipes, served on a thread of its own over the descriptors transport as an editor runs it, while a
// thread reads its output and notes when each message arrives.
class PipeSession
{
public:
    // What the benchmarks look at in one message of the server.
    struct Seen
    {
        std::string method;
        json id;
        std::string message;
        json version;
        Clock::time_point at;
    };

    PipeSession()
    {
        if (::pipe(to_server_) != 0 || ::pipe(from_server_) != 0)
        {
            throw std::runtime_error("cannot make pipes");
        }
        server_ = std::thread(
            [this]
            {
                asio::io_context context(1);
                {
                    tarnwick_lsp::protocol::DescriptorTransport transport(
                        context.get_executor(), to_server_[0], from_server_[1]
                    );
                    asio::co_spawn(
                        context,
                        tarnwick_lsp::protocol::serve(transport, tarnwick_lsp::service_factory()),
                        asio::detached
                    );
                    context.run();
                }
            }
        );
        reader_ = std::thread([this] { read_output(); });
    }

    PipeSession(const PipeSession&) = delete;
    PipeSession& operator=(const PipeSession&) = delete;

    ~PipeSession()
    {
        close_input();
        server_.join();
        reader_.join();
        ::close(from_server_[0]);
    }

    void send(const json& value)
    {
        const auto frame = tarnwick_lsp::protocol::framing::frame(value.dump());
        std::size_t written = 0;
        while (written < frame.size())
        {
            auto count = ::write(to_server_[1], frame.data() + written, frame.size() - written);
            if (count <= 0)
            {
                return;
            }
            written += static_cast<std::size_t>(count);
        }
    }

    void close_input()
    {
        if (to_server_[1] >= 0)
        {
            ::close(to_server_[1]);
            to_server_[1] = -1;
        }
    }

    // Waits for the first message from `from` on that matches; when it arrived.
    Clock::time_point wait_for(const std::function<bool(const Seen&)>& matches, std::size_t from = 0)
    {
        std::unique_lock lock(mutex_);
        std::size_t next = from;
        while (true)
        {
            for (; next < seen_.size(); ++next)
            {
                if (matches(seen_[next]))
                {
                    return seen_[next].at;
                }
            }
            if (ended_)
            {
                throw std::runtime_error("the server ended before the awaited message");
            }
            changed_.wait(lock);
        }
    }

    std::size_t seen_count()
    {
        std::lock_guard lock(mutex_);
        return seen_.size();
    }

private:
    void read_output()
    {
        tarnwick_lsp::protocol::framing::FrameReader frames;
        std::vector<char> buffer(1 << 16);
        while (true)
        {
            auto count = ::read(from_server_[0], buffer.data(), buffer.size());
            if (count <= 0)
            {
                break;
            }
            auto now = Clock::now();
            frames.feed(std::string_view(buffer.data(), static_cast<std::size_t>(count)));
            std::vector<Seen> arrived;
            while (auto frame = frames.next())
            {
                if (!*frame)
                {
                    continue;
                }
                auto value = json::parse(**frame, nullptr, false);
                const json& params = value.contains("params") ? value["params"] : json();
                arrived.push_back({
                    value.value("method", ""),
                    value.value("id", json()),
                    params.is_object() ? params.value("message", "") : "",
                    params.is_object() ? params.value("version", json()) : json(),
                    now,
                });
            }
            std::lock_guard lock(mutex_);
            seen_.insert(seen_.end(), arrived.begin(), arrived.end());
            changed_.notify_all();
        }
        std::lock_guard lock(mutex_);
        ended_ = true;
        changed_.notify_all();
    }

    int to_server_[2] = {-1, -1};
    int from_server_[2] = {-1, -1};
    std::thread server_;
    std::thread reader_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Seen> seen_;
    bool ended_ = false;
};

std::function<bool(const PipeSession::Seen&)> answer_to(int id)
{
    return [id](const PipeSession::Seen& seen) { return seen.method.empty() && seen.id == id; };
}

std::function<bool(const PipeSession::Seen&)> publication_of_version(int version)
{
    return [version](const PipeSession::Seen& seen)
    { return seen.method == "textDocument/publishDiagnostics" && seen.version == version; };
}

json did_open(const std::string& uri, const std::string& text)
{
    return message(
        std::nullopt,
        "textDocument/didOpen",
        {{"textDocument", {{"uri", uri}, {"languageId", "squirrel"}, {"version", 1}, {"text", text}}}}
    );
}

// Initializes with the params, opens the document and waits until its first diagnostics are out.
void open_in_session(PipeSession& session, const json& params, const std::string& uri, const std::string& text)
{
    session.send(message(1, "initialize", params));
    session.wait_for(answer_to(1));
    session.send(message(std::nullopt, "initialized", json::object()));
    session.wait_for([](const PipeSession::Seen& seen)
                     { return seen.message.find("files indexed") != std::string::npos; });
    session.send(did_open(uri, text));
    session.wait_for(publication_of_version(1));
}

void end_session(PipeSession& session, int id)
{
    session.send(message(id, "shutdown", nullptr));
    session.send(message(std::nullopt, "exit", nullptr));
    session.close_input();
}

// A user typing into the largest script of the large workspace: 30 edits, one every 150 ms, with a hover asked
// after the fifteenth. The time from the last edit to its diagnostics; the hover's wait as a counter.
void server_typing_burst(benchmark::State& state)
{
    const auto* largest = largest_script();
    if (largest == nullptr)
    {
        state.SkipWithError("corpus folder missing or empty");
        return;
    }
    constexpr int edits = 30;
    const auto uri = file_uri(largest_script_path(true));
    std::vector<double> hover_waits;
    for (auto _ : state)
    {
        PipeSession session;
        open_in_session(session, initialize_params(true), uri, largest->text);
        std::this_thread::sleep_for(std::chrono::seconds(1));
        std::string text = largest->text + "\n//";
        Clock::time_point last_edit;
        Clock::time_point hover_sent;
        for (int edit = 1; edit <= edits; ++edit)
        {
            text.push_back('x');
            last_edit = Clock::now();
            session.send(message(
                std::nullopt,
                "textDocument/didChange",
                {{"textDocument", {{"uri", uri}, {"version", edit + 1}}}, {"contentChanges", {{{"text", text}}}}}
            ));
            if (edit == edits / 2)
            {
                hover_sent = Clock::now();
                session.send(message(
                    2,
                    "textDocument/hover",
                    {{"textDocument", {{"uri", uri}}}, {"position", {{"line", 0}, {"character", 0}}}}
                ));
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(150));
        }
        auto final_diagnostics = session.wait_for(publication_of_version(edits + 1));
        auto hover_answered = session.wait_for(answer_to(2));
        hover_waits.push_back(std::chrono::duration<double, std::milli>(hover_answered - hover_sent).count());
        end_session(session, 3);
        state.SetIterationTime(std::chrono::duration<double>(final_diagnostics - last_edit).count());
    }
    std::sort(hover_waits.begin(), hover_waits.end());
    state.counters["hover_ms_median"] = hover_waits[hover_waits.size() / 2];
}

// A document of about `megabytes` made of one corpus script (the largest up to a quarter of a megabyte) repeated,
// with an empty last line.
std::string repeated_script(std::int64_t megabytes)
{
    const tarnwick_testing::Script* chosen = nullptr;
    for (const auto& script : tarnwick_testing::corpus())
    {
        if (script.text.size() <= 256 * 1024 && (chosen == nullptr || script.text.size() > chosen->text.size()))
        {
            chosen = &script;
        }
    }
    std::string text;
    const auto size = static_cast<std::size_t>(megabytes) * 1024 * 1024;
    while (chosen != nullptr && text.size() < size)
    {
        text += chosen->text;
        text += '\n';
    }
    return text;
}

// The time of one request at the start of the empty last line of a large document opened alone.
void time_request_at_the_end(benchmark::State& state, const std::string& method)
{
    const auto text = repeated_script(state.range(0));
    if (text.empty())
    {
        state.SkipWithError("corpus folder missing or empty");
        return;
    }
    const auto line = std::count(text.begin(), text.end(), '\n');
    const std::string uri = "file:///bench/large_document.nut";
    for (auto _ : state)
    {
        PipeSession session;
        open_in_session(session, {{"capabilities", json::object()}, {"workspaceFolders", json::array()}}, uri, text);
        auto sent = Clock::now();
        session.send(
            message(2, method, {{"textDocument", {{"uri", uri}}}, {"position", {{"line", line}, {"character", 0}}}})
        );
        auto answered = session.wait_for(answer_to(2));
        end_session(session, 3);
        state.SetIterationTime(std::chrono::duration<double>(answered - sent).count());
    }
    state.counters["bytes"] = static_cast<double>(text.size());
}

void server_completion_at_the_end(benchmark::State& state)
{
    time_request_at_the_end(state, "textDocument/completion");
}

void server_signature_help_outside_any_call(benchmark::State& state)
{
    time_request_at_the_end(state, "textDocument/signatureHelp");
}

} // namespace

BENCHMARK(server_initialized_to_first_publication)
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK(server_change_of_largest_file_to_diagnostics)
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
BENCHMARK(server_typing_burst)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(server_completion_at_the_end)->Arg(1)->Arg(4)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(server_signature_help_outside_any_call)
    ->Arg(1)
    ->Arg(4)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
