/*
 * Finds the tokens at the two ends of an expression by walking the tree, without printing
 * anything. Two visitors do the work: one descends along the leftmost child and the other along
 * the rightmost, until they reach a node that holds the token itself. The first token is returned
 * by reference, but the last one may be null, so callers have to test or compare it. The
 * expression layout uses the results to keep two minus signs apart and to decide where end-of-line
 * comments of dropped parentheses go.
 */
#include "vorlen_lib/expression/edges.hpp"

#include "ostrel/ast/ast.hpp"

#include <cmath>
#include <variant>

namespace vorlen_lib::expression::edges
{

namespace
{

namespace ast = ostrel::ast::expression;
using ostrel::token::Token;

const Token* first_of(const ast::Expression& value);

// Nodes that begin with another expression recurse into it; the others return their own token. For
// `a.b + c` the path is binary, property, variable, ending at `a`.
struct FirstToken
{
    const Token* operator()(const ast::ParensExpression& e) const
    {
        return e.open_token;
    }

    const Token* operator()(const ast::LiteralExpression& e) const
    {
        return e.token;
    }

    const Token* operator()(const ast::VarExpression& e) const
    {
        return e.name.token;
    }

    const Token* operator()(const ast::RootVarExpression& e) const
    {
        return e.root_token;
    }

    const Token* operator()(const ast::IndexExpression& e) const
    {
        return first_of(*e.base);
    }

    const Token* operator()(const ast::PropertyExpression& e) const
    {
        return first_of(*e.base);
    }

    const Token* operator()(const ast::TernaryExpression& e) const
    {
        return first_of(*e.condition);
    }

    const Token* operator()(const ast::BinaryExpression& e) const
    {
        return first_of(*e.left);
    }

    // The operator is the first token here, so for `- -a` the operand of the outer minus reports
    // the inner `-`, which is what run_prefix tests for.
    const Token* operator()(const ast::PrefixExpression& e) const
    {
        return e.operator_.token;
    }

    const Token* operator()(const ast::PostfixExpression& e) const
    {
        return first_of(*e.value);
    }

    const Token* operator()(const ast::CommaExpression& e) const
    {
        // With a single value `items` is empty, and front() on it would be undefined; the only
        // value is then `last_item`.
        return e.values.items.empty() ? first_of(*e.values.last_item) : first_of(e.values.items.front().first);
    }

    const Token* operator()(const ast::TableExpression& e) const
    {
        return e.open_token;
    }

    const Token* operator()(const ast::ClassExpression& e) const
    {
        return e.class_token;
    }

    const Token* operator()(const ast::ArrayExpression& e) const
    {
        return e.open_token;
    }

    // A return type starts with a name or `local`, never with a sign.
    const Token* operator()(const ast::FunctionExpression& e) const
    {
        // The keyword is returned even if a return type stands before it, so this is not the
        // leftmost token in that case. It still gives the right answer to the question whether the
        // expression starts with a minus.
        return e.function_token;
    }

    const Token* operator()(const ast::LambdaExpression& e) const
    {
        return e.at_token;
    }

    const Token* operator()(const ast::CallExpression& e) const
    {
        return first_of(*e.function);
    }

    const Token* operator()(const ast::DelegateExpression& e) const
    {
        return e.delegate_token;
    }

    const Token* operator()(const ast::VectorExpression& e) const
    {
        return e.open_token;
    }

    const Token* operator()(const ast::ExpectExpression& e) const
    {
        return e.expect_token;
    }
};

const Token* first_of(const ast::Expression& value)
{
    return std::visit(FirstToken{}, value);
}

const Token* last_of(const ast::Expression& value);

// The kept `)` of doubled parentheses when the dropped ones hold no comment (the outermost may hold end-of-line
// comments that the kept one carries), else null.
const Token* doubled_parens_last(const ast::ParensExpression& e)
{
    // The outermost `)`'s comments are carried only from the kept one's line.
    const bool carried = has_trailing_comments(*e.close_token);
    // Moves inwards pair by pair. Each closing token checked in the loop belongs to a pair that
    // will be dropped, and `inner` ends at the kept one.
    const ast::ParensExpression* inner = &e;
    while (const auto* next = std::get_if<ast::ParensExpression>(inner->value.get()))
    {
        const Token& close = *inner->close_token;
        // Comments before or beside a dropped `)` rule out the simple case. End-of-line comments
        // are allowed on the outermost only, and if it has them, no dropped `)` between it and the
        // kept one may end a line. In `(((a)))` with a comment after the last `)`, a line break
        // after the middle one therefore gives null.
        if (!close.before_lines().empty() || !close.comments().empty() ||
            (inner != &e && (has_trailing_comments(close) || (carried && close.new_line()))))
        {
            return nullptr;
        }
        inner = next;
    }
    return carried && inner->close_token->new_line() ? nullptr : inner->close_token;
}

// The mirror of FirstToken along the right edge. A null found deeper down is passed up unchanged:
// if the right operand of a binary expression has no usable last token, neither has the whole.
struct LastToken
{
    // Doubled parentheses print as one pair: their outer `)` is dropped.
    const Token* operator()(const ast::ParensExpression& e) const
    {
        return doubled_parens_last(e);
    }

