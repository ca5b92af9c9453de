/*
 * Turns each kind of expression node into text by threading a Writer through combinators: a step
 * takes the writer by move and gives back the advanced one, or nullopt when its form cannot be
 * printed, and that failure is handed up until an alternative catches it. The public functions
 * print nothing themselves; they pair a layout function with a pointer to the node, so the node
 * must outlive the rule. Expressions enter through run_expression, which reduces doubled
 * parentheses to one pair and then dispatches on the node kind through Layout, whose branches come
 * back to it for their operands. Nodes with several forms list the one-line form first and the
 * broken-up forms after it.
 */
#include "vorlen_lib/expression.hpp"

#include "vorlen_lib/array.hpp"
#include "vorlen_lib/call.hpp"
#include "vorlen_lib/definition.hpp"
#include "vorlen_lib/expression/edges.hpp"
#include "vorlen_lib/expression/layout.hpp"
#include "vorlen_lib/function.hpp"
#include "vorlen_lib/operator.hpp"
#include "vorlen_lib/table.hpp"
#include "vorlen_lib/type_format.hpp"

#include <cstdio>
#include <cstdlib>
#include <variant>
#include <vector>

namespace vorlen_lib::expression
{

namespace
{

using combinators::base::alt;
using combinators::base::pair;
using combinators::base::tuple;
using combinators::writer::allow_trailing;
using combinators::writer::definitely_multi_line;
using combinators::writer::empty_line;
using combinators::writer::indented;
using combinators::writer::single_line;
using combinators::writer::space;
using layout::bracket_space;
using layout::bracketed_single_line;
using ostrel::token::Token;
using writer::Writer;

using Result = std::optional<Writer>;

// `alt(single_line(pair(head, first)), pair(head, second))`. In single-line mode both forms print `head` the same
// way, so it is printed once: a long chain of such forms would otherwise be printed twice at every level.
template <class Head, class First, class Second>
Result shared_head_alt(Writer w, const Head& head, const First& first, const Second& second)
{
    // Outside single-line mode the two heads can differ: the first attempt needs head and tail on
    // one line, while the second lets head itself break. So head has to be laid out again for the
    // second form.
    if (!w.modes.single_line)
    {
        return alt(single_line(pair(head, first)), pair(head, second))(std::move(w));
    }
    // Here the alternatives fork only after the head. With three nested levels, as in `a.b.c.d`,
    // printing the head per alternative could lay out `a` up to 2 * 2 * 2 = 8 times; this way it
    // is laid out once.
    Result printed = head(std::move(w));
    if (!printed)
    {
        return std::nullopt;
    }
    return alt(first, second)(std::move(*printed));
}

// A number glued to `.name` would read back as (part of) a float literal: `1.x`, `1.5.x`.
bool is_number_literal(const ast::Expression& value)
{
    // Only a bare literal counts. In `(1).x` the base is a ParensExpression, so get_if gives null
    // and no blank is added: the `)` already parts the digit from the dot.
    const auto* literal = std::get_if<ast::LiteralExpression>(&value);
    return literal != nullptr && (std::holds_alternative<ostrel::token::IntLiteral>(literal->literal) ||
                                  std::holds_alternative<ostrel::token::FloatLiteral>(literal->literal));
}

// A blank only where the base would otherwise glue to the dot.
struct BlankBeforeDot
{
    bool needed = false;

