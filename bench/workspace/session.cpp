/*
 * Drives one server through a fixed sequence of protocol steps and turns the time between sending
 * and arrival into counters. Lexer-based helpers pick the offsets to ask about, and Client ties
 * what it sends to the answer or diagnostics that belong to it. Diagnostics are recognised by uri
 * and version, so the version of a document has to rise with each change while it is open. The
 * steps depend on their order: indexing ends before the first edit, and memory is read before
 * shutdown. The received messages are written out at the end.
 */
#include "ostrel/lexer/lexer.hpp"
#include "server_process.hpp"
#include "shaped_workspace.hpp"
#include "tarnwick_lsp/uri.hpp"
#include "tarnwick_testing/file.hpp"
#include "utf8/character.hpp"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <set>

// The language server in a session shaped like a user's: a workspace of five mod folders with distinct names, its
// largest script (1.5 MB) open and typed into, requests sent while typing, its semantic tokens asked after changes,
// the references of the global called most often, and two more large documents opened, changed and closed. The figures
// are counters of one session; the program is `TARNWICK_LSP_PROGRAM` when set. The session's answers and publications,
// with the workspace's place replaced by `file:///workspace`, are written sorted to `TARNWICK_BENCH_TRANSCRIPT`
// (default `workspace_session_transcript.txt`) so two servers can be compared.
namespace
{

using bench::workspace::Clock;
using bench::workspace::ServerProcess;
using nlohmann::json;

json message(std::optional<int> id, std::string_view method, json params)
{
    json value = {{"jsonrpc", "2.0"}, {"method", method}, {"params", std::move(params)}};
    // With an id the message is a request that gets an answer; without one it is a notification.
    if (id)
    {
        value["id"] = *id;
    }
    return value;
}

std::string file_uri(const std::filesystem::path& path)
{
    // canonical needs an existing path and resolves links, so one file gives one spelling;
    // publications are matched by comparing these strings.
    return tarnwick_lsp::uri::from_file_path(std::filesystem::canonical(path)).value_or("");
}

json position_at(std::string_view text, std::size_t offset)
{
    const auto line_start = text.rfind('\n', offset == 0 ? 0 : offset - 1);
    const auto start = offset == 0 || line_start == std::string_view::npos ? 0 : line_start + 1;
    // UTF-16 units: two for a character above U+FFFF.
    std::size_t character = 0;
    for (std::size_t at = start; at < offset;)
    {
        const auto decoded = utf8::decode(text, at);
        character += decoded.code_point > 0xFFFF ? 2 : 1;
        at += decoded.length;
    }
    return {
        {"line", std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(offset), '\n')},
        {"character", character}};
}

std::vector<ostrel::lexer::TokenItem> tokens_of(std::string_view text)
{
    std::vector<ostrel::lexer::TokenItem> tokens;
    // The regions are joined in order, so callers can look at the next token across a region's
    // border.
    for (auto& region : ostrel::lexer::tokenize_partial(text, ostrel::Dialect::Extended).regions)
    {
        std::move(region.tokens.begin(), region.tokens.end(), std::back_inserter(tokens));
    }
    return tokens;
}

bool starts_line(std::string_view text, std::size_t offset)
{
    const auto line_start = text.rfind('\n', offset == 0 ? 0 : offset - 1);
    const auto before = text.substr(line_start == std::string_view::npos ? 0 : line_start + 1);
    // True when nothing but spaces and tabs stands between the line's start and the offset: for
    // "\tfoo()" at 1 the part is a tab, for "x = foo()" at 4 it holds an x and the answer is
    // false.
    return before.substr(0, offset - (line_start == std::string_view::npos ? 0 : line_start + 1))
               .find_first_not_of(" \t") == std::string_view::npos;
}

// A call statement of a workspace function after `from`: the offsets of its name and of the text after its `(`.
struct Call
{
    std::size_t name = 0;
    std::size_t inside = 0;
};

Call call_statement_after(std::string_view text, const std::unordered_set<std::string>& names, std::size_t from)
{
    const auto tokens = tokens_of(text);
    // The bound leaves room for the token after the name, which has to be the opening bracket.
    for (std::size_t at = 1; at + 1 < tokens.size(); ++at)
    {
        const auto& token = tokens[at].token;
        const auto identifier = token.identifier();
        // Starting the line rules out calls inside expressions and the name in `function foo(`.
        // For `foo(a)` at offset 10 the result is name 10 and inside 14, just after the bracket.
        if (token.range().start >= from && identifier && names.contains(std::string(identifier->text)) &&
            tokens[at + 1].token.is(ostrel::token::TerminalToken::OpenBracket) &&
            starts_line(text, token.range().start))
        {
            return {token.range().start, tokens[at + 1].token.range().end};
        }
    }
    throw std::runtime_error("no call statement of a workspace function");
}

