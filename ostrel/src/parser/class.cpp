/*
 * Parses a class from its optional `extends` clause to the closing brace. class_definition reads
 * the base through class_extends and then applies class_member until the inside of the braces is
 * used up. A member is read in a fixed order, attributes, `static`, slot and semicolon, each step
 * starting where the one before stopped. Optional parts that are absent become empty values, while
 * a failed required part is returned at once.
 */
#include "ostrel/parser/class.hpp"

#include "optional_token.hpp"
#include "ostrel/ast/ast.hpp"
#include "ostrel/parser/combinator.hpp"
#include "ostrel/parser/expression.hpp"
#include "ostrel/parser/list.hpp"
#include "ostrel/parser/slot.hpp"
#include "ostrel/parser/terminal.hpp"

#include <memory>
#include <utility>

namespace ostrel::parser::class_
{

namespace
{

namespace ast_class = ast::class_;
using context::ContextType;
using result::ParseResult;
using token::TerminalToken;

// `extends expression`; a base that fails without a fatal error counts as absent.
ParseResult<std::optional<ast_class::ClassExtends>> class_extends(const TokenList& list)
{
    auto keyword = terminal::terminal(list, TerminalToken::Extends);
    if (!keyword)
    {
        return result::success(list, std::optional<ast_class::ClassExtends>());
    }
    auto name = expression::expression(keyword->rest, 0);
    if (!name)
    {
        if (name.error().is_fatal)
        {
            return result::failure(std::move(name.error()));
        }
        // Hands back `list` and not the place after the keyword, so `extends` stays unread.
        // class_definition then looks for `{`, meets `extends` and reports the error there.
        return result::success(list, std::optional<ast_class::ClassExtends>());
    }
    return result::success(
        name->rest,
        std::optional<ast_class::ClassExtends>(ast_class::ClassExtends{keyword->value, std::move(name->value)})
    );
}

// `</ table />` in front of a member.
ParseResult<std::unique_ptr<ast::expression::TableExpression>> attributes(const TokenList& list)
{
    // Looking ahead first lets a member without attributes succeed with a null table. Once the
    // opening token is there, a table that fails to parse makes the whole member fail.
    if (!token_list::next_is(list, TerminalToken::OpenAttributes))
    {
        return result::success(list, std::unique_ptr<ast::expression::TableExpression>());
    }
    auto table = expression::table_delimited(list, TerminalToken::OpenAttributes, TerminalToken::CloseAttributes);
    return result::map_val(
        std::move(table),
        [](auto value) { return std::make_unique<ast::expression::TableExpression>(std::move(value)); }
    );
}

} // namespace

// Without a base, the rest returned by class_extends is still `list`, so `{` must then be the
// first token.
ParseResult<ast_class::ClassDefinition> class_definition(const TokenList& list)
{
    auto extends = class_extends(list);
    if (!extends)
    {
        return result::failure(std::move(extends.error()));
    }
    auto body = combinator::opens(
        terminal::terminal(extends->rest, TerminalToken::OpenBrace),
        ContextType::Span,
        [](const TokenList& inside) { return list::many_until_ended(inside, class_member); },
        TerminalToken::CloseBrace
    );
    if (!body)
    {
        return result::failure(std::move(body.error()));
    }
    return result::success(
        body->rest,
        ast_class::ClassDefinition{
            std::move(extends->value),
            body->value.open,
            std::move(body->value.value),
            body->value.close,
        }
    );
}

ParseResult<ast_class::ClassMember> class_member(const TokenList& list)
{
    auto table = attributes(list);
    if (!table)
    {
        return result::failure(std::move(table.error()));
    }
    const auto static_token = optional_token::read(table->rest, TerminalToken::Static);
    const auto& at = static_token.rest;
    // `at` lies past any attributes and `static`, so the ExpectedClassMember error points to where
    // the slot should begin and not to the start of the member.
    auto member = result::or_error(
        slot::slot(at), [&] { return terminal::error(at, error::ParseErrorKind::ExpectedClassMember); }
    );
    if (!member)
    {
        return result::failure(std::move(member.error()));
    }
    // A member needs no semicolon. One that follows is taken here, so that the next member does
    // not begin on it.
    const auto semicolon = optional_token::read(member->rest, TerminalToken::Semicolon);
    return result::success(
        semicolon.rest,
        ast_class::ClassMember{std::move(table->value), static_token.value, std::move(member->value), semicolon.value}
    );
}

} // namespace ostrel::parser::class_
