/*
 * Checks the statement parser form by form: what parses, into which kind of node and with which
 * fields set, and what fails, with which error. Two tables drive the broad tests: forms gives the
 * statement count and the variant index of the first statement, failures the message, token index,
 * fatal flag and context. Other tests use parse_single to get a tree together with the source it
 * refers to, and look into single nodes. Where the dialect or the lexing step matters, a test goes
 * through parse_source, which takes a text and a dialect and does the lexing itself.
 */
#include "ostrel/parser/source.hpp"
#include "parser_stmt_support.hpp"

#include <cstddef>
#include <gtest/gtest.h>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>

namespace
{

using namespace parser_stmt_support;
namespace st = ast::statement;

// Declared without a body: only the specialization for a std::variant has a value, so any other
// second argument stops the build.
template <class T, class Variant> struct IndexIn;

template <class T, class... Ts> struct IndexIn<T, std::variant<Ts...>>
{
    // Counts the alternatives in front of T. The fold over && stops at the first match, because a
    // match gives false; each other type adds one and gives true. For int in a variant of char,
    // int and long, char raises index to 1 and int stops it, so value is 1. A type that is not in
    // the list yields the number of alternatives, which index() of a variant holding a value
    // cannot return.
    static constexpr std::size_t value = []
    {
        std::size_t index = 0;
        ((std::is_same_v<T, Ts> ? false : (++index, true)) && ...);
        return index;
    }();
};

// The index that ty.index() returns for a statement of type T, known at compile time so that the
// tables can be constexpr. Reordering the alternatives of the variant needs no change here.
template <class T> constexpr std::size_t kind = IndexIn<T, st::StatementType::variant>::value;

// A source, the number of statements it must give and the kind of the first. A comment at the end
// of the input can add an empty statement: `a() // end` with no newline after it gives 2, while
// `a() // trailing` followed by a newline gives 1.
struct FormCase
{
    std::string_view text;
    std::size_t statements;
    std::size_t first_kind;
};

// One source per statement and definition form; each must parse as a whole program.
constexpr FormCase forms[] = {
    {";", 1, kind<st::EmptyStatement>},
    {";;", 2, kind<st::EmptyStatement>},
    {"a() // trailing\n", 1, kind<st::ExpressionStatement>},
    {"a() /* end */", 2, kind<st::ExpressionStatement>},
    {"{}", 1, kind<st::BlockStatement>},
    {"{ a = 1 }", 1, kind<st::BlockStatement>},
    {"{ a = 1; b = 2 }", 1, kind<st::BlockStatement>},
    {"if (x) a()", 1, kind<st::IfStatement>},
    {"if (x) a(); else b()", 1, kind<st::IfStatement>},
    {"if (x) {} b()", 2, kind<st::IfStatement>},
    {"if (a) x else if (b) y else z", 1, kind<st::IfStatement>},
    {"while (x) {}", 1, kind<st::WhileStatement>},
    {"while (x);", 1, kind<st::WhileStatement>},
    {"do x++ while (x < 10)", 1, kind<st::DoWhileStatement>},
    {"do x++; while (y)", 1, kind<st::DoWhileStatement>},
    {"switch (x) {}", 1, kind<st::SwitchStatement>},
    {"switch (x) { case 1: case 2: f() }", 1, kind<st::SwitchStatement>},
    {"switch (x) { case 1: a(); break; default: b() }", 1, kind<st::SwitchStatement>},
    {"for (;;) {}", 1, kind<st::ForStatement>},
    {"for (local i = 0; i < n; i++) f(i)", 1, kind<st::ForStatement>},
    {"for (i = 0, j = 0; i < n; i++, j++) {}", 1, kind<st::ForStatement>},
    {"for (a < b; ;) {}", 1, kind<st::ForStatement>},
    {"foreach (v in arr) {}", 1, kind<st::ForeachStatement>},
    {"foreach (k, v in tbl) {}", 1, kind<st::ForeachStatement>},
    {"foreach (int v in arr) {}", 1, kind<st::ForeachStatement>},
    {"foreach (int i, string s in arr) {}", 1, kind<st::ForeachStatement>},
    {"foreach (i, string s in arr) {}", 1, kind<st::ForeachStatement>},
    {"break", 1, kind<st::BreakStatement>},
    {"continue", 1, kind<st::ContinueStatement>},
    {"return", 1, kind<st::ReturnStatement>},
    {"return x", 1, kind<st::ReturnStatement>},
    {"return\nx", 2, kind<st::ReturnStatement>},
    {"yield", 1, kind<st::YieldStatement>},
    {"yield\nx", 2, kind<st::YieldStatement>},
    {"throw\n\"x\"", 1, kind<st::ThrowStatement>},
    {"a() // end", 2, kind<st::ExpressionStatement>},
    {"local a = 1, b,", 1, kind<st::VarDefinitionStatement>},
    {"local a = 1,\nb = 2", 1, kind<st::VarDefinitionStatement>},
    {"int x = 1", 1, kind<st::VarDefinitionStatement>},
    {"array<string> names = []", 1, kind<st::VarDefinitionStatement>},
    {"foo\nbar = 1", 1, kind<st::VarDefinitionStatement>},
    {"table<string, int> ornull t", 1, kind<st::VarDefinitionStatement>},
    {"function A::B::constructor() {}", 1, kind<st::ConstructorDefinitionStatement>},
    {"function A::constructor() {}", 1, kind<st::ConstructorDefinitionStatement>},
    {"function f() {}", 1, kind<st::FunctionDefinitionStatement>},
    {"local function f() {}", 1, kind<st::FunctionDefinitionStatement>},
    {"int function f(int a, b = 2) { return a }", 1, kind<st::FunctionDefinitionStatement>},
    {"function A::B::f() {}", 1, kind<st::FunctionDefinitionStatement>},
    {"int function A::f() {}", 1, kind<st::FunctionDefinitionStatement>},
    {"foo\nfunction bar() {}", 2, kind<st::ExpressionStatement>},
    {"function f(...) {}", 1, kind<st::FunctionDefinitionStatement>},
    {"function f(a, ...) {}", 1, kind<st::FunctionDefinitionStatement>},
    {"function f() return 1", 1, kind<st::FunctionDefinitionStatement>},
    {"function f() : (a, b) {}", 1, kind<st::FunctionDefinitionStatement>},
    {"function f() : () {}", 1, kind<st::FunctionDefinitionStatement>},
    {"class A {}", 1, kind<st::ClassDefinitionStatement>},
    {"class A.B extends C {}", 1, kind<st::ClassDefinitionStatement>},
    {"class A { constructor() {} function f() {} int function g() {} }", 1, kind<st::ClassDefinitionStatement>},
    {"class A { x = 1; y = 2 static z = 3 [k] = 4 }", 1, kind<st::ClassDefinitionStatement>},
    {"class A { </ a = 1 /> x = 2 }", 1, kind<st::ClassDefinitionStatement>},
    {"try { a() } catch (e) { b() }", 1, kind<st::TryCatchStatement>},
    {"try a() catch (e) b()", 1, kind<st::TryCatchStatement>},
    {"try {}; catch (e) {}", 1, kind<st::TryCatchStatement>},
    {"throw \"x\"", 1, kind<st::ThrowStatement>},
    {"const X = 5", 1, kind<st::ConstDefinitionStatement>},
    {"const int X = 5", 1, kind<st::ConstDefinitionStatement>},
    {"enum E {}", 1, kind<st::EnumDefinitionStatement>},
    {"enum E { A, B = 2, C }", 1, kind<st::EnumDefinitionStatement>},
    {"enum E { A B }", 1, kind<st::EnumDefinitionStatement>},
    {"x, y", 1, kind<st::ExpressionStatement>},
    {"function (a) {}", 1, kind<st::ExpressionStatement>},
    {"t = {} u = 1", 2, kind<st::ExpressionStatement>},
    {"thread f()", 1, kind<st::ThreadStatement>},
    {"delaythread(0.5) f()", 1, kind<st::DelayThreadStatement>},
    {"waitthread f()", 1, kind<st::WaitThreadStatement>},
    {"waitthreadsolo f()", 1, kind<st::WaitThreadSoloStatement>},
    {"wait\n1", 1, kind<st::WaitStatement>},
    {"struct S { int a = 1, string b }", 1, kind<st::StructDefinitionStatement>},
    {"struct S { int a string b }", 1, kind<st::StructDefinitionStatement>},
    {"typedef IntList array<int>", 1, kind<st::TypeDefinitionStatement>},
    {"global function Foo", 1, kind<st::GlobalStatement>},
    {"global x = 1", 1, kind<st::GlobalStatement>},
    {"global int a = 1, b = 2", 1, kind<st::GlobalStatement>},
    {"global const int X = 1", 1, kind<st::GlobalStatement>},
    {"global enum E { A, B }", 1, kind<st::GlobalStatement>},
    {"global class C {}", 1, kind<st::GlobalStatement>},
    {"global struct S { int a }", 1, kind<st::GlobalStatement>},
    {"global typedef T int", 1, kind<st::GlobalStatement>},
    {"globalize_all_functions", 1, kind<st::GlobalizeAllFunctionsStatement>},
    {"untyped", 1, kind<st::UntypedStatement>},
};

TEST(ParserStmt, EveryFormParses)
{
    for (const auto& c : forms)
    {
        SCOPED_TRACE(c.text);
        const auto source = lex(c.text);
        const auto program = parser::parse(source->tokens, ostrel::Dialect::Extended);
        // ASSERT leaves the test at once, so the first form that fails hides those after it; the
        // trace names it. The count below is asserted before front() is called, which needs at
        // least one statement.
        ASSERT_TRUE(program.has_value()) << ostrel::parser::error::message(program.error().ty) << " at "
                                         << program.error().token_index;
        ASSERT_EQ(program->statements.size(), c.statements);
        EXPECT_EQ(program->statements.front().ty.index(), c.first_kind);
    }
}

// The first statement of a source that must parse.
struct Single
{
    // Held by pointer so that moving a Single leaves the Source where it is. A short text can be
    // stored inside the std::string object itself, so moving the Source would move its characters
    // and leave views into them dangling. source is declared before program, so the tree is
    // destroyed first.
    std::unique_ptr<Source> source;
    ast::Program program;

