#include "tarnwick_lsp/server/sync.hpp"

#include "tarnwick_lsp/document_analysis.hpp"
#include "tarnwick_lsp/edit_analysis.hpp"
#include "tarnwick_lsp/line_index.hpp"
#include "tarnwick_lsp/server/params.hpp"
#include "tarnwick_lsp/uri.hpp"
#include "tarnwick_lsp/workspace/folder.hpp"
#include "tarnwick_lsp/workspace/indexed_file.hpp"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

namespace tarnwick_lsp
{

namespace
{

using nlohmann::json;
using params::member;
using params::string_member;
using params::take_string_member;

std::optional<std::int32_t> version_member(const json& value)
{
    const auto& found = member(value, "version");
    if (!found.is_number_integer())
    {
        return std::nullopt;
    }
    if (found.is_number_unsigned())
    {
        auto number = found.get<std::uint64_t>();
        if (number > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max()))
        {
            return std::nullopt;
        }
        return static_cast<std::int32_t>(number);
    }
    auto number = found.get<std::int64_t>();
    if (number < std::numeric_limits<std::int32_t>::min() || number > std::numeric_limits<std::int32_t>::max())
    {
        return std::nullopt;
    }
    return static_cast<std::int32_t>(number);
}

// What storing a document replaced. Freeing a large model takes time, which a change need not spend before its
// diagnostics are sent.
struct Replaced
{
    Document document;
    std::optional<workspace::IndexedFile> file;
};

// The open version of a document, whose analysis the analysis of a change builds on.
struct AnalysisBefore
{
    SharedText text;
    AnalysisParts<SharedPart> analysis;
};

std::optional<AnalysisBefore> analysis_before(Backend& backend, const std::string& key)
{
    auto documents = backend.documents.read();
    const auto found = documents->find(key);
    if (found == documents->end())
    {
        return std::nullopt;
    }
    return AnalysisBefore{found->second.text, found->second.analysis};
}

// Gives the stored document and its index entry their lint facts. The entry gets a new stamp: it is another analysis
// to whatever was computed from the entry without them.
void store_lint(Backend& backend, const std::string& key, const workspace::SharedLint& lint)
{
    {
        auto documents = backend.documents.write();
        if (auto document = documents->find(key); document != documents->end())
        {
            document->second.analysis.lint = lint;
        }
    }
    auto index = backend.workspace.write();
    if (auto entry = index->files.find(key); entry != index->files.end())
    {
        entry->second.analysis = lint;
        entry->second.stamp = workspace::new_stamp();
    }
}

// Stores the analysed document, indexes it and lets the requests that waited behind it run.
Replaced store_analysis(
    Backend& backend,
    std::string uri,
    const std::string& key,
    std::int32_t version,
    SharedText text,
    DocumentAnalysis analysis
)
{
    LineIndex lines(text);
    auto own_diagnostics = analysis.diagnostics(uri, lines);
    Replaced replaced;
    replaced.document = Document{uri, text, shared_parts(std::move(analysis)), std::move(own_diagnostics), version};
    const AnalysisParts<SharedPart>& stored = replaced.document.analysis;
    workspace::IndexedFile file{text, stored.symbols, stored.semantic, stored.lint, std::move(lines)};
    {
        auto documents = backend.documents.write();
        std::swap((*documents)[key], replaced.document);
    }
    replaced.file = backend.index_open_document(uri, std::move(file));
    backend.client.start_waiting_requests();
    return replaced;
}

// Analyses the text with no guard held, stores the document and indexes it. An edit inside one function is analysed
// from the stored version, lint included; otherwise requests that waited behind the document run as soon as its
// model is stored, and its lint facts, which only publications read, follow. Nothing is stored when
// `replaced_meanwhile` (if given) finds, between the steps of the analysis, that a newer text has arrived.
std::optional<Replaced> store_open_document(
    Backend& backend,
    std::string uri,
    std::int32_t version,
    SharedText text,
    const std::function<bool()>& replaced_meanwhile = {}
)
{
    const auto abandoned = [&] { return replaced_meanwhile && replaced_meanwhile(); };
    auto key = uri::canonical(uri);
    const std::optional<AnalysisBefore> before = analysis_before(backend, key);
    if (before)
    {
        if (auto analysis = reanalyze_document(previous_analysis(before->text, before->analysis), text))
        {
            if (abandoned())
            {
                return std::nullopt;
            }
            return store_analysis(backend, std::move(uri), key, version, text, std::move(*analysis));
        }
    }
    // The syntax tree is freed here: a request that follows the publications must not wait for it.
    const DocumentParse parse = parse_document(text);
    if (abandoned())
    {
        return std::nullopt;
    }
    std::optional<semantic::PreviousModel> previous;
    if (before)
    {
        previous.emplace(before->text, *before->analysis.semantic, *before->analysis.layout);
    }
    auto analysis = analyze_parsed_document(text, parse, previous ? &*previous : nullptr);
    if (abandoned())
    {
        return std::nullopt;
    }
    // The lint facts are stored before any other handler runs, so the next change always finds them.
    Replaced replaced = store_analysis(backend, std::move(uri), key, version, text, std::move(analysis));
    store_lint(backend, key, std::make_shared<const vorlen_lint::Analysis>(lint_parsed_document(text, parse)));
    return replaced;
}

// The path part of a URI as written: after the scheme and the authority, before a query or fragment.
std::string_view uri_path_part(std::string_view text)
{
    text = text.substr(0, text.find_first_of("?#"));
    auto colon = text.find(':');
    if (colon == std::string_view::npos)
    {
        return text;
    }
    text.remove_prefix(colon + 1);
    if (text.starts_with("//"))
    {
        text.remove_prefix(2);
        auto path_start = text.find('/');
        return path_start == std::string_view::npos ? std::string_view{} : text.substr(path_start);
    }
    return text;
}

// The change type of a deletion; creations, changes and any other number re-read the file.
constexpr int deleted_type = 3;

struct FileEvent
{
    std::string uri;
    bool deleted = false;
};

// The changes of a watched-files notification; nothing when one of them is malformed.
std::optional<std::vector<FileEvent>> file_events(const json& params)
{
    const auto& changes = member(params, "changes");
    if (!changes.is_array())
    {
        return std::nullopt;
    }
    std::vector<FileEvent> events;
    for (const auto& change : changes)
    {
        auto uri = string_member(change, "uri");
        const auto& type = member(change, "type");
        if (!uri || !type.is_number_integer())
        {
            return std::nullopt;
        }
        events.push_back({std::move(*uri), type == deleted_type});
    }
    return events;
}

} // namespace

