/*
 * Checks the workspace-wide queries against small indexes built in memory from a few lines of
 * script text. A test indexes its texts with index_of and computes the expected positions from
 * those same texts with range_of, so editing a source string moves both sides together. The
 * queries for globals go by name, those for members start from a resolved type, and those for
 * calls take a callee out of a document's own model. One group compares the reduced model held by
 * the index with a full analysis of the same text.
 */
#include "tarnwick_lsp/workspace/queries.hpp"
#include "workspace_resolve_fixture.hpp"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace tarnwick_lsp::workspace
{
namespace
{

using semantic::DeclarationKind;
using testing::byte_range;
using testing::index_of;
using testing::range_of;

// Joins each member's name with the file that declares it, so one comparison checks the order, the
// absence of duplicates and which file's declaration was chosen.
std::vector<std::string> names_of(const std::vector<WorkspaceMember>& members)
{
    std::vector<std::string> names;
    for (const WorkspaceMember& member : members)
    {
        names.push_back(member.name + "@" + member.uri);
    }
    return names;
}

TEST(WorkspaceQueryGlobals, DefinitionsFollowLoadOrderAndTargets)
{
    // The text names Fx twice, first in the global line and then in the function itself. Both
    // count as declarations, so each file holding this text adds two results.
    const std::string_view listed = "global function Fx\nfunction Fx() {}\n";
    const std::string_view server_only = "#if SERVER\nglobal function Fx\n#endif\n";
    // The index is not const because the script entries are written after the files have been
    // inserted.
    WorkspaceIndex index = index_of({
        {"file:///w/listed.nut", listed},
        {"file:///w/unlisted.nut", listed},
        {"file:///w/server.nut", server_only},
    });
    // Only two of the three files get a script entry. unlisted.nut is left without one to show
    // where such a file lands in the results and that it is still searched.
    index.scripts["file:///w/listed.nut"] = {1, 0, conditional::all_machines};
    // This entry says client while the declaration sits inside #if SERVER. The two share no
    // machine, so the declaration in server.nut ends up with no_machines.
    index.scripts["file:///w/server.nut"] = {0, 0, conditional::client};

    // The file without a script entry comes first and listed.nut after it, although listed.nut was
    // inserted earlier. Within one file the declarations keep their text order. server.nut is
    // absent because its declaration reaches no machine.
    const std::vector<Location> expected = {
        {"file:///w/unlisted.nut", range_of(listed, "Fx")},
        {"file:///w/unlisted.nut", range_of(listed, "Fx", 1)},
        {"file:///w/listed.nut", range_of(listed, "Fx")},
        {"file:///w/listed.nut", range_of(listed, "Fx", 1)},
    };
    EXPECT_EQ(definitions(index, "Fx", conditional::all_machines), expected);
    // Asking for the server alone still gives four: two from listed.nut, which runs on all
    // machines, and two from unlisted.nut. The one in server.nut stays out, since its script entry
    // allows only the client.
    EXPECT_EQ(definitions(index, "Fx", conditional::server).size(), 4U);
    EXPECT_TRUE(definitions(index, "g", conditional::all_machines).empty());

    // This query takes no targets, so it also returns the declaration that reaches no machine: 2
    // from listed.nut, 1 from server.nut and 2 from unlisted.nut make 5. Here the files come in
    // the order of their URIs, not in the order definitions uses.
    const std::vector<WorkspaceDeclaration> declared = global_declarations(index, "Fx");
    // Must be an ASSERT, because the lines below index up to declared[4].
    ASSERT_EQ(declared.size(), 5U);
    EXPECT_EQ(declared[0].uri, "file:///w/listed.nut");
    EXPECT_EQ(declared[2].uri, "file:///w/server.nut");
    EXPECT_EQ(declared[2].targets, conditional::no_machines);
    EXPECT_EQ(declared[2].detail, declared[0].detail);
    EXPECT_EQ(declared[4].uri, "file:///w/unlisted.nut");
    EXPECT_EQ(declared[4].range, range_of(listed, "Fx", 1));
}

TEST(WorkspaceQueryGlobals, KindsAndOccurrences)
{
    const std::string_view declares = "global function Fx\nfunction Fx() {}\nglobal var Vx = 1\n";
    // Vx occurs three times here: match 0 is the local's declaration, match 1 its use and match 2
    // the name after the colons. The last test on Vx below relies on that numbering.
    const std::string_view uses = "Fx()\nfunction g() { local Vx = 2\nVx\n::Vx }\n";
    const WorkspaceIndex index = index_of({{"file:///w/a.nut", declares}, {"file:///w/b.nut", uses}});
    EXPECT_EQ(global_declaration_kind(index, "Fx"), DeclarationKind::Function);
    EXPECT_EQ(global_declaration_kind(index, "Vx"), DeclarationKind::Variable);
    EXPECT_EQ(global_declaration_kind(index, "missing"), std::nullopt);

    // Fx is a function in one file and a variable in the other. Declarations that disagree on the
    // kind give no kind at all, the same answer as for an undeclared name.
    const WorkspaceIndex mixed = index_of({{"file:///w/a.nut", declares}, {"file:///w/c.nut", "global var Fx\n"}});
    EXPECT_EQ(global_declaration_kind(mixed, "Fx"), std::nullopt);

    // Declarations and uses come back in one list, told apart by the flag. Fx has two declarations
    // in a.nut and one call in b.nut.
    const std::vector<WorkspaceOccurrence> expected = {
        {{"file:///w/a.nut", range_of(declares, "Fx")}, true},
        {{"file:///w/a.nut", range_of(declares, "Fx", 1)}, true},
        {{"file:///w/b.nut", range_of(uses, "Fx")}, false},
    };
    EXPECT_EQ(global_occurrences(index, "Fx"), expected);
    // The local `Vx` and its use are not the global; `::Vx` is.
    const std::vector<WorkspaceOccurrence> global_v = global_occurrences(index, "Vx");
    ASSERT_EQ(global_v.size(), 2U);
    EXPECT_TRUE(global_v[0].is_declaration);
    // The reported range covers the name alone, without the colons in front of it.
    EXPECT_EQ(global_v[1].location.range, range_of(uses, "Vx", 2));

    // Fx counts twice and Vx once. The function g of b.nut is not among them, as it has no global
    // line.
    const std::vector<StoredGlobal> all = globals(index);
    ASSERT_EQ(all.size(), 3U);
    EXPECT_EQ(all[0].declaration->name, "Fx");
    EXPECT_EQ(all[2].declaration->name, "Vx");
}

TEST(WorkspaceQueryMembers, DerivedMembersHideInheritedOnes)
{
    const std::string_view base = "global class A { function shared() {} function base_only() {} }\n";
    const std::string_view derived = "global class B extends A { function shared() {} }\n";
    const WorkspaceIndex index = index_of({{"file:///w/a.nut", base}, {"file:///w/b.nut", derived}});

    // A's shared is dropped because B declares its own, while base_only is inherited and keeps the
    // URI of the file with class A. The result is not grouped by class: base_only comes before
    // shared although B is the nearer owner.
    EXPECT_EQ(
        names_of(members_for_type_at_with_document(index, nominal_type("B"), no_document, 0)),
        (std::vector<std::string>{"base_only@file:///w/a.nut", "shared@file:///w/b.nut"})
    );
    // The owner is the nearest class in the chain that declares the name, so asking through B
    // answers B for shared but A for base_only.
    EXPECT_EQ(member_owner_for_type(index, nominal_type("B"), "shared"), nominal_type("B"));
    EXPECT_EQ(member_owner_for_type(index, nominal_type("B"), "base_only"), nominal_type("A"));
    EXPECT_EQ(member_owner_for_type(index, nominal_type("B"), "missing"), std::nullopt);

    // Asked through B, the declaration is still reported where it stands in A.
    const std::vector<WorkspaceMember> declared = member_declarations_for_type(index, nominal_type("B"), "base_only");
    ASSERT_EQ(declared.size(), 1U);
    EXPECT_EQ(declared[0].uri, "file:///w/a.nut");
    EXPECT_EQ(declared[0].kind, DeclarationKind::Method);
    EXPECT_EQ(declared[0].range, range_of(base, "base_only"));
    EXPECT_EQ(declared[0].detail, "function base_only()");
}

TEST(WorkspaceQueryMembers, SlotsAddedLaterAreNotMembersBeforeTheirAssignment)
{
    const std::string_view text = "function f() {\nlocal t = { a = 1 }\nt.b <- 2\n}\n";
    const WorkspaceIndex index = index_of({{"file:///w/a.nut", text}});
    // A table has no name, so its type is identified by the file and the byte range of its
    // literal.
    const ResolvedType table = structural_type("file:///w/a.nut", byte_range(text, "{ a = 1 }"));
    // The offset where the assignment to t.b begins. The slot b does not exist there yet, while at
    // the end of the text it does.
    const std::size_t after_literal = text.find("t.b");
    EXPECT_EQ(
        names_of(members_for_type_at_with_document(index, table, no_document, after_literal)),
        std::vector<std::string>{"a@file:///w/a.nut"}
    );
    EXPECT_EQ(
        names_of(members_for_type_at_with_document(index, table, no_document, text.size())),
        (std::vector<std::string>{"a@file:///w/a.nut", "b@file:///w/a.nut"})
    );
    // No offset is named in this call, so both a and b are returned.
    EXPECT_EQ(direct_members_for_type_with_document(index, table, std::nullopt, no_document).size(), 2U);
}

TEST(WorkspaceQueryMembers, OccurrencesOfAMemberFollowItsOwner)
{
    // fz occurs three times in this text: declared in A, called without a receiver in g, and
    // declared again in the unrelated class C.
    const std::string_view classes =
        "global class A { function fz() {} function g() { fz() } }\nglobal class B extends A {}\n"
        "global class C { function fz() {} }\n";
    const std::string_view uses = "local a = A()\na.fz()\nlocal b = B()\nb.fz()\nlocal c = C()\nc.fz()\n";
    const WorkspaceIndex index = index_of({{"file:///w/a.nut", classes}, {"file:///w/b.nut", uses}});
    // The bare call inside g counts as a use, and so does b.fz(), because B inherits fz from A.
    // The third match in each text belongs to C and is left out, so a search by name alone would
    // give six results instead of four.
    const std::vector<WorkspaceOccurrence> expected = {
        {{"file:///w/a.nut", range_of(classes, "fz")}, true},
        {{"file:///w/a.nut", range_of(classes, "fz", 1)}, false},
        {{"file:///w/b.nut", range_of(uses, "fz")}, false},
        {{"file:///w/b.nut", range_of(uses, "fz", 1)}, false},
    };
    EXPECT_EQ(member_occurrences_for_type(index, nominal_type("A"), "fz"), expected);
}

// The index keeps a smaller model of each file: every use that the workspace queries read must remain.
TEST(WorkspaceQueryOccurrences, IndexedModelsKeepEveryUseOfGlobalsAndMembers)
{
    const std::string_view texts[] = {
        "global function g\nfunction g() {}\nfunction f(p) { local l = p; g(); return l }\n",
        "local g = 1\nfunction h() { local g = 2; return g + ::g }\nh()\nundeclared()\n",
        "class C { x = 1; function m() { return x } }\nlocal t = { a = 1 }\nt.a = C().m()\n",
        "struct S { int n }\nS s\nfunction k(S v) { return v.n + s.n }\n",
    };
    for (const std::string_view text : texts)
    {
        SCOPED_TRACE(text);
        // The full model is the reference that the reduced one inside the indexed file is measured
        // against.
        const semantic::SemanticDocument full = semantic_document(text);
        const IndexedFile file = IndexedFile::from_analysis(std::string(text), analyze_document(text));
        // Capacity is checked rather than size, because a vector that was merely cleared would be
        // empty and still hold its memory.
        EXPECT_EQ(file.semantic->calls.capacity(), 0U) << "nothing is held for calls";
        for (const semantic::OwnedDeclaration& declaration : full.declarations)
        {
            // Only declarations that are global, top-level or owned by a type have to survive.
            // Locals such as l in the first text are not required here.
            if (declaration.global || declaration.top_level || declaration.owner)
            {
                EXPECT_NE(file.semantic->declaration_for_range(declaration.range), nullptr) << declaration.name.view();
            }
        }
        EXPECT_EQ(file.semantic->member_references, full.member_references);
        for (const semantic::OwnedReference& reference : full.references)
        {
            // Asked for each referenced name, even one that only a local carries. In the second
            // text g is both a local and a global, so dropping the local's data must not turn its
            // uses into global ones.
            EXPECT_EQ(file.semantic->global_references(reference.name), full.global_references(reference.name));
            // A reference without a target, such as the call to undeclared, has nothing to look up
            // and skips the check below.
            const auto* target = reference.target ? full.declaration_for_range(*reference.target) : nullptr;
            if (target != nullptr && target->owner)
            {
                EXPECT_NE(std::ranges::find(file.semantic->references, reference), file.semantic->references.end());
            }
        }
    }
}

// A closed file keeps the locals that the owners of its member accesses are resolved through, and no other.
TEST(WorkspaceQueryOccurrences, MemberUsesThroughLocalsOfAClosedFile)
{
    const std::string_view classes = "global class A { function m() {} }\n";
    const std::string_view uses = "function f(A p)\n{\n    local unused = 1\n    p.m()\n"
                                  "    function make() { local x = A(); return x }\n    make().m()\n"
                                  "    local t = { s = A() }\n    t.s.m()\n}\n";
    const WorkspaceIndex index = index_of({{"file:///w/a.nut", classes}, {"file:///w/b.nut", uses}});
    // The `m` of the k-th call of it.
    const auto use = [&](std::size_t k)
    {
        // Searching for the name with its parentheses keeps the m of make from matching. The end
        // is then cut back to one character, since an occurrence covers the name alone.
        Range range = range_of(uses, "m()", k);
        range.end = {range.start.line, range.start.character + 1};
        return WorkspaceOccurrence{{"file:///w/b.nut", range}, false};
    };
    const std::vector<WorkspaceOccurrence> expected = {
        {{"file:///w/a.nut", range_of(classes, "m")}, true}, use(0), use(1), use(2)};
    EXPECT_EQ(member_occurrences_for_type(index, nominal_type("A"), "m"), expected);
    const semantic::SemanticDocument& kept = *index.file("file:///w/b.nut")->semantic;
    // The owner of each call is found through one of these: p by its declared type, make by what
    // it returns, and s by the value in its slot.
    for (const std::string_view name : {"p", "make", "s"})
    {
        EXPECT_FALSE(kept.declarations_named(name).empty()) << name;
    }
    EXPECT_TRUE(kept.declarations_named("unused").empty());
}

TEST(WorkspaceQueryCalls, SignaturesOfCallees)
{
    const std::string_view classes = "global class K { constructor(x) {} constructor(x, y) {} }\nglobal class E {}\n"
                                     "global function make\nfunction make(a) {}\n";
    const std::string_view calls = "K(1)\nE()\nmake(1)\nmake(2)\n";
    const WorkspaceIndex index = index_of({{"file:///w/a.nut", classes}, {"file:///w/b.nut", calls}});
    // The calls are read from the document's own model, as for an open document: the index keeps none.
    const semantic::SemanticDocument model = semantic_document(calls);
    // The calls are read by index below, in the order of the text: K, E, make, make.
    ASSERT_EQ(model.calls.size(), 4U);
    EXPECT_TRUE(index.file("file:///w/b.nut")->semantic->calls.empty());

    const auto labels = [&](const semantic::ValueSource& callee)
    {
        std::vector<std::string> found;
        for (const semantic::OwnedSignature& signature :
             callable_signatures_with_document(index, "file:///w/b.nut", model, callee))
        {
            found.push_back(signature.label);
        }
        return found;
    };
    // Both constructors are offered although the call passes one argument: the signatures are not
    // filtered by argument count. They are labelled with the class name.
    EXPECT_EQ(labels(model.calls[0].callee), (std::vector<std::string>{"K(var x)", "K(var x, var y)"}));
    // A class without a constructor still yields one signature, with no parameters.
    EXPECT_EQ(labels(model.calls[1].callee), std::vector<std::string>{"E()"});
    // make is declared twice, by its global line and by its body, but gives one signature. The
    // declarations query below returns both.
    EXPECT_EQ(labels(model.calls[2].callee), std::vector<std::string>{"function make(var a)"});

    const auto arity = arity_signatures(index, "file:///w/b.nut", model, model.calls[0].callee);
    ASSERT_TRUE(arity.has_value());
    EXPECT_EQ(arity->size(), 2U);
    // The same constructor is labelled by its own name here, not by the class as in the labels
    // above.
    EXPECT_EQ(arity->front().label, "function constructor(var x)");
    EXPECT_EQ(callee_declarations(index, "file:///w/b.nut", model, model.calls[2].callee).size(), 2U);
}

TEST(WorkspaceQueryCalls, ArgumentCounts)
{
    struct Case
    {
        std::string_view name;
        std::vector<semantic::OwnedParameter> parameters;
        // The entry at position n tells whether a call with n arguments is accepted.
        std::vector<bool> accepted;
    };

    // The two flags at the end tell the parameters apart: the first is set for the variadic one,
    // the second for the one with a default.
    const semantic::OwnedParameter plain{semantic::InternedName("var a"), std::nullopt, false, false};
    const semantic::OwnedParameter optional{semantic::InternedName("var b = ..."), std::nullopt, false, true};
    const semantic::OwnedParameter rest{semantic::InternedName("..."), std::nullopt, true, false};
    // With one plain and one optional parameter, 1 and 2 arguments pass while 0 and 3 do not. With
    // two plain ones and a variadic, 2 is the minimum and 3 still passes.
    const std::vector<Case> cases = {
        {"no parameters", {}, {true, false, false, false}},
        {"two plain", {plain, plain}, {false, false, true, false}},
        {"one optional", {plain, optional}, {false, true, true, false}},
        {"two required and variadic", {plain, plain, rest}, {false, false, true, true}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const semantic::OwnedSignature signature{"f", c.parameters};
        for (std::size_t count = 0; count < c.accepted.size(); ++count)
        {
            EXPECT_EQ(accepts(signature, count), c.accepted[count]) << count;
        }
    }
}

} // namespace
} // namespace tarnwick_lsp::workspace
