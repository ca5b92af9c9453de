/*
 * Parses variable names and the `= value` part that may follow them. Both definition parsers read
 * an identifier first, then hand the tokens left after it to the shared initializer parser. They
 * differ in whether a missing initializer is accepted, and they pass an error from either step
 * straight up.
 */
#include "ostrel/parser/variable.hpp"

#include "ostrel/ast/ast.hpp"
#include "ostrel/parser/expression.hpp"
#include "ostrel/parser/identifier.hpp"
#include "ostrel/parser/terminal.hpp"

#include <utility>

namespace ostrel::parser::variable
{

// The matched `=` token is captured by the inner lambda so that the initializer node holds it
// beside its value.
result::ParseResult<ast::variable::VarInitializer> var_initializer(const TokenList& list)
{
    return result::determines(
        terminal::terminal(list, token::TerminalToken::Assign),
        [](const TokenList& rest, const token::Token* assign)
        {
            return result::map_val(
                expression::expression(rest, 1),
                [assign](auto value) {
                    return ast::variable::VarInitializer{assign, std::move(value)};
                }
            );
        }
    );
}

result::ParseResult<ast::variable::VarDefinition> var_definition(const TokenList& list)
{
    auto name = identifier::identifier(list);
    if (!name)
    {
        return result::failure(std::move(name.error()));
    }
    // The list after the name is also passed as the place to go on from when there is no
    // initializer. The result can still be an error, hence the check below.
    auto initializer = result::maybe(var_initializer(name->rest), name->rest);
    if (!initializer)
    {
        return result::failure(std::move(initializer.error()));
    }
    return result::success(initializer->rest, ast::variable::VarDefinition{name->value, std::move(initializer->value)});
}

result::ParseResult<NamedValue> named_value(const TokenList& list)
{
    auto name = identifier::identifier(list);
    if (!name)
    {
        return result::failure(std::move(name.error()));
    }
    // Without `maybe`, a name that has no `= value` after it is an error here.
    auto initializer = var_initializer(name->rest);
    if (!initializer)
    {
        return result::failure(std::move(initializer.error()));
    }
    return result::success(initializer->rest, NamedValue{name->value, std::move(initializer->value)});
}

} // namespace ostrel::parser::variable