asio::awaitable<void> did_open(Backend& backend, json params)
{
    if (!params.is_object() || !params.contains("textDocument"))
    {
        co_return;
    }
    auto& item = params["textDocument"];
    auto uri = string_member(item, "uri");
    auto version = version_member(item);
    // Moved out of the params, which this handler owns: a large document is not held twice.
    auto text = take_string_member(item, "text");
    if (!uri || !version || !text)
    {
        co_return;
    }
    // The entry read from disk is freed before the text is analysed, which then reuses its memory. No other handler
    // runs in between to find the file missing from the index.
    backend.take_indexed_file(*uri);
    store_open_document(backend, std::move(*uri), *version, std::move(*text));
    co_await backend.publish_all_diagnostics();
}

namespace
{

// The text a change's params make the whole document; null when the change does nothing.
const json* changed_text(const json& params)
{
    const auto& changes = member(params, "contentChanges");
    if (!version_member(member(params, "textDocument")) || !changes.is_array() || changes.empty())
    {
        return nullptr;
    }
    const auto& text = member(changes.back(), "text");
    return text.is_string() ? &text : nullptr;
}

json* changed_text(json& params)
{
    return const_cast<json*>(changed_text(std::as_const(params)));
}

} // namespace

asio::awaitable<void> did_change(Backend& backend, json params)
{
    const auto& identifier = member(params, "textDocument");
    auto uri = string_member(identifier, "uri");
    json* text = changed_text(params);
    if (!uri || text == nullptr)
    {
        co_return;
    }
    // A newer text of the document that arrives while this one is analysed makes this one moot, unless a request lies
    // between them: the newer one's pass publishes the end state. Once stored, it is published: a request behind it
    // may have been answered on it.
    const auto key = uri::canonical(*uri);
    const auto replaced_meanwhile = [&] { return backend.client.has_replacement(key); };
    // While typing, the version replaced is freed once this one's diagnostics are out, on the disposal's thread.
    auto replaced = store_open_document(
        backend,
        std::move(*uri),
        *version_member(identifier),
        std::move(text->get_ref<std::string&>()),
        replaced_meanwhile
    );
    if (!replaced)
    {
        co_return;
    }
    co_await backend.publish_all_diagnostics();
    // The next version reuses what this one frees: returning it to the system at every key costs more than it saves.
    backend.disposal.dispose(std::move(*replaced), 0);
}

