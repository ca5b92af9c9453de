/*
 * Extracts document symbols from source text and compares them, written out by outline, with
 * expected listings. The symbols form one flat list in which each is followed by its descendants;
 * next_sibling and children_of walk it as a tree, and render and expect_nested both recurse that
 * way. The syntax tests are tables of Case rows run by check, so a new form usually needs just a
 * new row. The remaining tests compare the statement-level entry points with extract, convert
 * symbols to editor positions through into_lsp, and check nesting on prefixes of a sample and on a
 * corpus.
 */
#include "ostrel/ast/ast.hpp"
#include "ostrel/parser/source.hpp"
#include "tarnwick_lsp/symbol.hpp"
#include "tarnwick_testing/required_corpus.hpp"

#include <cstdint>
#include <filesystem>
#include <gtest/gtest.h>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace
{

using tarnwick_lsp::symbol::OwnedDocumentSymbol;
using tarnwick_lsp::symbol::SymbolKind;

// The range is a half-open pair of byte offsets: in "int x = 2" the name x is {4, 5}, which gives
// "x". The start must not lie past the end of the text, or substr throws.
std::string_view slice(std::string_view text, ostrel::Range range)
{
    return text.substr(range.start, range.end - range.start);
}

// One line per symbol: kind number, name, the text of its range and of its selection; children indented.
void render(std::string_view text, std::span<const OwnedDocumentSymbol> symbols, std::string& out, int depth)
{
    // Stepping by one would visit descendants here as well as in the recursive call and print them
    // twice. Both helpers are found through the namespace of the symbol type, so no using
    // declaration names them.
    for (std::size_t at = 0; at < symbols.size(); at = next_sibling(symbols, at))
    {
        const auto& symbol = symbols[at];
        out.append(static_cast<std::size_t>(depth) * 2, ' ');
        // The kind is written as its number, so the expected listings show 12 for a function and
        // 13 for a local variable.
        out.append(std::to_string(static_cast<std::uint32_t>(symbol.kind)))
            .append(" ")
            .append(symbol.name)
            .append(" `");
        out.append(slice(text, symbol.range)).append("` `").append(slice(text, symbol.selection_range)).append("`\n");
        // The child span has its own indexes starting at 0, while the ranges inside it still refer
        // to the whole text, so the same text is passed down.
        render(text, children_of(symbols, at), out, depth + 1);
    }
}

std::string outline(std::string_view text)
{
    std::string out;
    render(text, tarnwick_lsp::symbol::extract(text), out, 0);
    return out;
}

// One table row: a label for failure messages, the source to extract from and the exact listing
// expected. The views point at string literals, which lets the tables be constexpr.
struct Case
{
    std::string_view name;
    std::string_view text;
    std::string_view outline;
};

void check(std::span<const Case> cases)
{
    // A mismatch is a non-fatal failure, so the remaining rows still run, and the trace tells
    // which row it came from.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(outline(c.text), c.outline);
    }
}