    Result operator()(Writer w) const
    {
        // `1 .x` keeps its blank, while `a.x` passes through with the writer unchanged.
        if (needed)
        {
            w.write_space();
        }
        return w;
    }
};

// Takes the opening token apart from the node so that run_expression can pass a copy holding the
// comments of dropped parentheses. The closing token and the value still come from `e`. The
// content either shares one line with both parentheses or stands on its own line one level deeper,
// with the `)` back at the outer level.
Result run_parens_with_open(Writer w, const ast::ParensExpression& e, const Token& open)
{
    return alt(
        bracketed_single_line(
            pair(token::token(open), tuple(bracket_space(), expression(*e.value), bracket_space())), *e.close_token
        ),
        tuple(
            token::token(open),
            indented(pair(empty_line, expression(*e.value))),
            empty_line,
            token::token(*e.close_token)
        )
    )(std::move(w));
}

Result run_parens(Writer w, const ast::ParensExpression& e)
{
    return run_parens_with_open(std::move(w), e, *e.open_token);
}

Result run_expression_without_parens(Writer w, const ast::Expression& value);

// Prints any expression, keeping just the innermost pair of directly nested parentheses: `((a))`
// comes out as `(a)`. The dropped tokens still have to be passed to the writer in source order,
// since comments may hang on them.
Result run_expression(Writer w, const ast::Expression& value)
{
    const auto* parens = std::get_if<ast::ParensExpression>(&value);
    if (parens == nullptr)
    {
        return run_expression_without_parens(std::move(w), value);
    }
    // Collects the pairs to drop, outermost first, while `parens` moves inwards to the pair that
    // is kept. For `(((a)))` this leaves two entries in `outer` and `parens` at the third pair.
    std::vector<const ast::ParensExpression*> outer;
    while (const auto* inner = std::get_if<ast::ParensExpression>(parens->value.get()))
    {
        outer.push_back(parens);
        parens = inner;
    }
    if (outer.empty())
    {
        return run_parens(std::move(w), *parens);
    }
    // The lines and comments before the outermost `(` belong to the kept `(` when the output is read again, so the
    // kept one is laid out with them.
    Token outermost = *outer.front()->open_token;
    // Both tokens are copies, so moving comments between them leaves the syntax tree as it was.
    Token kept = *parens->open_token;
    // The outermost token's lines go in front of the kept one's, as they do in the source; the
    // comments below are joined in the same order.
    ostrel::thin_vector::ThinVector<ostrel::token::TokenLine> lines = outermost.before_lines();
    lines.insert(lines.end(), kept.before_lines().begin(), kept.before_lines().end());
    ostrel::thin_vector::ThinVector<ostrel::token::Comment> comments = outermost.comments();
    comments.insert(comments.end(), kept.comments().begin(), kept.comments().end());
    kept.set_before_lines(std::move(lines));
    kept.set_comments(std::move(comments));
    // These now belong to `kept`. Left here as well, they would be handled a second time when the
    // outermost token is discarded.
    outermost.set_before_lines({});
    outermost.set_comments({});
    Result out = token::discard_token(outermost)(std::move(w));
    // Starts at 1 because entry 0, the outermost `(`, has just been discarded through its emptied
    // copy. The others are discarded with whatever comments they hold, before the kept `(` is
    // printed.
    for (std::size_t i = 1; i < outer.size() && out; ++i)
    {
        out = token::discard_token(*outer[i]->open_token)(std::move(*out));
    }
    if (!out)
    {
        return std::nullopt;
    }
    const Token& outermost_close = *outer.front()->close_token;
    // last_token gives the kept `)` only if the dropped ones have no comments besides the
    // end-of-line ones of the outermost. If it gives another token or null, the code below
    // discards each dropped `)` separately.
    if (edges::last_token(value) == parens->close_token && edges::has_trailing_comments(outermost_close))
    {
        // The kept `)` carries the end-of-line comments of the dropped ones, which hold nothing else: the output
        // reads them back as its own.
        const writer::LastToken* mark = out->modes.last;
        // A mark set by the caller counts only if it names this very `)`. Its statement end and
        // indent are then taken over, since `carried` replaces it; otherwise the current indent is
        // used.
        const bool ends_statement = mark != nullptr && mark->token == parens->close_token && mark->ends_statement;
        const writer::LastToken carried{
            parens->close_token, &outermost_close, ends_statement, ends_statement ? mark->indent : out->modes.indent};
        // `carried` is a local and modes.last will point at it, so the saved modes must be put
        // back before returning. Without that the writer would leave with a dangling pointer.
        const writer::Modes saved = out->modes;
        out->modes.last = &carried;
        return Writer::restored(run_parens_with_open(std::move(*out), *parens, kept), saved);
    }
    out = run_parens_with_open(std::move(*out), *parens, kept);
    // Walks backwards because closing parentheses appear in the source from the inside out, the
    // reverse of the order in which `outer` was filled.
    for (auto it = outer.rbegin(); it != outer.rend() && out; ++it)
    {
        out = token::discard_token(*(*it)->close_token)(std::move(*out));
    }
    return out;
}

// Tries `base.name` on one line, then the dot and name glued to the last line of a base that may
// span several, then the dot on a new line one level deeper. The last form needs no blank after a
// number, as the line break already parts it from the dot.
Result run_property(Writer w, const ast::PropertyExpression& e)
{
    const Token& name = *e.property.token;
    const BlankBeforeDot blank{is_number_literal(*e.base)};
    // The name is printed without what trails it, so the single-line limit covers only the dot and
    // the name. Its trailing part follows with newlines allowed; an end-of-line comment after the
    // name therefore does not rule out this form.
    const auto glued = [&](Writer at) -> Result
    {
        Result line =
            single_line(tuple(blank, token::token(*e.dot_token), token::token_without_trailing(name)))(std::move(at));
        if (!line)
        {
            return std::nullopt;
        }
        return std::move(*line).with_allow_newlines(token::token_trailing(name));
    };
    return shared_head_alt(
        std::move(w),
        expression(*e.base),
        tuple(blank, token::token(*e.dot_token), token::token(name)),
        alt(glued, indented(tuple(empty_line, token::token(*e.dot_token), token::token(name))))
    );
}

// The base stands outside the alternatives, so it is laid out once and may take several lines
// while the brackets still close on one: `a[ i ]`. When that fails, the index gets a line of its
// own, one level deeper.
Result run_index(Writer w, const ast::IndexExpression& e)
{
    return pair(
        expression(*e.base),
        alt(single_line(tuple(
                token::token(*e.open_token), tuple(space, expression(*e.index), space), token::token(*e.close_token)
            )),
            tuple(
                token::token(*e.open_token),
                indented(pair(empty_line, expression(*e.index))),
                empty_line,
                token::token(*e.close_token)
            ))
    )(std::move(w));
}

// Either everything is on one line, or the condition is followed by two deeper lines, one starting
// with `?` and one with `:`. The condition is the shared head, which keeps ternaries nested in it
// from being laid out repeatedly in single-line mode.
Result run_ternary(Writer w, const ast::TernaryExpression& e)
{
    return shared_head_alt(
        std::move(w),
        expression(*e.condition),
        tuple(
            space,
            token::token(*e.question_token),
            space,
            expression(*e.true_value),
            space,
            token::token(*e.colon_token),
            space,
            expression(*e.false_value)
        ),
        indented(tuple(
            empty_line,
            token::token(*e.question_token),
            space,
            expression(*e.true_value),
            empty_line,
            token::token(*e.colon_token),
            space,
            expression(*e.false_value)
        ))
    );
}

// left, then the operator and right on its last line, else the operator there and right on the next line one
// level deeper, else both on the next line.
Result run_binary_multi_line(Writer w, const ast::BinaryExpression& e)
{
    // Laid out once, ahead of the alternatives, so all three forms continue from the end of its
    // last line. A failure here ends the whole rule, as no form can do without the left operand.
    Result left = expression(*e.left)(std::move(w));
    if (!left)
    {
        return std::nullopt;
    }
    const auto op = operator_::binary_operator(e.operator_);
    return alt(
        single_line(tuple(space, op, space, allow_trailing(expression(*e.right)))),
        alt(pair(single_line(pair(space, op)), indented(pair(empty_line, expression(*e.right)))),
            indented(tuple(empty_line, op, space, expression(*e.right))))
    )(std::move(*left));
}

// The right operand may carry an end-of-line comment.
Result run_binary(Writer w, const ast::BinaryExpression& e)
{
    const auto op = operator_::binary_operator(e.operator_);
    const ast::BinaryExpression& node = e;
    // The lambda refers to `node` by reference, which is sound because the alternatives run before
    // this function returns.
    return alt(
        single_line(tuple(expression(*e.left), space, op, space, allow_trailing(expression(*e.right)))),
        definitely_multi_line([&node](Writer at) { return run_binary_multi_line(std::move(at), node); })
    )(std::move(w));
}

Result run_prefix(Writer w, const ast::PrefixExpression& e)
{
    using Kind = ostrel::ast::operator_::PrefixOperatorKind;
    Result out = operator_::prefix_operator(e.operator_)(std::move(w));
    if (!out)
    {
        return std::nullopt;
    }
    // Decides whether a blank parts the operator from its operand. There is no default branch, so
    // a compiler that checks switches over enums can point out a newly added kind.
    switch (e.operator_.kind)
    {
    // Word operators need the blank: without it `typeof a` would read back as the single name
    // `typeofa`.
    case Kind::Typeof:
    case Kind::Clone:
    case Kind::Delete:
        out->write_space();
        break;
    // `- -a` must not become `--a`.
    case Kind::Negate:
        // Looks at the first token of the operand, however deep it sits: `-(-a)` starts with `(`
        // and stays glued, while the operand of `- -a.b` starts with `-` and gets the blank.
        if (edges::starts_with_minus(edges::first_token(*e.value)))
        {
            out->write_space();
        }
        break;
    case Kind::LogicalNot:
    case Kind::BitwiseNot:
    case Kind::Increment:
    case Kind::Decrement:
        break;
    }
    return expression(*e.value)(std::move(*out));
}

// `items` pairs each value with the comma after it and `last_item` has none, so `a, b, c` is two
// pairs and `c`. With no pairs the loop is skipped and just the last value is printed.
Result run_comma(Writer w, const ast::CommaExpression& e)
{
    Result out = std::move(w);
    for (const auto& [item, comma] : e.values.items)
    {
        out = tuple(expression(item), token::token(*comma), space)(std::move(*out));
        if (!out)
        {
            return std::nullopt;
        }
    }
    return expression(*e.values.last_item)(std::move(*out));
}

// An optional return type comes first, with its own blank. No blank follows the `function`
// keyword, so the definition's first bracket is glued to it.
Result run_function_expression(Writer w, const ast::FunctionExpression& e)
{
    Result out = std::move(w);
    if (e.return_type)
    {
        out = pair(type_format::type_format(*e.return_type), space)(std::move(*out));
        if (!out)
        {
            return std::nullopt;
        }
    }
    return pair(token::token(*e.function_token), function::function_definition(*e.definition))(std::move(*out));
}

// Tries the one-line rule first, then gives each component its own line. The commas stay at the
// ends of the first two lines, and no comma is added after the third component.
Result run_vector(Writer w, const ast::VectorExpression& e)
{
    return alt(
        vector_expression(e),
        tuple(
            token::token(*e.open_token),
            indented(tuple(
                empty_line,
                expression(*e.x),
                token::token(*e.tail->first_comma),
                empty_line,
                expression(*e.y),
                token::token(*e.tail->second_comma),
                empty_line,
                expression(*e.z)
            )),
            empty_line,
            token::token(*e.tail->close_token)
        )
    )(std::move(w));
}

// Has no fallback: if the vector does not fit on one line, the result is nullopt. run_vector adds
// the broken-up form on top of this one.
Result run_vector_single_line(Writer w, const ast::VectorExpression& e)
{
    return bracketed_single_line(
        pair(
            token::token(*e.open_token),
            tuple(
                space,
                expression(*e.x),
                token::token(*e.tail->first_comma),
                space,
                expression(*e.y),
                token::token(*e.tail->second_comma),
                space,
                expression(*e.z),
                space
            )
        ),
        *e.tail->close_token
    )(std::move(w));
}

// The brackets have a single form, with no alternative that moves the value to its own line. Any
// line break has to come from the type or the value itself.
Result run_expect(Writer w, const ast::ExpectExpression& e)
{
    return tuple(
        token::token(*e.expect_token),
        space,
        type_format::type_format(*e.type_),
        token::token(*e.open_token),
        bracket_space(),
        expression(*e.value),
        bracket_space(),
        token::token(*e.close_token)
    )(std::move(w));
}

// One overload per node kind, as std::visit requires, so a new kind in the variant does not
// compile until it has a layout here. The writer is held by reference and moved from by the chosen
// overload, so a Layout serves for one visit only.
struct Layout
{
    Writer& w;

