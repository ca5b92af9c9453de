/*
 * Lays out what follows the `function` keyword or the `@` of a lambda: environment, parameters,
 * captures and body or value. Function definitions and lambdas share the parenthesized parameter
 * list, which visits the kind of list and prints it item by item. The writer is moved from step to
 * step, and an empty result means that a part could not be printed, so no later step may use it.
 * The public functions only bind a node's address to its layout function, so the node has to live
 * until the rule has run.
 */
#include "vorlen_lib/function.hpp"

#include "vorlen_lib/expression.hpp"
#include "vorlen_lib/expression/layout.hpp"
#include "vorlen_lib/statement.hpp"
#include "vorlen_lib/type_format.hpp"

#include <variant>

namespace vorlen_lib::function
{

namespace
{

using combinators::base::pair;
using combinators::base::tuple;
using combinators::writer::space;
using expression::expression;
using expression::layout::bracket_space;
using expression::layout::OptionalToken;
using ostrel::token::Token;
using writer::Writer;

using Result = std::optional<Writer>;

// Only a fixed list without entries is empty. A list made up of just the vararg token still prints
// something and gets the normal bracket spacing.
bool is_empty_list(const ast::FunctionParams& params)
{
    const auto* fixed = std::get_if<ast::FixedParams>(&params);
    return fixed != nullptr && !fixed->params;
}

// `( params )`, with nothing between the parentheses when there are no parameters.
Result run_parenthesized_params(Writer w, const Token& open, const ast::FunctionParams& params, const Token& close)
{
    // Handled apart because the general form writes a bracket space on both sides of the
    // parameters, which would leave blanks between the parentheses with nothing there to separate.
    if (is_empty_list(params))
    {
        return pair(token::token(open), token::token(close))(std::move(w));
    }
    return tuple(token::token(open), bracket_space(), function_params(params), bracket_space(), token::token(close))(
        std::move(w)
    );
}

// Starts with its own blank, so it goes straight after the `)` of the parameters: ` : ( a, b )`.
// Without names the two brackets are glued together.
Result run_captures(Writer w, const ast::FunctionCaptures& captures)
{
    Result out =
        tuple(space, token::token(*captures.colon_token), space, token::token(*captures.open_token))(std::move(w));
    // A failed first step skips this block and is caught by the test after it, so `out` is never
    // dereferenced while empty.
    if (out && captures.names)
    {
        out->write_space();
        for (const auto& [name, comma] : captures.names->items)
        {
            out = tuple(token::token(*name.token), token::token(*comma), space)(std::move(*out));
            if (!out)
            {
                return std::nullopt;
            }
        }
        // The last name has no paired comma. A trailing one, if the source has it, is a separate
        // token and is printed before the closing blank.
        out = tuple(
            token::token(*captures.names->last_item->token), OptionalToken{captures.names->trailing_token}, space
        )(std::move(*out));
    }
    if (!out)
    {
        return std::nullopt;
    }
    return token::token(*captures.close_token)(std::move(*out));
}

Result run_function_params(Writer w, const ast::FunctionParams& params);

// A template, so that both kinds of parameter list can use it. It prints `a, b, c` as two pairs
// and a last item, and needs at least that last item. Whatever follows, a trailing comma or the
// vararg, is left to the caller.
template <class List> Result run_param_items(Writer w, const List& list)
{
    Result out = std::move(w);
    for (const auto& [param, comma] : list.items)
    {
        out = tuple(function_param(param), token::token(*comma), space)(std::move(*out));
        if (!out)
        {
            return std::nullopt;
        }
    }
    return function_param(*list.last_item)(std::move(*out));
}

// Holds the writer by reference and moves it out in the chosen overload, so it is good for one
// visit.
struct ParamsLayout
{
    Writer& w;