TEST(SymbolExtract, GivesOneSymbolPerDefinition)
{
    // A variable's range is just its name, without type or initializer, while enums, structs and
    // classes span from their keyword to the closing brace. The word global stays outside the
    // range in both groups. One statement can declare several names: "global int g, h" gives two
    // symbols. Function literals and tables are not entered, so the q inside them never shows up.
    constexpr Case cases[] = {
        {"local definitions", "local a = 1, b", "13 a `a` `a`\n13 b `b` `b`\n"},
        {"typed definition", "int x = 2", "13 x `x` `x`\n"},
        {"const", "const int LIMIT = 3", "14 LIMIT `LIMIT` `LIMIT`\n"},
        {"enum with entries",
         "enum Mode { A, B = 2 }",
         "10 Mode `enum Mode { A, B = 2 }` `Mode`\n  22 A `A` `A`\n  22 B `B` `B`\n"},
        {"struct with properties",
         "struct S { int a, string b = \"\" }",
         "23 S `struct S { int a, string b = \"\" }` `S`\n  8 a `a` `a`\n  8 b `b` `b`\n"},
        {"typedef", "typedef Id int", "26 Id `Id` `Id`\n"},
        {"global function", "global function Run", "12 Run `Run` `Run`\n"},
        {"global untyped variable", "global g = 1", "13 g `g` `g`\n"},
        {"global typed variables", "global int g, h", "13 g `g` `g`\n13 h `h` `h`\n"},
        {"global const", "global const C = 1", "14 C `C` `C`\n"},
        {"global enum", "global enum E { X }", "10 E `enum E { X }` `E`\n  22 X `X` `X`\n"},
        {"global class", "global class G {}", "5 G `class G {}` `G`\n"},
        {"global struct", "global struct T { int a }", "23 T `struct T { int a }` `T`\n  8 a `a` `a`\n"},
        {"global typedef", "global typedef Id int", "26 Id `Id` `Id`\n"},
        {"expressions and jumps give nothing", "f()\nthread f()\nwait 1\nreturn 2\nuntyped", ""},
        {"parameters, function literals and tables give nothing",
         "local t = { function m(p) { local q } }\nlocal l = function(p) { local q }",
         "13 t `t` `t`\n13 l `l` `l`\n"},
    };
    check(cases);
}

TEST(SymbolExtract, FunctionsSpanFromTheKeywordToTheirBody)
{
    // A leading return type is left out, so in "int function f() { return 1 }" the range starts at
    // byte 4. Without a block body the range stops after the name. A qualified function keeps its
    // full path as its name but selects the last segment; an out-of-class constructor is instead
    // named after, and selects, the segment before the keyword, B in A::B::constructor. Locals of
    // nested blocks become direct children of the function, in source order.
    constexpr Case cases[] = {
        {"qualified name with a local",
         "function Foo::bar() { local x }",
         "12 Foo::bar `function Foo::bar() { local x }` `bar`\n  13 x `x` `x`\n"},
        {"return type is outside the range", "int function f() { return 1 }", "12 f `function f() { return 1 }` `f`\n"},
        {"body that is not a block", "function f() return g()", "12 f `function f` `f`\n"},
        {"out-of-class constructor",
         "function A::B::constructor() { local y }",
         "9 B `function A::B::constructor() { local y }` `B`\n  13 y `y` `y`\n"},
        {"locals of nested blocks are lifted into the function",
         "function f() { if (a) { local x } else local y; while (b) { local z } }",
         "12 f `function f() { if (a) { local x } else local y; while (b) { local z } }` `f`\n"
         "  13 x `x` `x`\n  13 y `y` `y`\n  13 z `z` `z`\n"},
        {"nested function",
         "function f() { function g() {} }",
         "12 f `function f() { function g() {} }` `f`\n  12 g `function g() {}` `g`\n"},
    };
    check(cases);
}

