/*
 * Parses blocks, `if` statements, loops and the pieces of their headers. A statement parser
 * recognises its opening token, passes the rest of each step to the next, and builds its node from
 * the moved parts once all of them are read. `for` and `foreach` share bracketed_loop and differ
 * in their header parser and build function, while the others use the governed helpers. Typed and
 * untyped headers are told apart by trying one form and then the other from the same list, so a
 * failed try consumes nothing.
 */
#include "ostrel/parser/control.hpp"

#include "governed.hpp"
#include "optional_token.hpp"
#include "ostrel/ast/ast.hpp"
#include "ostrel/ast/box.hpp"
#include "ostrel/parser/combinator.hpp"
#include "ostrel/parser/expression.hpp"
#include "ostrel/parser/identifier.hpp"
#include "ostrel/parser/list.hpp"
#include "ostrel/parser/memo.hpp"
#include "ostrel/parser/statement.hpp"
#include "ostrel/parser/terminal.hpp"
#include "ostrel/parser/type.hpp"

#include <memory>
#include <utility>

namespace ostrel::parser::statement
{

namespace
{

using ast_statement::Statement;
using ast_statement::StatementType;
using context::ContextType;
using result::ParseResult;
using token::TerminalToken;

// The parts of a `for` header between its brackets.
struct ForHeader
{
    // For `for (;;)` this is empty and the condition and increment are null, while both semicolon
    // tokens are set.
    std::optional<ast::control::ForDefinition> initializer;
    const token::Token* first_semicolon_token = nullptr;
    std::unique_ptr<ast::expression::Expression> condition;
    const token::Token* second_semicolon_token = nullptr;
    std::unique_ptr<ast::expression::Expression> increment;
};

// The parts of a `foreach` header between its brackets.
struct ForeachHeader
{
    // Empty for `foreach (v in t)`; for `foreach (k, v in t)` it holds `k` and the comma.
    std::optional<ast::control::ForeachIndex> index;
    control::ForeachValue value;
    std::unique_ptr<ast::expression::Expression> iterable;
};

// An absent expression is a success with a null pointer and the position unchanged. Only an error
// that result::maybe does not turn into an empty value is passed on.
ParseResult<std::unique_ptr<ast::expression::Expression>> optional_expression(const TokenList& list)
{
    auto read = result::maybe(expression::expression(list, 0), list);
    if (!read)
    {
        return result::failure(std::move(read.error()));
    }
    // Flattens the optional pointer to a plain one, so that ForHeader has a single way to say that
    // the part is missing.
    auto value = read->value ? std::move(*read->value) : nullptr;
    return result::success(read->rest, std::move(value));
}

// Both semicolons are required even when the parts around them are absent, because they alone tell
// which part is which: in `; i < 3;` the one expression is the condition.
ParseResult<ForHeader> for_header(const TokenList& list)
{
    auto initializer = result::maybe(control::for_definition(list), list);
    if (!initializer)
    {
        return result::failure(std::move(initializer.error()));
    }
    auto first = terminal::terminal(initializer->rest, TerminalToken::Semicolon);
    if (!first)
    {
        return result::failure(std::move(first.error()));
    }
    auto condition = optional_expression(first->rest);
    if (!condition)
    {
        return result::failure(std::move(condition.error()));
    }
    // Starts from condition->rest, which equals first->rest when there is no condition, so `;;`
    // needs no case of its own.
    auto second = terminal::terminal(condition->rest, TerminalToken::Semicolon);
    if (!second)
    {
        return result::failure(std::move(second.error()));
    }
    auto increment = optional_expression(second->rest);
    if (!increment)
    {
        return result::failure(std::move(increment.error()));
    }
    return result::success(
        increment->rest,
        ForHeader{
            std::move(initializer->value),
            first->value,
            std::move(condition->value),
            second->value,
            std::move(increment->value),
        }
    );
}

ParseResult<ForeachHeader> foreach_header(const TokenList& list)
{
    // The index needs no check: when absent it is an empty optional, and a fatal error in it
    // arrives through `value`.
    auto [index, value] = control::foreach_index_and_value(list);
    if (!value)
    {
        return result::failure(std::move(value.error()));
    }
    auto iterable = expression::expression(value->rest, 0);
    if (!iterable)
    {
        return result::failure(std::move(iterable.error()));
    }
    return result::success(
        iterable->rest, ForeachHeader{std::move(index), std::move(value->value), std::move(iterable->value)}
    );
}

// What tells one bracketed loop from the other.
struct LoopKind
{
    TerminalToken keyword;
    // Names the whole statement and the part between the brackets in errors.
    ContextType loop;
    ContextType header;
};

// keyword '(' header ')' body, the skeleton of `for` and `foreach`; `build` makes the statement of the keyword, the
// bracketed header and the body.
template <class Header, class Build>
auto bracketed_loop(
    const TokenList& list, LoopKind kind, ParseResult<Header> (*read_header)(const TokenList&), Build build
) -> ParseResult<std::invoke_result_t<Build, const token::Token*, combinator::Delimited<Header>&, StatementType&>>
{
    using Loop = std::invoke_result_t<Build, const token::Token*, combinator::Delimited<Header>&, StatementType&>;
    // The return type of the lambda is spelled out so that its failure and success returns convert
    // to one result type. Loop itself comes from what `build` returns, which spares the callers
    // from naming it.
    auto read = result::determines(
        terminal::terminal(list, kind.keyword),
        [&](const TokenList& rest, const token::Token* keyword_token) -> ParseResult<Loop>
        {
            // An error between the brackets gets the narrower header context. The context of the
            // whole loop is added at the end.
            auto header = combinator::opens(
                terminal::terminal(rest, TerminalToken::OpenBracket),
                kind.header,
                read_header,
                TerminalToken::CloseBracket
            );
            if (!header)
            {
                return result::failure(std::move(header.error()));
            }
            auto body = governed::body(header->rest);
            if (!body)
            {
                return result::failure(std::move(body.error()));
            }
            // `build` moves parts out of the header and the body through references, so neither
            // value may be read after this call. It leaves body->rest alone, so the order in which
            // the two arguments are evaluated does not matter.
            return result::success(body->rest, build(keyword_token, header->value, body->value));
        }
    );
    // The original `list` is passed so that the context begins at the keyword and not behind it.
    return result::with_context_from(std::move(read), kind.loop, list);
}

} // namespace

// Calls `statement` until the inside of the braces is used up, which is how statements come to
// nest. The opening brace itself decides that this is a block, hence determines_and_opens in place
// of the plain opens used after a keyword.
ParseResult<ast_statement::BlockStatement> block_statement(const TokenList& list)
{
    auto block = combinator::determines_and_opens(
        terminal::terminal(list, TerminalToken::OpenBrace),
        ContextType::BlockStatement,
        [](const TokenList& inside) { return list::many_until_ended(inside, statement); },
        TerminalToken::CloseBrace
    );
    return result::map_val(
        std::move(block),
        [](auto group) {
            return ast_statement::BlockStatement{group.open, std::move(group.value), group.close};
        }
    );
}

// Reads the keyword and the bracketed condition, and leaves the body and a possible `else` to
// control::if_statement_type, which returns them as one value.
ParseResult<ast_statement::IfStatement> if_statement(const TokenList& list)
{
    auto read = result::determines(
        terminal::terminal(list, TerminalToken::If),
        [](const TokenList& rest, const token::Token* if_token) -> ParseResult<ast_statement::IfStatement>
        {
            // Takes the condition with both brackets under a context of its own, so that an error
            // in it is told apart from one in the body.
            auto header = governed::header_group(rest, ContextType::IfStatementCondition);
            if (!header)
            {
                return result::failure(std::move(header.error()));
            }
            auto ty = control::if_statement_type(header->rest);
            if (!ty)
            {
                return result::failure(std::move(ty.error()));
            }
            return result::success(
                ty->rest,
                ast_statement::IfStatement{
                    if_token,
                    header->value.open,
                    std::move(header->value.value),
                    header->value.close,
                    std::move(ty->value),
                }
            );
        }
    );
    return result::with_context_from(std::move(read), ContextType::IfStatement, list);
}

// Reads keyword, bracketed condition and body in that order. The first failure ends the parse, so
// no node is built from partial parts.
ParseResult<ast_statement::WhileStatement> while_statement(const TokenList& list)
{
    auto read = result::determines(
        terminal::terminal(list, TerminalToken::While),
        [](const TokenList& rest, const token::Token* while_token) -> ParseResult<ast_statement::WhileStatement>
        {
            auto header = governed::header_group(rest, ContextType::WhileLoopCondition);
            if (!header)
            {
                return result::failure(std::move(header.error()));
            }
            auto body = governed::body(header->rest);
            if (!body)
            {
                return result::failure(std::move(body.error()));
            }
            // The body goes behind a pointer because a statement type can hold another loop, and a
            // value cannot contain its own type directly.
            return result::success(
                body->rest,
                ast_statement::WhileStatement{
                    while_token,
                    header->value.open,
                    std::move(header->value.value),
                    header->value.close,
                    std::make_unique<StatementType>(std::move(body->value)),
                }
            );
        }
    );
    return result::with_context_from(std::move(read), ContextType::WhileLoop, list);
}

// Here the body comes before the condition, so its end has to be found by the `while` that follows
// it.
ParseResult<ast_statement::DoWhileStatement> do_while_statement(const TokenList& list)
{
    auto read = result::determines(
        terminal::terminal(list, TerminalToken::Do),
        [](const TokenList& rest, const token::Token* do_token) -> ParseResult<ast_statement::DoWhileStatement>
        {
            // body_then returns the body and the `while` token together. The body is a full
            // Statement and not a bare StatementType, which leaves room for the semicolon in `do
            // f(); while (x)`.
            auto head = governed::body_then(rest, TerminalToken::While);
            if (!head)
            {
                return result::failure(std::move(head.error()));
            }
            // Continues after the `while` that body_then has taken; reading the keyword again here
            // would fail.
            auto header = governed::header_group(head->rest, ContextType::DoWhileLoopCondition);
            if (!header)
            {
                return result::failure(std::move(header.error()));
            }
            return result::success(
                header->rest,
                ast_statement::DoWhileStatement{
                    do_token,
                    std::make_unique<Statement>(std::move(head->value.body)),
                    head->value.keyword,
                    header->value.open,
                    std::move(header->value.value),
                    header->value.close,
                }
            );
        }
    );
    return result::with_context_from(std::move(read), ContextType::DoWhileLoop, list);
}

// for_header gathers the three parts and the two semicolons while bracketed_loop deals with the
// keyword, brackets and body. The lambda then spreads them over the flat node.
ParseResult<ast_statement::ForStatement> for_statement(const TokenList& list)
{
    return bracketed_loop(
        list,
        {TerminalToken::For, ContextType::ForLoop, ContextType::ForLoopCondition},
        for_header,
        [](const token::Token* for_token, combinator::Delimited<ForHeader>& header, StatementType& body)
        {
            // Refers into the header held by bracketed_loop. Only the owning parts need a move;
            // the tokens are plain pointers and are copied.
            ForHeader& parts = header.value;
            return ast_statement::ForStatement{
                for_token,
                header.open,
                ast::box::box(std::move(parts.initializer)),
                parts.first_semicolon_token,
                std::move(parts.condition),
                parts.second_semicolon_token,
                std::move(parts.increment),
                header.close,
                std::make_unique<StatementType>(std::move(body)),
            };
        }
    );
}

// Takes the same path as for_statement with foreach_header. In `foreach (k, T v in t)` the index
// is `k`, the value has type `T` and name `v`, and the iterable is `t`.
ParseResult<ast_statement::ForeachStatement> foreach_statement(const TokenList& list)
{
    return bracketed_loop(
        list,
        {TerminalToken::Foreach, ContextType::ForeachLoop, ContextType::ForeachLoopCondition},
        foreach_header,
        [](const token::Token* foreach_token, combinator::Delimited<ForeachHeader>& header, StatementType& body)
        {
            // The value's type, name and `in` token become separate fields of the node, so
            // ForeachValue is not needed after this point.
            ForeachHeader& parts = header.value;
            return ast_statement::ForeachStatement{
                foreach_token,
                header.open,
                ast::box::box(std::move(parts.index)),
                ast::box::box(std::move(parts.value.type_)),
                parts.value.name,
                parts.value.in_token,
                std::move(parts.iterable),
                header.close,
                std::make_unique<StatementType>(std::move(body)),
            };
        }
    );
}

} // namespace ostrel::parser::statement

