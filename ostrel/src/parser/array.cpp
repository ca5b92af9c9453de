/*
 * Parses an array literal from `[` through its values and an optional closing ellipsis to `]`.
 * expression::array hands the inside of the brackets to array_content, which reads the values one
 * by one with array::array_value and then looks for the ellipsis. The result is repacked as an
 * ArrayExpression together with the two bracket tokens. Values are moved along, while punctuation
 * is kept as pointers into the token list, so the tree relies on those tokens staying alive.
 */
#include "ostrel/parser/array.hpp"

#include "ostrel/ast/expression.hpp"
#include "ostrel/ast/statement.hpp"
#include "ostrel/ast/struct_property.hpp"
#include "ostrel/parser/combinator.hpp"
#include "ostrel/parser/expression.hpp"
#include "ostrel/parser/list.hpp"
#include "ostrel/parser/terminal.hpp"

#include <utility>
#include <vector>

namespace ostrel::parser
{

namespace
{

using result::ParseResult;
using token::TerminalToken;

struct ArrayContent
{
    std::vector<ast::table::ArrayValue> values;
    // Null when the values are not followed by an ellipsis.
    const token::Token* ellipsis_token = nullptr;
};

ParseResult<ArrayContent> array_content(const token_list::TokenList& list)
{
    auto values = list::many_until(
        list, TerminalToken::Ellipsis, [](const token_list::TokenList& at) { return array::array_value(at); }
    );
    if (!values)
    {
        return result::failure(std::move(values.error()));
    }
    // The ellipsis stops many_until without being consumed, so it is taken here. Without the step
    // past it, the closing bracket would be looked for at the ellipsis.
    if (token_list::next_is(values->rest, TerminalToken::Ellipsis))
    {
        const auto* ellipsis = &values->rest.next()->token;
        return result::success(values->rest.advanced(1), ArrayContent{std::move(values->value), ellipsis});
    }
    return result::success(values->rest, ArrayContent{std::move(values->value), nullptr});
}

} // namespace

namespace expression
{

ParseResult<ast::expression::ArrayExpression> array(const TokenList& list)
{
    auto group = combinator::determines_and_opens(
        terminal::terminal(list, TerminalToken::OpenSquare),
        context::ContextType::ArrayLiteral,
        array_content,
        TerminalToken::CloseSquare
    );
    return result::map_val(
        std::move(group),
        [](combinator::Delimited<ArrayContent>&& read)
        {
            return ast::expression::ArrayExpression{
                read.open, std::move(read.value.values), read.value.ellipsis_token, read.close};
        }
    );
}

} // namespace expression

namespace array
{

// A comma is taken when it follows and is otherwise stored as null, so its absence is no error
// here: `1,` gives the value with its comma, `1` the value alone.
ParseResult<ast::table::ArrayValue> array_value(const TokenList& list)
{
    auto value = expression::expression(list, 1);
    if (!value)
    {
        return result::failure(std::move(value.error()));
    }
    if (token_list::next_is(value->rest, TerminalToken::Comma))
    {
        const auto* comma = &value->rest.next()->token;
        return result::success(value->rest.advanced(1), ast::table::ArrayValue{std::move(value->value), comma});
    }
    return result::success(value->rest, ast::table::ArrayValue{std::move(value->value), nullptr});
}

} // namespace array

} // namespace ostrel::parser