std::size_t first_identifier(std::string_view text, const std::function<bool(std::string_view)>& matches)
{
    for (const auto& item : tokens_of(text))
    {
        // Whole tokens are compared, so a longer name that contains the wanted one does not match.
        if (auto identifier = item.token.identifier(); identifier && matches(identifier->text))
        {
            return item.token.range().start;
        }
    }
    throw std::runtime_error("no such identifier");
}

std::function<bool(const ServerProcess::Seen&)> answer_to(int id)
{
    // The empty method matters: the server may send requests of its own, and their ids can equal
    // one of the client's.
    return [id](const ServerProcess::Seen& seen) { return seen.method.empty() && seen.id == id; };
}

std::function<bool(const ServerProcess::Seen&)> publication_of(std::string uri, int version)
{
    // The closure owns the uri, so it does not depend on the caller's string. A publication
    // without a version holds null here and does not match.
    return [uri = std::move(uri), version](const ServerProcess::Seen& seen)
    { return seen.method == "textDocument/publishDiagnostics" && seen.uri == uri && seen.version == version; };
}

double milliseconds(Clock::duration duration)
{
    return std::chrono::duration<double, std::milli>(duration).count();
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    // With an even count this is the upper of the two middle values: four values give index 2, the
    // third smallest. Sorting works on the parameter's copy, so the caller's order stays.
    return values.empty() ? 0 : values[values.size() / 2];
}

json text_document(const std::string& uri)
{
    return {{"uri", uri}};
}

json with(json value, const json& more)
{
    // Keys in `more` replace equal ones in `value`, which is a copy, so a shared base such as
    // local_at can be extended repeatedly.
    value.update(more);
    return value;
}

// One client of the server: sends, waits, and numbers its requests.
class Client
{
public:
    explicit Client(ServerProcess& server)
        : server_(server)
    {
    }

    // Sends a request and returns its answer and how long it took.
    std::pair<ServerProcess::Seen, double> ask(std::string_view method, json params)
    {
        const int id = next_id_++;
        // Counted before sending, so an answer that arrives at once still lies in the searched
        // range and older messages are not scanned again.
        const auto from = server_.seen_count();
        const auto sent = Clock::now();
        server_.send(message(id, method, std::move(params)));
        auto answer = server_.seen(server_.wait_for(answer_to(id), from));
        // Ends at the reader's time stamp, so the delay in waking this thread is not counted.
        return {answer, milliseconds(answer.at - sent)};
    }

    double median_of_asks(int times, std::string_view method, const json& params)
    {
        std::vector<double> waits;
        for (int time = 0; time < times; ++time)
        {
            // The next request goes out after the previous answer, so the waits do not include
            // queueing behind one another.
            waits.push_back(ask(method, params).second);
        }
        return median(waits);
    }

    void notify(std::string_view method, json params)
    {
        server_.send(message(std::nullopt, method, std::move(params)));
    }

    // Sends a full-text change and returns how long its diagnostics took.
    double change(const std::string& uri, int version, const std::string& text)
    {
        // As in ask, the count comes before the send. The version has to be new for this document,
        // or an older publication's twin could end the wait early.
        const auto from = server_.seen_count();
        const auto sent = Clock::now();
        notify(
            "textDocument/didChange",
            {{"textDocument", {{"uri", uri}, {"version", version}}}, {"contentChanges", {{{"text", text}}}}}
        );
        return milliseconds(server_.seen(server_.wait_for(publication_of(uri, version), from)).at - sent);
    }

    void open(const std::string& uri, const std::string& text)
    {
        const auto from = server_.seen_count();
        notify(
            "textDocument/didOpen",
            {{"textDocument", {{"uri", uri}, {"languageId", "squirrel"}, {"version", 1}, {"text", text}}}}
        );
        // Waiting for the diagnostics of version 1 keeps the work of opening out of the next
        // measurement. Later changes therefore start at version 2.
        server_.wait_for(publication_of(uri, 1), from);
    }

private:
    // Not owned; the server has to outlive the client.
    ServerProcess& server_;
    int next_id_ = 1;
};

