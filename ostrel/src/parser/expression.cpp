/*
 * Parses expressions by precedence climbing. `expression` enters the memo and nesting wrappers,
 * then `expression_at` reads one value and keeps applying the operators that may follow it, each
 * wrapping the tree built so far as its left operand. Both values and operators are picked from
 * tables indexed by the next terminal, and operands recurse into `expression` with the minimum
 * precedence that decides where they stop. A non-fatal operator failure ends the chain and keeps
 * the operand, so an operator must not take the left side until it has fully parsed.
 */
#include "ostrel/parser/expression.hpp"

#include "ostrel/ast/box.hpp"
#include "ostrel/ast/statement.hpp"
#include "ostrel/ast/struct_property.hpp"
#include "ostrel/parser/class.hpp"
#include "ostrel/parser/combinator.hpp"
#include "ostrel/parser/function.hpp"
#include "ostrel/parser/identifier.hpp"
#include "ostrel/parser/list.hpp"
#include "ostrel/parser/memo.hpp"
#include "ostrel/parser/nesting.hpp"
#include "ostrel/parser/operator.hpp"
#include "ostrel/parser/terminal.hpp"
#include "ostrel/parser/type.hpp"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <utility>

namespace ostrel::parser::expression
{

namespace
{

namespace ast_expression = ast::expression;

using ast_expression::Expression;
using context::ContextType;
using error::ParseErrorKind;
using result::ParseResult;
using token::TerminalToken;

// Moves the payload into a heap node of its own, so that expression types can hold other
// expressions through an owning pointer.
template <class Payload> ExpressionPtr boxed(Payload&& payload)
{
    return std::make_unique<Expression>(std::forward<Payload>(payload));
}

// The payload read by a value or operator alternative, as an owned expression.
template <class Payload> ParseResult<ExpressionPtr> boxed(ParseResult<Payload>&& read)
{
    // More specialised than the overload above, so a parse result passed as an rvalue selects this
    // one and has its payload boxed, rather than being wrapped whole. A failure goes through with
    // its error.
    return result::map_val(std::move(read), [](Payload&& payload) { return boxed(std::move(payload)); });
}

// The left operand while the operators are tried; taken only by an operator that has fully parsed.
class ExpressionRef
{
public:
    explicit ExpressionRef(ExpressionPtr value)
        : value_(std::move(value))
    {
    }

