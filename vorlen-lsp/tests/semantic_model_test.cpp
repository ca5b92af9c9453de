/*
 * Runs analyze over short script texts and compares parts of the resulting SemanticDocument with
 * expectations written mostly as strings. The show overloads turn type identities and value
 * sources into those strings, and at finds the offset of a piece of text. Offsets count from the
 * start of the whole analysed text, including any prefix a test puts before its snippet. Several
 * tests place a call last and read document.calls.back(), which works because a call is recorded
 * after the calls inside its arguments. Declarations are reached by pointer or reference into the
 * document, so the document has to outlive them.
 */
#include "ostrel/ast/ast.hpp"
#include "tarnwick_lsp/semantic.hpp"
#include "text_at.hpp"

#include <cstddef>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace
{

using namespace tarnwick_lsp::semantic;

// A named type shows as its name and a structural one as its start offset in braces, such as {26}.
// The end is left out, so two structural types that start at the same place would look alike here.
std::string show(const TypeIdentity& identity)
{
    if (const auto* name = std::get_if<TypeIdentity::Nominal>(&identity.node))
    {
        return std::string(name->name.view());
    }
    const ostrel::Range range = std::get<TypeIdentity::Structural>(identity.node).range;
    return "{" + std::to_string(range.start) + "}";
}

// A value source in a short form: `?`, `@12` (declaration), `g:name`, `new:C`, `fn@4`, `call(...)`,
// `ext(..., 9)`, `owner.name`.
std::string show(const ValueSource& value)
{
    struct Show
    {
        std::string operator()(const ValueSource::Unknown&) const
        {
            return "?";
        }

        std::string operator()(const ValueSource::Declaration& source) const
        {
            return "@" + std::to_string(source.range.start);
        }

        std::string operator()(const ValueSource::Global& source) const
        {
            return "g:" + std::string(source.name.view());
        }

        std::string operator()(const ValueSource::Instance& source) const
        {
            return "new:" + show(source.identity);
        }

        std::string operator()(const ValueSource::Function& source) const
        {
            return "fn@" + std::to_string(source.range.start);
        }

        // The callee is itself a value source, so the text nests: the member y of the result of
        // Foo() comes out as call(g:Foo).y. The pointer is followed without a check and must be
        // set.
        std::string operator()(const ValueSource::CallResult& source) const
        {
            return "call(" + show(*source.callee) + ")";
        }

        // The number is the offset of the brace that opens the table after the call, not that of
        // the call.
        std::string operator()(const ValueSource::Extended& source) const
        {
            return "ext(" + show(*source.call) + ", " + std::to_string(source.table.start) + ")";
        }

        std::string operator()(const ValueSource::Member& source) const
        {
            return show(*source.owner) + "." + std::string(source.name.view());
        }
    };

    // std::visit needs an overload for each alternative, so a new kind of value source will not
    // compile until Show handles it.
    return std::visit(Show{}, value.node);
}

using tarnwick_lsp::testing::at;

// Each declaration as "kind name [detail]".
std::vector<std::string> declarations_of(const SemanticDocument& document)
{
    std::vector<std::string> shown;
    for (const OwnedDeclaration& declaration : document.declarations)
    {
        // The kind is printed as its enum number, so reordering the enum changes the expected
        // strings even when the analysis stays the same.
        shown.push_back(
            std::to_string(static_cast<int>(declaration.kind)) + " " + std::string(declaration.name.view()) + " [" +
            std::string(declaration.detail.view()) + "]"
        );
    }
    return shown;
}

// The size check does not end the test, so there must be something to return when the name is
// missing: a static empty declaration, which a reference can outlive the call with. When several
// declarations share the name, the first one is returned.
const OwnedDeclaration& only_named(const SemanticDocument& document, std::string_view name)
{
    const auto named = document.declarations_named(name);
    EXPECT_EQ(named.size(), 1U) << name;
    static const OwnedDeclaration none;
    return named.empty() ? none : *named.front();
}

// The order of document.declarations is part of the contract here, since the whole list is
// compared and not just its contents.
TEST(SemanticModel, DeclarationsInRecordingOrder)
{
    struct Case
    {
        std::string_view name;
        std::string_view text;
        std::vector<std::string> declarations;
    };

    // Functions, classes, constants and other hoisted declarations of a scope come first, and the
    // walk through the statements then adds variables, parameters and what lies inside bodies. In
    // the first case f and C are recorded before the local a, though a stands first in the text,
    // and x and y follow once the body of f is walked. Class members are likewise recorded
    // together before the parameters and locals of their functions.
    const Case cases[] = {
        {"hoisted before walked",
         "local a = 1\nfunction f(x) { local y }\nconst C = 2",
         {"0 f [function f(var x)]", "3 C [const C]", "7 a [local a]", "8 x [var x]", "7 y [local y]"}},
        {"class members first, then their bodies",
         "class K extends B { a = 1; constructor(p) { local q } function m(int n) : (a) { } }",
         {"2 K [class K]",
          "9 a [field a]",
          "1 constructor [function constructor(var p)]",
          "10 m [function m(int n)]",
          "8 p [var p]",
          "7 q [local q]",
          "8 n [int n]"}},
        {"struct fields and typedefs",
         "struct S { int a, array<string> ornull b = null }\ntypedef T table<int, S>",
         {"5 S [struct S]", "6 T [typedef T table<int, S>]", "9 a [int a]", "9 b [array<string> ornull b]"}},
        {"globals",
         "global function G\nglobal x = 1\nglobal int y, z\nglobal const K = 1\nglobal enum E { A }\n"
         "global struct S {}\nglobal typedef T int\nglobal class C {}",
         {"0 G [global function G]",
          "7 x [global x]",
          "3 K [const K]",
          "4 E [global enum E]",
          "5 S [global struct S]",
          "6 T [global typedef T int]",
          "2 C [global class C]",
          "7 y [int y]",
          "7 z [int z]"}},
        {"enum entries and out-of-class constructors",
         "enum E { A, B = 2 }\nfunction E::constructor(a, ...) {}\nfunction E::f() {}",
         {"4 E [enum E]", "1 E [function constructor(var a, ...)]", "0 f [function f()]", "8 a [var a]"}},
        {"loop and catch variables",
         "foreach (int i, v in xs) {}\nfor (local j = 0; j; j++) {}\ntry {} catch (e) {}",
         {"7 i [int i]", "7 v [var v]", "7 j [local j]", "7 e [catch e]"}},
        {"table slots",
         "local t = { a = 1, \"b c\": 2, \"d\": 3, [k] = 4, constructor() {}, function f() {} }",
         {"9 a [field a]",
          "9 d [field d]",
          "1 constructor [function constructor()]",
          "10 f [function f()]",
          "7 t [local t]"}},
        {"a declaration that is the whole body of a for is never recorded", "for (;;) function f() {}", {}},
        {"a declaration that is the whole body of an if is", "if (x) function f() {}", {"0 f [function f()]"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The document is a temporary, which is fine because declarations_of copies what it needs
        // into strings before the document is destroyed.
        EXPECT_EQ(declarations_of(analyze(c.text)), c.declarations);
    }
}

// Separates functions made global by a statement of their own from those made global by
// globalize_all_functions, and both from a plain top-level local.
TEST(SemanticModel, DeclarationFlags)
{
    const std::string text = "global function g\nglobalize_all_functions\nfunction f() {}\nfunction g() {}\n"
                             "function A::h() {}\nlocal v = 1\n";
    const SemanticDocument document = analyze(text);
    const auto f = document.declarations_named("f");
    ASSERT_EQ(f.size(), 1U);
    // f has no global statement of its own, so it is global only through globalize_all_functions,
    // and globalized records that.
    EXPECT_TRUE(f[0]->top_level && f[0]->global && f[0]->globalized && !f[0]->redeclarable);
    const auto g = document.declarations_named("g");
    // The global statement and the definition are two declarations under one name, in recording
    // order, so g[1] is the definition.
    ASSERT_EQ(g.size(), 2U);
    // The definition of g is global because of its own statement, which keeps globalized false
    // although globalize_all_functions is present too.
    EXPECT_TRUE(g[1]->global);
    EXPECT_FALSE(g[1]->globalized);
    const OwnedDeclaration& h = only_named(document, "h");
    // The qualified name A::h makes the function redeclarable, unlike the plain f above.
    EXPECT_TRUE(h.redeclarable);
    const OwnedDeclaration& v = only_named(document, "v");
    EXPECT_TRUE(v.top_level);
    EXPECT_FALSE(v.global);
    // A declaration at file level has the whole text as its scope, from 0 to text.size(), at depth
    // 0.
    EXPECT_EQ(v.scope_range, (ostrel::Range{0, text.size()}));
    EXPECT_EQ(v.scope_depth, 0U);
    EXPECT_TRUE(document.declarations_named("nothing").empty());
}

// One text holds function references, function literals, a nullable table and an unnamed struct,
// so that the displayed text, the identity and the signature of each can be compared side by side.
TEST(SemanticModel, TypesSignaturesAndReturns)
{
    const std::string text = "int ornull function f(string& s, functionref(int, string x = \"\") ornull cb, ...) {\n"
                             "  local l = function(a) { return 1 }\n"
                             "  local m = @(b) b\n"
                             "  return Make()\n"
                             "}\n"
                             "functionref(int) function r() { return null }\n"
                             "table<string, Foo&> ornull t\n"
                             "struct { int a } anon\n";
    const SemanticDocument document = analyze(text);
    const OwnedDeclaration& f = only_named(document, "f");
    // Default values are shortened to three dots, so the empty string given to x is not shown. The
    // reference mark and ornull are kept in the detail.
    EXPECT_EQ(f.detail, "int ornull function f(string& s, functionref(int, string x = ...) ornull cb, ...)");
    // ornull belongs to the detail only and is dropped from the return type's text.
    EXPECT_EQ(f.return_type_text, "int");
    EXPECT_FALSE(f.return_signature);
    ASSERT_TRUE(f.signature);
    ASSERT_EQ(f.signature->parameters.size(), 3U);
    // The identity ignores the reference mark: string& and string are the same named type.
    EXPECT_EQ(f.signature->parameters[0].type_identity, nominal("string"));
    EXPECT_TRUE(f.signature->parameters[2].variadic);
    // Only the return of Make() counts for f. The return inside the function literal and the value
    // of the lambda belong to those functions.
    ASSERT_EQ(f.returns.size(), 1U);
    EXPECT_EQ(show(f.returns[0].value), "call(g:Make)");
    // The range covers the returned expression without the return keyword; the 6 is the length of
    // Make().
    EXPECT_EQ(f.returns[0].range, (ostrel::Range{at(text, "Make()"), at(text, "Make()") + 6}));

    const OwnedDeclaration& cb = only_named(document, "cb");
    EXPECT_EQ(cb.type_text, "functionref(int, string x = ...)");
    ASSERT_TRUE(cb.signature);
    // The signature of a function reference is labelled with the name of the variable that holds
    // it, so a call through cb can be shown like a call to a function of that name.
    EXPECT_EQ(cb.signature->label, "function cb(int, string x = ...)");
    EXPECT_EQ(cb.signature->parameters[0].type_identity, nominal("int"));
    EXPECT_TRUE(cb.signature->parameters[1].optional);

    const OwnedDeclaration& l = only_named(document, "l");
    ASSERT_TRUE(l.signature);
    EXPECT_EQ(l.signature->label, "function l(var a)");
    // A local set to a function literal gets a signature but no value, so later uses lead to its
    // declaration instead.
    EXPECT_FALSE(l.value);
    const OwnedDeclaration& m = only_named(document, "m");
    EXPECT_EQ(m.signature->label, "function m(var b)");

    // Signatures of literals are keyed by the range of their introducing token alone: the 8
    // characters of the word function here, and the single @ for the lambda below. A lookup with
    // the range of the whole literal would miss.
    const auto literal =
        document.function_signatures.find(ostrel::Range{at(text, "function(a)"), at(text, "function(a)") + 8});
    ASSERT_NE(literal, document.function_signatures.end());
    EXPECT_EQ(literal->second.label, "function(var a)");
    const auto lambda = document.function_signatures.find(ostrel::Range{at(text, "@"), at(text, "@") + 1});
    ASSERT_NE(lambda, document.function_signatures.end());
    EXPECT_EQ(lambda->second.label, "function(var b)");

    const OwnedDeclaration& r = only_named(document, "r");
    EXPECT_EQ(r.return_type_text, "functionref(int)");
    // A return signature exists because the return type is itself a function reference; f above
    // returns an int and has none.
    ASSERT_TRUE(r.return_signature);
    EXPECT_EQ(r.return_signature->label, "function(int)");

    const OwnedDeclaration& t = only_named(document, "t");
    EXPECT_EQ(t.detail, "table<string, Foo&> ornull t");
    // The type text keeps only the base name of a generic type, while the detail shows its
    // arguments as well.
    EXPECT_EQ(t.type_text, "table");
    EXPECT_EQ(t.type_identity, nominal("table"));

    const OwnedDeclaration& anon = only_named(document, "anon");
    EXPECT_EQ(anon.type_text, "struct {...}");
    const std::size_t struct_start = at(text, "struct {");
    // An unnamed struct is identified by its range from the struct keyword up to and including the
    // closing brace, hence the added 1.
    const TypeIdentity shape = structural({struct_start, at(text, "} anon") + 1});
    EXPECT_EQ(anon.type_identity, shape);
    const auto fields = document.declarations_owned_by(shape);
    ASSERT_EQ(fields.size(), 1U);
    EXPECT_EQ(fields[0]->name, "a");
    // A struct field is reached through its owner and not as a name in the surrounding scope.
    EXPECT_FALSE(fields[0]->scoped);
    // A named type whose name happens to read like the short form of a structural one must not
    // find the struct's fields. The two kinds of identity stay apart.
    EXPECT_TRUE(document.declarations_owned_by(nominal("{" + std::to_string(struct_start) + "}")).empty());
}

// Compares four views of the same declared type: the full detail, the type text, the identity and
// the signature, each of the last three being absent where it does not apply.
TEST(SemanticModel, DisplayedTypes)
{
    struct Case
    {
        std::string_view definition;
        std::string detail;
        std::optional<std::string> type_text;
        std::optional<TypeIdentity> identity;
        std::optional<std::string> signature;
    };

    // The size of an array and a trailing comma are normalised away, so int[5] shows as int[]. The
    // reference mark and ornull appear in the detail but not in the type text. Arrays and function
    // references have no identity, and a function reference inside an array's type argument gives
    // the variable no signature.
    const Case cases[] = {
        {"local x", "local x", "local", std::nullopt, std::nullopt},
        {"int[5] x", "int[] x", "int[]", std::nullopt, std::nullopt},
        {"table<int, string,> x", "table<int, string> x", "table", nominal("table"), std::nullopt},
        {"Foo& ornull x", "Foo& ornull x", "Foo", nominal("Foo"), std::nullopt},
        {"array<Foo>[2] x", "array<Foo>[] x", "array<Foo>[]", std::nullopt, std::nullopt},
        {"functionref() x", "functionref() x", "functionref()", std::nullopt, "function x()"},
        {"void functionref(int a = 3, Foo) ornull x",
         "void functionref(int a = ..., Foo) ornull x",
         "void functionref(int a = ..., Foo)",
         std::nullopt,
         "void function x(int a = ..., Foo)"},
        {"functionref(int)& x", "functionref(int)& x", "functionref(int)", std::nullopt, "function x(int)"},
        {"array<functionref()> x", "array<functionref()> x", "array", nominal("array"), std::nullopt},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.definition);
        // The wrapping function makes x a local variable, so each case goes through the same kind
        // of scope.
        const std::string text = "function f() { " + std::string(c.definition) + " }";
        const SemanticDocument document = analyze(text);
        const OwnedDeclaration& x = only_named(document, "x");
        EXPECT_EQ(x.detail, c.detail);
        EXPECT_EQ(x.type_text, c.type_text);
        EXPECT_EQ(x.type_identity, c.identity);
        EXPECT_EQ(x.signature ? std::optional(x.signature->label) : std::nullopt, c.signature);
    }
}

TEST(SemanticModel, FunctionDetailsAndParameters)
{
    struct Case
    {
        std::string_view definition;
        std::string detail;
        // Per parameter: label, then "?" when optional and "*" when variadic.
        std::vector<std::string> parameters;
    };

    // A parameter without a type is shown as var, a trailing comma adds no parameter, and the
    // three dots form a parameter of their own. The qualifier of A::B::f does not appear in the
    // detail.
    const Case cases[] = {
        {"function f() {}", "function f()", {}},
        {"function f(...) {}", "function f(...)", {"...*"}},
        {"function f(a, b = 1, ...) {}", "function f(var a, var b = ..., ...)", {"var a", "var b = ...?", "...*"}},
        {"string function f(int a,) {}", "string function f(int a)", {"int a"}},
        {"function A::B::f(x) {}", "function f(var x)", {"var x"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.definition);
        const SemanticDocument document = analyze(c.definition);
        const OwnedDeclaration& f = only_named(document, "f");
        EXPECT_EQ(f.detail, c.detail);
        ASSERT_TRUE(f.signature);
        // For a plain function the signature label and the declaration's detail are the same text.
        EXPECT_EQ(f.signature->label, c.detail);
        std::vector<std::string> parameters;
        for (const OwnedParameter& parameter : f.signature->parameters)
        {
            // The label already contains the shortened default, so b = 1 gives "var b = ..." and
            // the added mark makes it "var b = ...?".
            parameters.push_back(
                std::string(parameter.label.view()) + (parameter.optional ? "?" : "") + (parameter.variadic ? "*" : "")
            );
        }
        EXPECT_EQ(parameters, c.parameters);
    }
}

TEST(SemanticModel, ArgumentExtents)
{
    const std::string text = "f(-a, a++, g() { x = 1 }, function() { return }, @(p) p + 1)";
    const SemanticDocument document = analyze(text);
    ASSERT_FALSE(document.calls.empty());
    std::vector<std::string> arguments;
    // g(...) is a call as well, but it is finished first, so the last recorded call is the one to
    // f.
    for (const OwnedArgument& argument : document.calls.back().arguments)
    {
        // Ranges are half-open, so end minus start is the length. Each slice has to take in a
        // leading operator, as in -a, and a trailing one, as in a++, or the closing brace of a
        // body.
        arguments.push_back(text.substr(argument.range.start, argument.range.end - argument.range.start));
    }
    EXPECT_EQ(
        arguments, (std::vector<std::string>{"-a", "a++", "g() { x = 1 }", "function() { return }", "@(p) p + 1"})
    );
}

// A return belongs to the innermost function around it, so a literal nested in a method must not
// add to the method's returns.
TEST(SemanticModel, ReturnsCollectedByTheirOwnFunctionOnly)
{
    const std::string text = "class C {\n"
                             "  constructor() { return 1 }\n"
                             "  function m() { local f = function() { return 2 }; return this }\n"
                             "}\n"
                             "local t = { function s() { return 3 } }\n";
    const SemanticDocument document = analyze(text);
    const OwnedDeclaration& m = only_named(document, "m");
    // The literal's return 2 stays out of the list, which leaves return this. Inside class C this
    // is an instance of that class, shown as new:C.
    ASSERT_EQ(m.returns.size(), 1U);
    EXPECT_EQ(show(m.returns[0].value), "new:C");
    // Returned values of a constructor are not collected, even when one is written.
    EXPECT_TRUE(only_named(document, "constructor").returns.empty());
    ASSERT_EQ(only_named(document, "s").returns.size(), 1U);
}

TEST(SemanticModel, ReferencesResolveThroughScopesAndHoisting)
{
    // The first function uses g before its definition and x before, within and after its local
    // declaration, so the order of lookup decides each result.
    const std::string text = "function f() { g(); x; local x = x; x }\n"
                             "function g() {}\n"
                             "local y = ::g\n"
                             "function h(a) : (y) { this }\n";
    const SemanticDocument document = analyze(text);

    struct Case
    {
        std::string_view needle;
        std::size_t nth;
        std::optional<std::size_t> target;
    };

    // g resolves forward because functions are hoisted, but x does not: it has no target before
    // its declaration, nor in its own initialiser, only after it. ::g stays without a target
    // although a function g exists, and so does this. The y in the capture list finds the outer
    // local.
    const Case cases[] = {
        {"g()", 0, at(text, "g() {}")},
        {"x;", 0, std::nullopt},
        {"x;", 1, std::nullopt},
        {"x }", 0, at(text, "x = x")},
        {"g\n", 0, std::nullopt},
        {"y)", 0, at(text, "y = ::g")},
        {"this", 0, std::nullopt},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.needle) + " #" + std::to_string(c.nth));
        const OwnedReference* reference = document.reference_at(at(text, c.needle, c.nth));
        // A name without a declaration is still recorded as a reference; it is the target that is
        // missing, not the entry.
        ASSERT_NE(reference, nullptr);
        if (c.target)
        {
            ASSERT_TRUE(reference->target);
            EXPECT_EQ(reference->target->start, *c.target);
        }
        else
        {
            EXPECT_FALSE(reference->target);
        }
    }
}

// Asks what is known about an expression at the place where it is used. An untyped local gives the
// value last assigned to it, while typed variables and parameters give their declaration. Slots of
// a table literal can be read as well: t.a gives the value stored there, and an absent t.zz is
// unknown.
TEST(SemanticModel, ValueSources)
{
    struct Case
    {
        std::string_view name;
        std::string text;
        // The value of the last call's single argument.
        std::string value;
    };

    // The prefix is 16 characters long and its p sits at offset 11. The first character of a
    // snippet is therefore at 16, so x in "int x" is at 20 and x in "local x" at 22.
    const std::string prefix = "function f(p) {\n";
    // Assignments are followed through the control flow. Where two branches join, a value survives
    // only if both sides agree on it: F() on both gives call(g:F), while F() on one side leaves ?.
    // The right side of && counts as a branch that may be skipped. A loop drops tracked values
    // even when its body is empty.
    const Case cases[] = {
        {"tracked call result", "local x = Foo()\nuse(x.y)", "call(g:Foo).y"},
        {"parentheses are transparent", "local x = Foo()\nuse((x))", "call(g:Foo)"},
        {"comma yields the last", "use((a, b))", "g:b"},
        {"assignment in a comma still applies", "local x\n(x = Foo(), 1)\nuse(x)", "call(g:Foo)"},
        {"both branches agree", "local x\nif (c) x = F(); else x = F()\nuse(x)", "call(g:F)"},
        {"only one branch assigns", "local x\nif (c) x = F()\nuse(x)", "?"},
        {"logical operand assigns", "local x\na && (x = F())\nuse(x)", "?"},
        {"ternary behaves like if-else", "local x\nc ? (x = F()) : (x = F())\nuse(x)", "call(g:F)"},
        {"loops forget", "local x = F()\nwhile (c) {}\nuse(x)", "?"},
        {"untracked parameter", "use(p)", "@11"},
        {"typed locals are not tracked", "int x = F()\nuse(x)", "@20"},
        {"typed assignment keeps nothing", "int x\nx = F()\nuse(x)", "@20"},
        {"function literal value", "local x = function() {}\nuse(x)", "@22"},
        {"this outside an owner", "use(this)", "g:this"},
        {"root variable", "local print\nuse(::print)", "g:print"},
        {"call with a table after it", "use(Foo() { x = 1 })", "ext(call(g:Foo), 26)"},
        {"expect with a named type", "use(expect Foo(a))", "new:Foo"},
        {"expect with an array type", "use(expect int[2](a))", "?"},
        {"lambda sees tracked values as unknown", "local x = F()\nuse(@() x)", "fn@34"},
        {"constructor member", "use(a.constructor)", "g:a.constructor"},
        {"table member known", "local t = { a = F() }\nuse(t.a)", "call(g:F)"},
        {"table member absent", "local t = {}\nuse(t.zz)", "?"},
        {"this in a table", "local t = { function m() { use(this) } }", "new:{26}"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const SemanticDocument document = analyze(prefix + c.text + "\n}");
        ASSERT_FALSE(document.calls.empty());
        // In a case such as use(Foo() { x = 1 }) the inner call comes first in the list, so the
        // last entry is the use whose argument is checked.
        const OwnedCall& call = document.calls.back();
        ASSERT_EQ(call.arguments.size(), 1U);
        EXPECT_EQ(show(call.arguments[0].value), c.value);
    }
}

// Writing a function does not run it, so an assignment in its body must not change what is known
// about x after it. The lambda and the full function literal are both checked, and x is still
// call(g:F) at the use.
TEST(SemanticModel, LambdaLeavesTrackedValuesAlone)
{
    const SemanticDocument document = analyze("function f() {\nlocal x = F()\nlocal g = @() (x = 1)\nuse(x)\n}");
    EXPECT_EQ(show(document.calls.back().arguments[0].value), "call(g:F)");
    const SemanticDocument nested = analyze("function f() {\nlocal x = F()\nlocal g = function() { x = 1 }\nuse(x)\n}");
    EXPECT_EQ(show(nested.calls.back().arguments[0].value), "call(g:F)");
}

TEST(SemanticModel, Calls)
{
    const std::string text = "f(a, g(b), c)\nh()";
    const SemanticDocument document = analyze(text);
    // An inner call is recorded before the one that contains it, which gives the order g, f, h.
    ASSERT_EQ(document.calls.size(), 3U);
    EXPECT_EQ(show(document.calls[0].callee), "g:g");
    const OwnedCall& f = document.calls[1];
    EXPECT_EQ(show(f.callee), "g:f");
    EXPECT_EQ(f.arguments.size(), 3U);
    // These are the ranges of the separating commas, at offsets 3 and 9, and not of the arguments.
    // Three arguments therefore give two entries, and an empty list gives none.
    EXPECT_EQ(f.argument_ranges, (std::vector<tarnwick_lsp::TextRange>{{3, 4}, {9, 10}}));
    // The second argument is the whole of g(b), from 5 up to but not including 9.
    EXPECT_EQ(f.arguments[1].range, (ostrel::Range{5, 9}));
    EXPECT_EQ(f.open_paren, (ostrel::Range{1, 2}));
    EXPECT_EQ(f.close_paren, (ostrel::Range{12, 13}));
    EXPECT_TRUE(document.calls[2].arguments.empty());
    EXPECT_TRUE(document.calls[2].argument_ranges.empty());
}

TEST(SemanticModel, MemberReferences)
{
    const std::string text = "a.b.c\nlocal t = { x = 1 }\nt.x\nt.nope\nt.y = 1\n";
    const SemanticDocument document = analyze(text);
    std::vector<std::string> shown;
    for (const OwnedMemberReference& reference : document.member_references)
    {
        shown.push_back(
            std::string(reference.name.view()) + " " + show(reference.owner) +
            (reference.resolvable ? "" : " unresolvable")
        );
    }
    // In a.b.c the reference to b comes before c, whose owner is a.b. The owner of the last three
    // is the declaration of t at offset 12, and it is recorded for nope too, although the table
    // has no such slot.
    EXPECT_EQ(shown, (std::vector<std::string>{"b g:a", "c g:a.b", "x @12", "nope @12", "y @12"}));
}

// Follows how a table gains members: from the slots of its literal and from later insertions with
// <-, which count only when they are certain to have run.
TEST(SemanticModel, TableSlotsAndInsertions)
{
    struct Case
    {
        std::string_view name;
        std::string body;
        // Members of the table held by `t`: "name value available_from", where a set `available_from` shows as
        // the distance back from the end of the text.
        std::vector<std::string> members;
        // Counted over the whole document. A plain assignment such as t.y = 1 is a reference,
        // while an insertion that always runs declares the member and adds none.
        std::size_t member_references;
    };

    const std::string prefix = "function f(c) {\nlocal t = {";
    // A string key becomes a member only if it could be written as a name: "e" does, but "c d",
    // "if" and "1a" do not. An insertion on both sides of a branch gives one member available from
    // the end of the branch; the text ends with a line break and a brace after it, hence the
    // distance 2. Its value is kept only if both sides agree. An insertion on one side, in a loop
    // or with a computed index adds no member.
    const Case cases[] = {
        {"slots",
         " a = 1, b = G(), \"c d\": 1, \"if\": 1, \"1a\": 1, \"e\": 2, function m() {}, constructor() {} }",
         {"a - -", "b call(g:G) -", "e - -", "m - -", "constructor - -"},
         0},
        {"unconditional insertion", "}\nt.x <- 1\nt.x <- 2", {"x - -"}, 0},
        {"insertion on one path only", "}\nif (c) t.x <- 1", {}, 0},
        {"insertion on both paths", "}\nif (c) t.x <- 1\nelse t.x <- F()", {"x - 2"}, 1},
        {"both paths agree on the value", "}\nif (c) t.x <- F()\nelse t.x <- F()", {"x call(g:F) 2"}, 1},
        {"insertion by string index", "}\nt[\"q\"] <- G()", {"q call(g:G) -"}, 0},
        {"verbatim string index adds nothing", "}\nt[@\"q\"] <- G()", {}, 0},
        {"computed index adds nothing", "}\nt[k] <- 1", {}, 0},
        {"plain assignment adds nothing", "}\nt.y = 1", {}, 1},
        {"insertion through this", " function m() { this.z <- 1 } }", {"m - -", "z - -"}, 0},
        {"insertion in a loop is forgotten", "}\nwhile (c) t.x <- 1", {}, 1},
        {"insertion in a ternary on both sides", "}\nc ? (t.x <- 1) : (t.x <- 2)", {"x - 2"}, 1},
        {"nested conditional insertion commits at the outer end",
         "}\nif (c) { if (c) t.x <- 1; else t.x <- 2 } else t.x <- 3",
         {"x - 2"},
         2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string text = prefix + c.body + "\n}";
        const SemanticDocument document = analyze(text);
        const OwnedDeclaration& t = only_named(document, "t");
        ASSERT_TRUE(t.value);
        const auto* instance = std::get_if<ValueSource::Instance>(&t.value->node);
        // The local must hold a table instance, because its identity is what the members are
        // looked up by.
        ASSERT_NE(instance, nullptr);
        std::vector<std::string> members;
        for (const OwnedDeclaration* member : document.declarations_owned_by(instance->identity))
        {
            // A member's range covers its bare name, so for t["q"] it lies inside the quotes.
            EXPECT_EQ(text.substr(member->range.start, member->range.end - member->range.start), member->name);
            EXPECT_FALSE(member->scoped);
            // available_from is turned into a distance from the end of the text, so the expected
            // number does not depend on the length of each case's body.
            members.push_back(
                std::string(member->name.view()) + " " + (member->value ? show(*member->value) : "-") + " " +
                (member->available_from ? std::to_string(text.size() - *member->available_from) : "-")
            );
        }
        EXPECT_EQ(members, c.members);
        EXPECT_EQ(document.member_references.size(), c.member_references);
    }
}

TEST(SemanticModel, OwnersOfClassMembers)
{
    const std::string text = "local t = { c = class { a = 1 } }\n"
                             "class A.B { x = 1 }\n"
                             "class C { function m() { local u = { k = class { y = 1 } } } }\n";
    const SemanticDocument document = analyze(text);
    // A class without a name sets the innermost owner aside: its members take the next one outward, or none.
    EXPECT_FALSE(only_named(document, "a").owner);
    // Around y stand class C and, further in, the table held by u. The unnamed class sets the
    // table aside, which leaves C.
    EXPECT_EQ(only_named(document, "y").owner, nominal("C"));
    EXPECT_FALSE(only_named(document, "x").owner);
    // A dotted class name declares nothing under its last part, and its members have no owner.
    EXPECT_TRUE(document.declarations_named("B").empty());
    // The table's own slot keeps the table as owner.
    const OwnedDeclaration& k = only_named(document, "k");
    // Stops the test before the owner is read, since an empty optional must not be dereferenced.
    ASSERT_TRUE(k.owner);
    EXPECT_TRUE(std::holds_alternative<TypeIdentity::Structural>(k.owner->node));
}

// Checks tracked values and table insertions over the same piece of control flow, because a
// construct can drop the one and still keep the other.
TEST(SemanticModel, BranchesAndLoopsInTheFlow)
{
    struct Case
    {
        std::string_view name;
        std::string text;
        std::string value;
        std::vector<std::string> members;
    };

    // Each case starts with an empty table in t and the result of F() in x, so ? means that the
    // construct made x unknown.
    const std::string prefix = "function f(c) {\nlocal t = {}\nlocal x = F()\n";
    // try and catch act like two branches: q is inserted in both and is kept, and x is untouched.
    // A switch drops both x and q even though each of its cases inserts q. In the last case the
    // loop makes x unknown, but the insertion made before it still counts, so q is added once the
    // other branch has inserted it too.
    const Case cases[] = {
        {"try and catch both insert", "try t.q <- 1; catch (e) t.q <- 2\nuse(x)", "call(g:F)", {"q"}},
        {"switch forgets", "switch (c) { case 1: t.q <- 1; break; default: t.q <- 2 }\nuse(x)", "?", {}},
        {"foreach forgets", "foreach (v in c) t.q <- v\nuse(x)", "?", {}},
        {"for forgets", "for (local i = 0; i < 2; i++) x = G()\nuse(x)", "?", {}},
        {"do while forgets", "do { x = G() } while (c)\nuse(x)", "?", {}},
        {"if with the same value on both sides", "if (c) x = G(); else x = G()\nuse(x)", "call(g:G)", {}},
        {"insertion pending before a loop commits after the branch",
         "if (c) { t.q <- 1; while (c) {} } else t.q <- 2\nuse(x)",
         "?",
         {"q"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string text = prefix + c.text + "\n}";
        const SemanticDocument document = analyze(text);
        ASSERT_FALSE(document.calls.empty());
        // at(0) throws when the call has no arguments, which fails the test instead of reading
        // past the end.
        EXPECT_EQ(show(document.calls.back().arguments.at(0).value), c.value);
        std::vector<std::string> members;
        // The first {} in the text is the literal assigned to t, since the function's own brace is
        // followed by a line break. The empty body of a loop in a case comes later and is not
        // picked up.
        for (const OwnedDeclaration* member :
             document.declarations_owned_by(structural({at(text, "{}"), at(text, "{}") + 2})))
        {
            members.emplace_back(member->name.view());
            // A member that became certain through a join has a place from which it is available,
            // unlike a slot written in the literal.
            EXPECT_TRUE(member->available_from);
        }
        EXPECT_EQ(members, c.members);
    }
}

// A duplicate is a second declaration of a name in the same scope, reported together with the kind
// and place of the first one.
TEST(SemanticModel, Duplicates)
{
    struct Case
    {
        std::string_view name;
        std::string text;
        // "name kind first_kind"
        std::vector<std::string> duplicates;
    };

    // Parameters share a scope with the function's body, so a local a clashes with the parameter
    // a, while a further inner block only shadows it. With three declarations the second and the
    // third are each reported. File scope and qualified functions are left out. Conditional
    // regions matter as well: declarations in separate regions do not clash, even under the same
    // condition, but those in one region, or in a region and the code around it, do.
    const Case cases[] = {
        {"file scope never", "local a = 1\nlocal a = 2", {}},
        {"one block", "{ local a = 1\nlocal a = 2 }", {"a 7 7"}},
        {"three in a block", "{ local a; local a; local a }", {"a 7 7", "a 7 7"}},
        {"parameter and body local", "function f(a) { local a }", {"a 7 8"}},
        {"inner block shadows", "function f(a) { { local a } }", {}},
        {"two functions in a block", "{ function f() {} function f() {} }", {"f 0 0"}},
        {"qualified functions", "{ function A::f() {} function A::f() {} }", {}},
        {"class members", "class C { a = 1; a = 2; function a() {} }", {"a 9 9", "a 10 9"}},
        {"machine regions apart", "{\n#if SERVER\nlocal a\n#endif\n#if CLIENT\nlocal a\n#endif\n}", {}},
        {"sibling regions of one machine", "{\n#if SERVER\nlocal a\n#endif\n#if SERVER\nlocal a\n#endif\n}", {}},
        {"if and else of one conditional", "{\n#if A\nlocal a\n#else\nlocal a\n#endif\n}", {}},
        {"same region", "{\n#if SERVER\nlocal a\nlocal a\n#endif\n}", {"a 7 7"}},
        {"region inside a shared one", "{\nlocal a\n#if SERVER\nlocal a\n#endif\n}", {"a 7 7"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<std::string> shown;
        // The loop reads a data member of a temporary document, which keeps the whole document
        // alive until the loop ends. A function returning a reference to the list would not give
        // that guarantee in every language version.
        for (const OwnedDuplicate& duplicate : analyze(c.text).duplicates)
        {
            // Strictly less: a declaration must not be reported as a duplicate of itself, and the
            // first one has to come earlier in the text.
            EXPECT_LT(duplicate.first_range.start, duplicate.range.start);
            // Both ranges start at the declared name and not at a keyword such as local before it.
            EXPECT_EQ(c.text.substr(duplicate.range.start, duplicate.name.size()), duplicate.name);
            EXPECT_EQ(c.text.substr(duplicate.first_range.start, duplicate.name.size()), duplicate.name);
            shown.push_back(
                std::string(duplicate.name.view()) + " " + std::to_string(static_cast<int>(duplicate.kind)) + " " +
                std::to_string(static_cast<int>(duplicate.first_kind))
            );
        }
        EXPECT_EQ(shown, c.duplicates);
    }
}

// A declaration takes the set of machines from the conditional region it stands in, and asking by
// offset must give the same answer.
TEST(SemanticModel, TargetsFollowConditionalSpans)
{
    const std::string text = "#if SERVER\nfunction s() {}\n#endif\nfunction a() {}";
    const SemanticDocument document = analyze(text);
    EXPECT_EQ(only_named(document, "s").targets, tarnwick_lsp::conditional::server);
    EXPECT_EQ(only_named(document, "a").targets, tarnwick_lsp::conditional::all_machines);
    // The offset is that of the name s, inside the SERVER region.
    EXPECT_EQ(document.targets_at(at(text, "s()")), tarnwick_lsp::conditional::server);
    // With no conditional in the text at all, an offset belongs to every machine.
    EXPECT_EQ(analyze("function a() {}").targets_at(3), tarnwick_lsp::conditional::all_machines);
}

TEST(SemanticModel, StatementsCutByALexerErrorAreTrustedByTheirEnd)
{
    // A string left open cuts the text; the statement before the cut ends without a line break.
    EXPECT_TRUE(analyze("local a = 1 \"").declarations.empty());
    // The semicolon, like the line break in the next case, shows that the statement was complete
    // before the cut, so its declaration is kept. Without either, the lost text might have
    // continued it, and nothing is recorded.
    EXPECT_EQ(analyze("local a = 1; \"").declarations.size(), 1U);
    EXPECT_EQ(analyze("local a = 1\n\"").declarations.size(), 1U);
}

// Half-written code has to be analysed without a crash. What the model contains is left open, and
// only the ranges of its references are checked.
TEST(SemanticModel, BrokenTextsGiveAModelOfWhatParsed)
{
    const std::string_view texts[] = {
        "",
        "function",
        "{{{{",
        "local = ;",
        "class { function }",
        "if (x) ;",
        "function() ;",
        "f(function() ;)",
        "local t = {}; t.x <- ; t.",
        "\"unterminated",
        "@(a) ",
        "foreach (a in ) {",
        "switch (x) { case 1: local a",
    };
    for (const std::string_view text : texts)
    {
        SCOPED_TRACE(text);
        const SemanticDocument document = analyze(text);
        for (const OwnedReference& reference : document.references)
        {
            // An end equal to the text's size is allowed, because ranges are half-open. A larger
            // one would make callers cut beyond the text.
            EXPECT_LE(reference.range.end, text.size());
        }
    }
}

} // namespace

// Enough tracked values that the flow state keeps them in several layers; branches, joins and loops must read
// as with a handful.
TEST(SemanticModelFlow, ManyTrackedValues)
{
    std::string text = "function f(c) {\n";
    // Gives v0 to v299 a different value each, so a mix-up between two variables shows in the
    // expected strings.
    for (int i = 0; i < 300; ++i)
    {
        text += "local v" + std::to_string(i) + " = F" + std::to_string(i) + "()\n";
    }
    text += "local t = {}\n";
    // v5 gets G() on both sides and keeps it, v6 only on one side and becomes unknown, and t.a is
    // inserted on both sides.
    text += "if (c) { v5 = G(); v6 = G(); t.a <- 1 } else { v5 = G(); t.a <- 2 }\n";
    text += "use(v5, v6, v7, v299)\n";
    // Overwrites v0 to v99 only, so v99 reads as H and v100 still as F100 on either side of the
    // boundary.
    for (int i = 0; i < 100; ++i)
    {
        text.append("v").append(std::to_string(i)).append(" = H()\n");
    }
    // The assignment may be skipped, so v200 is either F200() or H() and shows as unknown.
    text += "c && (v200 = H())\n";
    text += "use(v0, v99, v100, v200)\n";
    // The empty loop makes every tracked value unknown: both v0, which was reassigned, and v299,
    // which never was.
    text += "while (c) {}\n";
    text += "use(v0, v299)\n}";
    const SemanticDocument document = analyze(text);
    std::vector<std::string> uses;
    for (const OwnedCall& call : document.calls)
    {
        // The calls to F0, G, H and the rest are in the list as well, so only those to use are
        // kept. get_if comes first because std::get throws when the callee is another kind of
        // value.
        if (std::get_if<ValueSource::Global>(&call.callee.node) != nullptr &&
            std::get<ValueSource::Global>(call.callee.node).name == "use")
        {
            std::string shown;
            for (const OwnedArgument& argument : call.arguments)
            {
                shown += show(argument.value) + " ";
            }
            uses.push_back(shown);
        }
    }
    EXPECT_EQ(
        uses,
        (std::vector<std::string>{
            "call(g:G) ? call(g:F7) call(g:F299) ",
            "call(g:H) call(g:H) call(g:F100) ? ",
            "? ? ",
        })
    );
    const auto a = document.declarations_named("a");
    // The insertions on the two sides of the branch become one declaration, not two.
    ASSERT_EQ(a.size(), 1U);
    EXPECT_TRUE(a[0]->available_from);
}
