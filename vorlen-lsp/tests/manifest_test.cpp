/*
 * Tests manifests at two levels. Text goes through parse_manifest, whose result is flattened into
 * a comparable struct, or into nullopt when the text is refused. Files go through read_manifest,
 * which adds what depends on the location and order of the scripts: full paths, list positions and
 * machine targets. At that level a failure shows as an empty list, not as nullopt.
 */
#include "tarnwick_lsp/manifest.hpp"
#include "tarnwick_testing/temp_folder.hpp"

#include <cstdint>
#include <filesystem>
#include <gtest/gtest.h>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace
{

namespace manifest = tarnwick_lsp::manifest;
namespace fs = std::filesystem;
using tarnwick_lsp::conditional::VmTargets;

// The macro has to be a string literal supplied by the build. The files below this folder are only
// read, while tests that write use the temporary folder of ManifestFiles.
const fs::path data_dir = fs::path(TARNWICK_TEST_DATA_DIR) / "manifest";

// A manifest's fields written out: the load priority and each script's path and condition.
struct Written
{
    std::int64_t load_priority = 0;
    std::vector<std::pair<std::string, std::optional<std::string>>> scripts;

    // Scripts compare in order, so a parser that returned the right scripts in another order would
    // fail.
    friend bool operator==(const Written&, const Written&) = default;
};

// Gives nullopt only when parse_manifest refuses the text. An accepted manifest without fields
// gives a Written with priority 0 and no scripts, which keeps "empty" and "refused" apart in the
// tables below.
std::optional<Written> written(std::string_view text)
{
    const std::optional<manifest::Manifest> parsed = manifest::parse_manifest(text);
    if (!parsed)
    {
        return std::nullopt;
    }
    Written result{parsed->load_priority, {}};
    for (const manifest::ManifestScript& script : parsed->scripts)
    {
        result.scripts.emplace_back(script.path, script.run_on);
    }
    return result;
}

// Puts the brackets under a key the manifest doesn't know, so the value has to be skipped, not
// stored. For depth 2 the text is {"Deep": [[]]}. At 100,000 levels, a parser that calls itself
// once per level risks running out of stack.
std::string nested(std::size_t depth)
{
    return "{\"Deep\": " + std::string(depth, '[') + std::string(depth, ']') + "}";
}

TEST(ParseManifest, ReadsObjectsAndArraysOfFields)
{
    struct Case
    {
        std::string_view name;
        std::string text;
        Written expected;
    };

    const Case cases[] = {
        {"empty object", "{}", {}},
        {"empty scripts", R"({"Scripts": []})", {}},
        {"white space around", " \n{}\r\n\t ", {}},
        {"negative priority", R"({"LoadPriority": -3, "Scripts": [{"Path": "a.nut"}]})", {-3, {{"a.nut", {}}}}},
        {"largest priority",
         R"({"LoadPriority": 9223372036854775807})",
         {std::numeric_limits<std::int64_t>::max(), {}}},
        {"smallest priority",
         R"({"LoadPriority": -9223372036854775808})",
         {std::numeric_limits<std::int64_t>::min(), {}}},
        {"conditions",
         R"({"Scripts": [{"Path": "a.nut", "RunOn": "UI"}, {"Path": "b.nut", "RunOn": null}]})",
         {0, {{"a.nut", "UI"}, {"b.nut", {}}}}},
        {"scripts as arrays",
         R"({"Scripts": [["a.nut", "UI"], ["b.nut", null]]})",
         {0, {{"a.nut", "UI"}, {"b.nut", {}}}}},
        {"manifest as an empty array", "[]", {}},
        {"manifest as an array of the priority", "[4]", {4, {}}},
        {"manifest as an array of both fields", R"([4, [{"Path": "a.nut"}]])", {4, {{"a.nut", {}}}}},
        {"unknown keys",
         R"({"Name": {"x": [1, 2]}, "Version": "1", "Scripts": [{"Path": "a.nut", "Version": 1}]})",
         {0, {{"a.nut", {}}}}},
        {"escaped key", R"({"Scripts": [{"\u0050ath": "a.nut"}]})", {0, {{"a.nut", {}}}}},
        {"one key in sibling objects",
         R"({"Scripts": [{"Path": "a.nut"}, {"Path": "b.nut"}]})",
         {0, {{"a.nut", {}}, {"b.nut", {}}}}},
        {"one key at two depths", R"({"Path": 1, "Scripts": [{"Path": "a.nut"}]})", {0, {{"a.nut", {}}}}},
        {"deeply nested unknown value", nested(100'000), {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(written(c.text), std::optional<Written>(c.expected));
    }
}

TEST(ParseManifest, RefusesTextsThatAreNoManifest)
{
    struct Case
    {
        std::string_view name;
        std::string text;
    };

    const Case cases[] = {
        {"empty text", ""},
        {"white space", " \n"},
        {"unclosed object", "{"},
        {"trailing comma", R"({"Scripts": [],})"},
        {"comment", "// mod\n{}"},
        {"second value", "{} {}"},
        {"trailing text", "{}x"},
        {"byte-order mark", "\xEF\xBB\xBF{}"},
        {"invalid UTF-8 in a string", "{\"Name\": \"\xFF\"}"},
        {"invalid UTF-8 outside strings", "{}\xFF"},
        {"priority as a string", R"({"LoadPriority": "5"})"},
        {"priority with a fraction", R"({"LoadPriority": 1.5})"},
        {"priority written as a float", R"({"LoadPriority": 5.0})"},
        {"priority with an exponent", R"({"LoadPriority": 1e2})"},
        {"priority beyond 64 bits", R"({"LoadPriority": 9223372036854775808})"},
        {"null priority", R"({"LoadPriority": null})"},
        {"boolean priority", R"({"LoadPriority": true})"},
        {"null scripts", R"({"Scripts": null})"},
        {"scripts as an object", R"({"Scripts": {}})"},
        {"script without a path", R"({"Scripts": [{}]})"},
        {"script with a numeric path", R"({"Scripts": [{"Path": 5}]})"},
        {"script with a numeric condition", R"({"Scripts": [{"Path": "a.nut", "RunOn": 1}]})"},
        {"script as a string", R"({"Scripts": ["a.nut"]})"},
        {"script array without its condition", R"({"Scripts": [["a.nut"]]})"},
        {"script array too long", R"({"Scripts": [["a.nut", "UI", 1]]})"},
        {"script array with a numeric path", R"({"Scripts": [[5, "UI"]]})"},
        {"manifest array too long", "[1, [], 2]"},
        {"manifest array of the wrong type", R"(["x"])"},
        {"number", "5"},
        {"string", R"("text")"},
        {"null", "null"},
        {"repeated priority", R"({"LoadPriority": 1, "LoadPriority": 2})"},
        {"repeated path", R"({"Scripts": [{"Path": "a.nut", "Path": "b.nut"}]})"},
        {"repeated unknown key", R"({"Name": 1, "Name": 2})"},
        {"repeated key in an unknown value", R"({"X": [{"a": 1, "a": 2}]})"},
        {"repeated key once escaped", R"({"Scripts": [{"Path": "a.nut", "\u0050ath": "b.nut"}]})"},
        {"unclosed deep nesting", std::string(100'000, '[')},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(written(c.text), std::nullopt);
    }
}

// A fresh directory per test.
class ManifestFiles : public testing::Test
{
protected:
    // Returns the path of the written mod.json, ready for read_manifest. The subdirectory acts as
    // the mod's own folder, from which script paths are resolved.
    fs::path write(std::string_view subdir, std::string_view text) const
    {
        return folder_.write(fs::path(subdir) / "mod.json", text);
    }

    tarnwick_testing::TempFolder folder_{"tarnwick_manifest"};
    // Bound from folder_, so it must stay declared after it: members are initialized in order of
    // declaration.
    const fs::path& dir_ = folder_.path();
};

// Paths resolve against mod/scripts/vscripts beside the manifest, whether or not the script
// exists; no a/b.nut is written here. The entry holds the priority, the script's place in the list
// and its targets.
TEST_F(ManifestFiles, JoinsScriptPathsOntoTheVscriptsDirectory)
{
    const fs::path path = write("D", R"({"LoadPriority": 5, "Scripts": [{"Path": "a/b.nut", "RunOn": "SERVER"}]})");
    const std::vector<manifest::ListedScript> scripts = manifest::read_manifest(path);
    ASSERT_EQ(scripts.size(), 1U);
    EXPECT_EQ(scripts[0].path, dir_ / "D" / "mod" / "scripts" / "vscripts" / "a" / "b.nut");
    EXPECT_EQ(scripts[0].entry, (manifest::ScriptEntry{5, 0, VmTargets{1}}));
}

TEST_F(ManifestFiles, TurnsRunOnIntoMachineTargets)
{
    struct Case
    {
        std::string_view run_on;
        std::uint8_t targets;
    };

    // The targets are bits: SERVER is 1, CLIENT 2 and UI 4. "CLIENT || UI" gives 2 + 4 = 6, "!UI"
    // gives 7 - 4 = 3, and "SERVER && CLIENT" gives 0 because no machine is both. A condition that
    // is absent, empty or malformed gives 7, every machine, and so does "MP", which names none of
    // the three. The quotes belong to the values so that null can be inserted bare.
    constexpr Case cases[] = {
        {R"("CLIENT || UI")", 6},
        {R"("SERVER && CLIENT")", 0},
        {R"("MP")", 7},
        {R"("SERVER &&")", 7},
        {R"("SERVER // comment")", 7},
        {R"("")", 7},
        {"null", 7},
        {R"("!UI")", 3},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.run_on);
        // Each case writes to the same path, so it must be read before the next one is written.
        const fs::path path =
            write("run_on", R"({"Scripts": [{"Path": "a.nut", "RunOn": )" + std::string(c.run_on) + "}]}");
        const std::vector<manifest::ListedScript> scripts = manifest::read_manifest(path);
        ASSERT_EQ(scripts.size(), 1U);
        EXPECT_EQ(scripts[0].entry.targets, VmTargets{c.targets});
    }
}

TEST_F(ManifestFiles, TreatsBackslashesAsSeparators)
{
    const auto forward = manifest::read_manifest(write("forward", R"({"Scripts": [{"Path": "a/b/c.nut"}]})"));
    const auto backward = manifest::read_manifest(write("backward", R"({"Scripts": [{"Path": "a\\b\\c.nut"}]})"));
    ASSERT_EQ(forward.size(), 1U);
    ASSERT_EQ(backward.size(), 1U);
    // The two manifests lie in different folders, so only the parts below each folder can be
    // equal. In the JSON text "\\" stands for one backslash, which makes the second path
    // a\b\c.nut.
    EXPECT_EQ(
        forward[0].path.lexically_relative(dir_ / "forward"), backward[0].path.lexically_relative(dir_ / "backward")
    );
    EXPECT_EQ(forward[0].entry, backward[0].entry);
}

TEST_F(ManifestFiles, ListsNothingForAManifestThatCannotBeRead)
{
    // A missing file, a directory, an empty path and malformed JSON all end in an empty list,
    // without an exception reaching the caller.
    EXPECT_TRUE(manifest::read_manifest(dir_ / "missing" / "mod.json").empty());
    EXPECT_TRUE(manifest::read_manifest(dir_).empty());
    EXPECT_TRUE(manifest::read_manifest("").empty());
    EXPECT_TRUE(manifest::read_manifest(write("broken", R"({"Scripts": [{"Path": "a.nut"},]})")).empty());
}

TEST(ReadManifest, ReadsAModManifestWithEveryKindOfEntry)
{
    const fs::path path = data_dir / "example" / "mod.json";
    const fs::path base = data_dir / "example" / "mod" / "scripts" / "vscripts";
    const std::vector<manifest::ListedScript> scripts = manifest::read_manifest(path);
    // The second number counts up in list order while the priority 5 is shared by all four. Target
    // 3 is SERVER and CLIENT together, 1 + 2.
    const std::vector<std::pair<fs::path, manifest::ScriptEntry>> expected = {
        {base / "sh_example.gnut", {5, 0, VmTargets{3}}},
        {base / "mp" / "example_server.nut", {5, 1, VmTargets{1}}},
        {base / "ui" / "example_menu.nut", {5, 2, VmTargets{4}}},
        {base / "example_any.nut", {5, 3, VmTargets{7}}},
    };
    // Must be fatal, since the loop indexes expected by the size of scripts.
    ASSERT_EQ(scripts.size(), expected.size());
    for (std::size_t i = 0; i < scripts.size(); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(scripts[i].path, expected[i].first);
        EXPECT_EQ(scripts[i].entry, expected[i].second);
    }
}

// Reading from disk doesn't strip the mark either, in line with parse_manifest refusing the same
// three bytes before "{}".
TEST(ReadManifest, ListsNothingForAManifestWithAByteOrderMark)
{
    EXPECT_TRUE(manifest::read_manifest(data_dir / "bom" / "mod.json").empty());
}

} // namespace