    Result operator()(const ast::FixedParams& params) const
    {
        // No parameters print nothing, and the writer goes back as it came. This also guards the
        // dereference below.
        if (!params.params)
        {
            return std::move(w);
        }
        Result out = run_param_items(std::move(w), *params.params);
        if (!out)
        {
            return std::nullopt;
        }
        return OptionalToken{params.params->trailing_token}(std::move(*out));
    }

    Result operator()(const ast::VarargOnlyParams& params) const
    {
        return token::token(*params.vararg_token)(std::move(w));
    }

    Result operator()(const ast::FixedAndVarargParams& params) const
    {
        Result out = run_param_items(std::move(w), params.params);
        if (!out)
        {
            return std::nullopt;
        }
        // The comma before the vararg is a field of its own and not part of the list, so
        // run_param_items has not printed it: `a, b` is followed here by `, ...`.
        return tuple(token::token(*params.comma_token), space, token::token(*params.vararg_token))(std::move(*out));
    }
};

Result run_function_params(Writer w, const ast::FunctionParams& params)
{
    return std::visit(ParamsLayout{w}, params);
}

// Prints an optional type with a blank, the name, then an optional initializer, as in `int a = 1`.
// The blank before `=` comes from the initializer rule, so none is written here.
Result run_function_param(Writer w, const ast::FunctionParam& param)
{
    Result out = std::move(w);
    if (param.type_)
    {
        out = pair(type_format::type_format(*param.type_), space)(std::move(*out));
        if (!out)
        {
            return std::nullopt;
        }
    }
    out = token::token(*param.name.token)(std::move(*out));
    if (out && param.initializer)
    {
        out = expression::initializer(*param.initializer)(std::move(*out));
    }
    return out;
}

// The parameter list is glued to the `@`, and one blank parts its `)` from the value: `@(a) a`.
// The value has no broken-up form here; it breaks only where its own layout does.
Result run_lambda(Writer w, const ostrel::ast::expression::LambdaExpression& lambda)
{
    Result out = token::token(*lambda.at_token)(std::move(w));
    if (out)
    {
        out = run_parenthesized_params(std::move(*out), *lambda.open_token, *lambda.params, *lambda.close_token);
    }
    if (!out)
    {
        return std::nullopt;
    }
    return pair(space, expression(*lambda.value))(std::move(*out));
}

// Expects the caller to have printed everything before the first bracket. The optional parts are
// printed in source order, each step running only if the previous one succeeded, so a single test
// before the body covers them all.
Result run_function_definition(Writer w, const ast::FunctionDefinition& definition)
{
    Result out = std::move(w);
    if (definition.environment)
    {
        const ast::FunctionEnvironment& environment = *definition.environment;
        // The environment's brackets hug its value, unlike the parameter list with its bracket
        // spaces.
        out = tuple(
            token::token(*environment.open_token),
            expression(*environment.value),
            token::token(*environment.close_token)
        )(std::move(*out));
    }
    if (out)
    {
        out = run_parenthesized_params(
            std::move(*out), *definition.open_token, definition.params, *definition.close_token
        );
    }
    if (out && definition.captures)
    {
        out = run_captures(std::move(*out), *definition.captures);
    }
    if (!out)
    {
        return std::nullopt;
    }
    // Nothing is written between the last bracket and the body here, so any separation has to come
    // from the body rule.
    return statement::statement_type_body(*definition.body)(std::move(*out));
}

} // namespace

NodeRule<ast::FunctionDefinition> function_definition(const ast::FunctionDefinition& definition)
{
    return {&run_function_definition, &definition};
}

NodeRule<ast::FunctionParams> function_params(const ast::FunctionParams& params)
{
    return {&run_function_params, &params};
}

NodeRule<ast::FunctionParam> function_param(const ast::FunctionParam& param)
{
    return {&run_function_param, &param};
}

NodeRule<ostrel::ast::expression::LambdaExpression> lambda_expression(
    const ostrel::ast::expression::LambdaExpression& lambda
)
{
    return {&run_lambda, &lambda};
}

} // namespace vorlen_lib::function
