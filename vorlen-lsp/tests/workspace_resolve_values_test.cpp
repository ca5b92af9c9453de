/*
 * Checks which type a value has when its declaration, initialiser, callee or owner may lie in
 * another file. Most cases declare a variable named probe in the main file, index that file beside
 * the others, and ask for the type at the position of probe. The remaining tests cover table
 * literals placed after a call, an edited document that replaces its indexed copy, and the limits
 * on nesting and cycles. An empty result means that no single type is known.
 */
#include "tarnwick_lsp/workspace/resolve.hpp"
#include "workspace_resolve_fixture.hpp"

#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace tarnwick_lsp::workspace
{
namespace
{

using testing::byte_range;
using testing::index_of;
using testing::SourceFile;

constexpr std::string_view main_uri = "file:///w/main.nut";

// The type of the variable `probe` declared in the main file.
std::optional<ResolvedType> probe_type(const WorkspaceIndex& index, std::string_view text)
{
    // The declaration is identified by the range of the first "probe" in the text, so the text
    // must be the one indexed under main_uri.
    const semantic::ValueSource probe{semantic::ValueSource::Declaration{byte_range(text, "probe")}};
    return resolve_value_owner(index, main_uri, probe);
}

TEST(WorkspaceResolveValues, ValuesResolveAcrossFiles)
{
    struct Case
    {
        std::string_view name;
        std::string_view main;
        std::vector<SourceFile> others;
        std::optional<ResolvedType> expected;
    };

    // Both classes are global, so the main file can name them without declaring them.
    const std::string_view classes = "global class A {}\nglobal class C {}\n";
    // A declared type wins over the initialiser: A probe = C() gives A. Several declarations of a
    // global must agree, but one with neither type nor value, such as a plain global var g, does
    // not spoil the answer. Where g is initialised at the same offset in two files, the ranges are
    // equal, so the two values must be kept apart by file. One return of unknown type makes the
    // result of a function unknown, unless the function declares its return type.
    const std::vector<Case> cases = {
        {"a local initialised by constructing a class",
         "local probe = A()\n",
         {{"file:///w/a.nut", classes}},
         nominal_type("A")},
        {"a var initialised by constructing a class",
         "var probe = A()\n",
         {{"file:///w/a.nut", classes}},
         nominal_type("A")},
        {"a local without a tracked value", "local probe\n", {{"file:///w/a.nut", classes}}, std::nullopt},
        {"a var without a tracked value", "var probe\n", {{"file:///w/a.nut", classes}}, std::nullopt},
        {"a declared type", "A probe = C()\n", {{"file:///w/a.nut", classes}}, nominal_type("A")},
        {"a declared type through a typedef",
         "Alias probe\n",
         {{"file:///w/a.nut", classes}, {"file:///w/b.nut", "typedef Alias A\n"}},
         nominal_type("A")},
        {"a global declared alike in two files",
         "local probe = g\n",
         {{"file:///w/a.nut", "global A g\n"}, {"file:///w/b.nut", "global A g\nglobal var g\n"}},
         nominal_type("A")},
        {"a global declared apart in two files",
         "local probe = g\n",
         {{"file:///w/a.nut", "global A g\n"}, {"file:///w/b.nut", "global C g\n"}},
         std::nullopt},
        {"a global initialised apart at the same place in two files",
         "local probe = g\n",
         {{"file:///w/a.nut", "global var g = A()\nglobal class A {}\n"},
          {"file:///w/b.nut", "global var g = C()\nglobal class C {}\n"}},
         std::nullopt},
        {"a global initialised alike at the same place in two files",
         "local probe = g\n",
         {{"file:///w/a.nut", "global var g = A()\nglobal class A {}\n"},
          {"file:///w/b.nut", "global var g = A()\nglobal class C {}\n"}},
         nominal_type("A")},
        {"a function whose returns agree",
         "local probe = make(1)\n",
         {{"file:///w/a.nut",
           "class A {}\nglobal function make\nfunction make(x) { if (x) return A()\n return A() }\n"}},
         nominal_type("A")},
        {"a function with an unknown return",
         "local probe = make(1)\n",
         {{"file:///w/a.nut",
           "global class A {}\nglobal function make\nfunction make(x) { if (x) return A()\n return x }\n"}},
         std::nullopt},
        {"a declared return type",
         "local probe = make()\n",
         {{"file:///w/a.nut", "global class A {}\nglobal function make\nA function make() { return null }\n"}},
         nominal_type("A")},
        {"a method's result through its owner",
         "local a = A()\nlocal probe = a.make()\n",
         {{"file:///w/a.nut", "global class A { function make() { return C() } }\nglobal class C {}\n"}},
         nominal_type("C")},
        {"an inherited method's result",
         "local b = B()\nlocal probe = b.make()\n",
         {{"file:///w/a.nut",
           "global class A { function make() { return C() } }\nglobal class C {}\nglobal class B extends A {}\n"}},
         nominal_type("C")},
        {"a struct field's declared type",
         "S s\nlocal probe = s.next\n",
         {{"file:///w/a.nut", "global struct S { A next }\nglobal class A {}\n"}},
         nominal_type("A")},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The case is const, so its list is copied before the main file is added.
        std::vector<SourceFile> files = c.others;
        files.push_back({main_uri, c.main});
        EXPECT_EQ(probe_type(index_of(files), c.main), c.expected);
    }
}

TEST(WorkspaceResolveValues, TableLiteralsOnCallResultsExtendTheirBase)
{
    // Nothing is known of the call's result, so the literal alone makes up the type.
    const std::string_view unknown_base = "local probe = unknown() { extra = 1 }\n";
    EXPECT_EQ(
        probe_type(index_of({{main_uri, unknown_base}}), unknown_base),
        structural_type(std::string(main_uri), byte_range(unknown_base, "{ extra = 1 }"))
    );

    // Here the call gives an A, so the type keeps both parts: the class as its base and the
    // literal as the extension.
    const std::string_view known_base = "local probe = A() { extra = 1 }\n";
    EXPECT_EQ(
        probe_type(index_of({{main_uri, known_base}, {"file:///w/a.nut", "global class A {}\n"}}), known_base),
        extended_type(nominal_type("A"), std::string(main_uri), byte_range(known_base, "{ extra = 1 }"))
    );
}

TEST(WorkspaceResolveValues, TheCurrentDocumentStandsInForItsIndexedCopy)
{
    // The indexed copy says C and the edited text says A. The probe has the same byte range in
    // both, so reading the stale copy would give a plausible but wrong C instead of no answer.
    const WorkspaceIndex index =
        index_of({{main_uri, "local probe = C()\n"}, {"file:///w/a.nut", "global class A {}\nglobal class C {}\n"}});
    const std::string_view edited = "local probe = A()\n";
    const semantic::SemanticDocument model = semantic_document(edited);
    const semantic::ValueSource probe{semantic::ValueSource::Declaration{byte_range(edited, "probe")}};
    // Class A itself is declared in a.nut, so the lookup still needs the index for everything
    // outside the edited document.
    EXPECT_EQ(
        resolve_value_owner_in(index, main_uri, model, probe, current_document(main_uri, model), 0), nominal_type("A")
    );
}

// A chain of `next` fields, `nesting` deep, on the global `root`.
semantic::ValueSource nested_next(std::size_t nesting)
{
    semantic::ValueSource value{semantic::ValueSource::Global{semantic::InternedName("root")}};
    for (std::size_t level = 0; level < nesting; ++level)
    {
        // Wraps the value built so far as the owner of one more field: a nesting of 2 stands for
        // root.next.next.
        value = semantic::member_of(semantic::InternedName("next"), value);
    }
    return value;
}

TEST(WorkspaceResolveValues, ValuesResolvedThirtyTwoLevelsDownAreUnknown)
{
    const std::string_view text = "global struct S { S next }\nglobal S root\n";
    const WorkspaceIndex index = index_of({{main_uri, text}});
    // Refers into the index, which must therefore outlive it.
    const semantic::SemanticDocument& model = *index.file(main_uri)->semantic;
    // The value itself is at level 0 and each owner one level further down. With 31 fields root is
    // reached at level 31, the last one allowed, and with 32 it would be at level 32.
    EXPECT_EQ(resolve_value_owner_in(index, main_uri, model, nested_next(31), no_document, 0), nominal_type("S"));
    EXPECT_EQ(resolve_value_owner_in(index, main_uri, model, nested_next(32), no_document, 0), std::nullopt);
    // The last argument is the starting level. From 31, a single field already puts root at level
    // 32, while root on its own still resolves.
    EXPECT_EQ(resolve_value_owner_in(index, main_uri, model, nested_next(1), no_document, 31), std::nullopt);
    EXPECT_EQ(resolve_value_owner_in(index, main_uri, model, nested_next(0), no_document, 31), nominal_type("S"));
}

// Each alias declared twice doubles the candidates at every level: without memoising, 2^32 steps.
TEST(WorkspaceResolveValues, AliasCyclesOfRepeatedDeclarationsAnswerAtOnce)
{
    // a stands for c and c for a, so no value in the ring ever reaches a type.
    const WorkspaceIndex index = index_of({
        {"file:///w/a.nut", "global var a = c\nglobal var a = c\n"},
        {"file:///w/b.nut", "global var c = a\nglobal var c = a\n"},
        {main_uri, "local probe = a\n"},
    });
    EXPECT_EQ(probe_type(index, "local probe = a\n"), std::nullopt);
    // Enters the ring at the other name, directly as a global and without a probe.
    EXPECT_EQ(
        resolve_value_owner(
            index, "file:///w/a.nut", semantic::ValueSource{semantic::ValueSource::Global{semantic::InternedName("c")}}
        ),
        std::nullopt
    );
}

} // namespace
} // namespace tarnwick_lsp::workspace
