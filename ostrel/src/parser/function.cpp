/*
 * Reads a function from its optional environment to its body, along with parameter lists, call
 * arguments and the parameters of function references. function_definition runs its stages in
 * source order, each starting at the `rest` that the stage before it returned, and the first
 * failure is moved out to the caller. A call argument can lead back into function_definition when
 * a plain name stands before `function`. The nodes keep pointers to tokens, so the tokens have to
 * outlive the tree.
 */
#include "ostrel/parser/function.hpp"

#include "governed.hpp"
#include "optional_token.hpp"
#include "ostrel/ast/ast.hpp"
#include "ostrel/parser/combinator.hpp"
#include "ostrel/parser/expression.hpp"
#include "ostrel/parser/identifier.hpp"
#include "ostrel/parser/list.hpp"
#include "ostrel/parser/terminal.hpp"
#include "ostrel/parser/type.hpp"
#include "ostrel/parser/variable.hpp"

#include <memory>
#include <utility>

namespace ostrel::parser::function
{

namespace
{

namespace ast_function = ast::function;
using context::ContextType;
using result::ParseResult;
using token::TerminalToken;

// `[ expression ]`; a broken environment counts as absent unless it failed fatally.
ParseResult<std::optional<ast_function::FunctionEnvironment>> function_environment(const TokenList& list)
{
    auto group = combinator::opens(
        terminal::terminal(list, TerminalToken::OpenSquare),
        ContextType::FunctionEnvironment,
        [](const TokenList& inside) { return expression::expression(inside, 0); },
        TerminalToken::CloseSquare
    );
    auto environment = result::map_val(
        std::move(group),
        [](auto value) {
            return ast_function::FunctionEnvironment{value.open, std::move(value.value), value.close};
        }
    );
    // Passing `list` gives an absent environment a place to resume from: for `(a)` the result is
    // empty and the parameter list is then read from the same `(`.
    return result::maybe(std::move(environment), list);
}

// `: ( names )`, committed by the `:`.
ParseResult<std::optional<ast_function::FunctionCaptures>> function_captures(const TokenList& list)
{
    auto captures = result::determines(
        terminal::terminal(list, TerminalToken::Colon),
        [](const TokenList& rest, const token::Token* colon)
        {
            auto group = combinator::opens(
                terminal::terminal(rest, TerminalToken::OpenBracket),
                ContextType::FunctionCaptureList,
                [](const TokenList& inside)
                { return list::separated_list_trailing0(inside, identifier::identifier, TerminalToken::Comma); },
                TerminalToken::CloseBracket
            );
            return result::map_val(
                std::move(group),
                [colon](auto value) {
                    return ast_function::FunctionCaptures{colon, value.open, std::move(value.value), value.close};
                }
            );
        }
    );
    return result::maybe(std::move(captures), list);
}

// A parameter that fails where neither the list's end nor `...` stands is a committed error.
ParseResult<ast_function::FunctionParam> list_param(const TokenList& list)
{
    auto param = function_param(list);
    // The list reader must not take a bad parameter for the end of the list. In `(a, 5)` the
    // failure at `5` is made fatal; in `(a, ...)` the failure at `...` stays ordinary, which lets
    // function_params read the `...` itself.
    if (!param && !list.is_ended() && !token_list::next_is(list, TerminalToken::Ellipsis))
    {
        error::set_fatal(param.error(), true);
    }
    return param;
}

ParseResult<ast_function::FunctionParam> param_rest(
    const TokenList& list, std::optional<ast::type_::Type> type, ast::identifier::Identifier name
)
{
    auto initializer = result::maybe(variable::var_initializer(list), list);
    if (!initializer)
    {
        return result::failure(std::move(initializer.error()));
    }
    return result::success(
        initializer->rest, ast_function::FunctionParam{std::move(type), name, std::move(initializer->value)}
    );
}

ParseResult<ast_function::FunctionParam> typed_function_param(const TokenList& list)
{
    // The type is only a guess at this point, so its failure is made non-committal and
    // function_param can still try the untyped form.
    auto type = result::not_definite(type_::type_(list));
    if (!type)
    {
        return result::failure(std::move(type.error()));
    }
    auto name = identifier::identifier(type->rest);
    // In `(a, b)` the type parser can take `a` as a type, but no name follows before the comma;
    // this failure is what sends function_param to the untyped form.
    if (!name)
    {
        return result::failure(std::move(name.error()));
    }
    return param_rest(name->rest, std::move(type->value), name->value);
}

ParseResult<ast_function::FunctionParam> untyped_function_param(const TokenList& list)
{
    auto name = identifier::identifier(list);
    if (!name)
    {
        return result::failure(std::move(name.error()));
    }
    return param_rest(name->rest, std::nullopt, name->value);
}

// `Type` written on the line before `function` in an argument list: the argument is a function literal.
ParseResult<std::unique_ptr<ast::expression::Expression>> typed_function_argument(
    const TokenList& list, std::unique_ptr<ast::expression::Expression> value
)
{
    // std::get_if gives null for other kinds of expression, so `a + b` comes back unchanged. `var`
    // points into `value`, which must therefore stay alive until the name has been copied into the
    // type below.
    const auto* var = std::get_if<ast::expression::VarExpression>(value.get());
    if (list.dialect != Dialect::Extended || var == nullptr || !token_list::next_is(list, TerminalToken::Function))
    {
        return result::success(list, std::move(value));
    }
    const auto* function_token = &list.next()->token;
    // In `f(int function(a) a)` the value is `int`, and advancing by one past `function` puts the
    // definition's start at `(`.
    auto definition = result::definite(function_definition(list.advanced(1)));
    if (!definition)
    {
        return result::failure(std::move(definition.error()));
    }
    return result::success(
        definition->rest,
        std::make_unique<ast::expression::Expression>(ast::expression::FunctionExpression{
            std::make_unique<ast::type_::Type>(ast::type_::PlainType{var->name}),
            function_token,
            std::make_unique<ast::function::FunctionDefinition>(std::move(definition->value)),
        })
    );
}

} // namespace

// The `function` keyword must already be consumed. Environment and captures are optional, but the
// parameter brackets and the body are required, so `(a)` with no statement after it fails.
ParseResult<ast_function::FunctionDefinition> function_definition(const TokenList& list)
{
    auto environment = function_environment(list);
    if (!environment)
    {
        return result::failure(std::move(environment.error()));
    }
    auto params = combinator::opens(
        terminal::terminal(environment->rest, TerminalToken::OpenBracket),
        ContextType::ParameterList,
        function_params,
        TerminalToken::CloseBracket
    );
    if (!params)
    {
        return result::failure(std::move(params.error()));
    }
    auto captures = function_captures(params->rest);
    if (!captures)
    {
        return result::failure(std::move(captures.error()));
    }
    auto body = governed::body(captures->rest);
    if (!body)
    {
        return result::failure(std::move(body.error()));
    }
    ast_function::FunctionDefinition definition;
    definition.environment = std::move(environment->value);
    definition.open_token = params->value.open;
    definition.params = std::move(params->value.value);
    definition.close_token = params->value.close;
    definition.captures = std::move(captures->value);
    definition.body = std::make_unique<ast::statement::StatementType>(std::move(body->value));
    return result::success(body->rest, std::move(definition));
}

// Sorts the list into three shapes: `()` and `(a, b)` are fixed, `(...)` is variadic only, and
// `(a, ...)` is both. The brackets themselves are left to the caller.
ParseResult<ast_function::FunctionParams> function_params(const TokenList& list)
{
    auto params = list::separated_list_trailing0(list, list_param, TerminalToken::Comma);
    if (!params)
    {
        return result::failure(std::move(params.error()));
    }
    const auto& rest = params->rest;
    auto& read = params->value;
    const bool vararg_follows = token_list::next_is(rest, TerminalToken::Ellipsis);
    if (!read)
    {
        if (vararg_follows)
        {
            return result::success(
                rest.advanced(1), ast_function::FunctionParams(ast_function::VarargOnlyParams{&rest.next()->token})
            );
        }
        return result::success(rest, ast_function::FunctionParams(ast_function::FixedParams{}));
    }
    // The `...` counts only after a comma. In `(a ...)` there is no trailing token, so the fixed
    // form is returned with `...` still unread in `rest`. A trailing comma without `...`, as in
    // `(a,)`, stays inside the fixed list.
    if (read->trailing_token != nullptr && vararg_follows)
    {
        return result::success(
            rest.advanced(1),
            ast_function::FunctionParams(ast_function::FixedAndVarargParams{
                ast::list::SeparatedList1<ast_function::FunctionParam>{
                    std::move(read->items),
                    std::move(read->last_item),
                },
                read->trailing_token,
                &rest.next()->token,
            })
        );
    }
    return result::success(rest, ast_function::FunctionParams(ast_function::FixedParams{std::move(read)}));
}

// The typed form has to go first: on `int x` the untyped one would succeed with `int` as the name
// and leave `x` unread.
ParseResult<ast_function::FunctionParam> function_param(const TokenList& list)
{
    return result::or_try(typed_function_param(list), [&] { return untyped_function_param(list); });
}

ParseResult<ast_function::CallArgument> call_argument(const TokenList& list)
{
    // The expression has to stop before a separating comma, which is read below as part of the
    // argument; the level passed is 1, where the environment expression passes 0.
    auto value = expression::expression(list, 1);
    if (!value)
    {
        return result::failure(std::move(value.error()));
    }
    auto argument = typed_function_argument(value->rest, std::move(value->value));
    if (!argument)
    {
        return result::failure(std::move(argument.error()));
    }
    // The comma is stored with the argument it follows. Its absence is no error here, so the last
    // argument needs no special case.
    const auto comma = optional_token::read(argument->rest, TerminalToken::Comma);
    return result::success(comma.rest, ast_function::CallArgument{std::move(argument->value), comma.value});
}

// The type is required and the name optional, the reverse of function_param: a lone `int` is a
// type here but a name there.
ParseResult<ast_function::FunctionRefParam> function_ref_param(const TokenList& list)
{
    auto type = type_::type_(list);
    if (!type)
    {
        return result::failure(std::move(type.error()));
    }
    auto name = result::maybe(identifier::identifier(type->rest), type->rest);
    if (!name)
    {
        return result::failure(std::move(name.error()));
    }
    auto initializer = result::maybe(variable::var_initializer(name->rest), name->rest);
    if (!initializer)
    {
        return result::failure(std::move(initializer.error()));
    }
    return result::success(
        initializer->rest,
        ast_function::FunctionRefParam{std::move(type->value), name->value, std::move(initializer->value)}
    );
}

} // namespace ostrel::parser::function