    const Token* operator()(const ast::LiteralExpression& e) const
    {
        return e.token;
    }

    const Token* operator()(const ast::VarExpression& e) const
    {
        return e.name.token;
    }

    const Token* operator()(const ast::RootVarExpression& e) const
    {
        return e.name.token;
    }

    const Token* operator()(const ast::IndexExpression& e) const
    {
        return e.close_token;
    }

    const Token* operator()(const ast::PropertyExpression& e) const
    {
        return e.property.token;
    }

    const Token* operator()(const ast::TernaryExpression& e) const
    {
        return last_of(*e.false_value);
    }

    const Token* operator()(const ast::BinaryExpression& e) const
    {
        return last_of(*e.right);
    }

    const Token* operator()(const ast::PrefixExpression& e) const
    {
        return last_of(*e.value);
    }

    const Token* operator()(const ast::PostfixExpression& e) const
    {
        return e.operator_.token;
    }

    const Token* operator()(const ast::CommaExpression& e) const
    {
        return last_of(*e.values.last_item);
    }

    const Token* operator()(const ast::TableExpression& e) const
    {
        return e.close_token;
    }

    const Token* operator()(const ast::ClassExpression& e) const
    {
        return e.definition->close_token;
    }

    const Token* operator()(const ast::ArrayExpression& e) const
    {
        return e.close_token;
    }

    const Token* operator()(const ast::FunctionExpression& e) const
    {
        // Only a block body has a closing token to report. For any other statement as the body the
        // answer is null rather than a search through that statement.
        const auto* block = std::get_if<ostrel::ast::statement::BlockStatement>(e.definition->body.get());
        return block != nullptr ? block->close_token : nullptr;
    }

    const Token* operator()(const ast::LambdaExpression& e) const
    {
        return last_of(*e.value);
    }

    const Token* operator()(const ast::CallExpression& e) const
    {
        // A table written after the call's `)` comes last in the text, so its closing token takes
        // precedence.
        return e.post_table ? e.post_table->close_token : e.close_token;
    }

    const Token* operator()(const ast::DelegateExpression& e) const
    {
        return last_of(*e.value);
    }

    const Token* operator()(const ast::VectorExpression& e) const
    {
        return e.tail->close_token;
    }

    const Token* operator()(const ast::ExpectExpression& e) const
    {
        return e.close_token;
    }
};

const Token* last_of(const ast::Expression& value)
{
    return std::visit(LastToken{}, value);
}

} // namespace

// Dereferences without a test, so each FirstToken overload has to return a token that is set; a
// new one must not use null for "unknown" as LastToken does.
const Token& first_token(const ast::Expression& value)
{
    return *first_of(value);
}

const Token* last_token(const ast::Expression& value)
{
    return last_of(value);
}

// Tells whether a `-` printed directly before this token would merge with it into `--`. Both `-`
// and `--` count, and so does a number literal that carries its sign within the token.
bool starts_with_minus(const Token& t)
{
    using ostrel::token::TerminalToken;
    if (ostrel::token::is_terminal(t, TerminalToken::Subtract) ||
        ostrel::token::is_terminal(t, TerminalToken::Decrement))
    {
        return true;
    }
    const auto literal = t.literal();
    if (!literal)
    {
        return false;
    }
    if (const auto* integer = std::get_if<ostrel::token::IntLiteral>(&*literal))
    {
        // The sign counts in decimal only; a literal in another base gives false even when its
        // stored value is negative.
        return integer->base == ostrel::token::LiteralBase::Decimal && integer->value < 0;
    }
    if (const auto* real = std::get_if<ostrel::token::FloatLiteral>(&*literal))
    {
        // signbit also catches -0.0, which a comparison with zero would miss. NaN is excluded
        // because its sign bit can be set without meaning a negative number.
        return std::signbit(real->value) && !std::isnan(real->value);
    }
    return false;
}

// Looks only at comments stored with the line break after the token. Those from comments() and
// before_lines() are separate and do not count here.
bool has_trailing_comments(const Token& t)
{
    return t.new_line() && !t.new_line()->comments.empty();
}

} // namespace vorlen_lib::expression::edges
