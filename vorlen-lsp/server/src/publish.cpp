#include "tarnwick_lsp/server/backend.hpp"
#include "tarnwick_lsp/server/protocol_json.hpp"
#include "tarnwick_lsp/uri.hpp"
#include "tarnwick_lsp/workspace/checks.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

namespace tarnwick_lsp
{

namespace
{

// At most this many findings of each cross-file check, and of its lint findings, reach an open document.
constexpr std::size_t group_limit = 100;

// One `textDocument/publishDiagnostics` notification; the version only for an open document.
struct Publication
{
    std::string uri;
    std::vector<diagnostics::Diagnostic> diagnostics;
    std::optional<std::int32_t> version;
};

struct PublishingPass
{
    std::vector<Publication> publications;
    // The URIs, as published, that receive lint findings in this pass.
    std::unordered_set<std::string> lint_uris;
    // The canonical URIs of the open documents and of the files and manifests with lint findings.
    std::unordered_set<std::string> shown;
};

void append_capped(std::vector<diagnostics::Diagnostic>& list, std::span<const diagnostics::Diagnostic> group)
{
    list.insert(
        list.end(), group.begin(), group.begin() + static_cast<std::ptrdiff_t>(std::min(group.size(), group_limit))
    );
}

// An open document's full list from its own diagnostics, its cross-file checks and its lint findings.
std::vector<diagnostics::Diagnostic> compose(
    std::span<const diagnostics::Diagnostic> own,
    const workspace::CheckGroups& checks,
    std::span<const diagnostics::Diagnostic> lint
)
{
    std::vector<diagnostics::Diagnostic> list(own.begin(), own.end());
    append_capped(list, checks.invalid_members);
    append_capped(list, checks.call_arity);
    append_capped(list, checks.call_argument_types);
    append_capped(list, checks.type_mismatches);
    append_capped(list, lint);
    return list;
}

// True when no file the checks read changed, and no changed file declares a name they looked up in every file.
bool reads_unchanged(
    std::string_view key,
    const workspace::CheckReads& reads,
    std::span<const std::string_view> changed,
    const workspace::WorkspaceIndex& index
)
{
    if (reads.every_file)
    {
        return false;
    }
    for (const std::string_view file : changed)
    {
        if (file == key || reads.files.contains(file))
        {
            return false;
        }
        const semantic::SemanticDocument& model = *index.files.find(file)->second.semantic;
        for (const std::string& name : reads.names)
        {
            if (model.declarations_by_name.contains(name))
            {
                return false;
            }
        }
    }
    return true;
}

// Keeps the cached checks of a document while what they read is as when they were found. Files added or removed,
// or a changed script list, drop them all.
void keep_checks_of_same_inputs(CheckCache& cache, const workspace::WorkspaceIndex& index)
{
    bool same_files = cache.files.size() == index.files.size() && cache.scripts == index.scripts;
    std::vector<std::string_view> changed;
    auto cached = cache.files.begin();
    for (auto file = index.files.begin(); same_files && file != index.files.end(); ++file, ++cached)
    {
        same_files = cached->first == file->first;
        if (same_files && cached->second != file->second.stamp)
        {
            changed.push_back(file->first);
        }
    }
    if (same_files && changed.empty())
    {
        return;
    }
    if (same_files)
    {
        std::erase_if(
            cache.documents,
            [&](const auto& entry) { return !reads_unchanged(entry.first, entry.second.reads, changed, index); }
        );
    }
    else
    {
        cache.documents.clear();
    }
    cache.files.clear();
    for (const auto& [key, file] : index.files)
    {
        cache.files.emplace_back(key, file.stamp);
    }
    if (cache.scripts != index.scripts)
    {
        cache.scripts = index.scripts;
    }
}

// An open document's list with the checks found before while nothing they read changed, else found anew. They are
// kept for the next pass when the index holds the document's text, so that its stamp stands for the document.
std::vector<diagnostics::Diagnostic> open_document_diagnostics(
    CheckCache& cache,
    const workspace::WorkspaceIndex& index,
    const std::string& key,
    const Document& document,
    std::span<const diagnostics::Diagnostic> lint
)
{
    const auto* stored = index.file(key);
    const bool keepable = stored != nullptr && stored->text == document.text;
    if (auto found = cache.documents.find(key); found != cache.documents.end())
    {
        if (keepable)
        {
            return compose(document.diagnostics, found->second, lint);
        }
        cache.documents.erase(found);
    }
    auto checks = workspace::check_diagnostics(index, key, document.text, *document.analysis.semantic);
    auto list = compose(document.diagnostics, checks, lint);
    if (keepable)
    {
        cache.documents.insert_or_assign(key, std::move(checks));
    }
    return list;
}

PublishingPass collect_publications(
    const DocumentMap& documents, const workspace::WorkspaceIndex& index, bool advisory_lints, CheckCache& checks
)
{
    PublishingPass pass;
    keep_checks_of_same_inputs(checks, index);
    std::map<std::string, std::vector<diagnostics::Diagnostic>, std::less<>> lint;
    for (auto& publication : index.lint_diagnostic_publications(advisory_lints))
    {
        lint.insert_or_assign(std::move(publication.uri), std::move(publication.diagnostics));
    }
    for (const auto& [key, document] : documents)
    {
        pass.shown.insert(key);
        std::vector<diagnostics::Diagnostic> findings;
        if (auto entry = lint.find(key); entry != lint.end())
        {
            findings = std::move(entry->second);
            lint.erase(entry);
            pass.lint_uris.insert(document.uri);
        }
        std::vector<diagnostics::Diagnostic> list;
        if (!index.is_api_file(key))
        {
            list = open_document_diagnostics(checks, index, key, document, findings);
        }
        pass.publications.push_back({document.uri, std::move(list), document.version});
    }
    for (auto& [uri, findings] : lint)
    {
        pass.lint_uris.insert(uri);
        pass.shown.insert(uri);
        pass.publications.push_back({uri, std::move(findings), std::nullopt});
    }
    return pass;
}

// The frames of the publications, in order. A publication equal to the last one sent to its URI reuses its frame.
std::vector<std::string> encode_publications(Backend& backend, std::vector<Publication> publications)
{
    std::vector<std::string> frames;
    frames.reserve(publications.size());
    auto sent = backend.sent_publications.write();
    std::unordered_map<std::string, SentPublication> kept;
    for (auto& [uri, diagnostics, version] : publications)
    {
        auto last = sent->find(uri);
        if (last != sent->end() && last->second.version == version && last->second.diagnostics == diagnostics)
        {
            frames.push_back(last->second.frame);
            kept.insert(sent->extract(last));
            continue;
        }
        frames.push_back(protocol::Client::publication_frame(uri, nlohmann::json(diagnostics), version));
        kept.insert_or_assign(std::move(uri), SentPublication{version, std::move(diagnostics), frames.back()});
    }
    *sent = std::move(kept);
    return frames;
}

} // namespace

std::vector<diagnostics::Diagnostic> Backend::diagnostics(
    const workspace::WorkspaceIndex& index,
    std::string_view uri,
    std::string_view text,
    const semantic::SemanticDocument& semantic,
    std::span<const diagnostics::Diagnostic> own,
    std::span<const diagnostics::Diagnostic> lint
)
{
    return compose(own, workspace::check_diagnostics(index, uri, text, semantic), lint);
}

asio::awaitable<void> Backend::publish_all_diagnostics()
{
    // Every change is made by now: requests waiting in the input are answered before the pass is computed.
    guard_rules::check_none_held_before_wait();
    client.start_waiting_requests();
    PublishingPass pass;
    CheckCache checks = std::move(*check_cache.write());
    {
        auto open = documents.read();
        auto index = workspace.read();
        pass = collect_publications(*open, *index, advisory_lints.load(std::memory_order_relaxed), checks);
    }
    *check_cache.write() = std::move(checks);
    {
        auto published = published_lint_uris.write();
        for (const auto& previous : *published)
        {
            // A file shown in this pass is not cleared under another spelling of its URI either: a client that
            // takes both spellings for one file would lose what this pass shows.
            if (!pass.shown.contains(uri::canonical(previous)))
            {
                pass.publications.push_back({previous, {}, std::nullopt});
            }
        }
        *published = std::move(pass.lint_uris);
    }
    std::stable_sort(
        pass.publications.begin(),
        pass.publications.end(),
        [](const Publication& left, const Publication& right) { return left.uri < right.uri; }
    );
    std::vector<std::string> frames = encode_publications(*this, std::move(pass.publications));
    guard_rules::check_none_held_before_wait();
    // Requests that arrived while the pass was built are answered before its publications.
    client.start_waiting_requests();
    for (auto& frame : frames)
    {
        co_await client.send_frame(std::move(frame));
    }
}

} // namespace tarnwick_lsp
