/*
 * Checks how table and array literals are parsed: the shape of the tree, which entry owns each
 * separator, and where and how malformed literals fail. Positions are indexes into the token list,
 * counted from 0 with the opening bracket first. The last test calls the table parser directly
 * with other delimiters, which shows that the bracket pair is a parameter and not built in.
 */
#include "ostrel/parser/error.hpp"
#include "parser_expr_support.hpp"

#include <gtest/gtest.h>
#include <optional>
#include <string_view>

namespace
{

using namespace parser_expr_support;
using ostrel::parser::context::ContextType;
using ostrel::parser::error::ParseErrorKind;
using ostrel::token::TerminalToken;

TEST(ParserTableLiteral, Shapes)
{
    // Separators are optional, so an entry ends where the expression can't go on. `[a -b]` is
    // therefore one subtraction and `[a (b)]` one call, while `[a, -b]` has two values. A line
    // break alone doesn't end an entry either; `a` and `b` on separate lines are two values
    // because no operator joins them.
    expect_shapes({
        {"{}", "(table)"},
        {"[]", "(array)"},
        {"{ a = 1, b = 2, }", "(table (slot a 1) (slot b 2))"},
        {"{ a = 1 b = 2 }", "(table (slot a 1) (slot b 2))"},
        {"{ \"x\": 1, \"y\": 2 }", "(table (json x 1) (json y 2))"},
        {"{ \"a\": 1, b = 2 }", "(table (json a 1) (slot b 2))"},
        {"{ a = 1, ... }", "(table (slot a 1) ...)"},
        {"{ [k] = 1, function f() {}, constructor() {} }", "(table (slot) (slot) (slot))"},
        {"{\n  a = 1\n  b = [\n    1\n    2\n  ]\n}", "(table (slot a 1) (slot b (array 1 2)))"},
        {"[1, 2, ...]", "(array 1 2 ...)"},
        {"[...]", "(array ...)"},
        {"[1 2 3]", "(array 1 2 3)"},
        {"[1, 2, 3]", "(array 1 2 3)"},
        {"[1, 2, 3,]", "(array 1 2 3)"},
        {"[a -b]", "(array (- a b))"},
        {"[a (b)]", "(array (call a b))"},
        {"[a [0]]", "(array (index a 0))"},
        {"[a, -b]", "(array a (pre- b))"},
        {"[a = 1, b]", "(array (= a 1) b)"},
        {"[\n  a\n  b\n]", "(array a b)"},
    });
}

TEST(ParserTableLiteral, SeparatorsBelongToTheEntryBeforeThem)
{
    const auto table = parse_expression("{ \"a\": 1, b = 2 }");
    ASSERT_TRUE(table.result);
    const auto& slots = std::get<ostrel::ast::expression::TableExpression>(*table.result->value).slots;
    ASSERT_EQ(slots.size(), 2u);
    const auto& json = std::get<ostrel::ast::table::JsonProperty>(slots[0].ty);
    EXPECT_EQ(json.name, "a");
    // The tokens are `{` 0, `"a"` 1, `:` 2, `1` 3, `,` 4, `b` 5, `=` 6, `2` 7 and `}` 8, so the
    // comma at 4 belongs to the first slot and the second slot has none.
    EXPECT_EQ(json.name_token, &table.lexed.tokens[1].token);
    EXPECT_EQ(slots[0].comma_token, &table.lexed.tokens[4].token);
    EXPECT_EQ(slots[1].comma_token, nullptr);

    const auto array = parse_expression("[1, 2, ...]");
    ASSERT_TRUE(array.result);
    const auto& literal = std::get<ostrel::ast::expression::ArrayExpression>(*array.result->value);
    ASSERT_EQ(literal.values.size(), 2u);
    EXPECT_EQ(literal.values[0].comma_token, &array.lexed.tokens[2].token);
    // The comma before `...` is owned by the value 2, not by the ellipsis, which has the next
    // token to itself.
    EXPECT_EQ(literal.values[1].comma_token, &array.lexed.tokens[4].token);
    EXPECT_EQ(literal.ellipsis_token, &array.lexed.tokens[5].token);
}

TEST(ParserTableLiteral, Errors)
{
    struct Case
    {
        std::string_view source;
        ostrel::parser::error::ParseErrorType ty;
        std::size_t token_index;
        std::optional<ContextType> context;
    };

    // Nothing but the closing bracket may follow `...`: in `{ a = 1, ..., b = 2 }` the ellipsis is
    // token 5 and the error falls on the comma at 6. The context is the innermost construct being
    // read, so `[1 +]` reports an expression, not an array.
    const Case cases[] = {
        {"{ \"x\" = 1 }", ostrel::parser::error::expected_terminal(TerminalToken::Colon), 2, ContextType::Property},
        {"{ \"x\": }", {ParseErrorKind::ExpectedValue, {}}, 3, ContextType::Property},
        {"{ @\"x\": 1 }", {ParseErrorKind::ExpectedTableSlot, {}}, 1, ContextType::TableLiteral},
        {"{ $\"x\": 1 }", {ParseErrorKind::ExpectedTableSlot, {}}, 1, ContextType::TableLiteral},
        {"{ 5 }", {ParseErrorKind::ExpectedTableSlot, {}}, 1, ContextType::TableLiteral},
        {"{ a = 1, ..., b = 2 }",
         ostrel::parser::error::expected_terminal(TerminalToken::CloseBrace),
         6,
         ContextType::TableLiteral},
        // The first token left after the `...` is the comma.
        {"[1, ..., 2]",
         ostrel::parser::error::expected_terminal(TerminalToken::CloseSquare),
         4,
         ContextType::ArrayLiteral},
        {"[1, ... 2]",
         ostrel::parser::error::expected_terminal(TerminalToken::CloseSquare),
         4,
         ContextType::ArrayLiteral},
        {"[1, , 2]", {ParseErrorKind::ExpectedValue, {}}, 3, ContextType::ArrayLiteral},
        {"[1 +]", {ParseErrorKind::ExpectedValue, {}}, 3, ContextType::Expression},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.source);
        const auto parsed = parse_expression(c.source);
        ASSERT_FALSE(parsed.result.has_value());
        const auto& error = parsed.result.error();
        // Comparing messages also covers which terminal was expected, which the error kind alone
        // would not show.
        EXPECT_EQ(ostrel::parser::error::message(error.ty), ostrel::parser::error::message(c.ty));
        EXPECT_EQ(error.token_index, c.token_index);
        EXPECT_TRUE(error.is_fatal);
        // Must be an ASSERT, since the code below dereferences the context.
        ASSERT_EQ(error.context.has_value(), c.context.has_value());
        if (c.context)
        {
            EXPECT_EQ(error.context->ty, *c.context) << ostrel::parser::context::text(error.context->ty);
        }
    }
}

TEST(ParserTableLiteral, AttributeTablesUseTheSameParser)
{
    const auto lexed = lex("</ a = 1, \"b\": 2 /> x");
    const auto read = ostrel::parser::expression::table_delimited(
        ostrel::parser::token_list::make(lexed.tokens, ostrel::Dialect::Extended),
        TerminalToken::OpenAttributes,
        TerminalToken::CloseAttributes
    );
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->value.slots.size(), 2u);
    EXPECT_EQ(read->value.close_token, &lexed.tokens[8].token);
    // The `/>` is token 8, so reading stops at 9 and leaves `x` for the caller.
    EXPECT_EQ(read->rest.index, 9u);

    const auto not_a_table = ostrel::parser::expression::table_delimited(
        ostrel::parser::token_list::make(lexed.tokens, ostrel::Dialect::Extended),
        TerminalToken::OpenBrace,
        TerminalToken::CloseBrace
    );
    ASSERT_FALSE(not_a_table.has_value());
    // When the opening token is absent the error is not fatal, in contrast to the errors above,
    // which occur once a literal has been opened.
    EXPECT_FALSE(not_a_table.error().is_fatal);
    EXPECT_EQ(ostrel::parser::error::message(not_a_table.error().ty), "expected `{`");
}

} // namespace