std::optional<std::string> replaced_document(const std::string& method, const json& params)
{
    auto uri = string_member(member(params, "textDocument"), "uri");
    if (method != "textDocument/didChange" || !uri || changed_text(params) == nullptr)
    {
        return std::nullopt;
    }
    return uri::canonical(*uri);
}

asio::awaitable<void> did_close(Backend& backend, json params)
{
    auto uri = string_member(member(params, "textDocument"), "uri");
    if (!uri)
    {
        co_return;
    }
    DocumentMap::node_type closed;
    {
        auto documents = backend.documents.write();
        closed = documents->extract(uri::canonical(*uri));
    }
    // The closed version is freed before the file is read again, so that the file's analysis reuses its memory
    // instead of adding to it. No other handler runs in between to find the file missing from the index.
    const std::size_t bytes = closed ? closed.mapped().text.size() : 0;
    backend.disposal.dispose(std::pair(std::move(closed), backend.take_indexed_file(*uri)), bytes);
    backend.disposal.wait_until_freed();
    std::vector<std::filesystem::path> not_utf8;
    backend.reload_disk_document(*uri, not_utf8);
    co_await backend.report_not_utf8(std::move(not_utf8));
    co_await backend.client.publish_diagnostics(*uri, json::array(), std::nullopt);
    co_await backend.publish_all_diagnostics();
}

asio::awaitable<void> did_change_watched_files(Backend& backend, json params)
{
    auto events = file_events(params);
    if (!events)
    {
        co_return;
    }
    std::unordered_set<std::string> open;
    {
        auto documents = backend.documents.read();
        for (const auto& entry : *documents)
        {
            open.insert(entry.first);
        }
    }
    std::vector<std::filesystem::path> not_utf8;
    {
        auto index = backend.workspace.write();
        bool manifest_changed = false;
        for (const auto& event : *events)
        {
            if (uri_path_part(event.uri).ends_with("mod.json"))
            {
                manifest_changed = true;
            }
            else if (open.contains(uri::canonical(event.uri)))
            {
                continue;
            }
            else if (event.deleted)
            {
                index->remove(event.uri);
            }
            else if (auto file = workspace::IndexedFile::read(event.uri))
            {
                index->insert(event.uri, std::move(*file));
            }
            else if (file.error() == workspace::ReadError::NotUtf8)
            {
                not_utf8.push_back(uri::to_file_path(event.uri).value_or(std::filesystem::path(event.uri)));
            }
        }
        if (manifest_changed)
        {
            index->rescan_manifests();
        }
    }
    co_await backend.report_not_utf8(std::move(not_utf8));
    co_await backend.publish_all_diagnostics();
}

asio::awaitable<void> did_change_workspace_folders(Backend& backend, json params)
{
    const auto& event = member(params, "event");
    auto added = workspace::folders_from_json(member(event, "added"));
    auto removed = workspace::folders_from_json(member(event, "removed"));
    if (!added || !removed)
    {
        co_return;
    }
    auto files = backend.open_document_files();
    std::vector<std::filesystem::path> not_utf8;
    {
        auto index = backend.workspace.write();
        index->remove_folders(*removed);
        index->add_folders(std::move(*added));
        index->scan(&not_utf8);
        for (auto& [uri, file] : files)
        {
            index->insert(uri, std::move(file));
        }
    }
    co_await backend.report_not_utf8(std::move(not_utf8));
    co_await backend.publish_all_diagnostics();
}

} // namespace tarnwick_lsp
