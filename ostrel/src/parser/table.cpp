/*
 * Parses delimited table literals, whose entries are JSON style `"name": value` pairs or ordinary
 * slots. table_delimited takes its delimiters from the caller and runs table_content between them;
 * that reads slots through table_slot and then a possible closing ellipsis. Nodes keep pointers to
 * the tokens they were read from, so the token storage has to outlive the tree.
 */
#include "ostrel/parser/table.hpp"

#include "ostrel/ast/expression.hpp"
#include "ostrel/ast/statement.hpp"
#include "ostrel/ast/struct_property.hpp"
#include "ostrel/parser/combinator.hpp"
#include "ostrel/parser/expression.hpp"
#include "ostrel/parser/list.hpp"
#include "ostrel/parser/slot.hpp"
#include "ostrel/parser/terminal.hpp"

#include <utility>
#include <vector>

namespace ostrel::parser
{

namespace
{

using context::ContextType;
using result::ParseResult;
using token::TerminalToken;

// The `...` that may close the entries of a table or array literal, or null.
std::pair<token_list::TokenList, const token::Token*> optional_terminal(
    const token_list::TokenList& list, TerminalToken t
)
{
    // Absence is not an error: the list comes back unmoved with a null token, so callers can use
    // both results without a check.
    if (!token_list::next_is(list, t))
    {
        return {list, nullptr};
    }
    return {list.advanced(1), &list.next()->token};
}

// Carries the slots and the ellipsis out of the delimited group as one value, until
// table_delimited moves them into the expression node.
struct TableContent
{
    std::vector<ast::table::TableSlot> slots;
    const token::Token* ellipsis_token = nullptr;
};

ParseResult<TableContent> table_content(const token_list::TokenList& list)
{
    // Stops in front of the ellipsis without taking it; optional_terminal below does that. For
    // `"a": 1, ...` this gives one slot, which owns the comma, and then the ellipsis token.
    auto slots = list::many_until(
        list, TerminalToken::Ellipsis, [](const token_list::TokenList& at) { return table::table_slot(at); }
    );
    if (!slots)
    {
        return result::failure(std::move(slots.error()));
    }
    const auto [rest, ellipsis] = optional_terminal(slots->rest, TerminalToken::Ellipsis);
    return result::success(rest, TableContent{std::move(slots->value), ellipsis});
}

// A plain string literal, the only kind that names a JSON entry.
std::optional<token::StringToken> plain_string(const token_list::TokenList& list)
{
    const auto* item = list.next();
    // The literal is kept in a named local because `string` below points into it.
    const auto literal = item == nullptr ? std::nullopt : item->token.literal();
    const auto* string = literal ? std::get_if<token::StringToken>(&*literal) : nullptr;
    // Returns a copy, since `string` points into a local that ends with this call. Other string
    // kinds give nullopt, just as a missing token or another literal does.
    return string != nullptr && string->kind == token::StringKind::Plain ? std::optional(*string) : std::nullopt;
}

} // namespace

namespace expression
{

ParseResult<ast::expression::TableExpression> table_delimited(
    const TokenList& list, TerminalToken open, TerminalToken close
)
{
    // `open` and `close` must be a matching pair chosen by the caller; nothing here checks that
    // they belong together.
    auto group = combinator::determines_and_opens(
        terminal::terminal(list, open), ContextType::TableLiteral, table_content, close
    );
    return result::map_val(
        std::move(group),
        [](combinator::Delimited<TableContent>&& read)
        {
            return ast::expression::TableExpression{
                read.open, std::move(read.value.slots), read.value.ellipsis_token, read.close};
        }
    );
}

} // namespace expression

namespace table
{

ParseResult<ast::table::TableSlotType> json_property_slot(const TokenList& list)
{
    const auto name = plain_string(list);
    if (!name)
    {
        return result::failure(terminal::error(list, error::ParseErrorKind::ExpectedStringLiteral));
    }
    // next() cannot be null here, because plain_string gives a value only when there is a token.
    const auto* name_token = &list.next()->token;
    // The name has already been matched, so determines gets a ready-made success holding its token
    // and the callback only has to read the colon and the value.
    auto property = result::determines(
        result::success(list.advanced(1), name_token),
        [&](const TokenList& rest, const token::Token*) -> ParseResult<ast::table::TableSlotType>
        {
            auto colon = terminal::terminal(rest, TerminalToken::Colon);
            if (!colon)
            {
                return result::failure(std::move(colon.error()));
            }
            return result::map_val(
                expression::expression(colon->rest, 1),
                [&](expression::ExpressionPtr&& value) {
                    return ast::table::TableSlotType(ast::table::JsonProperty{
                        name->text, name_token, colon->value, std::move(value)});
                }
            );
        }
    );
    return result::with_context_from(std::move(property), ContextType::Property, list);
}

ParseResult<ast::table::TableSlot> table_slot(const TokenList& list)
{
    // Both forms start from the same `list`. The JSON form goes first, and the lambda parses an
    // ordinary slot only if or_try calls it.
    auto entry = result::or_try(
        json_property_slot(list),
        [&]
        {
            return result::map_val(
                slot::slot(list), [](ast::slot::Slot&& read) { return ast::table::TableSlotType(std::move(read)); }
            );
        }
    );
    entry = result::or_error(
        std::move(entry), [&] { return terminal::error(list, error::ParseErrorKind::ExpectedTableSlot); }
    );
    if (!entry)
    {
        return result::failure(std::move(entry.error()));
    }
    // The comma belongs to the slot before it and may be missing, in which case the slot stores
    // null.
    const auto [rest, comma] = optional_terminal(entry->rest, TerminalToken::Comma);
    return result::success(rest, ast::table::TableSlot{std::move(entry->value), comma});
}

} // namespace table

} // namespace ostrel::parser
