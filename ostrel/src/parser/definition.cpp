/*
 * Parses statements that introduce names, from variables and constants to types and functions.
 * Those with a leading keyword mostly share one shape: result::determines reads the keyword, a
 * lambda reads what follows, and with_context_from labels the outcome from the first token on. The
 * parsers of typed variables and typed functions instead receive a type their caller has already
 * read, and their `list` starts behind it. Bodies are left to the class, struct, enum and function
 * parsers, whose values are moved into the node.
 */
#include "ostrel/ast/ast.hpp"
#include "ostrel/ast/box.hpp"
#include "ostrel/parser/class.hpp"
#include "ostrel/parser/combinator.hpp"
#include "ostrel/parser/enum.hpp"
#include "ostrel/parser/expression.hpp"
#include "ostrel/parser/function.hpp"
#include "ostrel/parser/global.hpp"
#include "ostrel/parser/identifier.hpp"
#include "ostrel/parser/list.hpp"
#include "ostrel/parser/statement.hpp"
#include "ostrel/parser/struct.hpp"
#include "ostrel/parser/terminal.hpp"
#include "ostrel/parser/type.hpp"
#include "ostrel/parser/variable.hpp"

#include <utility>

// The statements that define a name.
namespace ostrel::parser::statement
{

namespace
{

using context::ContextType;
using result::ParseResult;
using token::TerminalToken;

// `name = value` after `const`, with the type read before the name, if any.
ParseResult<ast_statement::ConstDefinitionStatement> const_rest(
    const TokenList& list, const token::Token* const_token, std::optional<ast::type_::Type> type
)
{
    auto named = variable::named_value(list);
    if (!named)
    {
        return result::failure(std::move(named.error()));
    }
    return result::success(
        named->rest,
        ast_statement::ConstDefinitionStatement{
            const_token,
            ast::box::box(std::move(type)),
            named->value.name,
            std::move(named->value.initializer),
        }
    );
}

} // namespace

// The caller has read `type`, and `list` starts at the name. A missing name is where the caller
// may still turn to another reading, as for_definition does with an expression.
ParseResult<ast_statement::VarDefinitionStatement> typed_var_definition_statement(
    const TokenList& list, ast::type_::Type type
)
{
    // `type` is captured by reference because the lambda runs within this call. It is moved out
    // only after all definitions have been read.
    return result::determines(
        identifier::identifier(list),
        [&type](const TokenList& rest, ast::identifier::Identifier name)
            -> ParseResult<ast_statement::VarDefinitionStatement>
        {
            auto initializer = result::maybe(variable::var_initializer(rest), rest);
            if (!initializer)
            {
                return result::failure(std::move(initializer.error()));
            }
            // The first name was needed to recognise the statement, so its definition is already
            // read and seeds the list. In `int a = 1, b` the seed is `a = 1`, and var_definition
            // reads `b` after the comma with no initializer.
            auto definitions = list::separated_list_trailing1_init(
                initializer->rest,
                ast::variable::VarDefinition{name, std::move(initializer->value)},
                variable::var_definition,
                TerminalToken::Comma
            );
            if (!definitions)
            {
                return result::failure(std::move(definitions.error()));
            }
            return result::success(
                definitions->rest, ast_statement::VarDefinitionStatement{std::move(type), std::move(definitions->value)}
            );
        }
    );
}

ParseResult<ast_statement::ConstDefinitionStatement> untyped_const_definition_statement(
    const TokenList& list, const token::Token* const_token
)
{
    return const_rest(list, const_token, std::nullopt);
}

ParseResult<ast_statement::ConstDefinitionStatement> typed_const_definition_statement(
    const TokenList& list, const token::Token* const_token
)
{
    auto type = type_::type_(list);
    if (!type)
    {
        return result::failure(std::move(type.error()));
    }
    // The type is moved into the shared tail, which then starts at the name; the untyped form
    // passes an empty optional in its place.
    return const_rest(type->rest, const_token, std::move(type->value));
}

ParseResult<ast_statement::ConstDefinitionStatement> const_definition_statement(const TokenList& list)
{
    auto read = result::determines(
        terminal::terminal(list, TerminalToken::Const),
        [](const TokenList& rest, const token::Token* const_token)
        {
            // Both tries start at `rest`. `const X = 1` matches the untyped form, while in `const
            // int X = 1` that form reads `int` as the name, finds `X` where the value should be
            // introduced, and gives way to the typed one.
            return result::or_try(
                untyped_const_definition_statement(rest, const_token),
                [&] { return typed_const_definition_statement(rest, const_token); }
            );
        }
    );
    return result::with_context_from(std::move(read), ContextType::ConstDefinition, list);
}

ParseResult<ast_statement::EnumDefinitionStatement> enum_definition_statement(const TokenList& list)
{
    auto read = result::determines(
        terminal::terminal(list, TerminalToken::Enum),
        [](const TokenList& rest, const token::Token* enum_token) -> ParseResult<ast_statement::EnumDefinitionStatement>
        {
            auto name = identifier::identifier(rest);
            if (!name)
            {
                return result::failure(std::move(name.error()));
            }
            // The `enum` keyword has already settled what this is, so the brace is a required part
            // and not the sign by which the statement is recognised.
            auto body = combinator::opens(
                terminal::terminal(name->rest, TerminalToken::OpenBrace),
                ContextType::Span,
                [](const TokenList& inside) { return list::many_until_ended(inside, enum_::enum_entry); },
                TerminalToken::CloseBrace
            );
            if (!body)
            {
                return result::failure(std::move(body.error()));
            }
            return result::success(
                body->rest,
                ast_statement::EnumDefinitionStatement{
                    enum_token,
                    name->value,
                    body->value.open,
                    std::move(body->value.value),
                    body->value.close,
                }
            );
        }
    );
    return result::with_context_from(std::move(read), ContextType::EnumDefinition, list);
}

ParseResult<ast_statement::ClassDefinitionStatement> class_definition_statement(const TokenList& list)
{
    auto read = result::determines(
        terminal::terminal(list, TerminalToken::Class),
        [](const TokenList& rest,
           const token::Token* class_token) -> ParseResult<ast_statement::ClassDefinitionStatement>
        {
            // The name is a whole expression, so a path such as `a.B` is accepted. Enums and
            // structs take a single identifier.
            auto name = expression::expression(rest, 0);
            if (!name)
            {
                return result::failure(std::move(name.error()));
            }
            // Starts right after the name, at `extends` or `{`, and covers everything up to the
            // closing brace.
            auto definition = class_::class_definition(name->rest);
            if (!definition)
            {
                return result::failure(std::move(definition.error()));
            }
            return result::success(
                definition->rest,
                ast_statement::ClassDefinitionStatement{
                    class_token,
                    std::move(name->value),
                    std::move(definition->value),
                }
            );
        }
    );
    return result::with_context_from(std::move(read), ContextType::ClassDefinition, list);
}

ParseResult<ast_statement::StructDefinitionStatement> struct_definition_statement(const TokenList& list)
{
    auto read = result::determines(
        terminal::terminal(list, TerminalToken::Struct),
        [](const TokenList& rest,
           const token::Token* struct_token) -> ParseResult<ast_statement::StructDefinitionStatement>
        {
            auto name = identifier::identifier(rest);
            if (!name)
            {
                return result::failure(std::move(name.error()));
            }
            // The struct parser takes over directly after the name, so nothing is checked in
            // between and its errors are passed on as they are.
            auto definition = struct_::struct_definition(name->rest);
            if (!definition)
            {
                return result::failure(std::move(definition.error()));
            }
            return result::success(
                definition->rest,
                ast_statement::StructDefinitionStatement{struct_token, name->value, std::move(definition->value)}
            );
        }
    );
    return result::with_context_from(std::move(read), ContextType::StructDefinition, list);
}

// The new name comes before the type it stands for, as in `typedef Id int`.
ParseResult<ast_statement::TypeDefinitionStatement> type_definition_statement(const TokenList& list)
{
    auto read = result::determines(
        terminal::terminal(list, TerminalToken::Typedef),
        [](const TokenList& rest,
           const token::Token* typedef_token) -> ParseResult<ast_statement::TypeDefinitionStatement>
        {
            auto name = identifier::identifier(rest);
            if (!name)
            {
                return result::failure(std::move(name.error()));
            }
            auto type = type_::type_(name->rest);
            if (!type)
            {
                return result::failure(std::move(type.error()));
            }
            return result::success(
                type->rest, ast_statement::TypeDefinitionStatement{typedef_token, name->value, std::move(type->value)}
            );
        }
    );
    return result::with_context_from(std::move(read), ContextType::TypeDefinition, list);
}

// Reads `function A::f` and the rest of the definition after a return type the caller has read.
// How firm a failure is grows with what has been seen: without `function` or a name the caller can
// try something else, behind the name it cannot.
ParseResult<ast_statement::FunctionDefinitionStatement> typed_function_definition_statement(
    const TokenList& list, ast::type_::Type return_type
)
{
    auto function_token = terminal::terminal(list, TerminalToken::Function);
    if (!function_token)
    {
        return result::failure(std::move(function_token.error()));
    }
    // A type and `function` without a name do not yet prove a definition, so the list's error is
    // kept from being definite. At least one name is required, with `::` between names.
    auto name = result::not_definite(
        list::separated_list1(function_token->rest, identifier::identifier, TerminalToken::DoubleColon)
    );
    if (!name)
    {
        return result::failure(std::move(name.error()));
    }
    // With the type, the keyword and a name read, no other statement fits, so a failure in the
    // definition is made final.
    auto definition = result::definite(function::function_definition(name->rest));
    if (!definition)
    {
        return result::failure(std::move(definition.error()));
    }
    return result::success(
        definition->rest,
        ast_statement::FunctionDefinitionStatement{
            ast::box::box(std::move(return_type)),
            function_token->value,
            std::move(name->value),
            ast::box::box(std::move(definition->value)),
        }
    );
}

// Handles two statements that begin alike, which is why it returns the general StatementType.
// `function A::f()` becomes a function definition and `function A::constructor()` a constructor
// definition; which one it is shows only after the names.
ParseResult<ast_statement::StatementType> void_function_definition_statement(const TokenList& list)
{
    auto function_token = terminal::terminal(list, TerminalToken::Function);
    if (!function_token)
    {
        return result::failure(std::move(function_token.error()));
    }
    // The keyword and the first name are checked before anything is made definite. A `function (`
    // therefore fails without committing, and the caller can read it in another way.
    auto first = identifier::identifier(function_token->rest);
    if (!first)
    {
        return result::failure(std::move(first.error()));
    }
    // A `::` that no name follows ends the list and announces `constructor`.
    auto names = list::separated_list_trailing1_init(
        first->rest, std::move(first->value), identifier::identifier, TerminalToken::DoubleColon
    );
    // Wrapped in a lambda so that each return inside passes through the same definite and
    // with_context_from calls at the end.
    auto read = [&]() -> ParseResult<ast_statement::StatementType>
    {
        if (!names)
        {
            return result::failure(std::move(names.error()));
        }
        auto& name = names->value;
        // No trailing `::` means that the last name is the function's own: `A::f` keeps `A` in the
        // items and `f` as the last item.
        if (name.trailing_token == nullptr)
        {
            auto definition = function::function_definition(names->rest);
            if (!definition)
            {
                return result::failure(std::move(definition.error()));
            }
            // The return type is null because none was written before `function`.
            return result::success(
                definition->rest,
                ast_statement::StatementType(ast_statement::FunctionDefinitionStatement{
                    nullptr,
                    function_token->value,
                    ast::list::SeparatedList1<ast::identifier::Identifier>{
                        std::move(name.items),
                        std::move(name.last_item),
                    },
                    ast::box::box(std::move(definition->value)),
                })
            );
        }
        // A trailing `::` has been read, so `constructor` is now required and anything else is an
        // error.
        auto constructor = terminal::terminal(names->rest, TerminalToken::Constructor);
        if (!constructor)
        {
            return result::failure(std::move(constructor.error()));
        }
        auto definition = function::function_definition(constructor->rest);
        if (!definition)
        {
            return result::failure(std::move(definition.error()));
        }
        // The list was seeded with the first name, so there is a last item to dereference. For
        // `A::constructor` it is `A`, the items are empty, and the `::` is stored as a token of
        // its own.
        return result::success(
            definition->rest,
            ast_statement::StatementType(ast_statement::ConstructorDefinitionStatement{
                function_token->value,
                std::move(name.items),
                std::move(*name.last_item),
                name.trailing_token,
                constructor->value,
                ast::box::box(std::move(definition->value)),
            })
        );
    };
    // Applies to everything behind the first name. From there on a failure is final and carries
    // the function context from the start of `list`.
    return result::with_context_from(result::definite(read()), ContextType::FunctionDefinition, list);
}

ParseResult<ast_statement::GlobalStatement> global_statement(const TokenList& list)
{
    auto read = result::determines(
        terminal::terminal(list, TerminalToken::Global),
        [](const TokenList& rest, const token::Token* global_token)
        {
            // map_val wraps the definition on success and passes an error through, so no separate
            // check is needed. The keyword token is captured by value, as it is only a pointer.
            return result::map_val(
                global::global_definition(rest),
                [global_token](auto definition) {
                    return ast_statement::GlobalStatement{global_token, ast::box::box(std::move(definition))};
                }
            );
        }
    );
    return result::with_context_from(std::move(read), ContextType::GlobalStatement, list);
}

} // namespace ostrel::parser::statement