std::string program()
{
    const char* chosen = std::getenv("TARNWICK_LSP_PROGRAM");
    return chosen != nullptr ? chosen : TARNWICK_LSP_PROGRAM_PATH;
}

double load_average()
{
    double load = 0;
    // The first number in the file is the one-minute average; if it cannot be read, the result is
    // 0.
    std::ifstream("/proc/loadavg") >> load;
    return load;
}

void replace_all(std::string& text, std::string_view from, std::string_view to)
{
    // The search goes on behind the inserted text, so a replacement that contains the pattern is
    // not replaced again.
    for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    {
        text.replace(at, from.size(), to);
    }
}

// The answers and publications, in sorted order, without the publications of edits a later edit of the burst
// replaced (whether those appear depends on timing).
void write_transcript(
    const std::vector<ServerProcess::Seen>& messages,
    const bench::workspace::ShapedWorkspace& workspace,
    const std::string& edited_uri,
    int first_burst_version,
    int last_burst_version
)
{
    // The set sorts the lines and merges identical ones, so neither arrival order nor repetition
    // shows in the transcript.
    std::set<std::string> lines;
    const auto root_uri = file_uri(workspace.root());
    const auto root_path = std::filesystem::canonical(workspace.root()).string();
    for (const auto& seen : messages)
    {
        // With 20 edits and a burst of 30, versions 22 to 50 are dropped and 51, the burst's last,
        // is kept. The number check comes before get<int>, which throws on a null version.
        if (seen.method == "textDocument/publishDiagnostics" && seen.uri == edited_uri && seen.version.is_number() &&
            seen.version.get<int>() >= first_burst_version && seen.version.get<int>() < last_burst_version)
        {
            continue;
        }
        auto line = seen.text;
        replace_all(line, root_uri, "file:///workspace");
        replace_all(line, root_path, "/workspace");
        lines.insert(std::move(line));
    }
    const char* chosen = std::getenv("TARNWICK_BENCH_TRANSCRIPT");
    std::ofstream transcript(chosen != nullptr ? chosen : "workspace_session_transcript.txt", std::ios::binary);
    for (const auto& line : lines)
    {
        transcript << line << '\n';
    }
}

std::string typed(const std::string& text, std::size_t at, int keys)
{
    // The new line goes in front of the text at `at`, which should be a line's start. Three keys
    // give "    typedxxx". Callers pass the unedited text, so insertions do not pile up.
    return text.substr(0, at) + "    typed" + std::string(static_cast<std::size_t>(keys), 'x') + "\n" + text.substr(at);
}