    // run_expression takes every ParensExpression before it gets to the visit. The overload exists
    // only because the variant contains that alternative, and it stops the program if a new caller
    // skips that step.
    Result operator()(const ast::ParensExpression&) const
    {
        std::fputs("internal error: entered unreachable code: Parens should be handled in `expression`\n", stderr);
        std::abort();
    }

    Result operator()(const ast::LiteralExpression& e) const
    {
        return token::token(*e.token)(std::move(w));
    }

    Result operator()(const ast::VarExpression& e) const
    {
        return token::token(*e.name.token)(std::move(w));
    }

    Result operator()(const ast::RootVarExpression& e) const
    {
        return pair(token::token(*e.root_token), token::token(*e.name.token))(std::move(w));
    }

    Result operator()(const ast::IndexExpression& e) const
    {
        return run_index(std::move(w), e);
    }

    Result operator()(const ast::PropertyExpression& e) const
    {
        return property_expression(e)(std::move(w));
    }

    Result operator()(const ast::TernaryExpression& e) const
    {
        return run_ternary(std::move(w), e);
    }

    Result operator()(const ast::BinaryExpression& e) const
    {
        return run_binary(std::move(w), e);
    }

    Result operator()(const ast::PrefixExpression& e) const
    {
        return run_prefix(std::move(w), e);
    }

