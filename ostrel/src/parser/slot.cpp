/*
 * Parses one slot: a constructor, a function, a named property or a property with a computed key.
 * `slot` tries these forms in turn from the same position and moves on only while a form fails
 * without committing. Within a form, `result::determines` marks the point of commitment: once its
 * first part has been read, a failure in the rest is final and is reported as it stands. The order
 * of the forms therefore matters as much as their grammar.
 */
#include "ostrel/parser/slot.hpp"

#include "optional_token.hpp"
#include "ostrel/ast/ast.hpp"
#include "ostrel/parser/combinator.hpp"
#include "ostrel/parser/expression.hpp"
#include "ostrel/parser/function.hpp"
#include "ostrel/parser/identifier.hpp"
#include "ostrel/parser/terminal.hpp"
#include "ostrel/parser/type.hpp"
#include "ostrel/parser/variable.hpp"

#include <memory>
#include <utility>

namespace ostrel::parser::slot
{

namespace
{

namespace ast_slot = ast::slot;
using context::ContextType;
using result::ParseResult;
using token::TerminalToken;

// `= value` after a property's name or key; required.
ParseResult<ast::variable::VarInitializer> required_initializer(const TokenList& list)
{
    return result::definite(variable::var_initializer(list));
}

// `function`? `constructor` function_definition
ParseResult<ast_slot::Slot> constructor_slot(const TokenList& list)
{
    // Without `function` the list comes back unchanged and the pointer is null, which the slot
    // stores to show that the keyword was left out.
    const auto function_token = optional_token::read(list, TerminalToken::Function);
    // `constructor` is the commitment, not `function`: a plain `function name` fails here without
    // committing and is left to `function_slot`.
    auto read = result::determines(
        terminal::terminal(function_token.rest, TerminalToken::Constructor),
        [function_token = function_token.value](const TokenList& rest, const token::Token* constructor_token)
        {
            return result::map_val(
                function::function_definition(rest),
                [&](auto definition)
                {
                    return ast_slot::Slot(ast_slot::ConstructorSlot{
                        function_token,
                        constructor_token,
                        std::make_unique<ast::function::FunctionDefinition>(std::move(definition)),
                    });
                }
            );
        }
    );
    // Measured from `list`, so the context includes a leading `function`.
    return result::with_context_from(std::move(read), ContextType::Constructor, list);
}

} // namespace

ParseResult<ast_slot::Slot> slot(const TokenList& list)
{
    // The constructor form comes first because it shares the optional `function` with the next
    // one. Each alternative is a lambda, so it runs only if those before it failed.
    auto read = result::or_try(constructor_slot(list), [&] { return function_slot(list); });
    // Has to come after `function_slot`: a name commits the property form, so a return type such
    // as `int` in `int function f()` would be taken for a property name and then fail for want of
    // a value.
    read = result::or_try(std::move(read), [&] { return property_slot(list); });
    read = result::or_try(std::move(read), [&] { return computed_property_slot(list); });
    // When no form committed, their separate errors are replaced by one that expects a slot at the
    // start.
    return result::or_error(
        std::move(read), [&] { return terminal::error(list, error::ParseErrorKind::ExpectedSlot); }
    );
}

ParseResult<ast_slot::Slot> function_slot(const TokenList& list)
{
    // A name can begin both a return type and `name = value`, so a failure while reading the type
    // must not commit; otherwise `property_slot` would not get its turn.
    auto return_type = result::maybe(result::not_line_ending(result::not_definite(type_::type_(list))), list);
    if (!return_type)
    {
        return result::failure(std::move(return_type.error()));
    }
    auto& type = return_type->value;
    // From the `function` keyword on, a missing name or a bad definition is final.
    return result::determines(
        terminal::terminal(return_type->rest, TerminalToken::Function),
        [&type](const TokenList& rest, const token::Token* function_token) -> ParseResult<ast_slot::Slot>
        {
            auto name = identifier::identifier(rest);
            if (!name)
            {
                return result::failure(std::move(name.error()));
            }
            auto definition = function::function_definition(name->rest);
            if (!definition)
            {
                return result::failure(std::move(definition.error()));
            }
            // `type` is moved only here, after both the name and the definition have been read.
            return result::success(
                definition->rest,
                ast_slot::Slot(ast_slot::FunctionSlot{
                    std::move(type),
                    function_token,
                    name->value,
                    std::make_unique<ast::function::FunctionDefinition>(std::move(definition->value)),
                })
            );
        }
    );
}

ParseResult<ast_slot::Slot> property_slot(const TokenList& list)
{
    // The name alone commits, so whatever follows it must be an initializer.
    auto read = result::determines(
        identifier::identifier(list),
        [](const TokenList& rest, ast::identifier::Identifier name)
        {
            return result::map_val(
                required_initializer(rest),
                [&name](auto initializer) {
                    return ast_slot::Slot(ast_slot::PropertySlot{name, std::move(initializer)});
                }
            );
        }
    );
    return result::with_context_from(std::move(read), ContextType::Property, list);
}

ParseResult<ast_slot::Slot> computed_property_slot(const TokenList& list)
{
    // The bracketed key is read as a group that keeps both bracket tokens beside the expression,
    // since the slot stores all three.
    auto key = combinator::opens(
        terminal::terminal(list, TerminalToken::OpenSquare),
        ContextType::Span,
        [](const TokenList& inside) { return expression::expression(inside, 0); },
        TerminalToken::CloseSquare
    );
    // The commitment comes only after the closing bracket, when the whole key has been read.
    auto read = result::determines(
        std::move(key),
        [](const TokenList& rest, auto group)
        {
            return result::map_val(
                required_initializer(rest),
                [&group](auto initializer)
                {
                    return ast_slot::Slot(ast_slot::ComputedPropertySlot{
                        group.open,
                        std::move(group.value),
                        group.close,
                        std::move(initializer),
                    });
                }
            );
        }
    );
    return result::with_context_from(std::move(read), ContextType::Property, list);
}

} // namespace ostrel::parser::slot
