/*
 * Checks that looking up global declarations by name stays correct while the set of indexed files
 * changes. The expected answer comes from a plain walk over every file's model, which is compared
 * with the lookup after each change. One test alters a single index step by step, through its
 * methods and by editing its map directly; the other keeps the index fixed and varies the open
 * document that replaces a file's model.
 */
#include "tarnwick_lsp/document_analysis.hpp"
#include "tarnwick_lsp/workspace/resolve.hpp"
#include "workspace_resolve_fixture.hpp"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace tarnwick_lsp::workspace
{
namespace
{

using testing::index_of;

IndexedFile analysed(std::string_view text)
{
    return IndexedFile::from_analysis(std::string(text), analyze_document(text));
}

// The URIs of the global declarations named so, found by reading every file's model in key order.
std::vector<std::string> every_file_probe(
    const WorkspaceIndex& index, std::string_view name, const CurrentDocument& current
)
{
    std::vector<std::string> uris;
    for (const auto& [key, file] : index.files)
    {
        // The current model replaces an indexed one only where the keys match. A current document
        // that is not in the map is never visited, so the expected answer leaves its declarations
        // out.
        const auto& model = current.model != nullptr && key == current.uri ? *current.model : *file.semantic;
        for (const semantic::OwnedDeclaration* declaration : model.declarations_named(name))
        {
            if (declaration->global)
            {
                // Added once per declaration, so a file that declares the name twice is expected
                // twice.
                uris.push_back(key);
            }
        }
    }
    return uris;
}

std::vector<std::string> found_uris(const WorkspaceIndex& index, std::string_view name, const CurrentDocument& current)
{
    std::vector<std::string> uris;
    for (const DeclarationValue& value : named_declaration_values(index, name, false, current))
    {
        uris.push_back(value.uri);
    }
    return uris;
}

void expect_same_as_probe(const WorkspaceIndex& index, const CurrentDocument& current, std::string_view step)
{
    for (std::string_view name : {"f", "g", "h", "unknown"})
    {
        // Compares whole vectors, so the order of the files and repeated entries count too. The
        // name `unknown` is declared nowhere and must give an empty list on both sides.
        EXPECT_EQ(found_uris(index, name, current), every_file_probe(index, name, current))
            << step << ", name " << name;
    }
}

TEST(WorkspaceDeclaringFiles, LookupsFollowEveryChangeOfTheFiles)
{
    WorkspaceIndex index = index_of({
        {"file:///w/b.nut", "global function f() {}\nglobal function g() {}\n"},
        {"file:///w/a.nut", "global function f() {}\n"},
        {"file:///w/c.nut", "global function g() {}\nglobal function f() {}\n"},
    });
    // Looking up before the first change matters: an answer remembered here and not renewed would
    // show up as a mismatch in the later steps.
    expect_same_as_probe(index, no_document, "first lookups");

    index.insert("file:///w/b.nut", analysed("global function h() {}\n"));
    expect_same_as_probe(index, no_document, "a file replaced");

    index.remove("file:///w/a.nut");
    index.insert("file:///w/d.nut", analysed("global function f() {}\nglobal function h() {}\n"));
    expect_same_as_probe(index, no_document, "a file removed and one added");

    // The map edited directly, as the server swaps an open document's entry.
    auto entry = index.files.extract(std::string("file:///w/c.nut"));
    // The map has three entries before the extraction and three after this insertion, so its size
    // alone does not reveal the swap. `c.nut` loses `g`, which no file declares any more.
    index.insert("file:///w/c.nut", analysed("global function f() {}\n"));
    expect_same_as_probe(index, no_document, "an entry swapped");

    index.files.clear();
    expect_same_as_probe(index, no_document, "every file gone");
}

TEST(WorkspaceDeclaringFiles, TheCurrentDocumentStandsInForItsFile)
{
    const WorkspaceIndex index = index_of({
        {"file:///w/a.nut", "global function f() {}\n"},
        {"file:///w/m.nut", "global function g() {}\n"},
        {"file:///w/z.nut", "global function f() {}\nglobal function g() {}\n"},
    });

    struct Case
    {
        std::string_view name;
        std::string_view uri;
        std::string_view text;
    };

    // In the first row `f` must come from `a.nut`, `m.nut` and `z.nut` in that order, and `g` from
    // `z.nut` alone, as the indexed `m.nut` is hidden.
    const std::vector<Case> cases = {
        {"declares a name its indexed copy does not", "file:///w/m.nut", "global function f() {}\n"},
        {"no longer declares a name its copy does", "file:///w/m.nut", "global function h() {}\n"},
        {"sorts first", "file:///w/a.nut", "global function g() {}\nglobal function h() {}\n"},
        {"sorts last", "file:///w/z.nut", "global function h() {}\n"},
        {"is not indexed", "file:///w/n.nut", "global function f() {}\nglobal function g() {}\n"},
    };
    for (const Case& c : cases)
    {
        // Kept in a named local so that the model outlives the lookups that read it through the
        // current document.
        const auto model = analyze_document(c.text).semantic;
        expect_same_as_probe(index, current_document(c.uri, model), c.name);
    }
}

} // namespace
} // namespace tarnwick_lsp::workspace
