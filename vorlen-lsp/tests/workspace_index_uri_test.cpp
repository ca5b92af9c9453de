/*
 * Checks that one file has one key, however its URI is spelled. The first test fixes the canonical
 * spelling as a table. The other two follow it through the index: a scanned file is edited, looked
 * up and removed under a client's spelling, and a script named in a manifest is found the same
 * way. If any of these paths skipped the conversion, an open file would appear twice or not be
 * found.
 */
#include "tarnwick_lsp/uri.hpp"
#include "tarnwick_lsp/workspace/index.hpp"
#include "workspace_index_files.hpp"

#include <gtest/gtest.h>
#include <string>
#include <string_view>

namespace tarnwick_lsp::workspace
{
namespace
{

using tarnwick_lsp::testing::TempTree;

TEST(WorkspaceIndexUri, CanonicalSpellingOfFileUris)
{
    struct Case
    {
        std::string_view uri;
        std::string_view canonical;
    };

    // Needless escapes are decoded, needed ones are written with upper-case digits, and the query
    // and fragment are dropped. The case of a drive letter is kept, so "C:" and "c:" remain
    // different keys. An escaped slash is not decoded, since that would split one file name into
    // two components.
    constexpr Case cases[] = {
        {"file:///c%3A/work/a.nut", "file:///c:/work/a.nut"},
        {"file:///C:/work/a.nut", "file:///C:/work/a.nut"},
        {"file:///w/my%20dir/%c3%a9.nut", "file:///w/my%20dir/%C3%A9.nut"},
        {"file:///w/my dir/\xC3\xA9.nut", "file:///w/my%20dir/%C3%A9.nut"},
        {"file:///w/%61%62.nut", "file:///w/ab.nut"},
        {"file://localhost/w/a.nut", "file:///w/a.nut"},
        {"FILE:///w/a.nut", "file:///w/a.nut"},
        {"file:/w/a.nut", "file:///w/a.nut"},
        {"file:///w/./x/../a.nut", "file:///w/a.nut"},
        {"file:///w/a.nut?x=1#top", "file:///w/a.nut"},
        {"file:///w/100%25.nut", "file:///w/100%25.nut"},
        // Not a path: kept as written.
        {"untitled:Untitled-1", "untitled:Untitled-1"},
        {"file://server/share/a.nut", "file://server/share/a.nut"},
        {"file:///w/%zz.nut", "file:///w/%zz.nut"},
        {"file:///w/a%2Fb.nut", "file:///w/a%2Fb.nut"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.uri);
        EXPECT_EQ(uri::canonical(c.uri), c.canonical);
        // Converting a canonical URI again must change nothing, because a key taken from the index
        // may be passed back in. "100%25.nut" would break this if its percent sign were left
        // decoded.
        EXPECT_EQ(uri::canonical(uri::canonical(c.uri)), uri::canonical(c.uri));
    }
}

// A client may spell a scanned file's URI otherwise; every spelling must reach the one entry.
TEST(WorkspaceIndexUri, ClientSpellingsReachTheScannedEntry)
{
    TempTree tree;
    const std::string relative = "c:/my dir/\xC3\xA9t\xC3\xA9.nut";
    tree.write("ws/" + relative, "function Scanned() {}\n");
    WorkspaceIndex index;
    index.set_folders({{tree.uri("ws"), "ws"}});
    // The API root lies inside the workspace folder, so the later API check has a root to match
    // and shows that the folder takes precedence for the client's spelling too.
    index.set_api_source_roots({tree.path("ws/c:")});
    ASSERT_EQ(index.scan(), 1U);

    const std::string scanned = tree.uri("ws/" + relative);
    EXPECT_EQ(scanned, uri::from_file_path(tree.path("ws")).value() + "/c:/my%20dir/%C3%A9t%C3%A9.nut");
    const std::string client = uri::from_file_path(tree.path("ws")).value() + "/c%3A/my%20dir/%c3%a9t%c3%a9.nut";
    // Guards the test itself: if both spellings were equal, the checks below would prove nothing.
    ASSERT_NE(client, scanned);
    ASSERT_EQ(index.files.begin()->first, scanned);

    const std::string text = "function Edited() {}\n";
    index.insert(client, IndexedFile::from_analysis(text, analyze_document(text)));
    // The insert replaced the scanned entry. A second entry here would mean the client's spelling
    // was stored as it came.
    ASSERT_EQ(index.files.size(), 1U);
    EXPECT_EQ(index.files.begin()->first, scanned);
    EXPECT_EQ(index.file(client)->text, text);
    EXPECT_EQ(index.file(scanned)->text, text);
    EXPECT_FALSE(index.is_api_file(client));
    // The current URI matches, but no current document is given, so the answer falls back to the
    // indexed one.
    EXPECT_EQ(index.semantic_for(scanned, client, nullptr), index.file(scanned)->semantic.get());

    // Scanning again replaces the editor's copy with the saved file under the same key.
    EXPECT_EQ(index.scan(), 1U);
    EXPECT_EQ(index.file(client)->text, "function Scanned() {}\n");

    index.remove(client);
    EXPECT_TRUE(index.files.empty());
    // Removal affects the index alone. The file is still on disk, and `read` decodes the client's
    // escapes to find it.
    EXPECT_TRUE(IndexedFile::read(client).has_value());
}

TEST(WorkspaceIndexUri, ManifestScriptsAreKeyedCanonically)
{
    TempTree tree;
    tree.write("ws/mod.json", R"({"Scripts": [{"Path": "sub dir/./caf\u00e9.nut", "RunOn": "SERVER"}]})");
    WorkspaceIndex index;
    index.set_folders({{tree.uri("ws"), "ws"}});
    index.scan();
    const std::string client =
        uri::from_file_path(tree.path("ws")).value() + "/mod/scripts/vscripts/sub%20dir/caf%c3%a9.nut";
    EXPECT_EQ(index.file_targets(client), conditional::server);
    // Without a "LoadPriority" the priority is 0.
    EXPECT_EQ(index.load_order(client), (std::pair<std::int64_t, std::size_t>{0, 0}));
}

} // namespace
} // namespace tarnwick_lsp::workspace
