#pragma once

#include "tarnwick_lsp/diagnostics.hpp"
#include "tarnwick_lsp/document_analysis.hpp"
#include "tarnwick_lsp/line_index.hpp"
#include "tarnwick_lsp/protocol/client.hpp"
#include "tarnwick_lsp/protocol/message.hpp"
#include "tarnwick_lsp/protocol/service.hpp"
#include "tarnwick_lsp/semantic/document.hpp"
#include "tarnwick_lsp/semantic/walk_layout.hpp"
#include "tarnwick_lsp/server/completion_globals.hpp"
#include "tarnwick_lsp/server/disposal.hpp"
#include "tarnwick_lsp/server/guarded.hpp"
#include "tarnwick_lsp/shared_text.hpp"
#include "tarnwick_lsp/symbol/document_symbol.hpp"
#include "tarnwick_lsp/tokens.hpp"
#include "tarnwick_lsp/workspace/checks.hpp"
#include "tarnwick_lsp/workspace/index.hpp"
#include "vorlen_lint/analysis.hpp"

#include <asio/awaitable.hpp>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace tarnwick_lsp
{

// A document version's tokens as highlighting needs them whatever the workspace holds, worked out once by the
// first request that asks.
struct PreparedTokensSlot
{
    std::once_flag once;
    tokens::PreparedTokens tokens;
};

// One document the editor has open, replaced whole on every change.
struct Document
{
    // The URI as the editor spelled it; every message about the document uses this spelling.
    std::string uri;
    // The text, and of the analysis the symbols, model and lint facts, are shared with the document's entry in the
    // index. The analysis of the next change builds on this one.
    SharedText text;
    AnalysisParts<SharedPart> analysis;
    // Its syntax errors, then its first duplicate-declaration warnings.
    std::vector<diagnostics::Diagnostic> diagnostics;
    std::int32_t version = 0;
    std::shared_ptr<PreparedTokensSlot> prepared_tokens = std::make_shared<PreparedTokensSlot>();
};

// The last publication sent to a URI with its frame.
struct SentPublication
{
    std::optional<std::int32_t> version;
    std::vector<diagnostics::Diagnostic> diagnostics;
    std::string frame;
};

// The cross-file checks of open documents as the last pass found them, by canonical URI, with what they were found
// from besides the document: the stamp of every indexed file, in key order, and the scripts the manifests list.
struct CheckCache
{
    std::vector<std::pair<std::string, std::uint64_t>> files;
    std::map<std::string, manifest::ScriptEntry, std::less<>> scripts;
    std::unordered_map<std::string, workspace::CheckGroups> documents;
};

// The open documents, keyed by `uri::canonical` of their URI so that any spelling of a file's URI finds the same
// document, as the workspace index does.
using DocumentMap = std::unordered_map<std::string, Document>;

// The state every handler shares. Handler bodies run on one thread and never hold a guard across a wait; a write
// guard is never held together with another guard, and the only nesting is `documents` read, then `workspace`
// read.
class Backend
{
public:
    explicit Backend(protocol::Client client_handle);

    Backend(const Backend&) = delete;
    Backend& operator=(const Backend&) = delete;

    protocol::Client client;
    Guarded<DocumentMap> documents{"document lock poisoned"};
    Guarded<workspace::WorkspaceIndex> workspace{"workspace lock poisoned"};
    // The URIs, as published, that received lint findings in the previous publishing pass.
    Guarded<std::unordered_set<std::string>> published_lint_uris{"published lint lock poisoned"};
    // What each URI was last sent by a publishing pass, so that a publication that did not change is not encoded
    // again. Taken alone.
    Guarded<std::unordered_map<std::string, SentPublication>> sent_publications{"sent publications lock poisoned"};
    // Taken alone, before and after the pass's nested guards.
    Guarded<CheckCache> check_cache{"check cache lock poisoned"};
    // Taken alone, before and after completion reads the index.
    Guarded<GlobalItems> completion_globals{"completion globals lock poisoned"};
    // The `configFile` option, as given.
    Guarded<std::optional<std::filesystem::path>> config_path{"config lock poisoned"};
    // Written once by `initialize`, read afterwards.
    std::atomic<bool> provide_formatting{true};
    std::atomic<bool> advisory_lints{false};
    std::atomic<bool> dynamic_watch_supported{false};
    // Frees replaced and closed documents away from the handlers' thread.
    Disposal disposal;

    // A copy of each open document as the index stores it, under its URI; taken under the documents read guard.
    std::vector<std::pair<std::string, workspace::IndexedFile>> open_document_files() const;

    // Stores an open document's entry in the index under the workspace write guard; returns the file it replaced.
    std::optional<workspace::IndexedFile> index_open_document(std::string_view uri, workspace::IndexedFile file);

    // Takes the URI's entry out of the index.
    std::optional<workspace::IndexedFile> take_indexed_file(std::string_view uri);

    // Reads and analyses the URI's file with no guard held, then stores it in the index, or drops the URI from
    // the index when the file cannot be read. A file that is not valid UTF-8 is named in `not_utf8`.
    void reload_disk_document(std::string_view uri, std::vector<std::filesystem::path>& not_utf8);

    // One warning log message for each file left out of the index because its content is not valid UTF-8.
    asio::awaitable<void> report_not_utf8(std::vector<std::filesystem::path> paths);

    // One publishing pass: the diagnostics of every open document, the lint findings of the workspace and empty
    // lists for URIs whose lint findings are gone, sent in URI order.
    asio::awaitable<void> publish_all_diagnostics();

    // An open document's full list: its own diagnostics, at most 100 findings of each cross-file check, then
    // at most 100 of its lint findings.
    static std::vector<diagnostics::Diagnostic> diagnostics(
        const workspace::WorkspaceIndex& index,
        std::string_view uri,
        std::string_view text,
        const semantic::SemanticDocument& semantic,
        std::span<const diagnostics::Diagnostic> own,
        std::span<const diagnostics::Diagnostic> lint
    );
};

// The handlers' shapes: the shared state and the message's params (null when absent). A request that never waits
// is instead a plain function of the state and the params that returns its answer: the result, the result or an
// error, or the result as JSON text. The routing table in service.cpp binds each method name to one of these.
using RequestHandler = asio::awaitable<protocol::Outcome> (*)(Backend& backend, nlohmann::json params);
using NotificationHandler = asio::awaitable<void> (*)(Backend& backend, nlohmann::json params);

} // namespace tarnwick_lsp
