/*
 * Builds a WorkspaceIndex over small real directory trees and compares what it holds with what was
 * written. The path tests come first, because root and folder membership depend on them. The later
 * tests follow one cycle: write files, set folders and API roots, call `scan`, then look entries
 * up by URI. Membership, manifests and script data are state the index keeps between calls, so
 * several tests change the disk or the folders and check which call makes the change visible. Keys
 * are compared as whole sorted lists, so an unexpected extra entry fails a test as surely as a
 * missing one.
 */
#include "tarnwick_lsp/workspace/index.hpp"
#include "tarnwick_testing/unprivileged.hpp"
#include "workspace_index_files.hpp"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace tarnwick_lsp::workspace
{
namespace
{

namespace fs = std::filesystem;
using tarnwick_lsp::testing::TempTree;

// Takes the keys in the order the container yields them. The callers compare with literal lists,
// so this also pins that iteration order: "elsewhere/..." comes before "ws/..." and "untitled:..."
// comes last.
std::vector<std::string> keys(const WorkspaceIndex& index)
{
    std::vector<std::string> found;
    for (const auto& entry : index.files)
    {
        found.push_back(entry.first);
    }
    return found;
}

// The relative path doubles as the folder's display name. Removal goes by URI, so a folder built
// here again matches the one added earlier.
WorkspaceFolder folder_of(const TempTree& tree, std::string_view relative)
{
    return {tree.uri(relative), std::string(relative)};
}

TEST(WorkspaceIndexPaths, SquirrelFileExtensions)
{
    struct Case
    {
        std::string_view path;
        bool squirrel;
    };

    // The match is case sensitive and looks at the last extension alone: "a.nut.bak" ends in
    // ".bak" and fails. A name that is nothing but ".nut" counts as a file without an extension.
    constexpr Case cases[] = {
        {"/w/a.nut", true},
        {"/w/a.gnut", true},
        {"/w/a.NUT", false},
        {"/w/a.nut.bak", false},
        {"/w/a", false},
        {"/w/.nut", false},
        {"/w/anut", false},
        {"/w/a.nutx", false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(is_squirrel_file(c.path), c.squirrel);
    }
}

TEST(WorkspaceIndexPaths, LyingUnderComparesWholeComponents)
{
    struct Case
    {
        std::string_view path;
        std::string_view directory;
        bool under;
    };

    // A plain prefix test would wrongly put "/a/bc/d.nut" under "/a/b". Dot segments are resolved
    // first, so "/a/b/../c/d.nut" is compared as "/a/c/d.nut" and falls outside. A directory lies
    // under itself, and a trailing slash on it makes no difference.
    constexpr Case cases[] = {
        {"/a/b/c.nut", "/a/b", true},
        {"/a/b/c.nut", "/a/b/", true},
        {"/a/b", "/a/b", true},
        {"/a/bc/d.nut", "/a/b", false},
        {"/a/bc", "/a/b", false},
        {"/a", "/a/b", false},
        {"/a/b/../c/d.nut", "/a/b", false},
        {"/a/./b/d.nut", "/a/b", true},
        {"/c:/a/x.nut", "/c:/a", true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.path) + " under " + std::string(c.directory));
        EXPECT_EQ(is_under(c.path, c.directory), c.under);
    }
}

TEST(WorkspaceIndexRoots, ApiSourceRootsKeepAbsolutePathsSortedOnce)
{
    WorkspaceIndex index;
    using namespace std::string_literals;
    // The `s` suffix keeps the embedded NUL bytes. Without it the last entry would end at the NUL,
    // turn into "/a/lib" and vanish as a duplicate, and the test would no longer show that such
    // paths are refused. Relative paths are dropped too, which leaves two of the eight entries.
    index.set_api_source_roots({"lib", "/z/lib", "/a/lib", "/z/lib", "relative/deeper", "/a/lib", "/\0"s, "/a/lib\0/b"s}
    );
    EXPECT_EQ(index.api_source_roots, (std::vector<fs::path>{"/a/lib", "/z/lib"}));
}

TEST(WorkspaceIndexRoots, FoldersAreAddedOnceAndRemovedByUriText)
{
    WorkspaceIndex index;
    index.set_folders({{"file:///w/a", "a"}});
    index.add_folders({{"file:///w/b", "b"}, {"file:///w/a", "again"}, {"file:///w/b", "twice"}, {"untitled:x", "x"}});
    EXPECT_EQ(
        index.folders, (std::vector<WorkspaceFolder>{{"file:///w/a", "a"}, {"file:///w/b", "b"}, {"untitled:x", "x"}})
    );
    // The names differ from the stored ones on purpose: the URI alone decides what is removed.
    const std::vector<WorkspaceFolder> removed = {{"file:///w/a", "other name"}, {"untitled:x", ""}};
    index.remove_folders(removed);
    EXPECT_EQ(index.folders, (std::vector<WorkspaceFolder>{{"file:///w/b", "b"}}));
}

TEST(WorkspaceIndexScan, IndexesSquirrelFilesOnlyWithoutFollowingLinks)
{
    TempTree tree;
    tree.write("ws/a.nut", "function A() {}\n");
    tree.write("ws/b.gnut", "function B() {}\n");
    tree.write("ws/c.NUT", "function C() {}\n");
    tree.write("ws/d.nut.bak", "function D() {}\n");
    tree.write("ws/deep/er/e.nut", "function E() {}\n");
    // The byte E9 followed by a quote is not valid UTF-8, so this file has the right extension and
    // is still left out of the index.
    tree.write("ws/latin1.nut", "local s = \"caf\xE9\"\n");
    tree.write("outside/linked/f.nut", "function F() {}\n");
    // This manifest can be reached from the workspace through the directory link alone. If the
    // scan followed the link, `manifests` and `scripts` would not be empty below.
    tree.write("outside/linked/mod.json", R"({"Scripts": [{"Path": "g.nut", "RunOn": "UI"}]})");
    tree.write("outside/lone.nut", "function Lone() {}\n");
    fs::create_directory_symlink(tree.path("outside/linked"), tree.path("ws/dirlink"));
    fs::create_symlink(tree.path("outside/lone.nut"), tree.path("ws/filelink.nut"));
    // A pipe named like a script must neither block the scan nor be indexed.
    ASSERT_EQ(::mkfifo(tree.path("ws/pipe.nut").c_str(), 0600), 0);
    // A directory can carry a script's extension, so the name is not enough to index an entry.
    tree.make_directory("ws/dir.nut");

    WorkspaceIndex index;
    index.set_folders({folder_of(tree, "ws")});
    // The three are a.nut, b.gnut and deep/er/e.nut. The others fail by extension, encoding, link
    // or file type.
    EXPECT_EQ(index.scan(), 3U);
    EXPECT_EQ(
        keys(index),
        (std::vector<std::string>{tree.uri("ws/a.nut"), tree.uri("ws/b.gnut"), tree.uri("ws/deep/er/e.nut")})
    );
    EXPECT_TRUE(index.manifests.empty());
    EXPECT_TRUE(index.scripts.empty());

    const IndexedFile* a = index.file(tree.uri("ws/a.nut"));
    // Stops the test here if the entry is missing, since the lines below dereference the pointer.
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->text, "function A() {}\n");
    ASSERT_EQ(a->symbols->size(), 1U);
    EXPECT_EQ((*a->symbols)[0].name, "A");
    EXPECT_FALSE(a->semantic->declarations_named("A").empty());
}

TEST(WorkspaceIndexScan, UnlistableDirectoryContributesNothingAndSiblingsStillCount)
{
    TempTree tree;
    tree.write("ws/a/x.nut", "");
    tree.write("ws/b/hidden.nut", "");
    tree.write("ws/c/y.nut", "");
    // With no permissions at all the directory cannot be listed. The scan has to step over it and
    // go on to "ws/c", not end at the error.
    fs::permissions(tree.path("ws/b"), fs::perms::none);
    // Permissions do not stop the superuser from listing a directory: the scan runs as a user they bind.
    const std::string found = tarnwick_testing::run_unprivileged(
        [&]
        {
            // The index is built and scanned inside the callback, so that the directory reads
            // happen under the restricted user. The outcome is packed into one string, the count
            // followed by the keys, because that is what the callback hands back.
            WorkspaceIndex index;
            index.set_folders({folder_of(tree, "ws")});
            const std::size_t count = index.scan();
            std::string text = std::to_string(count);
            for (const std::string& key : keys(index))
            {
                text += " " + key;
            }
            return text;
        }
    );
    // Access is given back before the tree goes out of scope, as its contents must be listed again
    // to be removed.
    fs::permissions(tree.path("ws/b"), fs::perms::owner_all);
    EXPECT_EQ(found, "2 " + tree.uri("ws/a/x.nut") + " " + tree.uri("ws/c/y.nut"));
}

TEST(WorkspaceIndexScan, FolderWithoutPathAndMissingFolderFindNothing)
{
    TempTree tree;
    WorkspaceIndex index;
    // The first folder has no path to walk and the second names a directory that does not exist.
    // Neither is an error: the scan ends normally with a count of zero.
    index.set_folders({{"untitled:folder", "u"}, {tree.uri("missing"), "missing"}});
    EXPECT_EQ(index.scan(), 0U);
}

TEST(WorkspaceIndexScan, RescanDropsDeletedFilesAndKeepsDocumentsOutsideEveryRoot)
{
    TempTree tree;
    tree.write("ws/keep.nut", "function Keep() {}\n");
    tree.write("ws/gone.nut", "function Gone() {}\n");
    tree.write("elsewhere/open.nut", "function Open() {}\n");
    WorkspaceIndex index;
    index.set_folders({folder_of(tree, "ws")});
    EXPECT_EQ(index.scan(), 2U);

    // Both documents lie outside the one folder, so the second scan cannot find them on disk. It
    // has to keep them as they are, including the "edited" text that differs from the saved file.
    index.insert(tree.uri("elsewhere/open.nut"), IndexedFile::from_analysis("edited", analyze_document("edited")));
    index.insert("untitled:Untitled-1", IndexedFile::from_analysis("", analyze_document("")));
    // An unsaved copy of a file under the folder: the scan puts the saved content back.
    index.insert(tree.uri("ws/keep.nut"), IndexedFile::from_analysis("unsaved", analyze_document("unsaved")));
    fs::remove(tree.path("ws/gone.nut"));
    tree.write("ws/new.gnut", "function New() {}\n");

    // The count is the size of the whole index after the scan, not the number of files read:
    // keep.nut and new.gnut from disk plus the two kept documents make 4.
    EXPECT_EQ(index.scan(), 4U);
    EXPECT_EQ(
        keys(index),
        (std::vector<std::string>{
            tree.uri("elsewhere/open.nut"), tree.uri("ws/keep.nut"), tree.uri("ws/new.gnut"), "untitled:Untitled-1"})
    );
    EXPECT_EQ(index.file(tree.uri("ws/keep.nut"))->text, "function Keep() {}\n");
    EXPECT_EQ(index.file(tree.uri("elsewhere/open.nut"))->text, "edited");
}

TEST(WorkspaceIndexScan, RemovingAFolderDropsItsFilesAndManifestsUntilAnApiRootRefindsThem)
{
    TempTree tree;
    tree.write("lib/shared/s.nut", "function S() {}\n");
    tree.write("lib/shared/mod.json", R"({"Scripts": [{"Path": "t.nut"}]})");
    tree.write("ws/w.nut", "function W() {}\n");
    tree.write("outside/o.nut", "");
    WorkspaceIndex index;
    // "lib/shared" is both a workspace folder and part of the API root "lib". While the folder is
    // listed it takes precedence, so s.nut is not an API file.
    index.set_folders({folder_of(tree, "lib/shared"), folder_of(tree, "ws")});
    index.set_api_source_roots({tree.path("lib")});
    EXPECT_EQ(index.scan(), 2U);
    EXPECT_FALSE(index.is_api_file(tree.uri("lib/shared/s.nut")));
    index.insert(tree.uri("outside/o.nut"), IndexedFile::from_analysis("", analyze_document("")));

    const std::vector<WorkspaceFolder> removed = {folder_of(tree, "lib/shared")};
    index.remove_folders(removed);
    // Removal takes effect at once, without a scan. s.nut goes although the API root still covers
    // it, while o.nut, which was under no folder, stays.
    EXPECT_EQ(keys(index), (std::vector<std::string>{tree.uri("outside/o.nut"), tree.uri("ws/w.nut")}));
    EXPECT_TRUE(index.manifests.empty());
    EXPECT_TRUE(index.scripts.empty());
    EXPECT_TRUE(index.api_manifests.empty());

    // The scan finds s.nut again through the root "lib", this time as an API file, and its
    // manifest likewise. With w.nut and the kept o.nut that makes 3.
    EXPECT_EQ(index.scan(), 3U);
    EXPECT_TRUE(index.is_api_file(tree.uri("lib/shared/s.nut")));
    EXPECT_TRUE(index.api_manifests.contains(tree.uri("lib/shared/mod.json")));
}

TEST(WorkspaceIndexApi, ApiFilesLieUnderARootAndUnderNoFolder)
{
    TempTree tree;
    tree.write("lib/api.nut", "function Api() {}\n");
    tree.write("lib/inner/ws/own.nut", "function Own() {}\n");
    tree.write("libx/near.nut", "function Near() {}\n");
    WorkspaceIndex index;
    // The folder sits deep inside the API root, so own.nut is covered by both and must count as
    // workspace code. The second folder has no path and must not disturb the comparison.
    index.set_folders({folder_of(tree, "lib/inner/ws"), {"untitled:folder", "u"}});
    // The second root does not exist and adds nothing. near.nut also checks that "libx" is not
    // taken as lying under "lib".
    index.set_api_source_roots({tree.path("lib"), tree.path("libx") / "missing"});
    EXPECT_EQ(index.scan(), 2U);
    EXPECT_EQ(index.api_files, (UriSet{tree.uri("lib/api.nut")}));
    EXPECT_TRUE(index.is_api_uri(tree.uri("lib/api.nut")));
    EXPECT_FALSE(index.is_api_uri(tree.uri("lib/inner/ws/own.nut")));
    EXPECT_FALSE(index.is_api_uri(tree.uri("libx/near.nut")));
    EXPECT_FALSE(index.is_api_uri("untitled:lib/api.nut"));

    // Membership follows the folders as they were at the last insert.
    index.add_folders({folder_of(tree, "lib")});
    // `is_api_uri` works from the present folders, so it changes as soon as "lib" is added.
    // `is_api_file` answers from the stored set and stays true until the entry is inserted again.
    EXPECT_FALSE(index.is_api_uri(tree.uri("lib/api.nut")));
    EXPECT_TRUE(index.is_api_file(tree.uri("lib/api.nut")));
    // Reads the same file back and inserts it unchanged. The insert alone makes the index decide
    // membership anew.
    index.insert(tree.uri("lib/api.nut"), *IndexedFile::read(tree.uri("lib/api.nut")));
    EXPECT_FALSE(index.is_api_file(tree.uri("lib/api.nut")));

    index.remove(tree.uri("lib/inner/ws/own.nut"));
    EXPECT_EQ(index.file(tree.uri("lib/inner/ws/own.nut")), nullptr);
}

TEST(WorkspaceIndexRead, ReadFailsWithoutAPathOrReadableUtf8Text)
{
    TempTree tree;
    tree.write("ok.nut", "function Ok() {}\n");
    // C3 opens a two-byte UTF-8 sequence, but 28 cannot continue it, so the text is rejected as a
    // whole.
    tree.write("bad.nut", "local s = \"\xC3\x28\"\n");
    tree.make_directory("dir.nut");
    ASSERT_EQ(::mkfifo(tree.path("pipe.nut").c_str(), 0600), 0);
    fs::create_symlink(tree.path("ok.nut"), tree.path("link.nut"));
    EXPECT_TRUE(IndexedFile::read(tree.uri("ok.nut")).has_value());
    // Reading one URI follows a link, unlike `scan`, which skips links.
    EXPECT_TRUE(IndexedFile::read(tree.uri("link.nut")).has_value());
    // A pipe would block the reader until something writes to it.
    EXPECT_FALSE(IndexedFile::read(tree.uri("pipe.nut")).has_value());
    EXPECT_FALSE(IndexedFile::read(tree.uri("bad.nut")).has_value());
    EXPECT_FALSE(IndexedFile::read(tree.uri("missing.nut")).has_value());
    EXPECT_FALSE(IndexedFile::read(tree.uri("dir.nut")).has_value());
    EXPECT_FALSE(IndexedFile::read("untitled:Untitled-1").has_value());
    // A URI with a remote host has no local path, so there is nothing to open.
    EXPECT_FALSE(IndexedFile::read("file://server/share/a.nut").has_value());
}

TEST(WorkspaceIndexManifests, LaterManifestsWinAndApiManifestsWinOverWorkspaceOnes)
{
    TempTree tree;
    // Script paths start from "mod/scripts/vscripts" beside the manifest. From
    // "ws/m1/mod/scripts/vscripts" four steps up lead to "ws", which gives "ws/shared.nut". No
    // such file is written: a script entry does not need one.
    tree.write(
        "ws/m1/mod.json", R"({"LoadPriority": 1, "Scripts": [{"Path": "../../../../shared.nut", "RunOn": "SERVER"}]})"
    );
    // The second path uses backslashes, which count as separators. Five steps up from
    // "ws/m2/mod/scripts/vscripts" reach the tree's root, so it names the same y.nut as the API
    // manifest and the two compete for it.
    tree.write(
        "ws/m2/mod.json",
        R"({"LoadPriority": 2, "Scripts": [{"Path": "x.nut", "RunOn": "CLIENT"}, {"Path": "..\\..\\..\\..\\..\\lib\\api\\mod\\scripts\\vscripts\\y.nut"}]})"
    );
    tree.write("lib/api/mod.json", R"({"LoadPriority": 9, "Scripts": [{"Path": "y.nut", "RunOn": "UI"}]})");
    tree.write("ws/broken/mod.json", R"({"Scripts": [{"RunOn": "SERVER"}]})");
    tree.write("ws/m2/mod/scripts/vscripts/x.nut", "function X() {}\n");
    tree.write("ws/plain.nut", "");

    WorkspaceIndex index;
    index.set_folders({folder_of(tree, "ws")});
    index.set_api_source_roots({tree.path("lib")});
    index.scan();

    // The broken manifest is counted and its text kept, though its script has no "Path" and adds
    // nothing to `scripts`.
    EXPECT_EQ(index.manifests.size(), 4U);
    EXPECT_EQ(index.manifests.at(tree.uri("ws/broken/mod.json")), R"({"Scripts": [{"RunOn": "SERVER"}]})");
    EXPECT_EQ(index.api_manifests, (UriSet{tree.uri("lib/api/mod.json")}));

    const std::string x = tree.uri("ws/m2/mod/scripts/vscripts/x.nut");
    const std::string y = tree.uri("lib/api/mod/scripts/vscripts/y.nut");
    const std::string shared = tree.uri("ws/shared.nut");
    EXPECT_EQ(index.load_order(x), (std::pair<std::int64_t, std::size_t>{2, 0}));
    EXPECT_EQ(index.file_targets(x), conditional::client);
    // Priority 9 comes from the API manifest. Had the workspace manifest won, the first number
    // would be 2.
    EXPECT_EQ(index.load_order(y), (std::pair<std::int64_t, std::size_t>{9, 0}));
    EXPECT_EQ(index.file_targets(y), conditional::ui);
    // A script path with ".." names the file it leads to.
    EXPECT_EQ(index.file_targets(shared), conditional::server);
    EXPECT_EQ(index.scripts.size(), 3U);

    const std::string plain = tree.uri("ws/plain.nut");
    // A file that no manifest names has no load order, and its code is taken to run on all
    // machines.
    EXPECT_EQ(index.load_order(plain), std::nullopt);
    EXPECT_EQ(index.file_targets(plain), conditional::all_machines);
}

TEST(WorkspaceIndexManifests, RescanReloadsManifestsOnlyAndSkipsLinkedOnes)
{
    TempTree tree;
    tree.write("ws/mod.json", R"({"Scripts": [{"Path": "a.nut", "RunOn": "SERVER"}]})");
    tree.write("ws/mod/scripts/vscripts/a.nut", "function A() {}\n");
    tree.write("other/mod.json", R"({"Scripts": [{"Path": "b.nut"}]})");
    fs::create_directory_symlink(tree.path("other"), tree.path("ws/linked"));

    WorkspaceIndex index;
    index.set_folders({folder_of(tree, "ws")});
    EXPECT_EQ(index.scan(), 1U);
    // The manifest behind the directory link is not loaded, so one remains.
    EXPECT_EQ(index.manifests.size(), 1U);
    const std::string a = tree.uri("ws/mod/scripts/vscripts/a.nut");
    EXPECT_EQ(index.file_targets(a), conditional::server);

    tree.write("ws/mod.json", R"({"Scripts": [{"Path": "a.nut", "RunOn": "CLIENT"}]})");
    // The script is deleted while its manifest is edited. After `rescan_manifests` the new target
    // is visible but the script's entry is still there, which shows that script files are not
    // looked at again.
    fs::remove(tree.path("ws/mod/scripts/vscripts/a.nut"));
    index.rescan_manifests();
    EXPECT_EQ(index.file_targets(a), conditional::client);
    EXPECT_NE(index.file(a), nullptr);

    fs::remove(tree.path("ws/mod.json"));
    index.rescan_manifests();
    // A deleted manifest takes the script data it supplied with it.
    EXPECT_TRUE(index.manifests.empty());
    EXPECT_TRUE(index.scripts.empty());
}

TEST(WorkspaceIndexQueries, SemanticForPrefersTheCurrentDocument)
{
    WorkspaceIndex index;
    index.insert("file:///w/a.nut", IndexedFile::from_analysis("function A() {}", analyze_document("function A() {}")));
    // The checks below compare addresses, not contents, so they tell exactly which document was
    // chosen.
    const semantic::SemanticDocument current = semantic_document("function B() {}");

    EXPECT_EQ(
        index.semantic_for("file:///w/a.nut", std::nullopt, nullptr), index.file("file:///w/a.nut")->semantic.get()
    );
    EXPECT_EQ(index.semantic_for("file:///w/a.nut", "file:///w/a.nut", &current), &current);
    // "%61" is an escaped "a". Both URIs are brought to one spelling before they are compared, so
    // the current document is still recognised.
    EXPECT_EQ(index.semantic_for("file:///w/%61.nut", "file:///w/a.nut", &current), &current);
    EXPECT_EQ(
        index.semantic_for("file:///w/a.nut", "file:///w/b.nut", &current),
        index.file("file:///w/a.nut")->semantic.get()
    );
    // b.nut was never inserted: the current document is returned without needing an entry in the
    // index. With neither an entry nor a current document the result is null.
    EXPECT_EQ(index.semantic_for("file:///w/b.nut", "file:///w/b.nut", &current), &current);
    EXPECT_EQ(index.semantic_for("file:///w/c.nut", std::nullopt, nullptr), nullptr);
}

TEST(WorkspaceIndexQueries, LspRangeConvertsBothOffsets)
{
    const std::string text = "a\n\xC3\xA9x\n";
    const Range range = lsp_range(text, 2, 5);
    EXPECT_EQ(range, (Range{{1, 0}, {1, 2}}));
}

} // namespace
} // namespace tarnwick_lsp::workspace