namespace ostrel::parser::control
{

using context::ContextType;
using result::ParseResult;
using token::TerminalToken;

// Looks past an optional `;` for `else` before deciding who owns it. In `f(); else g()` the `;` is
// stored with the first body and the result is Else. In `f();` with no `else`, the result is
// NoElse and the `;` stays unread.
ParseResult<ast::control::IfStatementType> if_statement_type(const TokenList& list)
{
    // The body is read in full before `else` is looked for here, so in `if (a) if (b) x else y`
    // the inner `if` takes the `else`.
    auto body = statement::statement_type(list);
    if (!body)
    {
        return result::failure(std::move(body.error()));
    }
    // A `;` between the body and `else` belongs to the body.
    const auto semicolon = optional_token::read(body->rest, TerminalToken::Semicolon);
    auto else_token = terminal::terminal(semicolon.rest, TerminalToken::Else);
    if (!else_token)
    {
        // Returns body->rest and not semicolon.rest. A `;` with no `else` after it is thus left to
        // the caller, which would otherwise lose it.
        return result::success(
            body->rest,
            ast::control::IfStatementType(ast::control::NoElse{
                std::make_unique<ast::statement::StatementType>(std::move(body->value))})
        );
    }
    auto else_body = statement::statement_type(else_token->rest);
    if (!else_body)
    {
        return result::failure(std::move(else_body.error()));
    }
    // The first body becomes a Statement because it may carry the semicolon. The second one is a
    // bare StatementType, and a `;` after it is left unread.
    return result::success(
        else_body->rest,
        ast::control::IfStatementType(ast::control::Else{
            std::make_unique<ast::statement::Statement>(ast::statement::Statement{
                std::move(body->value), semicolon.value}),
            else_token->value,
            std::make_unique<ast::statement::StatementType>(std::move(else_body->value)),
        })
    );
}

// Tries `Type name` first and an expression second. For `i = 0` the type reads `i`, the `=` is not
// a name, and the expression is then read from the same `list`. For `int i = 0` the name follows
// the type and settles the typed form.
ParseResult<ast::control::ForDefinition> for_definition(const TokenList& list)
{
    auto typed = [&]() -> ParseResult<ast::control::ForDefinition>
    {
        // A typed reading that has already failed at this place is not repeated, which saves work
        // when nested code is tried more than once. The error returned here has to let or_try go
        // on to the expression.
        if (memo::failed_before(list, memo::Attempt::TypedStatement))
        {
            return result::failure(terminal::error(list, error::ParseErrorKind::ExpectedType));
        }
        // What starts like a type may turn out to be an expression. Taking the commitment off the
        // type's error keeps or_try free to try that second form.
        auto type = result::not_definite(type_::type_(list));
        if (!type)
        {
            memo::record_failure(list, memo::Attempt::TypedStatement);
            return result::failure(std::move(type.error()));
        }
        auto definition = statement::typed_var_definition_statement(type->rest, std::move(type->value));
        // Only a failure that allows another try is worth remembering. A fatal one is passed on
        // without a second reading.
        if (!definition && !definition.error().is_fatal)
        {
            memo::record_failure(list, memo::Attempt::TypedStatement);
        }
        auto read = result::map_val(
            std::move(definition),
            [](ast::statement::VarDefinitionStatement value) { return ast::control::ForDefinition(std::move(value)); }
        );
        // The context starts at `list`, so that it covers the type and not only the name after it.
        return result::with_context_from(std::move(read), ContextType::VarDefinition, list);
    };
    return result::or_try(typed(), [&] { return expression_for_definition(list); });
}

ParseResult<ast::control::ForDefinition> expression_for_definition(const TokenList& list)
{
    auto read = result::with_context_from(expression::expression(list, 0), ContextType::Expression, list);
    return result::map_val(std::move(read), [](auto value) { return ast::control::ForDefinition(std::move(value)); });
}

namespace
{

// `name separator`, the untyped form of a `foreach` index or value.
ParseResult<std::pair<ast::identifier::Identifier, const token::Token*>> name_then(
    const TokenList& list, TerminalToken separator
)
{
    auto name = identifier::identifier(list);
    if (!name)
    {
        return result::failure(std::move(name.error()));
    }
    // The separator is part of the match. Without it, the `v` of `v in t` would pass for an index,
    // since both forms begin with a name.
    auto after = terminal::terminal(name->rest, separator);
    if (!after)
    {
        return result::failure(std::move(after.error()));
    }
    return result::success(after->rest, std::pair{name->value, after->value});
}

} // namespace

namespace
{

using TypeRead = ParseResult<ast::type_::Type>;

// `Type name ,` after the type read at the index's position; the type is taken only on success.
ParseResult<ast::control::ForeachIndex> typed_index_after(TypeRead& type)
{
    if (!type)
    {
        // Copies the error and does not move it, because foreach_index_and_value may pass the same
        // `type` on to typed_value_after.
        return result::failure(type.error());
    }
    auto rest = name_then(type->rest, TerminalToken::Comma);
    if (!rest)
    {
        return result::failure(std::move(rest.error()));
    }
    // The type is moved only now that the name and the comma are known to be there, so every
    // failure above leaves it whole for the next try.
    return result::success(
        rest->rest, ast::control::ForeachIndex{std::move(type->value), rest->value.first, rest->value.second}
    );
}

// `Type name in` after the type read at the value's position; committed by the name.
ParseResult<ForeachValue> typed_value_after(TypeRead& type)
{
    if (!type)
    {
        // The copy lets the fatal flag be cleared without changing the caller's result. A bad type
        // alone does not settle that a typed value was meant.
        auto failure = type.error();
        error::set_fatal(failure, false);
        return result::failure(std::move(failure));
    }
    auto name = identifier::identifier(type->rest);
    if (!name)
    {
        return result::failure(std::move(name.error()));
    }
    // After a type and a name only `in` fits, so its absence is made definite. This is why the
    // index has to be tried before the value: `T k,` would fail for good at the comma here.
    auto in = result::definite(terminal::terminal(name->rest, TerminalToken::In));
    if (!in)
    {
        return result::failure(std::move(in.error()));
    }
    return result::success(in->rest, ForeachValue{std::move(type->value), name->value, in->value});
}

ParseResult<ast::control::ForeachIndex> untyped_index(const TokenList& list)
{
    return result::map_val(
        name_then(list, TerminalToken::Comma),
        [](auto parts) {
            return ast::control::ForeachIndex{std::nullopt, parts.first, parts.second};
        }
    );
}

ParseResult<ForeachValue> untyped_value(const TokenList& list)
{
    return result::map_val(
        name_then(list, TerminalToken::In),
        [](auto parts) {
            return ForeachValue{std::nullopt, parts.first, parts.second};
        }
    );
}

} // namespace

ParseResult<ast::control::ForeachIndex> foreach_index(const TokenList& list)
{
    // The untyped form needs just two tokens, so it is tried before a type is parsed. `k,` matches
    // at once, while `T k,` fails at `k` and is read again from `T` by the typed form.
    return result::or_try(untyped_index(list), [&] { return typed_foreach_index(list); });
}

ParseResult<ast::control::ForeachIndex> typed_foreach_index(const TokenList& list)
{
    auto type = type_::type_(list);
    // Held in a named variable because typed_index_after takes a reference and moves the type out
    // of it.
    return typed_index_after(type);
}

ParseResult<ForeachValue> foreach_value(const TokenList& list)
{
    // Same order as for the index: `v in` matches untyped, `T v in` fails at `v` and falls to the
    // typed form.
    return result::or_try(untyped_value(list), [&] { return typed_foreach_value(list); });
}

ParseResult<ForeachValue> typed_foreach_value(const TokenList& list)
{
    auto type = type_::type_(list);
    return typed_value_after(type);
}

// The index stands beside the result and not inside it, since having none is no failure. For `T v
// in t`, untyped_index stops at `v`, the typed index reads `T v` but finds no comma, untyped_value
// stops at `v` again, and the typed value reuses `T`.
std::pair<std::optional<ast::control::ForeachIndex>, ParseResult<ForeachValue>> foreach_index_and_value(
    const TokenList& list
)
{
    // Without an index, the typed index and the typed value begin with the same type: it is read once, so that
    // nested headers are not read twice at every level.
    std::optional<TypeRead> type_at_start;
    // Reads the type at the first call and returns the same object afterwards. A header such as
    // `k, v in t` matches the untyped index and never reads it.
    auto type_at = [&]() -> TypeRead&
    {
        if (!type_at_start)
        {
            type_at_start.emplace(type_::type_(list));
        }
        return *type_at_start;
    };
    auto index = result::or_try(untyped_index(list), [&] { return typed_index_after(type_at()); });
    if (index)
    {
        // The value after a comma has its own type at another place, so foreach_value reads
        // afresh. type_at_start belongs to `list` and would be wrong here.
        return {std::move(index->value), foreach_value(index->rest)};
    }
    // The optional index has no room for an error, so a fatal one is returned as the failure of
    // the value.
    if (index.error().is_fatal)
    {
        return {std::nullopt, result::failure(std::move(index.error()))};
    }
    // The stored type is still whole at this point: typed_index_after moves it only on success,
    // and that case has already returned.
    return {std::nullopt, result::or_try(untyped_value(list), [&] { return typed_value_after(type_at()); })};
}

} // namespace ostrel::parser::control