void server_workspace_session(benchmark::State& state)
{
    // Built before the timed loop and held in an optional, so that a failure such as an absent
    // corpus ends as a skipped benchmark with its message.
    std::optional<bench::workspace::ShapedWorkspace> built;
    try
    {
        built.emplace();
    }
    catch (const std::exception& error)
    {
        state.SkipWithError(error.what());
        return;
    }
    const auto& workspace = *built;
    const auto edited_uri = file_uri(workspace.edited.path);
    const auto medium_uri = file_uri(workspace.medium.path);
    const auto large_uri = file_uri(workspace.large.path);
    const auto& edited = workspace.edited.text;
    const auto& large = workspace.large.text;
    const auto mod1_names = workspace.names_of_mod(1);
    // The edited script belongs to mod 1 and its globals carry that mod's suffix, so the plain
    // corpus names would not match.
    const auto hovered = first_identifier(edited, [&](auto name) { return mod1_names.contains(std::string(name)); });
    // The script has to contain this exact identifier; first_identifier throws otherwise.
    const auto local = first_identifier(edited, [](auto name) { return name == "startingpos"; });
    // Just behind the first brace and newline past the middle, so typing begins at the start of a
    // line in a block: a brace at 800000 gives 800002.
    const auto typing_at = edited.find("{\n", edited.size() / 2) + 2;
    const auto call = call_statement_after(large, workspace.names_of_mod(5), large.size() / 2);
    const auto called = workspace.most_called_global();
    // Read before the server starts, so its own work does not weigh on the figure.
    state.counters["load_average"] = load_average();

    for (auto _ : state)
    {
        ServerProcess server(program());
        Client client(server);
        // The clock starts after the spawn call; the figure covers the initialize exchange and the
        // indexing.
        const auto started = Clock::now();
        client.ask(
            "initialize",
            {{"capabilities", json::object()},
             {"workspaceFolders", {{{"uri", file_uri(workspace.root())}, {"name", "workspace"}}}}}
        );
        const auto from = server.seen_count();
        client.notify("initialized", json::object());
        // The wait hangs on this wording in a message's params. Without it the call blocks until
        // the server ends, then throws.
        server.wait_for([](const auto& seen) { return seen.message.find("files indexed") != std::string::npos; }, from);
        state.counters["index_s"] = milliseconds(Clock::now() - started) / 1000.0;

        client.open(edited_uri, edited);
        constexpr int edits = 20;
        constexpr int burst = 30;
        std::vector<double> edit_waits;
        int version = 1;
        for (int edit = 1; edit <= edits; ++edit)
        {
            // Waits for its own diagnostics before the next edit, so this measures single edits;
            // versions 2 to 21 are used here.
            edit_waits.push_back(client.change(edited_uri, ++version, typed(edited, typing_at, edit)));
        }
        const int first_burst_version = version + 1;
        double hover_wait = 0;
        std::thread hover_client;
        const auto burst_from = server.seen_count();
        Clock::time_point last_edit;
        for (int edit = 1; edit <= burst; ++edit)
        {
            // Overwritten on each pass, so after the loop it holds the time of the final edit,
            // from which the burst's tail is measured.
            last_edit = Clock::now();
            // Sent without waiting, so edits can overtake the server's work. The key count goes on
            // from the earlier edits, 21 to 50, so no text repeats.
            client.notify(
                "textDocument/didChange",
                {{"textDocument", {{"uri", edited_uri}, {"version", ++version}}},
                 {"contentChanges", {{{"text", typed(edited, typing_at, edits + edit)}}}}}
            );
            // Reached once, at edit 15, which leaves edits before and after the hover.
            if (edit == burst / 2)
            {
                const auto sent = Clock::now();
                // Client::ask would block and stall the typing, so the request is sent directly.
                // Its id lies far above those the client reaches in this session.
                server.send(message(
                    1000,
                    "textDocument/hover",
                    {{"textDocument", text_document(edited_uri)}, {"position", position_at(edited, hovered)}}
                ));
                // The search can start at index 0 because id 1000 is used once. `sent` is captured
                // by value since it leaves scope before the thread ends.
                hover_client = std::thread(
                    [&, sent] { hover_wait = milliseconds(server.seen(server.wait_for(answer_to(1000))).at - sent); }
                );
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(150));
        }
        const int last_burst_version = version;
        // Waits for the burst's last version alone, since diagnostics for the ones before it may
        // not come.
        const auto burst_end = server.seen(server.wait_for(publication_of(edited_uri, version), burst_from)).at;
        // hover_wait is written by that thread and may be read after this join.
        hover_client.join();

        // The position comes from the unedited text; it fits the typed text as long as it lies
        // before typing_at.
        const json local_at = {{"textDocument", text_document(edited_uri)}, {"position", position_at(edited, local)}};
        // This first answer supplies the count; the timed asks follow separately.
        auto [references, _references_wait] =
            client.ask("textDocument/references", with(local_at, json{{"context", {{"includeDeclaration", true}}}}));
        const auto found = json::parse(references.text, nullptr, false);
        state.counters["references_found"] = static_cast<double>(found.value("result", json::array()).size());
        state.counters["references_ms"] = client.median_of_asks(
            5, "textDocument/references", with(local_at, json{{"context", {{"includeDeclaration", true}}}})
        );
        // The edits in the answer are not applied, so the five asks see the same document.
        state.counters["rename_ms"] =
            client.median_of_asks(5, "textDocument/rename", with(local_at, json{{"newName", "startingposition"}}));

        // As an editor asks: once after each change.
        std::vector<double> token_waits;
        for (int edit = 1; edit <= 5; ++edit)
        {
            // Returns after the diagnostics, so the token wait below starts once they are
            // published.
            client.change(edited_uri, ++version, typed(edited, typing_at, edits + burst + edit));
            auto [tokens, wait] =
                client.ask("textDocument/semanticTokens/full", {{"textDocument", text_document(edited_uri)}});
            token_waits.push_back(wait);
            const auto data =
                json::parse(tokens.text, nullptr, false).value("result", json()).value("data", json::array());
            // The protocol encodes a token as five numbers in one flat array, so 500 numbers are
            // 100 tokens.
            state.counters["semantic_tokens"] = static_cast<double>(data.size() / 5);
        }
        state.counters["semantic_tokens_ms"] = median(token_waits);

        const auto called_uri = file_uri(called.path);
        const auto called_text = tarnwick_testing::read_file(called.path);
        // The edited script is already open, and a document must not be opened twice without a
        // close.
        if (called_uri != edited_uri)
        {
            client.open(called_uri, called_text);
        }
        const json at_called = {
            {"textDocument", text_document(called_uri)},
            {"position", position_at(called_text, called.offset)},
            {"context", {{"includeDeclaration", true}}}};
        auto [called_references, _called_wait] = client.ask("textDocument/references", at_called);
        state.counters["references_global_found"] = static_cast<double>(
            json::parse(called_references.text, nullptr, false).value("result", json::array()).size()
        );
        state.counters["references_global_ms"] = client.median_of_asks(5, "textDocument/references", at_called);
        if (called_uri != edited_uri)
        {
            client.notify("textDocument/didClose", {{"textDocument", text_document(called_uri)}});
        }

        client.open(medium_uri, workspace.medium.text);
        // One more newline makes the text differ while adding no code.
        state.counters["change_1MB_ms"] = client.change(medium_uri, 2, workspace.medium.text + "\n");
        client.open(large_uri, large);
        const json at_call = {{"textDocument", text_document(large_uri)}, {"position", position_at(large, call.name)}};
        // Behind the opening bracket the cursor is within the arguments; at_call stands on the
        // name, before the call is entered.
        const json inside_call = {
            {"textDocument", text_document(large_uri)}, {"position", position_at(large, call.inside)}};
        auto [completion, _completion_wait] = client.ask("textDocument/completion", at_call);
        const auto items = json::parse(completion.text, nullptr, false).value("result", json());
        // The protocol allows a plain array or an object with an items array; a null result counts
        // as 0.
        state.counters["completion_items"] =
            static_cast<double>(items.is_object() ? items.value("items", json::array()).size() : items.size());
        state.counters["completion_ms"] = client.median_of_asks(5, "textDocument/completion", at_call);
        state.counters["signature_inside_ms"] = client.median_of_asks(5, "textDocument/signatureHelp", inside_call);
        state.counters["signature_outside_ms"] = client.median_of_asks(5, "textDocument/signatureHelp", at_call);
        std::vector<double> large_waits;
        for (int change = 2; change <= 4; ++change)
        {
            // Versions 2, 3 and 4 carry one, two and three extra newlines, so each text is new.
            large_waits.push_back(client.change(large_uri, change, large + std::string(change - 1, '\n')));
        }
        client.notify("textDocument/didClose", {{"textDocument", text_document(large_uri)}});
        client.notify("textDocument/didClose", {{"textDocument", text_document(medium_uri)}});
        // The answer to a request sent after the closes, and the pause below, give the server time
        // to let go of the closed documents before memory is read.
        client.ask("textDocument/documentSymbol", {{"textDocument", text_document(edited_uri)}});
        std::this_thread::sleep_for(std::chrono::seconds(1));
        // Has to come before exit, since the figures disappear with the process.
        const auto memory = server.memory();
        client.ask("shutdown", nullptr);
        client.notify("exit", nullptr);
        server.close_input();

        // The benchmark takes seconds, and the reported time is the median single edit, not the
        // length of the session.
        state.SetIterationTime(median(edit_waits) / 1000.0);
        state.counters["edit_ms"] = median(edit_waits);
        state.counters["burst_tail_ms"] = milliseconds(burst_end - last_edit);
        state.counters["hover_ms"] = hover_wait;
        state.counters["change_4MB_ms"] = median(large_waits);
        state.counters["peak_MB"] = memory.peak;
        state.counters["after_close_MB"] = memory.resident;
        write_transcript(server.all_seen(), workspace, edited_uri, first_burst_version, last_burst_version);
    }
    state.counters["edited_bytes"] = static_cast<double>(edited.size());
    state.counters["large_bytes"] = static_cast<double>(large.size());
}

} // namespace

// Manual time makes the value given to SetIterationTime the reported one. A single iteration
// matters because the counters are assigned, so a second session would overwrite the first.
BENCHMARK(server_workspace_session)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
