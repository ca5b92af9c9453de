/*
 * Reads a braced struct body into a StructDefinition that keeps both brace tokens along with the
 * properties. struct_definition hands struct_property to the list parser as its element parser.
 * Position travels only in the returned `rest` lists, so each step has to start from the `rest` of
 * the step before it.
 */
#include "ostrel/parser/struct.hpp"

#include "optional_token.hpp"
#include "ostrel/ast/ast.hpp"
#include "ostrel/parser/combinator.hpp"
#include "ostrel/parser/identifier.hpp"
#include "ostrel/parser/list.hpp"
#include "ostrel/parser/terminal.hpp"
#include "ostrel/parser/type.hpp"
#include "ostrel/parser/variable.hpp"

#include <utility>

namespace ostrel::parser::struct_
{

namespace ast_struct = ast::struct_;
using context::ContextType;
using result::ParseResult;
using token::TerminalToken;

ParseResult<ast_struct::StructDefinition> struct_definition(const TokenList& list)
{
    auto body = combinator::opens(
        terminal::terminal(list, TerminalToken::OpenBrace),
        ContextType::Span,
        [](const TokenList& inside) { return list::many_until_ended(inside, struct_property); },
        TerminalToken::CloseBrace
    );
    return result::map_val(
        std::move(body),
        [](auto group) {
            return ast_struct::StructDefinition{group.open, std::move(group.value), group.close};
        }
    );
}

ParseResult<ast_struct::StructProperty> struct_property(const TokenList& list)
{
    auto read = result::determines(
        type_::type_(list),
        [](const TokenList& rest, ast::type_::Type type) -> ParseResult<ast_struct::StructProperty>
        {
            auto name = identifier::identifier(rest);
            if (!name)
            {
                return result::failure(std::move(name.error()));
            }
            // name->rest is passed twice: as the place to look for an initializer and as the place
            // to go on from when there is none.
            auto initializer = result::maybe(variable::var_initializer(name->rest), name->rest);
            if (!initializer)
            {
                return result::failure(std::move(initializer.error()));
            }
            // The comma is optional, so this step has no failure path; the node records what was
            // found.
            const auto comma = optional_token::read(initializer->rest, TerminalToken::Comma);
            return result::success(
                comma.rest,
                ast_struct::StructProperty{std::move(type), name->value, std::move(initializer->value), comma.value}
            );
        }
    );
    // The context starts at `list`, the first token of the type, wherever in the property the
    // error arose.
    return result::with_context_from(std::move(read), ContextType::Property, list);
}

} // namespace ostrel::parser::struct_