TEST(SymbolExtract, ClassesListTheirMembers)
{
    // Functions in a class are listed as kind 6 instead of 12, and a constructor's range begins at
    // its own keyword even when function precedes it. A computed key has no fixed name, so it is
    // shown as [computed] and selects just the bracket. A class takes the last segment of a plain
    // path as its name; other expressions give <class> and select their first token. Parentheses
    // are the exception: (A.B) is still <class>, yet selects B.
    constexpr Case cases[] = {
        {"every member form",
         "class C { constructor() { local a } function m() {} p = 1; [k] = 2 }",
         "5 C `class C { constructor() { local a } function m() {} p = 1; [k] = 2 }` `C`\n"
         "  9 constructor `constructor() { local a }` `constructor`\n"
         "    13 a `a` `a`\n"
         "  6 m `function m() {}` `m`\n"
         "  8 p `p` `p`\n"
         "  8 [computed] `[k]` `[`\n"},
        {"function keyword before constructor",
         "class C { function constructor() {} }",
         "5 C `class C { function constructor() {} }` `C`\n  9 constructor `constructor() {}` `constructor`\n"},
        {"members without a block body",
         "class C { constructor() x = 1; function m() return 1 }",
         "5 C `class C { constructor() x = 1; function m() return 1 }` `C`\n"
         "  9 constructor `constructor` `constructor`\n"
         "  6 m `function m` `m`\n"},
        {"root name", "class ::R {}", "5 R `class ::R {}` `R`\n"},
        {"property name", "class A.B {}", "5 B `class A.B {}` `B`\n"},
        {"constructor keyword as property",
         "class A.constructor {}",
         "5 constructor `class A.constructor {}` `constructor`\n"},
        {"index expression", "class A[0] {}", "5 <class> `class A[0] {}` `A`\n"},
        {"other expressions select their first token",
         "class -A {}\nclass (A)[0] {}\nclass A ? B : C {}\nclass A++ {}\nclass \"s\" {}",
         "5 <class> `class -A {}` `-`\n5 <class> `class (A)[0] {}` `(`\n5 <class> `class A ? B : C {}` `A`\n"
         "5 <class> `class A++ {}` `A`\n5 <class> `class \"s\" {}` `\"s\"`\n"},
        {"property of an index", "class A[0].B {}", "5 B `class A[0].B {}` `B`\n"},
        {"parentheses are looked through for the selection only", "class (A.B) {}", "5 <class> `class (A.B) {}` `B`\n"},
        {"class inside a function",
         "function f() { class K { function m() { local v } } }",
         "12 f `function f() { class K { function m() { local v } } }` `f`\n"
         "  5 K `class K { function m() { local v } }` `K`\n"
         "    6 m `function m() { local v }` `m`\n"
         "      13 v `v` `v`\n"},
    };
    check(cases);
}

TEST(SymbolExtract, LiftsSymbolsOutOfCompoundStatements)
{
    // The compound statements give no symbol themselves, so what they hold appears at depth 0.
    // Names bound in their headers are left out: neither the loop variable i, nor k and v of the
    // foreach, nor the caught e is listed.
    constexpr Case cases[] = {
        {"if and else", "if (c) { local a } else { const B = 1 }", "13 a `a` `a`\n14 B `B` `B`\n"},
        {"else if chain",
         "if (c) local a; else if (d) local b; else local e",
         "13 a `a` `a`\n13 b `b` `b`\n13 e `e` `e`\n"},
        {"loops",
         "while (c) local a\ndo { local b } while (c)\nforeach (k, v in t) { local d }",
         "13 a `a` `a`\n13 b `b` `b`\n13 d `d` `d`\n"},
        {"for initializer is not looked at", "for (local i = 0; i < 3; i++) { local j }", "13 j `j` `j`\n"},
        {"switch cases", "switch (x) { case 1: local a; break; default: local b }", "13 a `a` `a`\n13 b `b` `b`\n"},
        {"try and catch", "try { local a } catch (e) { local b }", "13 a `a` `a`\n13 b `b` `b`\n"},
        {"bare block", "{ local a; { local b } }", "13 a `a` `a`\n13 b `b` `b`\n"},
    };
    check(cases);
}

// A lexer error cuts a region; a statement ending at the cut may be the start of a longer one.
TEST(SymbolExtract, KeepsOnlyStatementsACutRegionCanTrust)
{
    // In the first row "local a = 1" runs into the cut on the same line and could have continued,
    // so a is dropped. A semicolon, a closing brace or a line break before the cut settles the
    // statement and it is kept. Extraction resumes after the bad part, which is why b and c are
    // still found. A function whose brace never closes is dropped together with its local, but the
    // statement before it stays.
    constexpr Case cases[] = {
        {"ends at the cut", "local a = 1 \"open\nlocal b", "13 b `b` `b`\n"},
        {"ends with a semicolon at the cut", "local a = 1; \"open\nlocal b", "13 a `a` `a`\n13 b `b` `b`\n"},
        {"ends a line before the cut", "local a = 1\n\"open\nlocal b", "13 a `a` `a`\n13 b `b` `b`\n"},
        {"ends with a brace at the cut", "enum E { X } \"open\n", "10 E `enum E { X }` `E`\n  22 X `X` `X`\n"},
        {"unclosed brace at the end", "local a\nfunction f() { local b", "13 a `a` `a`\n"},
        {"parse error between statements", "local a\nlocal = 3\nlocal c", "13 a `a` `a`\n13 c `c` `c`\n"},
        {"empty text", "", ""},
        {"only an error", "\"", ""},
    };
    check(cases);
}

