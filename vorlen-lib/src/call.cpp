/*
 * Prints a call: the called expression, the arguments in their brackets and, where present, a
 * table written after the call. The called expression is printed once, and the choice between
 * arguments on one line and one per line starts from where it ended. Each step takes the writer
 * from the step before and is skipped once one has failed. Commas between arguments and the last
 * argument's comma are treated differently, so both argument layouts handle the last argument
 * apart.
 */
#include "vorlen_lib/call.hpp"

#include "vorlen_lib/expression.hpp"
#include "vorlen_lib/expression/edges.hpp"
#include "vorlen_lib/expression/layout.hpp"
#include "vorlen_lib/table.hpp"

namespace vorlen_lib::call
{

namespace
{

namespace ast = ostrel::ast::expression;
using combinators::base::alt;
using combinators::base::pair;
using combinators::base::tuple;
using combinators::writer::empty_line;
using combinators::writer::indented;
using combinators::writer::space;
using expression::expression;
using expression::layout::bracket_space;
using expression::layout::CommaOrText;
using writer::Writer;

using Result = std::optional<Writer>;

// Every argument but the last followed by a comma (the written one or an added one); the last one's comma dropped.
Result run_arguments_single_line(Writer w, const ast::CallExpression& call)
{
    // With `i + 1 < size` the loop leaves out the last argument, and for a single argument it does
    // not run at all.
    Result out = bracket_space()(std::move(w));
    for (std::size_t i = 0; i + 1 < call.arguments.size() && out; ++i)
    {
        const ostrel::ast::function::CallArgument& argument = call.arguments[i];
        out = tuple(expression(*argument.value), CommaOrText{argument.comma_token}, space)(std::move(*out));
    }
    if (!out)
    {
        return std::nullopt;
    }
    // `back()` needs at least one argument; `run_arguments` prints an empty list itself and never
    // comes here with one.
    const ostrel::ast::function::CallArgument& last = call.arguments.back();
    return pair(
        expression::layout::then_dropped(
            expression(*last.value), expression::edges::last_token(*last.value), last.comma_token
        ),
        bracket_space()
    )(std::move(*out));
}

Result run_arguments_multi_line(Writer w, const ast::CallExpression& call)
{
    // No blank is written between arguments here, because `empty_line` puts each at the start of
    // its own line.
    Result out = std::move(w);
    for (std::size_t i = 0; i < call.arguments.size(); ++i)
    {
        const ostrel::ast::function::CallArgument& argument = call.arguments[i];
        if (i + 1 < call.arguments.size())
        {
            out = pair(
                empty_line,
                expression::layout::entry_before_another(
                    expression(*argument.value), expression::edges::last_token(*argument.value), argument.comma_token
                )
            )(std::move(*out));
        }
        else
        {
            // Nothing follows the last argument, so its comma goes; its last token is handed over
            // so that the comma's comments have a token to follow.
            out = pair(
                empty_line,
                expression::layout::last_entry_then_dropped(
                    expression(*argument.value), expression::edges::last_token(*argument.value), argument.comma_token
                )
            )(std::move(*out));
        }
        // Without this exit the next argument would be written through an empty result.
        if (!out)
        {
            return std::nullopt;
        }
    }
    return out;
}

Result run_arguments(Writer w, const ast::CallExpression& call)
{
    // `f()` has one form only: no inner blanks and no line break.
    if (call.arguments.empty())
    {
        return pair(token::token(*call.open_token), token::token(*call.close_token))(std::move(w));
    }
    const ast::CallExpression& node = call;
    // The one-line form comes first and covers both brackets, so it is judged as a whole. In the
    // second form the closing bracket stands outside `indented`, back at the outer level.
    return alt(
        expression::layout::bracketed_single_line(
            pair(
                token::token(*call.open_token),
                [&node](Writer at) { return run_arguments_single_line(std::move(at), node); }
            ),
            *call.close_token
        ),
        tuple(
            token::token(*call.open_token),
            indented([&node](Writer at) { return run_arguments_multi_line(std::move(at), node); }),
            empty_line,
            token::token(*call.close_token)
        )
    )(std::move(w));
}

Result run_call(Writer w, const ast::CallExpression& call)
{
    // The writer reaches the arguments with the called expression already on the line, so a long
    // one leaves them fewer columns.
    Result out = expression(*call.function)(std::move(w));
    if (out)
    {
        out = run_arguments(std::move(*out), call);
    }
    // The table goes after the closing bracket with one blank between, whichever layout the
    // arguments took.
    if (out && call.post_table)
    {
        out = pair(space, table::table_expression(*call.post_table))(std::move(*out));
    }
    return out;
}

} // namespace

// Keeps the address of `call`, so the node must outlive the rule.
combinators::node_rule::NodeRule<ast::CallExpression> call_expression(const ast::CallExpression& call)
{
    return {&run_call, &call};
}

} // namespace vorlen_lib::call
