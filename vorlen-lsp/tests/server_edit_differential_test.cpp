// The edit sequences sent to the server as an editor sends them: after each change every part of the analysis the
// open document holds, and the diagnostics published for it, are those of the whole analysis of its text.

#include "edit_sequences.hpp"
#include "server_session.hpp"
#include "tarnwick_lsp/document_analysis.hpp"
#include "tarnwick_lsp/edit_analysis.hpp"
#include "tarnwick_lsp/line_index.hpp"
#include "tarnwick_lsp/server/open_document.hpp"
#include "tarnwick_lsp/server/protocol_json.hpp"
#include "tarnwick_lsp/uri.hpp"
#include "tarnwick_lsp/workspace/index.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace tarnwick_lsp
{
namespace
{

using nlohmann::json;
using testing::EditedVersion;
using testing::Tally;

// A document of no folder: the index holds it alone.
constexpr std::string_view edited_uri = "file:///differential/edited.nut";

// A version's text and its whole analysis, shared as the server shares an open document's.
struct WholeVersion
{
    std::string text;
    AnalysisParts<SharedPart> analysis;
};

// What the server publishes for the document alone with the whole analysis of its text, whose own diagnostics are
// `own`.
json whole_publication(const WholeVersion& whole, std::vector<diagnostics::Diagnostic> own)
{
    const std::string uri(edited_uri);
    const AnalysisParts<SharedPart>& analysis = whole.analysis;
    workspace::WorkspaceIndex index;
    index.insert(
        uri,
        workspace::IndexedFile{whole.text, analysis.symbols, analysis.semantic, analysis.lint, LineIndex(whole.text)}
    );
    std::vector<diagnostics::Diagnostic> lint;
    for (auto& publication : index.lint_diagnostic_publications(false))
    {
        if (publication.uri == uri::canonical(uri))
        {
            lint = std::move(publication.diagnostics);
        }
    }
    return Backend::diagnostics(index, uri, whole.text, *analysis.semantic, own, lint);
}

// The parts the open document holds, as the whole analysis compares with them.
auto held_parts(const AnalysisParts<SharedPart>& held)
{
    return std::apply([](const auto&... part) { return std::tie(*part...); }, parts(held));
}

// One sequence sent to the server, and what its checks found so far.
struct ServedSequence
{
    std::span<const EditedVersion> versions;
    Tally& tally;
    // The whole analysis of the version before, from which the server analyses the next one.
    std::optional<WholeVersion> previous;
    // What the server must have published for each version checked.
    std::vector<json> expected;
    bool equal = true;

    // Compares the open document with the whole analysis of its text once the handler of the next version has run.
    void check(const Backend& backend)
    {
        const EditedVersion& version = versions[expected.size()];
        DocumentAnalysis whole = analyze_document(version.text);
        ++tally.versions;
        if (previous && reanalyze_document(previous_analysis(previous->text, previous->analysis), version.text))
        {
            ++tally.partial;
        }
        {
            auto documents = backend.documents.read();
            const Document* document = find_open_document(*documents, edited_uri);
            if (document == nullptr || document->text != version.text)
            {
                fail(version, "the open document does not hold the text sent");
                return;
            }
            const std::string differing = testing::differing_parts(held_parts(document->analysis), parts(whole));
            if (!differing.empty())
            {
                fail(version, "the open document differs from the whole analysis in" + differing);
            }
        }
        auto own = whole.diagnostics(edited_uri, version.text);
        previous = WholeVersion{version.text, shared_parts(std::move(whole))};
        expected.push_back(whole_publication(*previous, std::move(own)));
    }

    void fail(const EditedVersion& version, const std::string& what)
    {
        ADD_FAILURE() << version.where << ": " << what << "\n--- text:\n" << version.text;
        ++tally.failures;
        equal = false;
    }
};

// The diagnostics the n-th notification handler published for the document.
json published(const std::vector<json>& messages, int sequence)
{
    for (const json& message : testing::handled(messages, sequence))
    {
        if (message.value("method", "") == "textDocument/publishDiagnostics" && message["params"]["uri"] == edited_uri)
        {
            return message["params"]["diagnostics"];
        }
    }
    return nullptr;
}

// Opens the first version and changes the document to each next one, checking each as its handler ends; then
// compares what was published.
void check_through_server(std::span<const EditedVersion> versions, Tally& tally)
{
    ServedSequence sequence{versions, tally, std::nullopt, {}};
    std::vector<json> notifications;
    testing::Actions actions;
    for (std::size_t at = 0; at < versions.size(); ++at)
    {
        const int version = static_cast<int>(at) + 1;
        notifications.push_back(
            at == 0 ? testing::did_open(edited_uri, version, versions[at].text)
                    : testing::did_change(edited_uri, version, json::array({{{"text", versions[at].text}}}))
        );
        // The notifications after `initialized` are handled as number 2 on.
        actions[version + 1] = [&](Backend& backend)
        {
            if (sequence.equal)
            {
                sequence.check(backend);
            }
        };
    }
    const auto served =
        testing::serve_steps(testing::session(testing::initialize_params(nullptr), notifications), actions);
    for (std::size_t at = 0; at < sequence.expected.size() && sequence.equal; ++at)
    {
        const json sent = published(served.messages, static_cast<int>(at) + 2);
        if (sent != sequence.expected[at])
        {
            sequence.fail(versions[at], "published\n" + sent.dump() + "\ninstead of\n" + sequence.expected[at].dump());
        }
    }
}

TEST(ServerEditDifferential, EditedDocumentsHoldTheWholeAnalysis)
{
    Tally tally;
    testing::check_sequences(
        8, tally, [&](std::span<const EditedVersion> versions) { check_through_server(versions, tally); }
    );
    EXPECT_GT(tally.partial, tally.versions / 20);
}

} // namespace
} // namespace tarnwick_lsp