TEST(SymbolExtract, StatementsGiveTheSymbolsOfTheirType)
{
    constexpr std::string_view text = "local a\nfunction f() { local b }\nif (c) { const D = 1 }";
    const auto parsed = ostrel::parser::parse_source(text, ostrel::Dialect::Extended);
    // A failed parse has to end the test here, because parsed is dereferenced right below.
    ASSERT_TRUE(parsed.has_value());

    // The pointers refer to elements of parsed->program.statements, so parsed must outlive this
    // list and its statements must not be moved.
    std::vector<const ostrel::ast::statement::Statement*> statements;
    for (const auto& statement : parsed->program.statements)
    {
        statements.push_back(&statement);
    }
    const auto symbols = tarnwick_lsp::symbol::extract_statements(statements);
    EXPECT_EQ(symbols, tarnwick_lsp::symbol::extract(text));
    // The function is followed by its local.
    ASSERT_EQ(symbols.size(), 4U);
    // The flat order is a, f, b, D. The function at index 1 counts b at index 2 as its one
    // descendant, so the half-open slice from 1 to 3 used below is the whole subtree of f.
    EXPECT_EQ(symbols[1].descendants, 1U);
    EXPECT_EQ(
        tarnwick_lsp::symbol::symbols_for_statement(parsed->program.statements[1]),
        std::vector<OwnedDocumentSymbol>(symbols.begin() + 1, symbols.begin() + 3)
    );
    // The third statement is the if, which adds no symbol of its own, so the first result is the
    // constant inside it.
    EXPECT_EQ(tarnwick_lsp::symbol::symbols_for_statement_type(parsed->program.statements[2].ty).front().name, "D");
}

TEST(SymbolIntoLsp, ConvertsRangesToUtf16PositionsAndOmitsEmptyChildLists)
{
    // "😀" is two UTF-16 units, "é" one.
    constexpr std::string_view text = "/*😀*/ function f()\n{\n  /*é*/ local x\n}\nlocal y";
    const auto symbols = tarnwick_lsp::symbol::extract(text);
    const tarnwick_lsp::LineIndex lines(text);
    const auto trees = into_lsp(symbols, lines);
    // Three symbols were extracted, but x belongs under f, so just f and y are left as roots.
    ASSERT_EQ(trees.size(), 2U);

    const auto& function = trees[0];
    EXPECT_EQ(function.name, "f");
    EXPECT_EQ(function.kind, SymbolKind::Function);
    EXPECT_EQ(function.range, (tarnwick_lsp::Range{{0, 7}, {3, 1}}));
    EXPECT_EQ(function.selection_range, (tarnwick_lsp::Range{{0, 16}, {0, 17}}));
    ASSERT_TRUE(function.children.has_value());
    ASSERT_EQ(function.children->size(), 1U);
    const auto& local = function.children->front();
    EXPECT_EQ(local.name, "x");
    // Two spaces, five units of comment, a space, "local" and another space put x at column 14;
    // counting bytes would give 15.
    EXPECT_EQ(local.selection_range, (tarnwick_lsp::Range{{2, 14}, {2, 15}}));
    // A symbol without children has no list at all, as opposed to an empty one.
    EXPECT_FALSE(local.children.has_value());

    const auto& variable = trees[1];
    EXPECT_EQ(variable.range, (tarnwick_lsp::Range{{4, 6}, {4, 7}}));
    EXPECT_FALSE(variable.children.has_value());
}

