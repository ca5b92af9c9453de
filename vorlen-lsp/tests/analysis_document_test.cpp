/*
 * Checks what analyze_document gives for small scripts, broken ones and real scripts from a
 * corpus. Helpers flatten an analysis into strings and name lists, so that a table can spell out
 * the expected result. expect_well_formed holds the rules that apply whatever the input, and the
 * tests on cut scripts and corpus scripts rest mainly on it. The last test covers
 * open_parentheses_before, which takes a text and an offset and no analysis.
 */
#include "tarnwick_lsp/document_analysis.hpp"
#include "tarnwick_lsp/symbol/extract.hpp"
#include "tarnwick_testing/required_corpus.hpp"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <string_view>
#include <vector>

namespace
{

using tarnwick_lsp::analyze_document;
using tarnwick_lsp::DocumentAnalysis;
using tarnwick_lsp::SyntaxError;

// One line per syntax error: its byte range, the text it covers and its message.
std::string errors_of(std::string_view text, const std::vector<SyntaxError>& errors)
{
    std::string out;
    // Errors are written in stored order, so comparing the result checks their order too. The
    // missing value at the end of `local a =` comes out as 9-9 with no text between the backticks.
    for (const SyntaxError& error : errors)
    {
        out += std::to_string(error.range.start) + "-" + std::to_string(error.range.end) + " `";
        out.append(text.substr(error.range.start, error.range.end - error.range.start)).append("` ");
        out += error.message + "\n";
    }
    return out;
}

// The names of the top-level symbols.
std::vector<std::string> symbol_names(const DocumentAnalysis& analysis)
{
    const auto& symbols = analysis.symbols;
    std::vector<std::string> names;
    // next_sibling steps over the entries nested under the current one, so a function Run with a
    // parameter and a local gives just "Run".
    for (std::size_t at = 0; at < symbols.size(); at = tarnwick_lsp::symbol::next_sibling(symbols, at))
    {
        names.emplace_back(symbols[at].name.view());
    }
    return names;
}

// Unlike symbol_names this takes the whole list, so parameters and locals appear too, in the order
// the analysis stores them.
std::vector<std::string> declaration_names(const DocumentAnalysis& analysis)
{
    std::vector<std::string> names;
    for (const auto& declaration : analysis.semantic.declarations)
    {
        names.emplace_back(declaration.name.view());
    }
    return names;
}

// Every invariant an analysis of any text keeps.
void expect_well_formed(std::string_view text, const DocumentAnalysis& analysis)
{
    EXPECT_LE(analysis.syntax_errors.size(), tarnwick_lsp::syntax_error_limit);
    // Order is by start, then end, then message. is_sorted accepts equal neighbours, so the next
    // check is needed to rule out duplicates; it can look at neighbours alone because sorting puts
    // equal errors side by side.
    EXPECT_TRUE(std::ranges::is_sorted(
        analysis.syntax_errors,
        [](const SyntaxError& a, const SyntaxError& b)
        { return std::tie(a.range.start, a.range.end, a.message) < std::tie(b.range.start, b.range.end, b.message); }
    ));
    EXPECT_EQ(std::ranges::adjacent_find(analysis.syntax_errors), analysis.syntax_errors.end());
    for (const SyntaxError& error : analysis.syntax_errors)
    {
        // An empty range is allowed: an error at the end of the input has start and end both equal
        // to the text size.
        EXPECT_LE(error.range.start, error.range.end);
        EXPECT_LE(error.range.end, text.size());
        EXPECT_FALSE(error.message.empty());
    }
}

TEST(AnalyzeDocument, CleanTextReachesEveryPart)
{
    const std::string_view text = "global function Run\n"
                                  "void function Run( int a )\n"
                                  "{\n"
                                  "\tlocal b = a\n"
                                  "\twait 0\n"
                                  "}\n";
    const DocumentAnalysis analysis = analyze_document(text);
    EXPECT_TRUE(analysis.syntax_errors.empty());
    // The `global function Run` line and the definition each give an entry, hence the name twice.
    EXPECT_EQ(symbol_names(analysis), (std::vector<std::string>{"Run", "Run"}));
    EXPECT_EQ(declaration_names(analysis), (std::vector<std::string>{"Run", "Run", "a", "b"}));
    ASSERT_EQ(analysis.lint.diagnostics.size(), 1U);
    EXPECT_EQ(analysis.lint.diagnostics[0].code, "wait-zero");
    EXPECT_FALSE(analysis.lexical_tokens.empty());
    EXPECT_EQ(analysis.symbols, tarnwick_lsp::symbol::extract(text));
}

TEST(AnalyzeDocument, LintReadsSuppressionsFromTheTokens)
{
    const std::string_view text = "void function F()\n"
                                  "{\n"
                                  "\t// nolint: wait-zero\n"
                                  "\twait 0\n"
                                  "}\n";
    const DocumentAnalysis analysis = analyze_document(text);
    ASSERT_EQ(analysis.lint.suppressions.size(), 1U);
    EXPECT_EQ(analysis.lint.suppressions[0].codes, (vorlen_lint::NameSet{"wait-zero"}));
    // The suppression covers the line after the comment from its first column, so the seven bytes
    // include the tab.
    EXPECT_EQ(text.substr(analysis.lint.suppressions[0].range.start, 7), "\twait 0");
}

TEST(AnalyzeDocument, SyntaxErrors)
{
    struct Case
    {
        std::string_view name;
        std::string_view text;
        std::string_view errors;
    };

    // Offsets are bytes: `local a = 1` with its line break takes 12, so a character on the next
    // line is at 12-13. An initializer cut by an unrecognized character gives the lexer error
    // alone, with no second error for the missing value. Lexer and parser errors share one list,
    // ordered by position.
    const Case cases[] = {
        {"clean", "local a = 1\n", ""},
        {"unrecognized character", "local a = 1\n`\nlocal b = 2\n", "12-13 ``` unrecognized token\n"},
        {"input ends inside an expression", "local a =", "9-9 `` expected a value\n"},
        {"error past a region cut by a lexer error", "local a = `\nlocal b = 2\n", "10-11 ``` unrecognized token\n"},
        {"parse error before a lexer error",
         "local = 1\nlocal b = `\n",
         "0-5 `local` expected a statement\n20-21 ``` unrecognized token\n"},
        {"unclosed delimiter", "f(\n", "1-2 `(` unclosed delimiter `(`\n"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const DocumentAnalysis analysis = analyze_document(c.text);
        EXPECT_EQ(errors_of(c.text, analysis.syntax_errors), c.errors);
        expect_well_formed(c.text, analysis);
    }
}

TEST(AnalyzeDocument, StatementCutByALexerErrorIsTrustedOnlyWhenItVisiblyEnds)
{
    struct Case
    {
        std::string_view name;
        std::string_view text;
        std::vector<std::string> declarations;
    };

    // The statement might have gone on past the unrecognized character, so `a` counts as declared
    // only when a semicolon, a closing brace or a line break ends it first. The `b` on a later
    // line is found in each case.
    const Case cases[] = {
        {"cut without an end", "local a = 1 `\nlocal b = 2\n", {"b"}},
        {"cut after a semicolon", "local a = 1; `\nlocal b = 2\n", {"a", "b"}},
        {"cut after a closing brace", "function f() {} `\nlocal b = 2\n", {"f", "b"}},
        {"cut after a line break", "local a = 1\n`\nlocal b = 2\n", {"a", "b"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const DocumentAnalysis analysis = analyze_document(c.text);
        EXPECT_EQ(declaration_names(analysis), c.declarations);
        EXPECT_EQ(symbol_names(analysis), c.declarations);
    }
}

TEST(AnalyzeDocument, KeepsTheFirstHundredSyntaxErrorsByPosition)
{
    std::string text;
    for (int i = 0; i < 150; ++i)
    {
        text += "local x = `\n";
    }
    const DocumentAnalysis analysis = analyze_document(text);
    ASSERT_EQ(analysis.syntax_errors.size(), tarnwick_lsp::syntax_error_limit);
    EXPECT_EQ(analysis.syntax_errors.front().range.start, 10U);
    // Each line is 12 bytes with the bad character at offset 10, so the hundredth line, index 99,
    // has it at 99 * 12 + 10 = 1198. A larger value would mean that earlier errors had been
    // dropped.
    EXPECT_EQ(analysis.syntax_errors.back().range.start, 99U * 12U + 10U);
    expect_well_formed(text, analysis);
}

// Every prefix of a small script, and the script with each byte removed, gives a well-formed analysis.
TEST(AnalyzeDocument, BrokenAtEveryCutPoint)
{
    const std::string script = "#if SERVER\n"
                               "global function Spawn\n"
                               "#endif\n"
                               "struct Data { int n, array<string> names }\n"
                               "void function Spawn( entity e, float delay = 1.0 )\n"
                               "{\n"
                               "\tlocal t = { a = 1, [\"b\"] = @\"x\" }\n"
                               "\tforeach ( k, v in t ) { if ( v ) thread Go( e ) else wait 0 }\n"
                               "\te.s.x <- function() : ( delay ) { return delay }\n"
                               "}\n"
                               "class C extends B { constructor() { base.constructor() } function M() {} }\n";
    // The bound is inclusive: cut 0 gives the empty text and the last cut the whole script.
    for (std::size_t cut = 0; cut <= script.size(); ++cut)
    {
        SCOPED_TRACE(cut);
        const std::string prefix = script.substr(0, cut);
        const DocumentAnalysis analysis = analyze_document(prefix);
        expect_well_formed(prefix, analysis);
        const auto diagnostics = analysis.diagnostics("file:///a.nut", prefix);
        // diagnostics() adds warnings to the syntax errors, so its list can't be the shorter one.
        EXPECT_GE(diagnostics.size(), analysis.syntax_errors.size());
        if (cut < script.size())
        {
            std::string removed = script;
            // Dropping one byte damages the middle of the text, such as a missing quote or brace
            // with more code after it, which a prefix doesn't produce.
            removed.erase(cut, 1);
            expect_well_formed(removed, analyze_document(removed));
        }
    }
}

TEST(AnalyzeDocument, CorpusScriptsGiveWellFormedAnalyses)
{
    const auto& scripts = tarnwick_testing::required_corpus();
    // Every fifth script keeps the sanitized run short.
    for (std::size_t i = 0; i < scripts.size(); i += 5)
    {
        const auto& [path, text] = scripts[i];
        SCOPED_TRACE(path.string());
        const DocumentAnalysis analysis = analyze_document(text);
        expect_well_formed(text, analysis);
        EXPECT_EQ(analysis.symbols, tarnwick_lsp::symbol::extract(text));
    }
}

TEST(AnalyzeDocument, OpenParenthesesBeforeAnOffset)
{
    struct Case
    {
        std::string_view name;
        std::string_view text;
        std::size_t open;
    };

    // `$0` marks the offset. Extra closers don't make the count negative: `a)) (b, ` gives 1. The
    // parenthesis in `g(1]` is left unmatched, yet after the function's closing brace only the one
    // of `h(2, ` counts, so the result is 1 and not 2. Brackets, strings and comments add nothing.
    const Case cases[] = {
        {"none", "f(a) + $0", 0},
        {"in a call", "f(a, $0", 1},
        {"nested", "f(g(x, $0", 2},
        {"closed inner", "f(g(x), $0", 1},
        {"in a string or comment", "x = \"(\" // (\n$0", 0},
        {"after the offset", "$0f(a", 0},
        {"in an array literal", "x = [1, $0", 0},
        {"more closed than opened", "a)) (b, $0", 1},
        {"inside braces", "function f() {\n  g(h(1), $0", 1},
        {"after a mismatch", "function f() {\n  g(1]\n}\nh(2, $0", 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::string text(c.text);
        const auto offset = text.find("$0");
        text.erase(offset, 2);
        EXPECT_EQ(tarnwick_lsp::open_parentheses_before(text, offset), c.open);
    }
}

} // namespace
