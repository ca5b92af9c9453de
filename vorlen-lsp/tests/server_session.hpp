#pragma once

#include "protocol_harness.hpp"
#include "tarnwick_lsp/server/backend.hpp"
#include "tarnwick_lsp/server/service.hpp"
#include "tarnwick_lsp/uri.hpp"
#include "tarnwick_testing/temp_folder.hpp"

#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Scripted sessions with the whole server: framed messages in, the server's messages out.
namespace tarnwick_lsp::testing
{

using nlohmann::json;
using protocol::testing::framed;
using protocol::testing::notification;
using protocol::testing::request;
using protocol::testing::Step;

// The method of the marker a notification handler sends when it has finished, in tests only.
inline constexpr std::string_view done_method = "test/done";

// The text of the n-th done marker (from 1) in the output, to release the next step after it.
inline std::string done_marker(int sequence)
{
    return "\"seq\":" + std::to_string(sequence) + "}";
}

struct Served
{
    std::vector<json> messages;
    std::shared_ptr<Backend> backend;
};

// Test actions by done marker: each runs on the server's state when its notification handler has finished, before
// its marker goes out.
using Actions = std::map<int, std::function<void(Backend&)>>;

// Serves the steps with the server's routing table; every notification handler is followed by a done marker.
// The input arrives in reads of at most `chunk_size` bytes (0: one read per step). The arrivals come while a handler
// computes (see `ScriptedTransport`).
inline Served serve_steps(
    std::vector<Step> steps, Actions actions = {}, std::size_t chunk_size = 0, std::vector<Step> arrivals = {}
)
{
    Served served;
    auto sequence = std::make_shared<int>(0);
    protocol::testing::ScriptedTransport transport(std::move(steps), chunk_size, std::move(arrivals));
    protocol::testing::run_serve(
        transport,
        [&served, &actions, sequence](protocol::Client client)
        {
            served.backend = std::make_shared<Backend>(client);
            auto service = make_service(served.backend);
            // The service's handlers keep the state alive.
            Backend* backend = served.backend.get();
            for (auto& [method, handler] : service.notifications)
            {
                handler = [inner = handler, client, sequence, &actions, backend](json params) -> asio::awaitable<void>
                {
                    co_await inner(std::move(params));
                    auto action = actions.find(++*sequence);
                    if (action != actions.end())
                    {
                        action->second(*backend);
                    }
                    json marker = {{"seq", *sequence}};
                    co_await client.send_notification(std::string(done_method), std::move(marker));
                };
            }
            return service;
        }
    );
    EXPECT_FALSE(transport.stalled) << "a step waited for output that never came";
    EXPECT_FALSE(transport.arrivals_left()) << "an arrival waited for output that never came while a handler ran";
    served.messages = protocol::testing::messages_in(transport.output);
    return served;
}

// A step whose message is sent once the output holds `after` (at once when empty).
inline Step send(const json& message, std::string after = {})
{
    return {framed(message), std::move(after)};
}

// Steps that initialize with the params, send `initialized`, then each notification once the one before it has
// finished; the n-th notification after `initialized` is handled as number n + 1.
inline std::vector<Step> session(json params, const std::vector<json>& notifications)
{
    std::vector<Step> steps{
        send(request(1, "initialize", std::move(params))),
        send(notification("initialized", json::object()), "\"id\":1"),
    };
    int sequence = 1;
    for (const auto& message : notifications)
    {
        steps.push_back(send(message, done_marker(sequence++)));
    }
    return steps;
}

inline json initialize_params(json folders, json options = nullptr, bool dynamic_watching = false)
{
    json params = {{"processId", nullptr}, {"capabilities", json::object()}};
    if (!folders.is_null())
    {
        params["workspaceFolders"] = std::move(folders);
    }
    if (!options.is_null())
    {
        params["initializationOptions"] = std::move(options);
    }
    if (dynamic_watching)
    {
        params["capabilities"]["workspace"]["didChangeWatchedFiles"]["dynamicRegistration"] = true;
    }
    return params;
}

inline json did_open(std::string_view uri, int version, std::string_view text)
{
    return notification(
        "textDocument/didOpen",
        {{"textDocument", {{"uri", uri}, {"languageId", "squirrel"}, {"version", version}, {"text", text}}}}
    );
}

inline json did_change(std::string_view uri, int version, json changes)
{
    return notification(
        "textDocument/didChange", {{"textDocument", {{"uri", uri}, {"version", version}}}, {"contentChanges", changes}}
    );
}

inline json did_close(std::string_view uri)
{
    return notification("textDocument/didClose", {{"textDocument", {{"uri", uri}}}});
}

// The server's notifications and requests between the (n-1)-th and the n-th done marker: what the n-th
// notification handler sent. Answers to requests are left out.
inline std::vector<json> handled(const std::vector<json>& messages, int sequence)
{
    std::vector<json> part;
    int seen = 0;
    for (const auto& message : messages)
    {
        if (message.value("method", "") == done_method)
        {
            ++seen;
            if (seen == sequence)
            {
                return part;
            }
            part.clear();
            continue;
        }
        if (seen == sequence - 1 && message.contains("method"))
        {
            part.push_back(message);
        }
    }
    ADD_FAILURE() << "no done marker " << sequence;
    return {};
}

// A publication as the tests compare it: the URI, the diagnostics' messages and the version (null when absent).
struct Shown
{
    std::string uri;
    std::vector<std::string> messages;
    json version;

    friend bool operator==(const Shown&, const Shown&) = default;

    friend std::ostream& operator<<(std::ostream& out, const Shown& shown)
    {
        out << shown.uri << " v" << shown.version.dump() << " [";
        for (const auto& message : shown.messages)
        {
            out << message << "; ";
        }
        return out << "]";
    }
};

inline std::vector<Shown> publications_in(const std::vector<json>& messages)
{
    std::vector<Shown> shown;
    for (const auto& message : messages)
    {
        if (message.value("method", "") != "textDocument/publishDiagnostics")
        {
            continue;
        }
        const auto& params = message["params"];
        Shown publication{params["uri"], {}, params.contains("version") ? params["version"] : json()};
        for (const auto& diagnostic : params["diagnostics"])
        {
            publication.messages.push_back(diagnostic["message"]);
        }
        shown.push_back(std::move(publication));
    }
    return shown;
}

// A directory of files made for one test and removed after it.
class TempWorkspace
{
public:
    explicit TempWorkspace(std::string_view name)
        : folder_("tarnwick_server_" + std::string(name))
    {
    }

    const std::filesystem::path& root() const
    {
        return folder_.path();
    }

    std::filesystem::path write(const std::filesystem::path& relative, std::string_view text) const
    {
        return folder_.write(relative, text);
    }

    std::string uri(const std::filesystem::path& relative = {}) const
    {
        return uri_of(relative.empty() ? root() : root() / relative);
    }

    json folder(std::string_view name = "root") const
    {
        return {{"uri", uri()}, {"name", name}};
    }

    static std::string uri_of(const std::filesystem::path& path)
    {
        auto converted = uri::from_file_path(path);
        EXPECT_TRUE(converted.has_value());
        return converted.value_or("");
    }

private:
    tarnwick_testing::TempFolder folder_;
};

} // namespace tarnwick_lsp::testing
