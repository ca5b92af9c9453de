#include "ostrel/ast/ast.hpp"
#include "tarnwick_lsp/document_analysis.hpp"
#include "tarnwick_lsp/edit_analysis.hpp"
#include "tarnwick_lsp/semantic/extent.hpp"
#include "tarnwick_lsp/semantic/reanalyze.hpp"
#include "tarnwick_testing/required_corpus.hpp"
#include "vorlen_lint/analysis.hpp"
#include "vorlen_lint/lib.hpp"

#include <array>
#include <cstddef>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

namespace tarnwick_lsp::semantic
{
namespace
{

namespace ast = ostrel::ast;

// A text with its parse and whole analysis, kept together: the parse views the text.
struct Analysed
{
    std::unique_ptr<const std::string> text;
    DocumentParse parse;
    std::vector<ostrel::Range> syntax_errors;
    DocumentAnalysis whole;

    PreviousModel previous() const
    {
        return {*text, whole.semantic, whole.layout};
    }

    PreviousAnalysis previous_analysis() const
    {
        return tarnwick_lsp::previous_analysis(*text, whole);
    }
};

std::unique_ptr<Analysed> analysed(std::string text)
{
    auto result = std::make_unique<Analysed>();
    result->text = std::make_unique<const std::string>(std::move(text));
    result->parse = parse_document(*result->text);
    result->whole = analyze_parsed_document(*result->text, result->parse);
    result->whole.lint = lint_parsed_document(*result->text, result->parse);
    for (const SyntaxError& error : result->whole.syntax_errors)
    {
        result->syntax_errors.push_back(error.range);
    }
    return result;
}

// The edited text analysed both ways: the model from the edited function alone must equal the whole analysis.
// True when the function alone was walked.
bool reanalyses_equal(const Analysed& before, const Analysed& after)
{
    WalkLayout layout = before.whole.layout;
    const std::optional<SemanticDocument> model =
        reanalyze_edit(before.previous(), *after.text, after.parse.statements, after.syntax_errors, layout);
    if (!model)
    {
        EXPECT_EQ(layout, before.whole.layout);
        return false;
    }
    EXPECT_TRUE(*model == after.whole.semantic);
    EXPECT_EQ(layout, after.whole.layout);
    return true;
}

// The same for everything the analysis of a document holds, from the edited function lexed and parsed alone. True
// when it was.
bool document_reanalyses_equal(const Analysed& before, const Analysed& after)
{
    const std::optional<DocumentAnalysis> analysis = reanalyze_document(before.previous_analysis(), *after.text);
    if (!analysis)
    {
        return false;
    }
    EXPECT_TRUE(*analysis == after.whole);
    return true;
}

// Both ways of analysing an edit inside a function from the analysis before: the document is analysed from the
// function alone only where the model is. True when the document was.
bool function_reanalyses_equal(const Analysed& before, const Analysed& after, bool& model_alone)
{
    model_alone = reanalyses_equal(before, after);
    const bool document_alone = document_reanalyses_equal(before, after);
    EXPECT_TRUE(model_alone || !document_alone);
    return document_alone;
}

// A top-level function of a parsed text: its statement's extent, its name and its braces.
struct Function
{
    ostrel::Range extent;
    ostrel::Range name;
    std::size_t open_end = 0;
    std::size_t close_start = 0;
};

std::vector<Function> functions_of(const DocumentParse& parse)
{
    std::vector<Function> functions;
    for (const ast::statement::Statement* statement : parse.statements)
    {
        const auto* function = std::get_if<ast::statement::FunctionDefinitionStatement>(&statement->ty);
        if (function == nullptr || !function->name.items.empty())
        {
            continue;
        }
        const auto* body = std::get_if<ast::statement::BlockStatement>(function->definition->body.get());
        if (body == nullptr || body->open_token == nullptr || body->close_token == nullptr)
        {
            continue;
        }
        functions.push_back({
            .extent = {statement_type_start(statement->ty), statement_type_end(statement->ty)},
            .name = function->name.last_item->token->range(),
            .open_end = body->open_token->range().end,
            .close_start = body->close_token->range().start,
        });
    }
    return functions;
}

std::string replaced(std::string_view text, std::size_t start, std::size_t end, std::string_view with)
{
    return std::string(text.substr(0, start)).append(with).append(text.substr(end));
}

// The end of the first line inside the body, with its line feed; the body's start when it has none.
std::size_t first_line_end(std::string_view text, const Function& function)
{
    const std::size_t line = text.find('\n', function.open_end);
    const std::size_t next = line == std::string_view::npos ? line : text.find('\n', line + 1);
    return next != std::string_view::npos && next < function.close_start ? next + 1 : function.open_end;
}

struct EditCase
{
    const char* name;
    std::function<std::string(std::string_view, const Function&)> edit;
    // Whether the function alone is walked; unset when that depends on the function.
    std::optional<bool> partial;
};

const std::vector<EditCase>& edit_cases()
{
    static const std::vector<EditCase> cases = {
        {"insert a table, a lambda and a slot",
         [](std::string_view text, const Function& f)
         {
             return replaced(
                 text,
                 f.open_end,
                 f.open_end,
                 "\n\tlocal probeTable = { a = 1, function b() { return this.a } };\n\tlocal probeLambda = @(x) x + "
                 "probeTable.a;\n\tprobeTable.c <- probeLambda(2);\n\treturn probeTable;\n"
             );
         },
         true},
        {"delete a line of the body",
         [](std::string_view text, const Function& f)
         {
             const std::size_t line = text.find('\n', f.open_end);
             const std::size_t end = first_line_end(text, f);
             return line < end ? replaced(text, line, end - 1, "") : std::string(text);
         },
         std::nullopt},
        {"rename the first name of the body",
         [](std::string_view text, const Function& f)
         {
             std::size_t at = f.open_end;
             while (at < f.close_start && !(std::isalpha(static_cast<unsigned char>(text[at])) != 0 || text[at] == '_'))
             {
                 ++at;
             }
             return at < f.close_start ? replaced(text, at, at, "renamed_") : std::string(text);
         },
         std::nullopt},
        {"insert a syntax error",
         [](std::string_view text, const Function& f)
         { return replaced(text, f.open_end, f.open_end, "\n\tlocal = = ;\n"); },
         std::nullopt},
        {"insert a directive",
         [](std::string_view text, const Function& f)
         { return replaced(text, f.open_end, f.open_end, "\n\t#if SERVER\n\tprint(1)\n\t#endif\n"); },
         false},
        {"rename the function",
         [](std::string_view text, const Function& f) { return replaced(text, f.name.end, f.name.end, "Renamed"); },
         false},
        {"delete the closing brace",
         [](std::string_view text, const Function& f) { return replaced(text, f.close_start, f.close_start + 1, ""); },
         std::nullopt},
    };
    return cases;
}

// The function has no syntax error, and no value of the file's variables is tracked when it is walked: nothing keeps
// an edit inside its body from a walk of it alone.
bool editable_alone(const Analysed& analysed, const Function& function)
{
    for (const ostrel::Range& error : analysed.syntax_errors)
    {
        if (error.start <= function.extent.end && error.end >= function.extent.start)
        {
            return false;
        }
    }
    for (const WalkLayout::Statement& statement : analysed.whole.layout.statements)
    {
        if (statement.extent == function.extent)
        {
            return statement.untracked;
        }
    }
    return false;
}

// How often typing a syntax error into a body, as `typed_error` does, was analysed from the function alone.
struct TypedErrors
{
    std::size_t dropped = 0;
    std::size_t dropped_partial = 0;
    std::size_t still_dropped_partial = 0;
};

// A key typed at the start of the body, which makes a syntax error that drops the function, then one more key, then
// the line deleted, each from the analysis before.
void typed_error(const Analysed& original, const Function& function, TypedErrors& typing)
{
    SCOPED_TRACE("a syntax error typed");
    const std::size_t at = original.text->find('\n', function.open_end);
    if (at >= function.close_start)
    {
        return;
    }
    const auto typed = analysed(replaced(*original.text, at + 1, at + 1, "\ttyped = = x\n"));
    const auto typed_more = analysed(replaced(*original.text, at + 1, at + 1, "\ttyped = = xx\n"));
    const bool dropped = typed->parse.statements.size() < original.parse.statements.size();
    typing.dropped += dropped ? 1 : 0;
    typing.dropped_partial += document_reanalyses_equal(original, *typed) && dropped ? 1 : 0;
    typing.still_dropped_partial += document_reanalyses_equal(*typed, *typed_more) && dropped ? 1 : 0;
    document_reanalyses_equal(*typed_more, original);
}

// One sampled function of every corpus script takes one edit of the table, or two in a row as when typing; every
// fourth script also gets blank lines at its end.
TEST(SemanticReanalyze, EditsOfCorpusFunctionsEqualTheWholeAnalysis)
{
    const auto& scripts = tarnwick_testing::required_corpus();
    const auto& cases = edit_cases();
    std::size_t partial = 0;
    std::size_t document_partial = 0;
    std::size_t appended = 0;
    std::size_t appended_partial = 0;
    std::size_t first_blank_partial = 0;
    std::size_t blanks_removed_partial = 0;
    TypedErrors typing;
    for (std::size_t index = 0; index < scripts.size(); ++index)
    {
        SCOPED_TRACE(scripts[index].path.string());
        const auto original = analysed(scripts[index].text);
        bool taken = false;
        if (index % 4 == 0 && original->text->ends_with('\n'))
        {
            // A first blank line after the last line break, which is a statement of its own; more of them; all of
            // them removed.
            SCOPED_TRACE("blank lines at the end");
            const auto ending = analysed(*original->text + "\n");
            const auto longer = analysed(*ending->text + "\n\n");
            ++appended;
            appended_partial += document_reanalyses_equal(*ending, *longer) ? 1 : 0;
            first_blank_partial += document_reanalyses_equal(*original, *ending) ? 1 : 0;
            blanks_removed_partial += document_reanalyses_equal(*longer, *original) ? 1 : 0;
        }
        const std::vector<Function> functions = functions_of(original->parse);
        if (functions.empty())
        {
            continue;
        }
        const Function& function = functions[(index * 7) % functions.size()];
        const bool alone = editable_alone(*original, function);
        typed_error(*original, functions[(index * 5 + 1) % functions.size()], typing);
        const std::size_t choice = index % (cases.size() + 1);
        if (choice < cases.size())
        {
            SCOPED_TRACE(cases[choice].name);
            const bool document =
                function_reanalyses_equal(*original, *analysed(cases[choice].edit(*original->text, function)), taken);
            if (cases[choice].partial)
            {
                EXPECT_EQ(taken, *cases[choice].partial && alone);
            }
            partial += taken ? 1 : 0;
            document_partial += document ? 1 : 0;
            continue;
        }
        // A statement typed at the end of the body, then one more key of it, each from the analysis before.
        const std::size_t end = function.close_start;
        const auto typed = analysed(replaced(*original->text, end, end, "\twhile ( typedx ) {}\n"));
        const auto typed_more = analysed(replaced(*original->text, end, end, "\twhile ( typedxx ) {}\n"));
        const bool document = function_reanalyses_equal(*original, *typed, taken);
        EXPECT_EQ(taken, alone);
        const bool document_more = function_reanalyses_equal(*typed, *typed_more, taken);
        EXPECT_EQ(taken, alone);
        EXPECT_EQ(document, document_more);
        partial += alone ? 1 : 0;
        document_partial += document ? 1 : 0;
    }
    // Most edits of the corpus are analysed from the function alone, and most of those lex and parse only it; so are
    // most blank lines at the end (not after a directive line).
    EXPECT_GT(partial, scripts.size() / 3);
    EXPECT_GT(document_partial, partial * 3 / 4);
    EXPECT_GT(appended_partial, appended / 2);
    EXPECT_GT(first_blank_partial, appended / 2);
    EXPECT_GT(blanks_removed_partial, appended / 2);
    // A function a syntax error drops, then still drops, is mostly lexed and parsed alone the second time; the first
    // time only where nothing outside it refers to it.
    EXPECT_GT(typing.dropped, scripts.size() * 3 / 4);
    EXPECT_GT(typing.dropped_partial, typing.dropped / 4);
    EXPECT_GT(typing.still_dropped_partial, typing.dropped * 3 / 4);
}

// A walk of the function alone needs what the file made known before it: the names it binds, whether they are
// global or typed, and the function's own returns.
TEST(SemanticReanalyze, TheFunctionSeesTheFileAroundIt)
{
    const std::string before = "global function g\n"
                               "const int LIMIT = 3\n"
                               "struct { int count } file\n"
                               "var shared = null\n"
                               "function f( a )\n"
                               "{\n"
                               "\treturn a\n"
                               "}\n"
                               "function g() { local t = {}; return f( t ) }\n"
                               "function h() { return @() LIMIT }\n";
    const auto original = analysed(before);
    const std::size_t at = before.find("\treturn a");
    const std::vector<std::string> bodies = {
        "\tlocal x = LIMIT\n\tfile.count = x\n\tshared = { n = x }\n\treturn g()\n",
        "\tlocal a = 1\n\tfunction inner() { return a }\n\treturn inner\n",
        "\tthread g()\n\twaitthread h()\n\treturn [ shared, file ]\n",
    };
    for (const std::string& body : bodies)
    {
        SCOPED_TRACE(body);
        const auto edited = analysed(replaced(before, at, at + std::string_view("\treturn a\n").size(), body));
        EXPECT_TRUE(reanalyses_equal(*original, *edited));
    }
}

// A function that a syntax error drops from the statements is dropped with its records, and edits of text no
// statement holds only move the records; unless something outside the function refers to it.
TEST(SemanticReanalyze, DroppedFunctionsAndTextBetweenStatements)
{
    const std::string before = "global function f\n"
                               "function f()\n"
                               "{\n"
                               "\tlocal a = 1\n"
                               "\tprint(a)\n"
                               "}\n"
                               "\n"
                               "// between\n"
                               "function g( x )\n"
                               "{\n"
                               "\tlocal b = x\n"
                               "\treturn b\n"
                               "}\n"
                               "function h() { return g( 1 ) }\n";
    const auto original = analysed(before);
    const std::size_t in_f = before.find("\tprint(a)");
    const auto f_broken = analysed(replaced(before, in_f, in_f, "\tlocal = = 2\n"));
    const auto f_still_broken = analysed(replaced(before, in_f, in_f, "\tlocal = = 23\n"));
    const std::size_t between = before.find("// between");
    const auto commented = analysed(replaced(before, between, between, "// more\n"));
    const std::size_t in_g = before.find("\treturn b");
    const auto g_broken = analysed(replaced(before, in_g, in_g, "\tlocal = = 2\n"));
    const std::size_t in_h = before.find("g( 1 )");
    const auto h_broken = analysed(replaced(before, in_h, in_h, "local = = 2 "));

    ASSERT_FALSE(f_broken->syntax_errors.empty());
    EXPECT_LT(f_broken->parse.statements.size(), original->parse.statements.size());
    EXPECT_TRUE(reanalyses_equal(*original, *f_broken));
    EXPECT_TRUE(reanalyses_equal(*f_broken, *f_still_broken));
    EXPECT_TRUE(reanalyses_equal(*original, *commented));
    EXPECT_TRUE(reanalyses_equal(*original, *h_broken));
    // `h` calls `g`: dropping `g` changes what the call resolves to.
    EXPECT_FALSE(reanalyses_equal(*original, *g_broken));
}

// Whatever the file tracked of its own variables before the function, nested globals and edits of directive lines
// leave a walk of it alone in doubt.
TEST(SemanticReanalyze, TrackedFileValuesNestedGlobalsAndDirectivesFallBack)
{
    const std::vector<std::pair<std::string, std::string>> texts = {
        {"local t = {}\nt = { a = 1 }\nfunction f()\n{\n\tprint(1)\n}\n", "\tprint(t.a)\n"},
        {"function f()\n{\n\tprint(1)\n}\n", "\tglobal function q\n"},
        {"function f()\n{\n\tprint(1)\n}\n", "\t#if SERVER\n\tprint(2)\n\t#endif\n"},
        {"function f()\n{\n\tprint(1)\n}\n", "\t/* open\n"},
    };
    for (const auto& [before, inserted] : texts)
    {
        SCOPED_TRACE(before + inserted);
        const auto original = analysed(before);
        const std::size_t at = before.find("\tprint(1)");
        const auto edited = analysed(replaced(before, at, at, inserted));
        EXPECT_FALSE(reanalyses_equal(*original, *edited));
    }
}

// An edit of a text: `removed` bytes at the first `at` (the end when empty) replaced by `inserted`; whether it lexes,
// parses and analyses one function or nothing again.
struct DocumentEdit
{
    const char* name;
    const char* at;
    std::size_t removed;
    const char* inserted;
    bool alone;
};

// In each case the analysis equals the whole one.
void expect_edits(std::string_view base, std::span<const DocumentEdit> cases)
{
    const auto original = analysed(std::string(base));
    for (const DocumentEdit& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::size_t at = *c.at == '\0' ? base.size() : base.find(c.at);
        ASSERT_NE(at, std::string::npos);
        const auto edited = analysed(replaced(base, at, at + c.removed, c.inserted));
        EXPECT_EQ(document_reanalyses_equal(*original, *edited), c.alone);
    }
}

constexpr std::string_view document_base = "global function f\n"
                                           "function f( a )\n"
                                           "{\n"
                                           "\tlocal b = a\n"
                                           "\tprint( b )\n"
                                           "\tRegisterSignal( \"Ready\" )\n"
                                           "}\n"
                                           "// between\n"
                                           "function g()\n"
                                           "{\n"
                                           "\treturn f( 1 )\n"
                                           "}\n"
                                           "\n";

// Which edits lex, parse and analyse one function or nothing again, and which need the whole text.
TEST(DocumentReanalyze, EditsTakenAloneAndFallbacks)
{
    const DocumentEdit cases[] = {
        {"a sum typed in a call", "b )", 1, "b + 1", true},
        {"a statement typed in a body", "\treturn f( 1 )", 0, "\tthread f( 2 )\n", true},
        {"a syntax error in a body", "\tprint( b )", 0, "\tlocal = = 2\n", false},
        {"a string left open in a body", "\tprint( b )", 0, "\tprint( \"open\n", false},
        {"a block comment opened in a body", "\tprint( b )", 0, "/* ", false},
        {"a suppression comment in a body", "\tprint( b )", 0, "// nolint: x\n", false},
        {"a directive in a body", "\tprint( b )", 0, "#if SERVER\n", false},
        {"a registered signal removed", "\tRegisterSignal", 1, "\t// ", false},
        {"the function renamed", "f( a )", 1, "h", false},
        {"a blank line between functions", "function g", 0, "\n", true},
        {"blank lines at the end", "", 0, "\n\n", true},
        {"a key typed in a comment between functions", "between", 0, "x", false},
        {"a line break in a comment between functions", "between", 0, "\n", false},
        {"a syntax error typed in a body nothing calls", "\treturn f( 1 )", 0, "\ttyped = = x\n", true},
        {"a syntax error at the closing brace", "}\n\n", 0, "\tlocal c =\n", false},
        {"a syntax error in a header", "()\n{\n\treturn", 0, " x", false},
        {"an unclosed brace in a body", "\treturn f( 1 )", 0, "\tif ( 1 ) {\n", false},
        {"a stray closing brace in a body", "\treturn f( 1 )", 0, "\t}\n", false},
    };
    expect_edits(document_base, cases);
    // A function the file holds twice has no place among the lint facts.
    const std::string ending = "function f()\n{\n\tprint( 1 )\n}\n";
    const std::string twice = ending + ending;
    const std::size_t body = twice.find("print");
    EXPECT_FALSE(document_reanalyses_equal(*analysed(twice), *analysed(replaced(twice, body, body, "x"))));
}

// Marks in `changed` each lint fact that differs between the two analyses.
template <std::size_t... fact>
void mark_changed_facts(const vorlen_lint::Analysis& before, const vorlen_lint::Analysis& after, std::span<bool> changed, std::index_sequence<fact...>)
{
    ((changed[fact] = changed[fact] || std::get<fact>(vorlen_lint::facts(before)).value !=
                                           std::get<fact>(vorlen_lint::facts(after)).value),
     ...);
}

// Every lint fact changes in some edit taken alone, so that the splice of each is compared with the whole analysis:
// a new fact needs a case here.
TEST(DocumentReanalyze, EveryLintFactChangesInAnEditTakenAlone)
{
    const std::string base = "function f( a )\n"
                             "{\n"
                             "\tprint( a )\n"
                             "}\n"
                             "// nolint: wait-zero\n"
                             "function g()\n"
                             "{\n"
                             "\twait 0\n"
                             "}\n";
    constexpr std::string_view typed[] = {
        "\twhile ( true ) {}\n",
        "\twait 0\n",
        "\tSignal( a, \"Typed\" )\n",
        "\tfunction inner( b ) {}\n",
        "\tRemote_CallFunction_NonReplay( a, \"Typed\", 1 )\n",
        "\tthread g()\n",
        "\tRegisterSignal( \"Typed\" )\n",
        "\tRemote_RegisterFunction( \"Typed\" )\n",
    };
    const auto original = analysed(base);
    constexpr std::size_t fact_count = std::tuple_size_v<decltype(vorlen_lint::facts(original->whole.lint))>;
    std::array<bool, fact_count> changed{};
    const std::size_t at = base.find("\tprint");
    for (const std::string_view inserted : typed)
    {
        SCOPED_TRACE(inserted);
        const auto edited = analysed(replaced(base, at, at, inserted));
        EXPECT_TRUE(document_reanalyses_equal(*original, *edited));
        mark_changed_facts(original->whole.lint, edited->whole.lint, changed, std::make_index_sequence<fact_count>{});
    }
    for (std::size_t fact = 0; fact < fact_count; ++fact)
    {
        EXPECT_TRUE(changed[fact]) << "fact " << fact;
    }
}

// Blanks typed at the end of a text, where the first blank line after the last line break is a statement of its own,
// and just after the line break that ends a statement.
TEST(DocumentReanalyze, BlanksAtTheEndAndAfterALineBreak)
{
    const std::string functions = "function f()\n{\n\tprint( 1 )\n}\nfunction g()\n{\n\tf()\n}\n";

    struct Case
    {
        std::string base;
        DocumentEdit edit;
    };

    const Case cases[] = {
        {functions, {"a blank line at the end", "", 0, "\n", true}},
        {functions, {"blanks without a line break at the end", "", 0, "  ", true}},
        {functions, {"a blank line between the functions", "function g", 0, "\n", true}},
        {functions + "\n\n", {"the blank lines at the end removed", "\n\n\n", 3, "\n", true}},
        {"function f() {} // done\n", {"a blank line after a comment at the end", "", 0, "\n", true}},
        // Whether the empty statement is walked with a value of the file's variables tracked is known after a function
        // or a tracked statement only.
        {"local t = {}\nt = { a = 1 }\nfunction f() {}\n", {"a blank line after tracked values", "", 0, "\n", true}},
        {"local count = 1\n", {"a blank line after a statement", "", 0, "\n", false}},
        {"function f() {}", {"a line break where none ends the last statement", "", 0, "\n", false}},
        // The comment would take in the next statement.
        {"function f() {}\n// note\nfunction g() {}\n",
         {"the line break after a comment between statements", "\nfunction g", 1, "", false}},
        {"function f() {}\n#if SERVER\nfunction g() {}\n#endif // SERVER\n\n\n",
         {"the blank lines after a directive at the end removed", "\n\n\n", 3, "", false}},
    };
    for (const Case& c : cases)
    {
        expect_edits(c.base, std::span(&c.edit, 1));
    }
}

// A function whose body is an empty statement ends before it starts; moved past an edit, it keeps that end.
TEST(DocumentReanalyze, EditBeforeAFunctionWithAnEmptyBody)
{
    const std::string base = "function g()\n{\n\tprint( 2 )\n}\nvoid function f()\n;{\n\tprint( 1 )\n}\n";
    const std::size_t at = base.find("2 )");
    EXPECT_TRUE(document_reanalyses_equal(*analysed(base), *analysed(replaced(base, at, at, "3"))));
}

// A function a syntax error inside its body drops, edited: it must still be dropped, by one error spanning it alone.
TEST(DocumentReanalyze, EditsOfDroppedFunctionsTakenAloneAndFallbacks)
{
    const std::size_t body = document_base.find("\treturn f");
    const std::string typed = replaced(document_base, body, body, "\ttyped = = x\n");
    ASSERT_LT(analysed(typed)->parse.statements.size(), analysed(std::string(document_base))->parse.statements.size());
    const DocumentEdit cases[] = {
        {"a key typed", "= x", 3, "= xy", true},
        {"a line typed before the error", "\ttyped = = x", 0, "\tlocal c = 2\n", true},
        {"a second error, which the parse does not reach", "\treturn f", 0, "\tlocal = = 2\n", true},
        {"the error removed", "typed = = x", 11, "typed = x", false},
        {"an unclosed brace", "\treturn f", 0, "\tif ( 1 ) {\n", false},
    };
    expect_edits(typed, cases);
    // A broken statement after the function: the recovery of the function no longer spans all between statements.
    const DocumentEdit after_cases[] = {{"a key typed", "= x", 3, "= xy", false}};
    expect_edits(typed + "local = = 1\n", after_cases);
}

// The lines (from 1) of the findings of an analysis alone, after its suppressions.
std::vector<std::size_t> finding_lines(std::string_view text, const vorlen_lint::Analysis& lint)
{
    std::vector<std::size_t> lines;
    const auto findings = vorlen_lint::diagnostics(std::span(&lint, 1));
    for (const vorlen_lint::Diagnostic& finding : findings.front())
    {
        const auto before = text.substr(0, finding.range.start);
        lines.push_back(1 + static_cast<std::size_t>(std::ranges::count(before, '\n')));
    }
    return lines;
}

// An edit that moves a line break on the line a `nolint` comment covers: the line it covers is found again.
TEST(DocumentReanalyze, SuppressionsCoverTheLinesFoundAgainAfterAnEdit)
{
    struct Case
    {
        const char* name;
        std::string_view base;
        DocumentEdit edit;
        std::vector<std::size_t> findings;
    };

    const Case cases[] = {
        {"split after the head",
         "// nolint:wait-zero\nvoid function F() { wait 0\n}\n",
         {"", "{", 1, "{\n\t", true},
         {3}},
        {"joined onto the head",
         "// nolint:wait-zero\nvoid function F() {\n\twait 0\n}\n",
         {"", "{\n\t", 3, "{", true},
         {}},
        {"split after the head, CRLF",
         "// nolint:wait-zero\r\nvoid function F() { wait 0\r\n}\r\n",
         {"", "{", 1, "{\r\n\t", true},
         {3}},
        {"joined onto the head, CRLF",
         "// nolint:wait-zero\r\nvoid function F() {\r\n\twait 0\r\n}\r\n",
         {"", "{\r\n\t", 4, "{", true},
         {}},
        {"a one-line function split",
         "// nolint:wait-zero\nvoid function F() { wait 0 }\n",
         {"", "{", 1, "{\n\t", true},
         {3}},
        {"a one-line function joined",
         "// nolint:wait-zero\nvoid function F() {\n\twait 0 }\n",
         {"", "{\n\t", 3, "{", true},
         {}},
        {"a one-line function split, CRLF",
         "// nolint:wait-zero\r\nvoid function F() { wait 0 }\r\n",
         {"", "{", 1, "{\r\n\t", true},
         {3}},
        {"a trailing comment's line split",
         "void function F() { wait 0 } // nolint:wait-zero\nvoid function G() { wait 0 }\n",
         {"", "{", 1, "{\n\t", true},
         {3}},
        {"the line after a trailing comment's joined onto it",
         "void function F() {\n\twait 0 } // nolint:wait-zero\nvoid function G() { wait 0 }\n",
         {"", "{\n\t", 3, "{", true},
         {2}},
        {"a key typed on the covered line",
         "// nolint:wait-zero\nvoid function F() { wait 0\n}\nvoid function G() { wait 0 }\n",
         {"", "wait 0\n", 0, "print( 1 ); ", true},
         {4}},
        {"a line typed under the covered head",
         "// nolint:wait-zero\nvoid function F() {\n\tprint( 1 )\n}\n",
         {"", "\tprint", 0, "\twait 0\n", true},
         {3}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::size_t at = c.base.find(c.edit.at);
        const auto before = analysed(std::string(c.base));
        const auto after = analysed(replaced(c.base, at, at + c.edit.removed, c.edit.inserted));
        const std::optional<DocumentAnalysis> analysis = reanalyze_document(before->previous_analysis(), *after->text);
        ASSERT_EQ(analysis.has_value(), c.edit.alone);
        EXPECT_TRUE(*analysis == after->whole);
        EXPECT_EQ(finding_lines(*after->text, analysis->lint), c.findings);
        EXPECT_EQ(finding_lines(*after->text, after->whole.lint), c.findings);
    }
}

} // namespace
} // namespace tarnwick_lsp::semantic
