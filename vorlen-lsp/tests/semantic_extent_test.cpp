/*
 * Parses short script texts and checks the byte offsets that statement_type_start and
 * statement_type_end report for a statement. One test cuts the source by the two offsets and
 * compares the slice with the expected text. The other covers statements with no token to measure,
 * where the offset is 0. Both get their tree through one parse helper and then read the
 * statement's ty member.
 */
#include "ostrel/ast/ast.hpp"
#include "ostrel/parser/source.hpp"
#include "tarnwick_lsp/semantic/extent.hpp"

#include <gtest/gtest.h>
#include <string>
#include <string_view>
#include <vector>

namespace
{

using namespace tarnwick_lsp::semantic;

using ostrel::parser::ParsedSource;

// A failed parse is reported but does not stop the test, and the caller gets an empty
// ParsedSource. Callers must therefore check the statement list before they take its front.
ParsedSource parse(std::string_view text)
{
    auto parsed = ostrel::parser::parse_source(text, ostrel::Dialect::Extended);
    EXPECT_TRUE(parsed.has_value());
    return parsed ? std::move(*parsed) : ParsedSource{};
}

TEST(SemanticExtent, StatementsSpanTheirTokensWithoutTheirSemicolon)
{
    struct Case
    {
        std::string_view text;
        // The statement's text as its start and end cut it.
        std::string_view extent;
    };

    // Only the closing semicolon is left out: "  return;" gives start 2 and end 8, while the inner
    // semicolons of "if (a) b(); else { c }" stay.
    const Case cases[] = {
        {"  return;", "return"},
        {"return a + b;", "return a + b"},
        {"if (a) b(); else { c }", "if (a) b(); else { c }"},
        {"if (a) b();", "if (a) b()"},
        {"do x++; while (a);", "do x++; while (a)"},
        {"local a = 1, b;", "local a = 1, b"},
        {"int ornull function f() {}", "int ornull function f() {}"},
        {"f() { x = 1 };", "f() { x = 1 }"},
        {"-a++;", "-a++"},
        {"typedef T array<int>;", "typedef T array<int>"},
        {"global int a = 1", "global int a = 1"},
        {"global function g", "global function g"},
        {"try {} catch (e) x()", "try {} catch (e) x()"},
        {"delaythread (1) f()", "delaythread (1) f()"},
        {"local f = string function() {}", "local f = string function() {}"},
        {"(::a)[1].b", "(::a)[1].b"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        const ParsedSource parsed = parse(c.text);
        ASSERT_FALSE(parsed.program.statements.empty());
        // A reference into parsed, which has to stay alive while the offsets are taken.
        const auto& statement = parsed.program.statements.front().ty;
        const std::size_t start = statement_type_start(statement);
        const std::size_t end = statement_type_end(statement);
        // Both offsets are unsigned, so with end below start the length end - start would wrap and
        // the slice would run to the end of the text.
        ASSERT_LE(start, end);
        EXPECT_EQ(c.text.substr(start, end - start), c.extent);
    }
}

TEST(SemanticExtent, TokenlessEmptyStatementsSitAtZero)
{
    const std::string text = "x;;";
    const ParsedSource parsed = parse(text);
    std::size_t tokenless = 0;
    for (const auto& statement : parsed.program.statements)
    {
        const auto* empty = std::get_if<ostrel::ast::statement::EmptyStatement>(&statement.ty);
        if (empty != nullptr && empty->token == nullptr)
        {
            ++tokenless;
            EXPECT_EQ(statement_type_start(statement.ty), 0U);
            EXPECT_EQ(statement_type_end(statement.ty), 0U);
        }
    }
    // Proves that the checks inside the loop ran, and ran once.
    EXPECT_EQ(tokenless, 1U);
    const ParsedSource function = parse("local f = function() ;");
    ASSERT_EQ(function.program.statements.size(), 1U);
    // The function's body is an empty statement without a token, and its zero end becomes the end
    // of the whole local statement.
    EXPECT_EQ(statement_type_end(function.program.statements.front().ty), 0U);
}

} // namespace
