/*
 * Checks how type names are resolved over several files: typedefs to the type they stand for,
 * classes to their chain of ancestors, and resolved types to the identities used inside one file.
 * The tables of cases give each workspace as a handful of one-line files, so a declaration can be
 * made to agree or clash with one elsewhere. Clashes and pure cycles must give no answer, while a
 * name that nothing declares stands for itself. The last two tests bound the work spent on cyclic
 * and very long typedef chains.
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

using testing::index_of;
using testing::SourceFile;

using Chain = std::optional<std::vector<std::string>>;

// Resolves with no open document, so the answer rests on the indexed files alone.
std::optional<std::string> nominal_name(const WorkspaceIndex& index, std::string_view name)
{
    return resolve_nominal_type(index, name, no_document, {});
}

TEST(WorkspaceResolveTypes, TypedefsFollowTheirTypesAcrossFiles)
{
    struct Case
    {
        std::string_view name;
        std::vector<SourceFile> files;
        std::string_view asked;
        std::optional<std::string> expected;
    };

    // An empty result means that the declarations give no single answer, while an undeclared name
    // comes back unchanged. That is why T to X in one file and T to Missing in another still
    // clash: Missing is a result of its own, not a gap to be ignored.
    const std::vector<Case> cases = {
        {"typedef to a class of another file",
         {{"file:///w/a.nut", "typedef Foo Bar\n"}, {"file:///w/b.nut", "class Bar {}\n"}},
         "Foo",
         "Bar"},
        {"a class of the typedef's own name makes it unknown",
         {{"file:///w/a.nut", "typedef Foo Bar\n"},
          {"file:///w/b.nut", "class Bar {}\n"},
          {"file:///w/c.nut", "class Foo {}\n"}},
         "Foo",
         std::nullopt},
        {"an undeclared name stands for itself", {{"file:///w/a.nut", "class Bar {}\n"}}, "Missing", "Missing"},
        {"a cycle of two typedefs",
         {{"file:///w/a.nut", "typedef A B\n"}, {"file:///w/b.nut", "typedef B A\n"}},
         "A",
         std::nullopt},
        {"the other name of the cycle",
         {{"file:///w/a.nut", "typedef A B\n"}, {"file:///w/b.nut", "typedef B A\n"}},
         "B",
         std::nullopt},
        {"typedefs that disagree",
         {{"file:///w/a.nut", "typedef T X\n"}, {"file:///w/b.nut", "typedef T Y\n"}},
         "T",
         std::nullopt},
        {"a typedef to an undeclared name still disagrees",
         {{"file:///w/a.nut", "typedef T X\nclass X {}\n"}, {"file:///w/b.nut", "typedef T Missing\n"}},
         "T",
         std::nullopt},
        {"typedefs that agree", {{"file:///w/a.nut", "typedef T X\n"}, {"file:///w/b.nut", "typedef T X\n"}}, "T", "X"},
        {"a chain of typedefs", {{"file:///w/a.nut", "typedef T U\ntypedef U V\n"}}, "T", "V"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(nominal_name(index_of(c.files), c.asked), c.expected);
    }
}

TEST(WorkspaceResolveTypes, OwnerChainsFollowExtendsAcrossFiles)
{
    struct Case
    {
        std::string_view name;
        std::vector<SourceFile> files;
        // The chain may end in an ancestor that nothing declares. The closed form is given only
        // when all of its ancestors are declared, so that no members can be unknown.
        Chain chain;
        Chain closed;
    };

    // Without a declaration of A, the chain C, B, A is still listed but is not closed. When B is
    // declared once with a parent and once without, neither form has an answer. A typedef used as
    // a parent is replaced by its type, so P does not appear between C and A.
    const std::vector<Case> cases = {
        {"three generations in three files",
         {{"file:///w/a.nut", "class C extends B {}\n"},
          {"file:///w/b.nut", "class B extends A {}\n"},
          {"file:///w/c.nut", "class A {}\n"}},
         std::vector<std::string>{"C", "B", "A"},
         std::vector<std::string>{"C", "B", "A"}},
        {"an undeclared ancestor leaves the chain open",
         {{"file:///w/a.nut", "class C extends B {}\n"}, {"file:///w/b.nut", "class B extends A {}\n"}},
         std::vector<std::string>{"C", "B", "A"},
         std::nullopt},
        {"a parent named apart by another declaration",
         {{"file:///w/a.nut", "class C extends B {}\nclass A {}\n"},
          {"file:///w/b.nut", "class B extends A {}\n"},
          {"file:///w/c.nut", "class B {}\n"}},
         std::nullopt,
         std::nullopt},
        {"an extends cycle",
         {{"file:///w/a.nut", "class C extends A {}\n"},
          {"file:///w/b.nut", "class A extends B {}\nclass B extends A {}\n"}},
         std::nullopt,
         std::nullopt},
        {"a parent reached through a typedef",
         {{"file:///w/a.nut", "class C extends P {}\ntypedef P A\n"}, {"file:///w/b.nut", "class A {}\n"}},
         std::vector<std::string>{"C", "A"},
         std::vector<std::string>{"C", "A"}},
        {"a struct closes its chain",
         {{"file:///w/a.nut", "struct C { int x }\n"}},
         std::vector<std::string>{"C"},
         std::vector<std::string>{"C"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const WorkspaceIndex index = index_of(c.files);
        EXPECT_EQ(owner_chain(index, "C", no_document), c.chain);
        EXPECT_EQ(closed_owner_chain(index, nominal_type("C"), no_document), c.closed);
    }
}

TEST(WorkspaceResolveTypes, ResolvedOwnerChainsAndOwnerIdentities)
{
    const WorkspaceIndex index =
        index_of({{"file:///w/a.nut", "class B extends A {}\n"}, {"file:///w/b.nut", "class A {}\n"}});
    // The range need not match a literal in the file: the checks below only carry it through.
    const ResolvedType table = structural_type("file:///w/a.nut", {3, 9});
    // Uses the same file and range as the table above, so the last link of its chain must equal
    // that table.
    const ResolvedType extended = extended_type(nominal_type("B"), "file:///w/a.nut", {3, 9});

    EXPECT_EQ(
        resolved_owner_chain(index, nominal_type("B"), no_document), (std::vector{nominal_type("B"), nominal_type("A")})
    );
    EXPECT_EQ(resolved_owner_chain(index, table, no_document), std::vector{table});
    // The chain of the base comes first, and the table literal is added at the end as a structural
    // type.
    EXPECT_EQ(
        resolved_owner_chain(index, extended, no_document), (std::vector{nominal_type("B"), nominal_type("A"), table})
    );

    // A nominal type has an identity in any file. A structural one is a bare range, which means
    // something only in its own file, so b.nut gets none. An extended type has no single identity,
    // even in the file of its literal.
    EXPECT_EQ(owner_identity("file:///w/b.nut", nominal_type("B")), semantic::nominal("B"));
    EXPECT_EQ(owner_identity("file:///w/a.nut", table), semantic::structural({3, 9}));
    EXPECT_EQ(owner_identity("file:///w/b.nut", table), std::nullopt);
    EXPECT_EQ(owner_identity("file:///w/a.nut", extended), std::nullopt);
}

TEST(WorkspaceResolveTypes, TypeIdentitiesResolveThroughTypedefs)
{
    // Bar is declared nowhere, so the typedef ends at that name.
    const WorkspaceIndex index = index_of({{"file:///w/a.nut", "typedef Foo Bar\n"}});
    EXPECT_EQ(
        resolve_type_identity_with_override(index, "file:///w/a.nut", semantic::nominal("Foo"), no_document),
        nominal_type("Bar")
    );
    EXPECT_EQ(
        resolve_type_identity_with_override(index, "file:///w/a.nut", semantic::structural({1, 4}), no_document),
        structural_type("file:///w/a.nut", {1, 4})
    );
}

// Each name declared twice makes every step of the chain ask twice: without memoising, 2^40 steps.
TEST(WorkspaceResolveTypes, TypedefCyclesOfRepeatedDeclarationsAnswerAtOnce)
{
    constexpr int length = 40;
    std::string first;
    std::string second;
    for (int link = 0; link < length; ++link)
    {
        // The modulo closes the ring: link 39 makes T39 stand for T0.
        const std::string line = "typedef T" + std::to_string(link) + " T" + std::to_string((link + 1) % length) + "\n";
        first += line;
        second += line;
    }
    const WorkspaceIndex cyclic = index_of({{"file:///w/a.nut", first}, {"file:///w/b.nut", second}});
    EXPECT_EQ(nominal_name(cyclic, "T0"), std::nullopt);
    // Enters the ring in the middle, so the answer must not depend on the starting name.
    EXPECT_EQ(nominal_name(cyclic, "T17"), std::nullopt);

    // T39 now leads both back to T0 and on to Bar. The expected answer is Bar, so a branch that
    // only returns to the ring does not count as a disagreement.
    const std::string ending = first + "typedef T39 Bar\nclass Bar {}\n";
    const WorkspaceIndex ended = index_of({{"file:///w/a.nut", ending}, {"file:///w/b.nut", second}});
    EXPECT_EQ(nominal_name(ended, "T0"), "Bar");
}

TEST(WorkspaceResolveTypes, OverlongTypedefChainsStandForNothing)
{
    // Builds the given number of links, from T0 up to a last name that no typedef declares and
    // that therefore stands for itself.
    const auto chain = [](std::size_t length)
    {
        std::string text;
        for (std::size_t link = 0; link < length; ++link)
        {
            text.append("typedef T").append(std::to_string(link)).append(" T").append(std::to_string(link + 1));
            text += '\n';
        }
        return text;
    };
    // The longest chain tested that must still resolve. It has one link fewer than the limit, so
    // its names, counted from T0, are exactly max_typedef_depth.
    const std::string within = chain(max_typedef_depth - 1);
    const std::string last = std::string("T").append(std::to_string(max_typedef_depth - 1));
    EXPECT_EQ(nominal_name(index_of({{"file:///w/a.nut", within}}), "T0"), last);
    // Relies on the limit being well below 1000. If max_typedef_depth were raised above that, T0
    // would resolve to T1000 and this check would fail.
    const std::string beyond = chain(1000);
    EXPECT_EQ(nominal_name(index_of({{"file:///w/a.nut", beyond}}), "T0"), std::nullopt);
}

} // namespace
} // namespace tarnwick_lsp::workspace