    Result operator()(const ast::PostfixExpression& e) const
    {
        return pair(expression(*e.value), operator_::postfix_operator(e.operator_))(std::move(w));
    }

    Result operator()(const ast::CommaExpression& e) const
    {
        return run_comma(std::move(w), e);
    }

    Result operator()(const ast::TableExpression& e) const
    {
        return table::table_expression(e)(std::move(w));
    }

    Result operator()(const ast::ClassExpression& e) const
    {
        return tuple(token::token(*e.class_token), space, definition::class_definition(*e.definition))(std::move(w));
    }

    Result operator()(const ast::ArrayExpression& e) const
    {
        return array::array_expression(e)(std::move(w));
    }

    Result operator()(const ast::FunctionExpression& e) const
    {
        return run_function_expression(std::move(w), e);
    }

    Result operator()(const ast::LambdaExpression& e) const
    {
        return function::lambda_expression(e)(std::move(w));
    }

    Result operator()(const ast::CallExpression& e) const
    {
        return call::call_expression(e)(std::move(w));
    }

    // Written as `delegate parent : value` with fixed blanks; only the two operands can bring in
    // line breaks.
    Result operator()(const ast::DelegateExpression& e) const
    {
        return tuple(
            token::token(*e.delegate_token),
            space,
            expression(*e.parent),
            space,
            token::token(*e.colon_token),
            space,
            expression(*e.value)
        )(std::move(w));
    }