// Every symbol lies inside the text, its selection inside its range and its children inside it.
void expect_nested(std::span<const OwnedDocumentSymbol> symbols, ostrel::Range outer)
{
    // Checks one level of siblings against outer, then each one's children against that sibling's
    // own range, so containment holds through the whole tree.
    for (std::size_t at = 0; at < symbols.size(); at = next_sibling(symbols, at))
    {
        const auto& symbol = symbols[at];
        SCOPED_TRACE(symbol.name.view());
        // Has to be fatal and come before the recursion: a count that is too large would make
        // children_of reach past the list. For the last symbol the right side is 1, so it may have
        // no descendants. The failure ends just this call; callers further up carry on.
        ASSERT_LT(symbol.descendants, symbols.size() - at);
        EXPECT_LE(outer.start, symbol.range.start);
        EXPECT_LE(symbol.range.end, outer.end);
        EXPECT_LE(symbol.range.start, symbol.selection_range.start);
        EXPECT_LE(symbol.selection_range.end, symbol.range.end);
        // Symbols without a name in the source pass too, since they carry placeholders such as
        // <class> or [computed].
        EXPECT_FALSE(symbol.name.view().empty());
        expect_nested(children_of(symbols, at), symbol.range);
    }
}

TEST(SymbolExtract, NeverFailsOnAnyPrefixOfAFile)
{
    constexpr std::string_view file = "global function Start\n"
                                      "struct Pair { int a, string b }\n"
                                      "class Unit extends Base {\n"
                                      "    constructor(id) { local s = \"x\" }\n"
                                      "    function Tick() { for (local i = 0; i < 2; i++) { local t = @(v) v } }\n"
                                      "    [key] = 1\n"
                                      "}\n"
                                      "enum Mode { A = 1, B }\n"
                                      "void function Start() { switch (x) { case 1: int n; } }\n";
    // The bound is inclusive, so both the empty text and the complete file are tried. The cuts in
    // between fall inside words, strings and open braces.
    for (std::size_t cut = 0; cut <= file.size(); ++cut)
    {
        SCOPED_TRACE(cut);
        const std::string_view text = file.substr(0, cut);
        const auto symbols = tarnwick_lsp::symbol::extract(text);
        expect_nested(symbols, {0, text.size()});
        // The result is dropped on purpose: the conversion just has to complete for symbols taken
        // from incomplete text.
        into_lsp(symbols, tarnwick_lsp::LineIndex(text));
    }
    // The declaration and the later definition of Start are both listed, not merged. The class
    // range covers several lines, so its quoted text contains line breaks.
    EXPECT_EQ(
        outline(file),
        "12 Start `Start` `Start`\n"
        "23 Pair `struct Pair { int a, string b }` `Pair`\n  8 a `a` `a`\n  8 b `b` `b`\n"
        "5 Unit `class Unit extends Base {\n"
        "    constructor(id) { local s = \"x\" }\n"
        "    function Tick() { for (local i = 0; i < 2; i++) { local t = @(v) v } }\n"
        "    [key] = 1\n"
        "}` `Unit`\n"
        "  9 constructor `constructor(id) { local s = \"x\" }` `constructor`\n    13 s `s` `s`\n"
        "  6 Tick `function Tick() { for (local i = 0; i < 2; i++) { local t = @(v) v } }` `Tick`\n    13 t `t` `t`\n"
        "  8 [computed] `[key]` `[`\n"
        "10 Mode `enum Mode { A = 1, B }` `Mode`\n  22 A `A` `A`\n  22 B `B` `B`\n"
        "12 Start `function Start() { switch (x) { case 1: int n; } }` `Start`\n  13 n `n` `n`\n"
    );
}

TEST(SymbolExtract, CorpusSymbolsNestInsideTheirParents)
{
    std::size_t files = 0;
    for (const auto& [path, text] : tarnwick_testing::required_corpus())
    {
        SCOPED_TRACE(path.string());
        const auto symbols = tarnwick_lsp::symbol::extract(text);
        expect_nested(symbols, {0, text.size()});
        into_lsp(symbols, tarnwick_lsp::LineIndex(text));
        ++files;
    }
    // With an empty corpus the loop would check nothing and the test would still pass, so at least
    // one file is required.
    EXPECT_GT(files, 0U);
}

} // namespace
