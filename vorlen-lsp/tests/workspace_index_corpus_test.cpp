/*
 * Runs the index over the required script corpus to show that reduced file models lose nothing the
 * workspace needs. One test fills two indexes from the same analyses, one with whole models and
 * one with the reduced form, and expects equal answers to checks, type lookups and name lookups.
 * The other scans the corpus folder and compares each entry with one built from a full analysis of
 * the same text. Sampling by fixed strides keeps the first test's work bounded and its choice
 * repeatable for the same corpus.
 */
#include "tarnwick_lsp/document_analysis.hpp"
#include "tarnwick_lsp/uri.hpp"
#include "tarnwick_lsp/workspace/checks.hpp"
#include "tarnwick_lsp/workspace/index.hpp"
#include "tarnwick_lsp/workspace/indexed_file.hpp"
#include "tarnwick_lsp/workspace/queries.hpp"
#include "tarnwick_testing/required_corpus.hpp"
#include "workspace_resolve_fixture.hpp"

#include <algorithm>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace tarnwick_lsp::workspace
{
namespace
{

// The corpus indexed twice: with every file's whole model, as open documents' entries hold, and with the models kept of
// files read from disk.
struct WholeAndKept
{
    WorkspaceIndex whole;
    WorkspaceIndex kept;
};

// Returns nothing because a fatal assertion can only leave a void function; callers wrap it in
// `ASSERT_NO_FATAL_FAILURE` to stop as well.
void index_both(WholeAndKept& indices)
{
    const std::vector<tarnwick_testing::Script>& scripts = tarnwick_testing::required_corpus();
    ASSERT_FALSE(scripts.empty());
    for (const tarnwick_testing::Script& script : scripts)
    {
        const std::string uri = uri::from_file_path(script.path.lexically_normal()).value();
        DocumentAnalysis analysis = analyze_document(script.text);
        // Copies the parts of the analysis, and must come before the insertion below, which moves
        // the analysis away.
        indices.whole.insert(
            uri,
            {script.text,
             std::make_shared<const std::vector<symbol::OwnedDocumentSymbol>>(analysis.symbols),
             std::make_shared<const semantic::SemanticDocument>(analysis.semantic),
             std::make_shared<const vorlen_lint::Analysis>(analysis.lint),
             LineIndex(script.text)}
        );
        indices.kept.insert(uri, IndexedFile::from_analysis(script.text, std::move(analysis)));
    }
}

// Copies the declarations out from behind their pointers, so that two indexes can be compared by
// content and not by address.
std::vector<semantic::OwnedDeclaration> declarations_of(const std::vector<StoredGlobal>& globals)
{
    std::vector<semantic::OwnedDeclaration> declarations;
    for (const StoredGlobal& global : globals)
    {
        declarations.push_back(*global.declaration);
    }
    return declarations;
}

// The workspace reads of the other files the same with their kept models as with their whole ones: the checks of
// files as the open document, the owners of their member accesses, and the declarations and uses of a sample of
// global names and of members.
TEST(WorkspaceIndexCorpus, KeptModelsAnswerTheWorkspaceAsWholeOnes)
{
    WholeAndKept indices;
    ASSERT_NO_FATAL_FAILURE(index_both(indices));
    const WorkspaceIndex& whole = indices.whole;
    const WorkspaceIndex& kept = indices.kept;
    // The names sampled at the end are read through these entries, so the whole index must stay
    // unchanged until then.
    const std::vector<StoredGlobal> globals = workspace::globals(whole);
    EXPECT_EQ(declarations_of(globals), declarations_of(workspace::globals(kept)));

    std::vector<std::pair<ResolvedType, std::string>> members;
    std::size_t resolved = 0;
    std::size_t whole_declarations = 0;
    std::size_t kept_declarations = 0;
    std::size_t count = 0;
    for (const auto& [uri, file] : whole.files)
    {
        SCOPED_TRACE(uri);
        const semantic::SemanticDocument& model = *file.semantic;
        // Both totals are taken before the stride skips a file, so they cover the full corpus.
        whole_declarations += model.declarations.size();
        kept_declarations += kept.file(uri)->semantic->declarations.size();
        // A third of the files, each in turn the open one, keep the test fast.
        if (count++ % 3 != 0)
        {
            continue;
        }
        // The same whole model is passed to both runs as the open document. Any difference can
        // therefore come only from the entries of the other files.
        const CheckGroups open_among_whole = check_diagnostics(whole, uri, file.text, model);
        const CheckGroups open_among_kept = check_diagnostics(kept, uri, file.text, model);
        EXPECT_EQ(open_among_kept.invalid_members, open_among_whole.invalid_members);
        EXPECT_EQ(open_among_kept.call_arity, open_among_whole.call_arity);
        EXPECT_EQ(open_among_kept.call_argument_types, open_among_whole.call_argument_types);
        EXPECT_EQ(open_among_kept.type_mismatches, open_among_whole.type_mismatches);
        for (const semantic::OwnedMemberReference& reference : model.member_references)
        {
            const auto owner = resolve_value_owner(whole, uri, reference.owner);
            EXPECT_EQ(resolve_value_owner(kept, uri, reference.owner), owner) << reference.name.view();
            // The counter advances only for references whose owner is resolved, so the sample
            // takes the 1st, 401st, 801st and so on of those.
            if (owner && resolved++ % 400 == 0)
            {
                members.emplace_back(*owner, std::string(reference.name.view()));
            }
        }
    }
    for (const auto& [type, name] : members)
    {
        SCOPED_TRACE(name);
        EXPECT_EQ(member_declarations_for_type(kept, type, name), member_declarations_for_type(whole, type, name));
        EXPECT_EQ(
            members_for_type_at_with_document(kept, type, no_document, 0),
            members_for_type_at_with_document(whole, type, no_document, 0)
        );
        // The type that declares a member may differ from the type it was reached through, so
        // occurrences are asked for by the declaring owner. Members without one are skipped.
        if (const auto owner = member_owner_for_type(whole, type, name))
        {
            EXPECT_EQ(
                member_occurrences_for_type(kept, *owner, name), member_occurrences_for_type(whole, *owner, name)
            );
        }
    }
    // Takes the globals at 0, 97, 194 and so on.
    for (std::size_t at = 0; at < globals.size(); at += 97)
    {
        const std::string_view name = globals[at].declaration->name;
        SCOPED_TRACE(name);
        EXPECT_EQ(global_occurrences(kept, name), global_occurrences(whole, name));
        EXPECT_EQ(
            definitions(kept, name, conditional::all_machines), definitions(whole, name, conditional::all_machines)
        );
    }
    // Strictly fewer declarations must remain in the kept models. Without this, the test would
    // also pass if nothing had been reduced, and its comparisons would prove little.
    EXPECT_LT(kept_declarations, whole_declarations);
    RecordProperty("members", static_cast<int>(members.size()));
}

TEST(WorkspaceIndexCorpus, ScanIndexesEveryScriptWithItsText)
{
    const std::vector<tarnwick_testing::Script>& scripts = tarnwick_testing::required_corpus();
    ASSERT_FALSE(scripts.empty());
    WorkspaceIndex index;
    index.set_folders({{uri::from_file_path(tarnwick_testing::corpus_folder()).value(), "corpus"}});
    // Fatal on a count mismatch, so a missed or an extra file stops the test before the lookups by
    // URI.
    ASSERT_EQ(index.scan(), scripts.size());
    for (const tarnwick_testing::Script& script : scripts)
    {
        SCOPED_TRACE(script.path.string());
        // The path is normalised before conversion because entries are found by their exact URI
        // text.
        const IndexedFile* file = index.file(uri::from_file_path(script.path.lexically_normal()).value());
        ASSERT_NE(file, nullptr);
        EXPECT_EQ(file->text, script.text);
        // A file read from disk is analysed for the workspace alone, and keeps what the whole analysis would.
        const IndexedFile whole = IndexedFile::from_analysis(script.text, analyze_document(script.text));
        // Dereferences both sides to compare contents; the two entries own separate objects.
        EXPECT_EQ(*file->semantic, *whole.semantic);
        EXPECT_EQ(*file->symbols, *whole.symbols);
        EXPECT_EQ(*file->analysis, *whole.analysis);
    }
    EXPECT_TRUE(index.api_files.empty());
    for (const LintPublication& publication : index.lint_diagnostic_publications(true))
    {
        // A publication may belong to a manifest as well as to a script, but must name something
        // the index holds, and must carry at least one diagnostic.
        EXPECT_TRUE(index.files.contains(publication.uri) || index.manifests.contains(publication.uri));
        EXPECT_FALSE(publication.diagnostics.empty());
    }
    // Demands exactly the requested limit, so the corpus has to supply at least 100 matches and
    // the query must cut off the rest.
    EXPECT_EQ(index.query("", 100).size(), 100U);
}

} // namespace
} // namespace tarnwick_lsp::workspace