    Result operator()(const ast::VectorExpression& e) const
    {
        return run_vector(std::move(w), e);
    }

    Result operator()(const ast::ExpectExpression& e) const
    {
        return expect_expression(e)(std::move(w));
    }
};

Result run_expression_without_parens(Writer w, const ast::Expression& value)
{
    return std::visit(Layout{w}, value);
}

// Starts with its own blank, so a caller prints the name and then this rule with nothing in
// between: `a` becomes `a = 1`.
Result run_initializer(Writer w, const ostrel::ast::variable::VarInitializer& value)
{
    return tuple(space, token::token(*value.assign_token), space, expression(*value.value))(std::move(w));
}

} // namespace

NodeRule<ast::Expression> expression(const ast::Expression& value)
{
    return {&run_expression, &value};
}

NodeRule<ast::PropertyExpression> property_expression(const ast::PropertyExpression& value)
{
    return {&run_property, &value};
}

// Gives the one-line form alone, unlike expression(), which can also spread the same vector over
// several lines. A caller must be ready for nullopt or offer another form.
NodeRule<ast::VectorExpression> vector_expression(const ast::VectorExpression& value)
{
    return {&run_vector_single_line, &value};
}

NodeRule<ast::ExpectExpression> expect_expression(const ast::ExpectExpression& value)
{
    return {&run_expect, &value};
}

NodeRule<ostrel::ast::variable::VarInitializer> initializer(const ostrel::ast::variable::VarInitializer& value)
{
    return {&run_initializer, &value};
}

} // namespace vorlen_lib::expression