    ExpressionPtr take()
    {
        // Moving out below leaves `value_` null, so a second take stops the program here. The
        // check is written out by hand and does not depend on `NDEBUG`, unlike `assert`.
        if (value_ == nullptr)
        {
            std::fputs("assertion failed: the left operand was already taken\n", stderr);
            std::abort();
        }
        return std::move(value_);
    }

private:
    ExpressionPtr value_;
};

// An index of `alternatives` by the terminal that selects each; null for the other terminals.
template <class Alternative, std::size_t N>
constexpr std::array<const Alternative*, token::terminal_count> by_first(const Alternative (&alternatives)[N])
{
    // The index stores pointers into `alternatives`, so that array must live at least as long as
    // the index. If two entries share a terminal, the later one replaces the earlier one without
    // notice.
    std::array<const Alternative*, token::terminal_count> index{};
    for (const auto& alternative : alternatives)
    {
        index[static_cast<std::size_t>(alternative.first)] = &alternative;
    }
    return index;
}

// The value alternatives.

// The terminals in `terminals`, indexed by terminal.
constexpr std::array<bool, token::terminal_count> terminal_set(std::initializer_list<TerminalToken> terminals)
{
    std::array<bool, token::terminal_count> set{};
    for (const auto t : terminals)
    {
        set[static_cast<std::size_t>(t)] = true;
    }
    return set;
}

// The terminals that begin a type other than a single name.
constexpr auto begins_type = terminal_set({TerminalToken::Local, TerminalToken::FunctionRef, TerminalToken::Struct});

// The terminals that, after a name, continue a type or are `function`.
constexpr auto continues_name_before_function = terminal_set(
    {TerminalToken::Function,
     TerminalToken::OpenSquare,
     TerminalToken::Less,
     TerminalToken::FunctionRef,
     TerminalToken::BitwiseAnd,
     TerminalToken::OrNull}
);

// Whether a type read from `list` could be followed by `function`: it begins a type, and when it is a
// single name, the token after it continues the type or is `function`. Every other value is no
// function literal, so the type need not be read.
bool may_precede_function(const TokenList& list)
{
    // The list must not be at its end, since the next item is dereferenced unchecked; `value`
    // tests for that before it calls. For `int function` the second token gives true, and for `x +
    // 1` it gives false. `a < b` also gives true, because `<` can continue a type, so there the
    // type has to be read to find out.
    const auto& first = list.next()->token.ty();
    if (const auto* symbol = std::get_if<TerminalToken>(&first))
    {
        return begins_type[static_cast<std::size_t>(*symbol)];
    }
    // A literal token, for one, cannot begin a type.
    if (!std::holds_alternative<token::IdentifierToken>(first))
    {
        return false;
    }
    // A name that is the last token has no second item, which yields an empty symbol and so false.
    const auto* second = list.advanced(1).next();
    const auto symbol = second == nullptr ? std::nullopt : second->token.terminal();
    return symbol && continues_name_before_function[static_cast<std::size_t>(*symbol)];
}

// The optional return type of a function literal: a type that does not end its line and is followed by
// `function`. Null when there is none; a nesting error when the type hit the bound.
result::ParseResult<std::optional<ast::type_::Type>> return_type_before_function(const TokenList& list)
{
    // The cheap look at two tokens comes first. The memo then spares a second reading of a type at
    // a position where this attempt has already failed. Success here means no return type was
    // found, not that a function literal follows.
    if (!may_precede_function(list) || memo::failed_before(list, memo::Attempt::FunctionLiteral))
    {
        return result::success(list, std::optional<ast::type_::Type>());
    }
    auto type = result::not_line_ending(type_::type_(list));
    if (!type)
    {
        // The nesting error is passed on rather than treated as a missing return type, which would
        // hide it and send the caller on to other alternatives. It is not recorded in the memo
        // either.
        if (type.error().ty.kind == ParseErrorKind::NestingTooDeep)
        {
            return result::failure(std::move(type.error()));
        }
        memo::record_failure(list, memo::Attempt::FunctionLiteral);
        return result::success(list, std::optional<ast::type_::Type>());
    }
    // A type was read, but it belongs to no function literal. The result carries `list` and not
    // `type->rest`, so the tokens of the type are given back and can be read again as an ordinary
    // value.
    if (!token_list::next_is(type->rest, TerminalToken::Function))
    {
        memo::record_failure(list, memo::Attempt::FunctionLiteral);
        return result::success(list, std::optional<ast::type_::Type>());
    }
    return result::success(type->rest, std::optional<ast::type_::Type>(std::move(type->value)));
}

// function_literal := type? 'function' function_definition
// Kept out of line: its locals are large and most values never reach it.
[[gnu::noinline]] ParseResult<ast_expression::FunctionExpression> function_literal(const TokenList& list)
{
    auto return_type = return_type_before_function(list);
    if (!return_type)
    {
        return result::failure(std::move(return_type.error()));
    }
    // With no return type the rest equals `list`, so this tests the first token itself. For `a <
    // b` it finds `a` instead of `function`, and `value` goes on to the other alternatives.
    auto keyword = terminal::terminal(return_type->rest, TerminalToken::Function);
    auto literal = result::determines(
        std::move(keyword),
        [&](const TokenList& rest, const token::Token* function_token)
        {
            return result::map_val(
                function::function_definition(rest),
                [&](ast::function::FunctionDefinition&& definition)
                {
                    // The return type is moved out here, after the definition has parsed, and
                    // stays empty in the node when the literal began with `function`.
                    return ast_expression::FunctionExpression{
                        ast::box::box(std::move(return_type->value)),
                        function_token,
                        std::make_unique<ast::function::FunctionDefinition>(std::move(definition))};
                }
            );
        }
    );
    // The context gets `list`, the position before the return type, and not the position of the
    // keyword.
    return result::with_context_from(std::move(literal), ContextType::FunctionLiteral, list);
}

// parens := '(' expression ')'
ParseResult<ast_expression::ParensExpression> parens(const TokenList& list)
{
    // The minimum restarts at 0 inside the brackets, whatever the surrounding expression asked
    // for, so `(a, b)` holds a comma expression even where a bare comma would end the operand.
    auto group = combinator::determines_and_opens(
        terminal::terminal(list, TerminalToken::OpenBracket),
        ContextType::Expression,
        [](const TokenList& inner) { return expression(inner, 0); },
        TerminalToken::CloseBracket
    );
    return result::map_val(
        std::move(group),
        [](combinator::Delimited<ExpressionPtr>&& read) {
            return ast_expression::ParensExpression{read.open, std::move(read.value), read.close};
        }
    );
}

// root_var := '::' identifier
ParseResult<ast_expression::RootVarExpression> root_var(const TokenList& list)
{
    // Takes in one name and no more: in `::a.b` the `.b` is left for the operator loop, which
    // applies it to the root variable.
    return result::determines(
        terminal::terminal(list, TerminalToken::DoubleColon),
        [](const TokenList& rest, const token::Token* root_token)
        {
            return result::map_val(
                identifier::identifier(rest),
                [&](ast::identifier::Identifier&& name) {
                    return ast_expression::RootVarExpression{root_token, name};
                }
            );
        }
    );
}

// class := 'class' class_definition
ParseResult<ast_expression::ClassExpression> class_literal(const TokenList& list)
{
    auto literal = result::determines(
        terminal::terminal(list, TerminalToken::Class),
        [](const TokenList& rest, const token::Token* class_token)
        {
            return result::map_val(
                class_::class_definition(rest),
                [&](ast::class_::ClassDefinition&& definition)
                {
                    return ast_expression::ClassExpression{
                        class_token, std::make_unique<ast::class_::ClassDefinition>(std::move(definition))};
                }
            );
        }
    );
    return result::with_context_from(std::move(literal), ContextType::ClassLiteral, list);
}

// The expression `read` at `min`, then the terminal `t`: the pieces of a vector, delegate or ternary.
struct ExpressionThen
{
    ExpressionPtr value;
    // A pointer to the token, not owned by this struct.
    const token::Token* terminal = nullptr;
};

ParseResult<ExpressionThen> expression_then(const TokenList& list, std::uint8_t min, TerminalToken t)
{
    // `min` has to be high enough that the expression stops before `t`. For a comma that means at
    // least 1, as the comma operator is admitted at 0 and would swallow the separator. A missing
    // `t` is reported at the point where the expression stopped.
    auto value = expression(list, min);
    if (!value)
    {
        return result::failure(std::move(value.error()));
    }
    auto after = terminal::terminal(value->rest, t);
    if (!after)
    {
        return result::failure(std::move(after.error()));
    }
    return result::success(after->rest, ExpressionThen{std::move(value->value), after->value});
}

// vector := '<' expression ',' expression ',' expression '>'
ParseResult<ast_expression::VectorExpression> vector(const TokenList& list)
{
    auto literal = result::determines(
        terminal::terminal(list, TerminalToken::Less),
        [](const TokenList& rest, const token::Token* open_token) -> ParseResult<ast_expression::VectorExpression>
        {
            // Read at 1, so the comma stays a separator between components while a ternary is
            // still allowed.
            auto x = expression_then(rest, 1, TerminalToken::Comma);
            if (!x)
            {
                return result::failure(std::move(x.error()));
            }
            auto y = expression_then(x->rest, 1, TerminalToken::Comma);
            if (!y)
            {
                return result::failure(std::move(y.error()));
            }
            // Raised to 11, so the last component refuses ternaries and binary operators of
            // precedence 11 or lower. The closing `>` must be left over for the terminal read; an
            // operand that took it as a comparison would leave the vector without an end.
            auto z = expression_then(y->rest, 11, TerminalToken::Greater);
            if (!z)
            {
                return result::failure(std::move(z.error()));
            }
            return result::success(
                z->rest,
                ast_expression::VectorExpression{
                    open_token,
                    std::move(x->value.value),
                    std::move(y->value.value),
                    std::move(z->value.value),
                    std::make_unique<ast_expression::VectorTail>(ast_expression::VectorTail{
                        {}, x->value.terminal, y->value.terminal, z->value.terminal})}
            );
        }
    );
    return result::with_context_from(std::move(literal), ContextType::VectorLiteral, list);
}

// prefix := prefix_operator expression
ParseResult<ast_expression::PrefixExpression> prefix(const TokenList& list)
{
    return result::determines(
        operator_::prefix_operator(list),
        [](const TokenList& rest, ast::operator_::PrefixOperator&& op)
        {
            // At 14 the operand still takes properties, indexes, calls and postfix operators, so
            // `-a.b` negates `a.b`. Ternary and comma are refused, so in `-a ? b : c` the
            // condition is `-a`.
            return result::map_val(
                expression(rest, 14),
                [&](ExpressionPtr&& value) {
                    return ast_expression::PrefixExpression{op, std::move(value)};
                }
            );
        }
    );
}

// delegate := 'delegate' expression ':' expression
ParseResult<ast_expression::DelegateExpression> delegate(const TokenList& list)
{
    return result::determines(
        terminal::terminal(list, TerminalToken::Delegate),
        [](const TokenList& rest, const token::Token* delegate_token) -> ParseResult<ast_expression::DelegateExpression>
        {
            // The colon bounds the parent, so it may be a full expression with commas. The value
            // after the colon has no closing token and is read at 1: `delegate a, b : c, d` has
            // the parent `a, b` and the value `c`, and leaves `, d` unread.
            auto parent = expression_then(rest, 0, TerminalToken::Colon);
            if (!parent)
            {
                return result::failure(std::move(parent.error()));
            }
            return result::map_val(
                expression(parent->rest, 1),
                [&](ExpressionPtr&& value)
                {
                    return ast_expression::DelegateExpression{
                        delegate_token, std::move(parent->value.value), parent->value.terminal, std::move(value)};
                }
            );
        }
    );
}

// expect := 'expect' type '(' expression ')'
ParseResult<ast_expression::ExpectExpression> expect(const TokenList& list)
{
    return result::determines(
        terminal::terminal(list, TerminalToken::Expect),
        [](const TokenList& rest, const token::Token* expect_token) -> ParseResult<ast_expression::ExpectExpression>
        {
            // The type is required here, so its error is returned as it is, unlike in
            // `return_type_before_function`, where a type that cannot be read counts as absent.
            auto type = type_::type_(rest);
            if (!type)
            {
                return result::failure(std::move(type.error()));
            }
            // The bracket is looked for right after the type. The value inside starts again at
            // minimum 0, as in `parens`.
            auto group = combinator::opens(
                terminal::terminal(type->rest, TerminalToken::OpenBracket),
                ContextType::Expression,
                [](const TokenList& inner) { return expression(inner, 0); },
                TerminalToken::CloseBracket
            );
            return result::map_val(
                std::move(group),
                [&](combinator::Delimited<ExpressionPtr>&& read)
                {
                    return ast_expression::ExpectExpression{
                        expect_token,
                        std::make_unique<ast::type_::Type>(std::move(type->value)),
                        read.open,
                        std::move(read.value),
                        read.close};
                }
            );
        }
    );
}

// lambda := '@' '(' function_params ')' expression
ParseResult<ast_expression::LambdaExpression> lambda(const TokenList& list)
{
    auto literal = result::determines(
        terminal::terminal(list, TerminalToken::At),
        [](const TokenList& rest, const token::Token* at_token) -> ParseResult<ast_expression::LambdaExpression>
        {
            auto params = combinator::opens(
                terminal::terminal(rest, TerminalToken::OpenBracket),
                ContextType::ParameterList,
                [](const TokenList& inner) { return function::function_params(inner); },
                TerminalToken::CloseBracket
            );
            if (!params)
            {
                return result::failure(std::move(params.error()));
            }
            // The body has no closing token, so its minimum sets its end: at 1, `@(x) x, y` has
            // the body `x` and the comma is left to whoever reads on, while `@(x) x ? 1 : 2` takes
            // the whole ternary.
            return result::map_val(
                expression(params->rest, 1),
                [&](ExpressionPtr&& body)
                {
                    return ast_expression::LambdaExpression{
                        at_token,
                        params->value.open,
                        std::make_unique<ast::function::FunctionParams>(std::move(params->value.value)),
                        params->value.close,
                        std::move(body)};
                }
            );
        }
    );
    return result::with_context_from(std::move(literal), ContextType::LambdaLiteral, list);
}

// The value alternatives after the function literal that a terminal selects.
struct ValueAlternative
{
    // A selector and nothing more: `parse` receives the list still standing at this terminal and
    // has to read it itself.
    TerminalToken first;
    ParseResult<ExpressionPtr> (*parse)(const TokenList& list);
};

// `function` has no entry because `value` tries function literals before it looks here. The eight
// prefix operators share one parser, which reads the operator again to learn which it is. The
// lambdas capture nothing, which lets them convert to the plain function pointers of the table.
constexpr ValueAlternative value_alternatives[] = {
    {TerminalToken::OpenBracket, [](const TokenList& list) { return boxed(parens(list)); }},
    {TerminalToken::DoubleColon, [](const TokenList& list) { return boxed(root_var(list)); }},
    {TerminalToken::OpenBrace, [](const TokenList& list) { return boxed(table(list)); }},
    {TerminalToken::Class, [](const TokenList& list) { return boxed(class_literal(list)); }},
    {TerminalToken::OpenSquare, [](const TokenList& list) { return boxed(array(list)); }},
    {TerminalToken::Less, [](const TokenList& list) { return boxed(vector(list)); }},
    {TerminalToken::Subtract, [](const TokenList& list) { return boxed(prefix(list)); }},
    {TerminalToken::Not, [](const TokenList& list) { return boxed(prefix(list)); }},
    {TerminalToken::BitwiseNot, [](const TokenList& list) { return boxed(prefix(list)); }},
    {TerminalToken::Typeof, [](const TokenList& list) { return boxed(prefix(list)); }},
    {TerminalToken::Clone, [](const TokenList& list) { return boxed(prefix(list)); }},
    {TerminalToken::Delete, [](const TokenList& list) { return boxed(prefix(list)); }},
    {TerminalToken::Increment, [](const TokenList& list) { return boxed(prefix(list)); }},
    {TerminalToken::Decrement, [](const TokenList& list) { return boxed(prefix(list)); }},
    {TerminalToken::Delegate, [](const TokenList& list) { return boxed(delegate(list)); }},
    {TerminalToken::Expect, [](const TokenList& list) { return boxed(expect(list)); }},
    {TerminalToken::At, [](const TokenList& list) { return boxed(lambda(list)); }},
};

constexpr auto value_by_terminal = by_first(value_alternatives);

// The alternative that the first token selects; every other alternative fails at that token.
ParseResult<ExpressionPtr> value_after_function_literal(const TokenList& list, const token::Token& first)
{
    if (const auto literal = first.literal())
    {
        // A literal is exactly one token. The node is given the address of that token in the list,
        // not of a copy, so the tokens must stay alive as long as the pointer is used.
        return result::success(list.advanced(1), boxed(ast_expression::LiteralExpression{*literal, &first}));
    }
    if (first.kind() == token::TokenKind::Identifier)
    {
        return result::map_val(
            identifier::identifier(list),
            [](ast::identifier::Identifier&& name) { return boxed(ast_expression::VarExpression{name}); }
        );
    }
    if (const auto symbol = first.terminal())
    {
        // Terminals that begin no value have a null entry and fall through to the failure at the
        // end.
        if (const auto* alternative = value_by_terminal[static_cast<std::size_t>(*symbol)])
        {
            return alternative->parse(list);
        }
    }
    return result::failure(terminal::error(list, ParseErrorKind::ExpectedValue));
}

// As `value_after_function_literal`, its non-fatal failure named "expected a value"; the result is built in the
// caller's, as every value passes here.
ParseResult<ExpressionPtr> value_other_than_function_literal(const TokenList& list, const token::Token& first)
{
    auto read = value_after_function_literal(list, first);
    // A fatal failure keeps its own kind and position. The replacement is placed at `list`, where
    // the value should have begun, even if the failed alternative had stopped further on.
    if (!read && !read.error().is_fatal)
    {
        read = result::failure(terminal::error(list, ParseErrorKind::ExpectedValue));
    }
    return read;
}

// value := function_literal | parens | LITERAL | identifier | root_var | table | class | array | vector
//        | prefix | delegate | expect | lambda
ParseResult<ExpressionPtr> value(const TokenList& list)
{
    const auto* first = list.next();
    if (first == nullptr)
    {
        return result::failure(terminal::error(list, ParseErrorKind::ExpectedValue));
    }
    // Function literals go first because one with a return type begins like another value: in `int
    // function() {}` the name `int` would otherwise be read as a variable and `function` left
    // behind.
    if (token::is_terminal(first->token, TerminalToken::Function) || may_precede_function(list))
    {
        auto literal = boxed(function_literal(list));
        // A non-fatal failure falls through to the other alternatives, as for `a < b`. `list` is
        // constant and has not moved, so nothing needs to be rewound.
        if (literal || literal.error().is_fatal)
        {
            return literal;
        }
    }
    return value_other_than_function_literal(list, first->token);
}

// The operator alternatives.

ParseResult<ExpressionPtr> precedence_error(const TokenList& list)
{
    return result::failure(terminal::error(list, ParseErrorKind::Precedence));
}

// property := '.' method_identifier
ParseResult<ExpressionPtr> property(const TokenList& list, ExpressionRef& left)
{
    return result::determines(
        terminal::terminal(list, TerminalToken::Dot),
        [&](const TokenList& rest, const token::Token* dot_token)
        {
            // The left operand is taken inside the innermost callback, once the name has been
            // read. If there is no name after the dot, the caller still holds its operand.
            return result::map_val(
                identifier::method_identifier(rest),
                [&](ast::identifier::MethodIdentifier&& name) {
                    return boxed(ast_expression::PropertyExpression{left.take(), dot_token, std::move(name)});
                }
            );
        }
    );
}

// ternary := '?' expression ':' expression
ParseResult<ExpressionPtr> ternary(const TokenList& list, ExpressionRef& left)
{
    return result::determines(
        terminal::terminal(list, TerminalToken::Question),
        [&](const TokenList& rest, const token::Token* question_token) -> ParseResult<ExpressionPtr>
        {
            // The question mark and colon enclose the middle operand, so it is read at 0 and may
            // contain commas.
            auto true_value = expression_then(rest, 0, TerminalToken::Colon);
            if (!true_value)
            {
                return result::failure(std::move(true_value.error()));
            }
            // Ternaries are admitted up to minimum 3, so reading at 3 makes them nest to the
            // right: `a ? b : c ? d : e` becomes `a ? b : (c ? d : e)`. A comma is not admitted,
            // so `a ? b : c, d` joins the whole ternary with `d`.
            return result::map_val(
                expression(true_value->rest, 3),
                [&](ExpressionPtr&& false_value)
                {
                    return boxed(ast_expression::TernaryExpression{
                        left.take(),
                        question_token,
                        std::move(true_value->value.value),
                        true_value->value.terminal,
                        std::move(false_value)});
                }
            );
        }
    );
}

// binary := binary_operator expression, where the operator binds tighter than `min`
ParseResult<ExpressionPtr> binary(const TokenList& list, std::uint8_t min, ExpressionRef& left)
{
    auto op = operator_::binary_operator(list);
    // Equal precedence is refused as well, which groups equal operators to the left. In `a - b -
    // c` the right operand of the first `-` is read at the precedence of `-`, so it stops at `b`,
    // and the outer loop then builds `(a - b) - c`.
    if (op && ast::operator_::precedence(op->value.kind) <= min)
    {
        return precedence_error(list);
    }
    return result::determines(
        std::move(op),
        [&](const TokenList& rest, ast::operator_::BinaryOperator&& binary_op)
        {
            // The operator's own precedence becomes the minimum for its right operand, so that
            // operand takes in just those binary operators that bind tighter.
            return result::map_val(
                expression(rest, ast::operator_::precedence(binary_op.kind)),
                [&](ExpressionPtr&& right) {
                    return boxed(ast_expression::BinaryExpression{left.take(), binary_op, std::move(right)});
                }
            );
        }
    );
}

// index := '[' expression ']'
ParseResult<ExpressionPtr> index(const TokenList& list, ExpressionRef& left)
{
    // The subscript is enclosed, so its minimum restarts at 0. This parser makes no line check of
    // its own, in contrast to `postfix`.
    auto group = combinator::determines_and_opens(
        terminal::terminal(list, TerminalToken::OpenSquare),
        ContextType::Expression,
        [](const TokenList& inner) { return expression(inner, 0); },
        TerminalToken::CloseSquare
    );
    return result::map_val(
        std::move(group),
        [&](combinator::Delimited<ExpressionPtr>&& read) {
            return boxed(ast_expression::IndexExpression{left.take(), read.open, std::move(read.value), read.close});
        }
    );
}

// postfix := postfix_operator, on the line of the operand
ParseResult<ExpressionPtr> postfix(const TokenList& list, ExpressionRef& left)
{
    // Without this test, `a` followed by `++b` on the next line would have its `++` read as a
    // postfix operator of `a`.
    if (token_list::previous_ends_line(list))
    {
        return result::failure(result::illegal_line_break(list));
    }
    return result::map_val(
        operator_::postfix_operator(list),
        [&](ast::operator_::PostfixOperator&& op) {
            return boxed(ast_expression::PostfixExpression{left.take(), op});
        }
    );
}

// call := '(' call_argument* ')' table?, the table on the line of the `)`
ParseResult<ExpressionPtr> call(const TokenList& list, ExpressionRef& left)
{
    auto arguments = combinator::determines_and_opens(
        terminal::terminal(list, TerminalToken::OpenBracket),
        ContextType::ArgumentList,
        [](const TokenList& inner)
        { return list::many_until_ended(inner, [](const TokenList& at) { return function::call_argument(at); }); },
        TerminalToken::CloseBracket
    );
    if (!arguments)
    {
        return result::failure(std::move(arguments.error()));
    }
    std::unique_ptr<ast_expression::TableExpression> post_table;
    auto after = arguments->rest;
    // The line test keeps a `{` on the following line from being read as part of the call. Without
    // a table the pointer stays null and the rest is the one after the closing bracket.
    if (!token_list::previous_ends_line(after) && token_list::next_is(after, TerminalToken::OpenBrace))
    {
        auto read = table_delimited(after, TerminalToken::OpenBrace, TerminalToken::CloseBrace);
        // A `{` on the same line commits the call to a table: if it cannot be read, the call fails
        // too, rather than succeeding without it.
        if (!read)
        {
            return result::failure(std::move(read.error()));
        }
        after = read->rest;
        post_table = std::make_unique<ast_expression::TableExpression>(std::move(read->value));
    }
    // The left operand is taken here, behind both early returns, so a failed argument list or
    // table leaves it with the caller.
    return result::success(
        after,
        boxed(ast_expression::CallExpression{
            left.take(),
            arguments->value.open,
            std::move(arguments->value.value),
            arguments->value.close,
            std::move(post_table)})
    );
}

// comma := (',' expression)+
ParseResult<ExpressionPtr> comma(const TokenList& list, ExpressionRef& left)
{
    return result::determines(
        terminal::terminal(list, TerminalToken::Comma),
        [&](const TokenList& rest, const token::Token* comma_token)
        {
            // Each value is read at 1 and so stops before the next comma, which lets the list
            // collect them all in one pass. The expressions are moved out of their boxes because
            // the list stores them by value.
            auto values = list::separated_list1(
                rest,
                [](const TokenList& at)
                { return result::map_val(expression(at, 1), [](ExpressionPtr&& value) { return std::move(*value); }); },
                TerminalToken::Comma
            );
            return result::map_val(
                std::move(values),
                [&](ast::list::SeparatedList1<Expression>&& tail)
                {
                    ast_expression::CommaExpression joined;
                    // Puts the left operand in front of the tail and keeps the result flat. For
                    // `a, b, c` the tail has one item, `b` with its comma, and the last item `c`;
                    // the joined list then has two items, `a` and `b`, each with the comma that
                    // follows it, and the last item `c`.
                    joined.values.items.reserve(tail.items.size() + 1);
                    joined.values.items.emplace_back(std::move(*left.take()), comma_token);
                    for (auto& item : tail.items)
                    {
                        joined.values.items.push_back(std::move(item));
                    }
                    joined.values.last_item = std::move(tail.last_item);
                    return boxed(std::move(joined));
                }
            );
        }
    );
}

using OperatorParse = ParseResult<ExpressionPtr> (*)(const TokenList& list, std::uint8_t min, ExpressionRef& left);

// An operator other than a binary one, with the highest minimum precedence that admits it.
struct OperatorAlternative
{
    TerminalToken first;
    // Compared with `<=`, whereas a binary operator must be strictly above the minimum.
    std::uint8_t highest_min;
    OperatorParse parse;
};

template <ParseResult<ExpressionPtr> (*parse)(const TokenList&, ExpressionRef&)>
ParseResult<ExpressionPtr> any_min(const TokenList& list, std::uint8_t, ExpressionRef& left)
{
    // Drops the minimum so that these parsers fit the signature shared with `binary`. Nothing is
    // lost, as `operator_at` has already compared it with `highest_min`.
    return parse(list, left);
}

// These limits work together with the minimums passed to `expression`. At 1 the comma is refused,
// since 1 exceeds 0, but the ternary is admitted. At 4 the ternary is refused too, and at 14 the
// property, index, postfix and call entries remain. Changing a number here shifts where operands
// end throughout this code.
constexpr OperatorAlternative operator_alternatives[] = {
    {TerminalToken::Dot, 15, any_min<property>},
    {TerminalToken::Question, 3, any_min<ternary>},
    {TerminalToken::OpenSquare, 14, any_min<index>},
    {TerminalToken::Increment, 14, any_min<postfix>},
    {TerminalToken::Decrement, 14, any_min<postfix>},
    {TerminalToken::OpenBracket, 14, any_min<call>},
    {TerminalToken::Comma, 0, any_min<comma>},
};

constexpr auto operator_by_terminal = by_first(operator_alternatives);

// operator := property | ternary | binary | index | postfix | call | comma, as `min` admits them: the one the next
// token selects, or null where every operator fails without being fatal (the chain then ends before it).
OperatorParse operator_at(const TokenList& list, std::uint8_t min)
{
    const auto* next = list.next();
    const auto symbol = next == nullptr ? std::nullopt : next->token.terminal();
    // The end of the input, a name or a literal cannot continue an expression, so the chain ends
    // there.
    if (!symbol)
    {
        return nullptr;
    }
    // A terminal listed in this table is settled here, admitted or not, and does not reach the
    // binary check below. A binary operator that began with one of these terminals would therefore
    // never be tried.
    if (const auto* alternative = operator_by_terminal[static_cast<std::size_t>(*symbol)])
    {
        return min <= alternative->highest_min ? alternative->parse : nullptr;
    }
    return operator_::binary_may_follow(list, min) ? binary : nullptr;
}

// Kept out of line so that the callers of `expression` in this file do not take on its frame.
[[gnu::noinline]] ParseResult<ExpressionPtr> expression_at(const TokenList& list, std::uint8_t min)
{
    auto first = value(list);
    // Without a first value there is nothing to build on, so the error is returned unchanged and
    // without the expression context added further down.
    if (!first)
    {
        return first;
    }
    ExpressionRef left(std::move(first->value));
    auto current = first->rest;
    // On each pass `left` holds the tree for the tokens from `list` up to `current`. For `a.b + c`
    // at minimum 0 it starts as `a`, becomes `a.b`, then `a.b + c`, and the loop ends when no
    // operator is admitted.
    while (true)
    {
        const auto parse_operator = operator_at(current, min);
        if (parse_operator == nullptr)
        {
            return result::success(current, left.take());
        }
        // Each link of a chain nests the tree one level deeper.
        auto link = current;
        // Raised on a copy, so that if the operator does not apply, the success returned below
        // hands back `current` with its depth unchanged.
        ++link.depth;
        auto applied = parse_operator(link, min, left);
        // Checked after the operator has applied, so one that does not apply ends the chain
        // normally even at the limit. A link at exactly `max_depth` still passes. The error has to
        // be fatal, because the left operand is already taken and the non-fatal branch below would
        // abort on taking it again.
        if (applied && link.depth > token_list::max_depth)
        {
            applied = result::failure(nesting::too_deep(current));
        }
        if (!applied)
        {
            // The expression ends before this operator. `current` has not moved, so the caller
            // sees the operator's token next, and `left` still holds the operand because the
            // operator did not finish.
            if (!applied.error().is_fatal)
            {
                return result::success(current, left.take());
            }
            // The context starts at `list`, the beginning of the whole expression, and not at the
            // operator that failed.
            return result::with_context_from(std::move(applied), ContextType::Expression, list);
        }
        // The operator emptied `left`, so it must be refilled with the new tree before the next
        // pass or the return.
        left = ExpressionRef(std::move(applied->value));
        current = applied->rest;
    }
}

} // namespace

ParseResult<ExpressionPtr> expression(const TokenList& list, std::uint8_t min_precedence)
{
    // Operands and bracketed expressions recurse through this function, so each level passes both
    // wrappers. The parse has to go on with the lists they hand over, `with_memo` and then
    // `entered`; going back to `list` would bypass what they set up.
    return memo::with_memo(
        list,
        [&](const TokenList& with_memo) {
            return nesting::nested(
                with_memo, [&](const TokenList& entered) { return expression_at(entered, min_precedence); }
            );
        }
    );
}

ParseResult<ast_expression::TableExpression> table(const TokenList& list)
{
    // `call` reads its trailing table with the same function and the same braces, so a change to
    // `table_delimited` reaches both forms.
    return table_delimited(list, TerminalToken::OpenBrace, TerminalToken::CloseBrace);
}

} // namespace ostrel::parser::expression