    const st::Statement& first() const
    {
        return program.statements.front();
    }
};

// Returns a value, so the fatal ASSERT macros, which need a void function, cannot be used.
// EXPECT_TRUE and ADD_FAILURE record the failure and the function goes on; a source that does not
// parse comes back with an empty program.
Single parse_single(std::string_view text)
{
    auto source = lex(text);
    auto program = parser::parse(source->tokens, ostrel::Dialect::Extended);
    EXPECT_TRUE(program.has_value()) << text;
    if (!program || program->statements.empty())
    {
        ADD_FAILURE() << "no statement in " << text;
        return {std::move(source), {}};
    }
    return {std::move(source), std::move(*program)};
}

TEST(ParserStmt, EmptyStatementsTellTheirOrigin)
{
    const auto lone = parse_single(";");
    // A lone `;` is the semicolon of the empty statement, not its token. The empty statement that
    // a comment after the last token brings is the reverse: it has a token and no semicolon.
    EXPECT_EQ(std::get<st::EmptyStatement>(lone.first().ty).token, nullptr);
    ASSERT_NE(lone.first().semicolon_token, nullptr);

    const auto trailing = parse_single("a()\n// end\n");
    ASSERT_EQ(trailing.program.statements.size(), 2u);
    const auto& end = trailing.program.statements[1];
    ASSERT_NE(std::get<st::EmptyStatement>(end.ty).token, nullptr);
    EXPECT_EQ(end.semicolon_token, nullptr);
}

TEST(ParserStmt, VariableDefinitionsKeepTheirList)
{
    const auto single = parse_single("local a = 1, b,");
    const auto& definition = std::get<st::VarDefinitionStatement>(single.first().ty);
    // `local` is stored as the type of the definition. The last element of a list is kept apart in
    // last_item, so n elements leave n - 1 in items: here a is items[0], b is last_item, and the
    // comma after b is trailing_token.
    EXPECT_TRUE(std::holds_alternative<ast::type_::LocalType>(definition.type_));
    ASSERT_EQ(definition.definitions.items.size(), 1u);
    EXPECT_TRUE(definition.definitions.items[0].first.initializer.has_value());
    EXPECT_EQ(definition.definitions.last_item->name.value, "b");
    EXPECT_FALSE(definition.definitions.last_item->initializer.has_value());
    EXPECT_NE(definition.definitions.trailing_token, nullptr);

    // The line break does not end the statement after foo: a name followed by another name on the
    // next line reads as a type and the variable it declares.
    const auto split = parse_single("foo\nbar = 1");
    const auto& typed = std::get<st::VarDefinitionStatement>(split.first().ty);
    EXPECT_EQ(std::get<ast::type_::PlainType>(typed.type_).name.value, "foo");
    EXPECT_EQ(typed.definitions.last_item->name.value, "bar");
}

TEST(ParserStmt, FunctionNamesAndConstructors)
{
    const auto qualified = parse_single("function A::B::f() {}");
    const auto& function = std::get<st::FunctionDefinitionStatement>(qualified.first().ty);
    // The return type is null when none is written. Names in front of the last `::` go to items in
    // order, the function's own name to last_item.
    EXPECT_FALSE(function.return_type != nullptr);
    ASSERT_EQ(function.name.items.size(), 2u);
    EXPECT_EQ(function.name.items[0].first.value, "A");
    EXPECT_EQ(function.name.items[1].first.value, "B");
    EXPECT_EQ(function.name.last_item->value, "f");

    const auto local = parse_single("local function f() {}");
    const auto& local_function = std::get<st::FunctionDefinitionStatement>(local.first().ty);
    ASSERT_TRUE(local_function.return_type != nullptr);
    EXPECT_TRUE(std::holds_alternative<ast::type_::LocalType>(*local_function.return_type));

    const auto nested = parse_single("function A::B::constructor() {}");
    const auto& constructor = std::get<st::ConstructorDefinitionStatement>(nested.first().ty);
    // The namespace nearest to the constructor is held apart: A::B gives one entry, A, in
    // namespaces and B in last_namespace, while A alone leaves namespaces empty and becomes
    // last_namespace itself.
    ASSERT_EQ(constructor.namespaces.size(), 1u);
    EXPECT_EQ(constructor.namespaces[0].first.value, "A");
    EXPECT_EQ(constructor.last_namespace.value, "B");
    EXPECT_EQ(nested.source->text_of(constructor.last_separator_token), "::");

    const auto plain = parse_single("function A::constructor() {}");
    const auto& direct = std::get<st::ConstructorDefinitionStatement>(plain.first().ty);
    EXPECT_TRUE(direct.namespaces.empty());
    EXPECT_EQ(direct.last_namespace.value, "A");

    // The typed stage refuses a typed constructor without committing: the function literal of the expression
    // statement is what fails.
    const auto typed = lex("int function A::constructor() {}");
    const auto read = parser::statement::statement_type(typed->list());
    ASSERT_FALSE(read.has_value());
    EXPECT_EQ(context_text(read.error()), "function literal");
}

TEST(ParserStmt, FunctionParameterForms)
{
    // params_kind is an index into the FunctionParams variant, and count the number of named
    // parameters, compared in the FixedParams cases.
    struct Case
    {
        std::string_view text;
        std::size_t params_kind;
        std::size_t count;
    };

    using Params = ast::function::FunctionParams::variant;
    constexpr Case cases[] = {
        {"function f() {}", IndexIn<ast::function::FixedParams, Params>::value, 0},
        {"function f(...) {}", IndexIn<ast::function::VarargOnlyParams, Params>::value, 0},
        {"function f(a, ...) {}", IndexIn<ast::function::FixedAndVarargParams, Params>::value, 1},
        {"function f(a, b,) {}", IndexIn<ast::function::FixedParams, Params>::value, 2},
        {"function f(int a = 1, b = 2) {}", IndexIn<ast::function::FixedParams, Params>::value, 2},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        const auto single = parse_single(c.text);
        const auto& params = std::get<st::FunctionDefinitionStatement>(single.first().ty).definition->params;
        ASSERT_EQ(params.index(), c.params_kind);
        if (const auto* fixed = std::get_if<ast::function::FixedParams>(&params))
        {
            // params is null for `()`, which gives 0. Otherwise the last parameter is outside
            // items and is added back: `(a, b,)` has one item plus last_item, so 2, and the
            // closing comma adds nothing.
            EXPECT_EQ(fixed->params ? fixed->params->items.size() + 1 : 0, c.count);
        }
    }

    const auto typed = parse_single("function f(int a = 1, b = 2) {}");
    const auto& list = *std::get<ast::function::FixedParams>(
                            std::get<st::FunctionDefinitionStatement>(typed.first().ty).definition->params
    )
                            .params;
    // A type belongs to one parameter and does not carry over: int is a's, and b has none though
    // it follows in the same list.
    EXPECT_TRUE(list.items[0].first.type_.has_value());
    EXPECT_TRUE(list.items[0].first.initializer.has_value());
    EXPECT_FALSE(list.last_item->type_.has_value());
    EXPECT_TRUE(list.last_item->initializer.has_value());
}

TEST(ParserStmt, FunctionEnvironmentCapturesAndArguments)
{
    const auto literal = parse_single("x = function [this] (a) : (b, c) {}");
    // Walks from the statement to the literal: the assignment is a BinaryExpression whose right
    // side is the FunctionExpression. `[this]` becomes environment; `(b, c)` after the colon
    // becomes captures, with b in items and c as the last item, hence the size 1.
    const auto& assign =
        std::get<ast::expression::BinaryExpression>(*std::get<st::ExpressionStatement>(literal.first().ty).value);
    const auto& definition = *std::get<ast::expression::FunctionExpression>(*assign.right).definition;
    ASSERT_TRUE(definition.environment.has_value());
    ASSERT_TRUE(definition.captures.has_value());
    ASSERT_TRUE(definition.captures->names.has_value());
    EXPECT_EQ(definition.captures->names->items.size(), 1u);

    // A one-word return type on the line before `function` joins it inside an argument list.
    struct Case
    {
        ostrel::Dialect dialect;
        std::size_t arguments;
    };

    // In Extended, `int` and the function literal below it form one argument, a literal with a
    // return type. In Standard, `int` is an argument by itself and the literal a second one, which
    // needs no comma in between.
    for (const auto c : {Case{ostrel::Dialect::Extended, 1}, Case{ostrel::Dialect::Standard, 2}})
    {
        SCOPED_TRACE(c.arguments);
        const std::string_view text = "f(int\nfunction() {}\n)";
        const auto parsed = parser::parse_source(text, c.dialect);
        ASSERT_TRUE(parsed.has_value());
        const auto& call = std::get<ast::expression::CallExpression>(
            *std::get<st::ExpressionStatement>(parsed->program.statements.front().ty).value
        );
        EXPECT_EQ(call.arguments.size(), c.arguments);
    }

    const auto commas = parse_single("f(a b, c,)");
    const auto& call =
        std::get<ast::expression::CallExpression>(*std::get<st::ExpressionStatement>(commas.first().ty).value);
    ASSERT_EQ(call.arguments.size(), 3u);
    // Commas between arguments are optional, and each argument keeps the one after it: a has none,
    // c has the closing one, and that closing comma does not add a fourth argument.
    EXPECT_EQ(call.arguments[0].comma_token, nullptr);
    EXPECT_NE(call.arguments[2].comma_token, nullptr);

    const auto reference = parse_single("functionref(int, string name = \"x\") f");
    const auto& type =
        std::get<ast::type_::FunctionRefType>(std::get<st::VarDefinitionStatement>(reference.first().ty).type_);
    ASSERT_TRUE(type.params != nullptr);
    // A parameter of a functionref type may be just a type, so `int` has no name; the second
    // parameter shows that a name and a default are accepted as well.
    EXPECT_FALSE(type.params->items[0].first.name.has_value());
    EXPECT_EQ(type.params->last_item->name->value, "name");
    EXPECT_TRUE(type.params->last_item->initializer.has_value());
}

TEST(ParserStmt, IfKeepsTheSemicolonBeforeElse)
{
    const auto with_else = parse_single("if (x) a; else b");
    const auto& branches = std::get<ast::control::Else>(std::get<st::IfStatement>(with_else.first().ty).ty);
    // With an else, the semicolon belongs to the body in front of it, so Else keeps a whole
    // statement there and not just its type.
    EXPECT_NE(branches.body->semicolon_token, nullptr);

    const auto empty_body = parse_single("if (x); else y");
    const auto& empty = std::get<ast::control::Else>(std::get<st::IfStatement>(empty_body.first().ty).ty);
    // `if (x);` has an empty body: the `;` is the semicolon of an EmptyStatement and does not end
    // the if, or the else would be left without one.
    EXPECT_TRUE(std::holds_alternative<st::EmptyStatement>(empty.body->ty));
    EXPECT_NE(empty.body->semicolon_token, nullptr);

    const auto no_else = parse_single("if (x) a;");
    EXPECT_TRUE(std::holds_alternative<ast::control::NoElse>(std::get<st::IfStatement>(no_else.first().ty).ty));
    // Without an else, the semicolon belongs to the if statement itself, and the body is held as a
    // bare statement type.
    EXPECT_NE(no_else.first().semicolon_token, nullptr);

    const auto dangling = parse_single("if (a) if (b) x; else y");
    const auto& outer = std::get<st::IfStatement>(dangling.first().ty);
    // The else joins the nearest if, even across the semicolon after x: the outer one has NoElse,
    // and its body is the if that has both branches.
    const auto& inner = std::get<st::IfStatement>(*std::get<ast::control::NoElse>(outer.ty).body);
    EXPECT_TRUE(std::holds_alternative<ast::control::Else>(inner.ty));

    const auto chain = parse_single("if (a) x else if (b) y else z");
    const auto& first = std::get<ast::control::Else>(std::get<st::IfStatement>(chain.first().ty).ty);
    // An else if is an if statement inside the else body, not a separate form, so a longer chain
    // nests one level per link.
    EXPECT_TRUE(std::holds_alternative<st::IfStatement>(*first.else_body));
}

TEST(ParserStmt, ReturnAndWaitAcrossLineBreaks)
{
    const auto bare = parse_single("return\nx");
    // return takes a value only from its own line: x on the next line becomes a second statement
    // and value stays null.
    EXPECT_EQ(std::get<st::ReturnStatement>(bare.first().ty).value, nullptr);
    EXPECT_EQ(bare.program.statements[1].ty.index(), kind<st::ExpressionStatement>);

    EXPECT_NE(std::get<st::ReturnStatement>(parse_single("return x").first().ty).value, nullptr);
    const auto in_block = parse_single("{ return }");
    const auto& block = std::get<st::BlockStatement>(in_block.first().ty);
    ASSERT_EQ(block.statements.size(), 1u);
    EXPECT_EQ(std::get<st::ReturnStatement>(block.statements[0].ty).value, nullptr);
    EXPECT_EQ(std::get<st::YieldStatement>(parse_single("yield").first().ty).value, nullptr);

    const auto wait = parse_single("wait\n1");
    // wait and thread need an operand, so the parser looks for it past the line break: the 1 and
    // the call stay in the same statement, where return would have split them off.
    ASSERT_EQ(wait.program.statements.size(), 1u);
    EXPECT_NE(std::get<st::WaitStatement>(wait.first().ty).value, nullptr);

    const auto thread = parse_single("thread\nf()");
    ASSERT_EQ(thread.program.statements.size(), 1u);
    EXPECT_NE(std::get<st::ThreadStatement>(thread.first().ty).value, nullptr);
}

TEST(ParserStmt, LoopHeaders)
{
    const auto counting = parse_single("for (local i = 0; i < n; i++) {}");
    const auto& loop = std::get<st::ForStatement>(counting.first().ty);
    // A `local` definition in the header is held as a VarDefinitionStatement, the comma list of
    // assignments further down as an expression. Each of the three header parts is null when left
    // out, as in `for (;;)`.
    ASSERT_TRUE(loop.initializer != nullptr);
    EXPECT_TRUE(std::holds_alternative<st::VarDefinitionStatement>(*loop.initializer));
    EXPECT_NE(loop.condition, nullptr);
    EXPECT_NE(loop.increment, nullptr);

    const auto forever = parse_single("for (;;) {}");
    const auto& empty = std::get<st::ForStatement>(forever.first().ty);
    EXPECT_FALSE(empty.initializer != nullptr);
    EXPECT_EQ(empty.condition, nullptr);
    EXPECT_EQ(empty.increment, nullptr);

    const auto comma = parse_single("for (i = 0, j = 0; i < n; i++, j++) {}");
    const auto& expressions = std::get<st::ForStatement>(comma.first().ty);
    EXPECT_TRUE(std::holds_alternative<std::unique_ptr<ast::expression::Expression>>(*expressions.initializer));

    struct Case
    {
        std::string_view text;
        bool has_index;
        bool typed_index;
        bool typed_value;
    };

    // With one name the header has no index, so `int v` types the value. With two, each name has
    // its own type or none: in `i, string s` the index is untyped and the value typed.
    constexpr Case foreach_cases[] = {
        {"foreach (v in arr) {}", false, false, false},
        {"foreach (k, v in tbl) {}", true, false, false},
        {"foreach (int v in arr) {}", false, false, true},
        {"foreach (int i, string s in arr) {}", true, true, true},
        {"foreach (i, string s in arr) {}", true, false, true},
    };
    for (const auto& c : foreach_cases)
    {
        SCOPED_TRACE(c.text);
        const auto single = parse_single(c.text);
        const auto& each = std::get<st::ForeachStatement>(single.first().ty);
        ASSERT_EQ(each.index != nullptr, c.has_index);
        if (each.index)
        {
            EXPECT_EQ(each.index->type_.has_value(), c.typed_index);
        }
        EXPECT_EQ(each.value_type != nullptr, c.typed_value);
    }
}

TEST(ParserStmt, SwitchCasesAndClassMembers)
{
    const auto cases = parse_single("switch (x) { case 1: a(); break; default: b() }");
    const auto& switch_statement = std::get<st::SwitchStatement>(cases.first().ty);
    ASSERT_EQ(switch_statement.cases.size(), 2u);
    // `a();` and `break;` are two statements, as a semicolon belongs to the statement before it
    // and does not become an empty one.
    EXPECT_EQ(switch_statement.cases[0].body.size(), 2u);
    EXPECT_TRUE(std::holds_alternative<ast::control::DefaultCondition>(switch_statement.cases[1].condition));

    const auto members = parse_single("class A { </ a = 1 /> static x = 2; function constructor() {} }");
    const auto& body = std::get<st::ClassDefinitionStatement>(members.first().ty).definition;
    ASSERT_EQ(body.members.size(), 2u);
    // Attributes, static and the closing semicolon are kept on the member around the slot, not in
    // the slot.
    EXPECT_NE(body.members[0].attributes, nullptr);
    EXPECT_NE(body.members[0].static_token, nullptr);
    EXPECT_NE(body.members[0].semicolon_token, nullptr);
    // Written with `function` in front, constructor still gives a ConstructorSlot; function_token
    // records that the word was there.
    const auto& constructor = std::get<ast::slot::ConstructorSlot>(body.members[1].slot);
    EXPECT_NE(constructor.function_token, nullptr);

    const auto delay = parse_single("delaythread(0.5) f()");
    const auto& delayed = std::get<st::DelayThreadStatement>(delay.first().ty);
    EXPECT_EQ(delay.source->text_of(delayed.open_token), "(");
    EXPECT_NE(delayed.duration, nullptr);
    EXPECT_NE(delayed.value, nullptr);
}

TEST(ParserStmt, GlobalDefinitions)
{
    using Global = ast::global::GlobalDefinition::variant;

    struct Case
    {
        std::string_view text;
        std::size_t kind;
    };

    // The index is into the GlobalDefinition variant, so IndexIn is used directly rather than the
    // kind template, which is tied to the statement variant. `global x = 1` has no type and gives
    // an UntypedVarGlobal; with `int` it is an ordinary variable definition, and may then leave
    // out its initializer.
    constexpr Case cases[] = {
        {"global function Foo", IndexIn<ast::global::FunctionGlobal, Global>::value},
        {"global x = 1", IndexIn<ast::global::UntypedVarGlobal, Global>::value},
        {"global int x = 1", IndexIn<ast::variable::VarDefinitionStatement, Global>::value},
        {"global int x", IndexIn<ast::variable::VarDefinitionStatement, Global>::value},
        {"global const X = 1", IndexIn<ast::definition::ConstDefinitionStatement, Global>::value},
        {"global enum E { A, B }", IndexIn<ast::definition::EnumDefinitionStatement, Global>::value},
        {"global class C {}", IndexIn<ast::definition::ClassDefinitionStatement, Global>::value},
        {"global struct S { int a }", IndexIn<ast::definition::StructDefinitionStatement, Global>::value},
        {"global typedef T int", IndexIn<ast::definition::TypeDefinitionStatement, Global>::value},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        const auto single = parse_single(c.text);
        EXPECT_EQ(std::get<st::GlobalStatement>(single.first().ty).definition->index(), c.kind);
    }
}

// token_index equals the token count when the input ends too early: `throw` alone fails at 1.
// Otherwise it is the token that did not fit: `delaythread(1 2) f()` has the word at 0, `(` at 1
// and the numbers at 2 and 3, so `)` is missed at 3. is_delimited is compared only if the error
// has a context.
struct FailureCase
{
    std::string_view text;
    std::string_view message;
    std::size_t token_index;
    bool is_fatal;
    std::string_view context; // the context's text; empty for none
    bool is_delimited;
};

// Forms that must fail, read as one statement: the error kind, where, and the construct it names.
constexpr FailureCase failures[] = {
    {"a = 1 b = 2", "expected a newline or `;`", 3, false, "statement", false},
    {"throw", "expected a value", 1, true, "`throw` statement", false},
    {"delaythread(1 2) f()", "expected `)`", 3, true, "`delaythread` statement", true},
    {"delaythread 1", "expected `(`", 1, true, "`delaythread` statement", false},
    {"else", "expected a statement", 0, false, "", false},
    {"if x", "expected `(`", 1, true, "`if` statement", false},
    {"if (a b) x", "expected `)`", 3, true, "`if` statement condition", true},
    {"while (x) { else }", "expected a statement", 5, true, "`while` loop", true},
    {"if (x) { else }", "expected a statement", 5, true, "block statement", true},
    {"do {} until (x)", "expected `while`", 3, true, "`do while` loop", false},
    {"for (i = 0; i < n)", "expected `;`", 9, true, "`for` loop condition", true},
    {"foreach (a b c) {}", "expected `in`", 4, true, "`foreach` loop condition", true},
    {"foreach (1 in x) {}", "expected a type", 2, true, "`foreach` loop condition", true},
    {"foreach (v in) {}", "expected a value", 4, true, "`foreach` loop condition", true},
    {"{ else }", "expected a statement", 1, true, "block statement", true},
    {"{ a = 1 b = 2 }", "expected a newline or `;`", 4, true, "statement", false},
    {"switch (x) { f() }", "expected `case`", 5, true, "`switch` statement", true},
    {"switch (x) { case 1 f() }", "expected `:`", 7, true, "`switch` statement", true},
    {"switch (x) { case: }", "expected a value", 6, true, "`switch` statement", true},
    {"switch (x) { case 1: a = 1 b = 2 }", "expected `case`", 8, true, "`switch` statement", true},
    {"switch x {}", "expected `(`", 1, true, "`switch` statement", false},
    {"switch (x) case 1:", "expected `{`", 4, true, "`switch` statement", false},
    {"try {} catch e {}", "expected `(`", 4, true, "statement", false},
    {"try {} catch () {}", "expected an identifier", 5, true, "`try catch` name", true},
    {"try {} catch (e f) {}", "expected `)`", 6, true, "`try catch` name", true},
    {"try {}\nx()", "expected `catch`", 3, true, "statement", false},
    {"const X", "expected an identifier", 2, true, "`const` definition", false},
    {"enum {}", "expected an identifier", 1, true, "`enum` definition", false},
    {"enum E { A = }", "expected a value", 5, true, "`enum` definition", true},
    {"int x =", "expected a value", 3, true, "variable definition", false},
    {"local a = 1, b =", "expected a value", 7, true, "variable definition", false},
    {"local a = 1, 2", "expected a newline or `;`", 5, false, "statement", false},
    {"function A::() {}", "expected `constructor`", 3, true, "`function` definition", false},
    {"function f(,) {}", "expected an identifier", 3, true, "parameter list", true},
    {"function f(a ...) {}", "expected `)`", 4, true, "parameter list", true},
    {"function f(..., a) {}", "expected `)`", 4, true, "parameter list", true},
    {"function f(a = ) {}", "expected a value", 5, true, "parameter list", true},
    {"function f() : b {}", "expected `(`", 5, true, "`function` definition", false},
    {"function f() { else }", "expected a statement", 5, true, "`function` definition", true},
    {"class A { x }", "expected `=`", 4, true, "property", false},
    {"class A { [k] }", "expected `=`", 6, true, "property", false},
    {"class A { 1 }", "expected a class member", 3, true, "`class` definition", true},
    {"class A { </ 1 /> x = 1 }", "expected a table slot", 4, true, "table literal", true},
    {"class A { static 5 }", "expected a class member", 4, true, "`class` definition", true},
    {"class A { int\nfunction g() {} }", "expected `=`", 4, true, "property", false},
    {"class A extends {}", "expected `{`", 5, true, "`class` definition", false},
    {"struct S { int }", "expected an identifier", 4, true, "property", false},
    {"x = { [k] }", "expected `=`", 6, true, "property", false},
    {"typedef T", "expected a type", 2, true, "type definition", false},
    {"global x", "expected a global definition", 1, true, "`global` statement", false},
    {"global function", "expected an identifier", 2, true, "`global` statement", false},
    {"global int\nx = 1", "expected a global definition", 1, true, "`global` statement", false},
    {"global 5", "expected a global definition", 1, true, "`global` statement", false},
};

TEST(ParserStmt, FailingFormsReportTheirErrorAndContext)
{
    for (const auto& c : failures)
    {
        SCOPED_TRACE(c.text);
        const auto source = lex(c.text);
        // Reads one statement rather than a program. In `local a = 1, 2` the comma at 4 is
        // accepted as a closing comma, so the definition ends there and the 2 at index 5 stands
        // where a newline or `;` was due. A case body with `a = 1 b = 2` is reported at 8, the
        // start of the statement that could not be read, while the same text in a block is
        // reported at b, index 4.
        const auto read = parser::statement::statement(source->list());
        ASSERT_FALSE(read.has_value());
        const auto& error = read.error();
        EXPECT_EQ(parser::error::message(error.ty), c.message);
        EXPECT_EQ(error.token_index, c.token_index);
        EXPECT_EQ(error.is_fatal, c.is_fatal);
        EXPECT_EQ(context_text(error), c.context);
        if (error.context)
        {
            EXPECT_EQ(error.context->is_delimited, c.is_delimited);
        }
    }
}

TEST(ParserStmt, StatementEndIsReportedAfterTheStatement)
{
    const auto source = lex("a = 1 b = 2");
    const auto read = parser::statement::statement(source->list());
    ASSERT_FALSE(read.has_value());
    EXPECT_FALSE(read.error().at_token);
    // The range ends at 4, so besides the three tokens of `a = 1` it takes in b, token 3, which is
    // the token the error is at. The caret still goes behind the statement, because at_token is
    // false.
    EXPECT_EQ(read.error().context->token_range, (parser::error::TokenRange{0, 4}));

    const auto empty = lex("");
    // Reading one statement from an empty list is an error, although parse accepts an empty list
    // as a program without statements.
    const auto nothing = parser::statement::statement(empty->list());
    ASSERT_FALSE(nothing.has_value());
    EXPECT_EQ(parser::error::message(nothing.error().ty), "expected a statement");
    EXPECT_FALSE(nothing.error().at_token);
}

TEST(ParserStmt, StandardDialectReadsDialectWordsAsNames)
{
    // Extended reads `wait` and `thread` as the start of statements. In Standard they are plain
    // names, so one can be assigned to and the other used as a value.
    const auto parsed = parser::parse_source("wait = 1\nlocal x = thread", ostrel::Dialect::Standard);
    ASSERT_TRUE(parsed.has_value());
    const auto& statements = parsed->program.statements;
    ASSERT_EQ(statements.size(), 2u);
    EXPECT_EQ(statements[0].ty.index(), kind<st::ExpressionStatement>);
    EXPECT_EQ(statements[1].ty.index(), kind<st::VarDefinitionStatement>);
}

// A whole text gives its tokens and program, or the first error with what its report needs: the report names the
// failing step and marks the place the step found.
TEST(ParserSource, WholeTextOrItsFirstError)
{
    const auto parsed = parser::parse_source("a = 1\nb()\n", ostrel::Dialect::Extended);
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(parsed->program.statements.size(), 2u);
    // Newlines are not tokens: a, =, 1, b, `(` and `)` make 6.
    EXPECT_EQ(parsed->tokens.size(), 6u);

    const std::string unlexed = "a = \"open\n";
    const auto lexer = parser::parse_source(unlexed, ostrel::Dialect::Extended);
    ASSERT_FALSE(lexer.has_value());
    // The same text is lexed again on its own to get the expected report, which ties parse_source
    // to the lexer's wording without copying it here. The title `Lexer error` must match the one
    // render_report uses for this kind of failure.
    const auto lexed = ostrel::lexer::tokenize(unlexed, ostrel::Dialect::Extended);
    ASSERT_FALSE(lexed.has_value());
    EXPECT_EQ(
        parser::render_report(lexer.error(), unlexed),
        ostrel::lexer::error::render_report(lexed.error(), unlexed, "Lexer error")
    );

    const std::string unparsed = "a = 1 b = 2\n";
    const auto parse = parser::parse_source(unparsed, ostrel::Dialect::Extended);
    ASSERT_FALSE(parse.has_value());
    // A failure after lexing is a SyntaxError::Parse. It carries the whole token list, with the
    // tokens behind the error at index 3 as well, since a parse report is drawn from both text and
    // tokens.
    const auto* failed = std::get_if<parser::SyntaxError::Parse>(&parse.error().kind);
    ASSERT_NE(failed, nullptr);
    EXPECT_EQ(failed->tokens.size(), 6u);
    EXPECT_EQ(parser::error::message(failed->error.ty), "expected a newline or `;`");
    const std::string report = parser::render_report(parse.error(), unparsed);
    EXPECT_NE(report.find("Parse error:1:"), std::string::npos) << report;
}

} // namespace
