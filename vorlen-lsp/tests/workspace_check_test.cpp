/*
 * Runs the four workspace checks over small in-memory workspaces and compares each warning's text,
 * place and order with a table. Every row supplies other files and a main text; the shared helper
 * indexes them together, analyses the main text and hands both to the check under test. Rows with
 * no findings matter as much as the others, since they pin where a check must stay silent because
 * a type or an ancestor is unknown. The last test bypasses the helper to give the index and the
 * check different texts for one URI.
 */
#include "tarnwick_lsp/workspace/checks.hpp"
#include "workspace_resolve_fixture.hpp"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace tarnwick_lsp::workspace
{
namespace
{

using testing::index_of;
using testing::range_of;
using testing::SourceFile;

// Used both as the key of the main text in the index and as the URI passed to the check, which is
// what ties the checked model to its indexed entry.
constexpr std::string_view main_uri = "file:///w/main.nut";

using Check = std::vector<
    diagnostics::
        Diagnostic> (*)(const WorkspaceIndex&, std::string_view, std::string_view, const semantic::SemanticDocument&);

// A finding expected at the `occurrence`-th match of `at` in the main text.
struct Finding
{
    std::string message;
    // The exact text the warning's range must cover, searched for in the main text. It has to be
    // chosen so that its match is the intended place and not an earlier lookalike.
    std::string_view at;
    // Counts from zero: in `b.missing()\nb.only()\nb.missing()`, the value 1 selects the second
    // `missing`.
    std::size_t occurrence = 0;
};

struct Case
{
    std::string_view name;
    // Indexed before the main text; may be empty when the main text declares all it needs.
    std::vector<SourceFile> others;
    std::string_view main;
    // Listed in the order in which the check returns them, since they are matched by position.
    // Empty means that the check must report nothing.
    std::vector<Finding> findings;
};

// Runs one check over each row in a fresh index, so no row sees the declarations of another. The
// trace names the failing row.
void expect_findings(Check check, const std::vector<Case>& cases)
{
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<SourceFile> files = c.others;
        // The main text is indexed as well as passed to the check, as a workspace file that is
        // also the checked document.
        files.push_back({main_uri, c.main});
        const WorkspaceIndex index = index_of(files);
        const semantic::SemanticDocument model = semantic_document(c.main);
        const std::vector<diagnostics::Diagnostic> found = check(index, main_uri, c.main, model);
        EXPECT_EQ(found.size(), c.findings.size());
        // The size expectation above is not fatal, so this guard keeps the loop below from reading
        // past the shorter list while still letting the remaining rows run.
        if (found.size() != c.findings.size())
        {
            continue;
        }
        for (std::size_t position = 0; position < found.size(); ++position)
        {
            const Finding& expected = c.findings[position];
            EXPECT_EQ(found[position].message, expected.message);
            EXPECT_EQ(found[position].range, range_of(c.main, expected.at, expected.occurrence));
            EXPECT_EQ(found[position].severity, diagnostics::Severity::Warning);
            EXPECT_EQ(found[position].source, "tarnwick");
            EXPECT_EQ(found[position].code, std::nullopt);
        }
    }
}

// `B` reaches `inherited` through `A`, while `only` exists on `B` alone, so the same access is
// valid on one and a finding on the other. `Orphan` extends a class that is declared nowhere,
// which leaves its full member set unknown.
const SourceFile family{
    "file:///w/family.nut",
    "global class A { function inherited() {} }\n"
    "global class B extends A { function only() {} }\n"
    "global class C {}\n"
    "global class Orphan extends Missing {}\n",
};

TEST(WorkspaceCheck, InvalidMembers)
{
    // A finding needs an owner whose whole ancestry is known: `o.missing()` on an `Orphan` passes
    // silently because the undeclared parent might declare it. Table literals and values of
    // unknown type are silent too. Through a typedef, the message names the class `B` and not the
    // alias.
    expect_findings(
        invalid_member_diagnostics,
        {
            {"a member neither the class nor its parent declares",
             {family},
             "local b = B()\nb.missing()\n",
             {{"`missing` is not a member of `B`", "missing"}}},
            {"members of the class and of its parent", {family}, "local b = B()\nb.only()\nb.inherited()\n", {}},
            {"a member only a subclass declares",
             {family},
             "local a = A()\na.only()\na.inherited()\na.gone\n",
             {{"`only` is not a member of `A`", "only"}, {"`gone` is not a member of `A`", "gone"}}},
            {"a class whose ancestry is undeclared", {family}, "local o = Orphan()\no.missing()\n", {}},
            {"accesses repeated once their owners are resolved",
             {family},
             "local b = B()\nb.missing()\nb.only()\nb.missing()\n",
             {{"`missing` is not a member of `B`", "missing"}, {"`missing` is not a member of `B`", "missing", 1}}},
            {"a table literal", {family}, "local t = { x = 1 }\nt.y = 2\nt.z\n", {}},
            {"a value of unknown type", {family}, "unknown.missing()\n", {}},
            {"a struct of another file",
             {{"file:///w/struct.nut", "global struct S { int field }\n"}},
             "S s\ns.field\ns.absent\n",
             {{"`absent` is not a member of `S`", "absent"}}},
            {"a class named through a typedef",
             {family, {"file:///w/alias.nut", "typedef Alias B\n"}},
             "Alias b = B()\nb.missing\n",
             {{"`missing` is not a member of `B`", "missing"}}},
        }
    );
}

// Covers the shapes of parameter list: fixed, with a default, variadic and single. Untyped
// parameters appear as `var` in the expected messages, and a default value as `...`.
const SourceFile functions{
    "file:///w/functions.nut",
    "global function two\nglobal function optional\nglobal function variadic\nglobal function one\n"
    "function two(a, b) {}\n"
    "function optional(a, b = 1) {}\n"
    "function variadic(a, ...) {}\n"
    "function one(a) {}\n",
};

TEST(WorkspaceCheck, CallArity)
{
    // The range covers the argument list with its parentheses, so a call without arguments is
    // marked at `()`. In the method row that is occurrence 1, because the constructor call `M()`
    // holds the first match. When `f(a, b)` and `f(a, b, c)` both refuse one argument, the message
    // names no signature; when a declaration `f(a)` exists beside the longer one, the call is
    // accepted.
    expect_findings(
        call_arity_diagnostics,
        {
            {"too many arguments for two plain parameters",
             {functions},
             "two(1, 2, 3)\n",
             {{"`function two(var a, var b)` takes 2 arguments, but 3 arguments are given", "(1, 2, 3)"}}},
            {"one too few",
             {functions},
             "one()\n",
             {{"`function one(var a)` takes 1 argument, but 0 arguments are given", "()"}}},
            {"an optional parameter",
             {functions},
             "optional(1, 2, 3)\n",
             {{"`function optional(var a, var b = ...)` takes 1 to 2 arguments, but 3 arguments are given",
               "(1, 2, 3)"}}},
            {"a variadic parameter",
             {functions},
             "variadic()\nvariadic(1)\nvariadic(1, 2, 3)\n",
             {{"`function variadic(var a, ...)` takes at least 1 argument, but 0 arguments are given", "()"}}},
            {"accepted counts", {functions}, "two(1, 2)\noptional(1)\noptional(1, 2)\none(1)\n", {}},
            {"a call repeated after an accepted one",
             {functions},
             "one()\none(1)\none()\n",
             {{"`function one(var a)` takes 1 argument, but 0 arguments are given", "()"},
              {"`function one(var a)` takes 1 argument, but 0 arguments are given", "()", 1}}},
            {"declarations with different labels",
             {{"file:///w/a.nut", "global function f\nfunction f(a, b) {}\n"},
              {"file:///w/b.nut", "global function f\nfunction f(a, b, c) {}\n"}},
             "f(1)\n",
             {{"1 argument is given, which no declaration of this call accepts", "(1)"}}},
            {"one of the declarations accepts",
             {{"file:///w/a.nut", "global function f\nfunction f(a) {}\n"},
              {"file:///w/b.nut", "global function f\nfunction f(a, b, c) {}\n"}},
             "f(1)\n",
             {}},
            {"a class without a constructor",
             {family},
             "C(1)\nC()\n",
             {{"`C()` takes 0 arguments, but 1 argument is given", "(1)"}}},
            {"a class with an inherited constructor",
             {{"file:///w/a.nut", "global class P { constructor(x) {} }\nglobal class Q extends P {}\n"}},
             "Q()\nQ(1)\n",
             {{"`function constructor(var x)` takes 1 argument, but 0 arguments are given", "()"}}},
            {"a class whose ancestry is undeclared", {family}, "Orphan(1)\n", {}},
            {"a globalized function",
             {{"file:///w/a.nut", "globalize_all_functions\nfunction g(a) {}\n"}},
             "g()\n",
             {}},
            {"a function literal",
             {},
             "local fn = function(a) {}\nfn(1, 2)\n",
             {{"`function fn(var a)` takes 1 argument, but 2 arguments are given", "(1, 2)"}}},
            {"an unknown callee", {}, "unknown(1, 2)\n", {}},
            {"a method through its owner",
             {{"file:///w/a.nut", "global class M { function m(a) {} }\n"}},
             "local v = M()\nv.m()\n",
             {{"`function m(var a)` takes 1 argument, but 0 arguments are given", "()", 1}}},
        }
    );
}

// `B` derives from `A`, while `C` and `D` are unrelated to it and to each other. This gives one
// accepted and two refused classes for a parameter of type `A`, and `count` adds a built-in type,
// which the type checks do not judge.
const SourceFile typed{
    "file:///w/typed.nut",
    "global class A {}\nglobal class B extends A {}\nglobal class C {}\nglobal class D {}\n"
    "global function take\nglobal function count\n"
    "function take(A a) {}\n"
    "function count(int n) {}\n",
};

TEST(WorkspaceCheck, CallArgumentTypes)
{
    // A call with the wrong number of arguments is left to the arity check, so `take(C(), 1)`
    // gives nothing here. Several declarations must all refuse the class: with `A` and `D`
    // expected, `C` gets the message about any declaration; with `A` expected by both, the simple
    // message suffices; with `C` expected by one, nothing is reported.
    expect_findings(
        call_argument_type_diagnostics,
        {
            {"an instance of a derived class", {typed}, "take(B())\ntake(A())\n", {}},
            {"an instance of an unrelated class", {typed}, "take(C())\n", {{"`C` is not a `A`", "C()"}}},
            {"a built-in parameter type", {typed}, "count(C())\n", {}},
            {"a call the arity check reports", {typed}, "take(C(), 1)\n", {}},
            {"declarations expecting different classes",
             {typed, {"file:///w/other.nut", "global function take\nfunction take(D d) {}\n"}},
             "take(C())\n",
             {{"`C` is not accepted for argument 1 by any declaration of this call", "C()"}}},
            {"declarations expecting the same class",
             {typed, {"file:///w/other.nut", "global function take\nfunction take(A other) {}\n"}},
             "take(C())\n",
             {{"`C` is not a `A`", "C()"}}},
            {"one declaration accepts",
             {typed, {"file:///w/other.nut", "global function take\nfunction take(C c) {}\n"}},
             "take(C())\n",
             {}},
            {"the second argument",
             {{"file:///w/pair.nut",
               "global class A {}\nglobal class C {}\nglobal function pair\nfunction pair(a, A second) {}\n"}},
             "pair(C(), C())\n",
             {{"`C` is not a `A`", "C()", 1}}},
        }
    );
}

TEST(WorkspaceCheck, TypeMismatches)
{
    // An initialiser is reported at the variable's name, but a return value at the returned
    // expression. In the row with both, the finding inside the function comes first, following the
    // order of the text, and `return B()` passes because `B` derives from `A`.
    expect_findings(
        type_mismatch_diagnostics,
        {
            {"a variable initialised with an unrelated class", {typed}, "A v = C()\n", {{"`C` is not a `A`", "v"}}},
            {"a derived class", {typed}, "A v = B()\n", {}},
            {"a built-in declared type", {typed}, "int n = C()\n", {}},
            {"a typedef to a built-in name",
             {typed, {"file:///w/alias.nut", "typedef Number int\n"}},
             "Number n = C()\n",
             {}},
            {"a return value of an unrelated class",
             {typed},
             "A function make() { return C() }\n",
             {{"`C` is not a `A`", "C()"}}},
            {"the declaration before its returns",
             {typed},
             "A function make(x) { if (x) return B()\n return D() }\nA v = D()\n",
             {{"`D` is not a `A`", "D()"}, {"`D` is not a `A`", "v"}}},
            {"an untyped variable", {typed}, "var v = C()\nlocal w = C()\n", {}},
        }
    );
}

// The index still holds a version of the file in which `N` declares `zz`, while the checked text
// has dropped it. The warning can appear only if the passed model replaces the indexed one for the
// same URI; reading the old entry, or merging both, would find `zz` and report nothing.
TEST(WorkspaceCheck, TheCheckedModelStandsInForTheIndexedCopy)
{
    const WorkspaceIndex index = index_of({{main_uri, "global class N { function zz() {} }\n"}});
    const std::string_view edited = "global class N {}\nlocal n = N()\nn.zz()\n";
    const std::vector<diagnostics::Diagnostic> found =
        invalid_member_diagnostics(index, main_uri, edited, semantic_document(edited));
    // Fatal because the lines below read the first element.
    ASSERT_EQ(found.size(), 1U);
    EXPECT_EQ(found[0].message, "`zz` is not a member of `N`");
    EXPECT_EQ(found[0].range, range_of(edited, "zz"));
}

} // namespace
} // namespace tarnwick_lsp::workspace
