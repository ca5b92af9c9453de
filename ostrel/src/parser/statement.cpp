/*
 * Parses statements and decides where each one ends. `statement` and `inner_statement` both go
 * through `statement_type`, which guards nesting and then picks a form: a typed definition if the
 * first tokens allow one, else the form named by the first token, else an expression. Errors are
 * either fatal, which stops the search and keeps the message, or not, which lets the next form
 * start again from the same token. `statement` also insists on a proper end after what was read,
 * while `inner_statement` takes a `;` if there is one and leaves the rest to its caller.
 */
#include "ostrel/parser/statement.hpp"

#include "optional_token.hpp"
#include "ostrel/ast/ast.hpp"
#include "ostrel/parser/combinator.hpp"
#include "ostrel/parser/expression.hpp"
#include "ostrel/parser/memo.hpp"
#include "ostrel/parser/nesting.hpp"
#include "ostrel/parser/terminal.hpp"
#include "ostrel/parser/type.hpp"

#include <array>
#include <memory>
#include <utility>

namespace ostrel::parser::statement
{

namespace
{

using ast_statement::Statement;
using ast_statement::StatementType;
using context::ContextType;
using error::ParseErrorKind;
using result::ParseResult;
using token::TerminalToken;

// A statement without `;` stands when its list ends, its last token ends a line or is `}`, or the
// end-of-input token follows.
bool stands_alone(const TokenList& after)
{
    // Has to come first: the last line dereferences the next token, which an ended list does not
    // have.
    if (after.is_ended())
    {
        return true;
    }
    if (after.index > 0)
    {
        // The token just consumed, one before the current index; the check above keeps that from
        // wrapping at zero.
        const auto& last = after.tokens[after.index - 1].token;
        if (last.new_line() || token::is_terminal(last, TerminalToken::CloseBrace))
        {
            return true;
        }
    }
    return (after.next()->token.kind() == ostrel::token::TokenKind::Empty);
}

// The statement kind is built in place: it is large, and every statement passes here.
template <class T> ParseResult<StatementType> as_statement_type(ParseResult<T>&& read)
{
    if (!read)
    {
        return result::failure(std::move(read.error()));
    }
    return result::success_made<StatementType>(read->rest, [&] { return StatementType(std::move(read->value)); });
}

// Wraps a parser with its own result type in a function with one common signature, so that parsers
// of different statements can share a table.
template <auto parser> ParseResult<StatementType> statement_form(const TokenList& list)
{
    return as_statement_type(parser(list));
}

using StatementForm = ParseResult<StatementType> (*)(const TokenList&);

// Pairs a first token with the form it selects. A keyword should appear in one row only, because
// the lookup array keeps the last one written.
struct KeywordForm
{
    TerminalToken keyword;
    StatementForm parse;
};

// The statements recognised by their first token, in the order they are tried.
constexpr std::array keyword_forms{
    KeywordForm{TerminalToken::OpenBrace, statement_form<block_statement>},
    KeywordForm{TerminalToken::If, statement_form<if_statement>},
    KeywordForm{TerminalToken::While, statement_form<while_statement>},
    KeywordForm{TerminalToken::Do, statement_form<do_while_statement>},
    KeywordForm{TerminalToken::Switch, statement_form<switch_statement>},
    KeywordForm{TerminalToken::For, statement_form<for_statement>},
    KeywordForm{TerminalToken::Foreach, statement_form<foreach_statement>},
    KeywordForm{TerminalToken::Try, statement_form<try_catch_statement>},
    KeywordForm{TerminalToken::Break, statement_form<break_statement>},
    KeywordForm{TerminalToken::Continue, statement_form<continue_statement>},
    KeywordForm{TerminalToken::Return, statement_form<return_statement>},
    KeywordForm{TerminalToken::Yield, statement_form<yield_statement>},
    KeywordForm{TerminalToken::Throw, statement_form<throw_statement>},
    KeywordForm{TerminalToken::Const, statement_form<const_definition_statement>},
    KeywordForm{TerminalToken::Class, statement_form<class_definition_statement>},
    KeywordForm{TerminalToken::Enum, statement_form<enum_definition_statement>},
    KeywordForm{TerminalToken::Function, statement_form<void_function_definition_statement>},
    KeywordForm{TerminalToken::Struct, statement_form<struct_definition_statement>},
    KeywordForm{TerminalToken::Typedef, statement_form<type_definition_statement>},
    KeywordForm{TerminalToken::Thread, statement_form<thread_statement>},
    KeywordForm{TerminalToken::DelayThread, statement_form<delay_thread_statement>},
    KeywordForm{TerminalToken::WaitThread, statement_form<wait_thread_statement>},
    KeywordForm{TerminalToken::WaitThreadSolo, statement_form<wait_thread_solo_statement>},
    KeywordForm{TerminalToken::Wait, statement_form<wait_statement>},
    KeywordForm{TerminalToken::Global, statement_form<global_statement>},
    KeywordForm{TerminalToken::GlobalizeAllFunctions, statement_form<globalize_all_functions_statement>},
    KeywordForm{TerminalToken::Untyped, statement_form<untyped_statement>},
};

// The form each first token names, or null.
constexpr auto form_by_terminal = []
{
    // Value-initialised to null, which means that the terminal names no form and the statement is
    // read as an expression.
    std::array<StatementForm, token::terminal_count> forms{};
    for (const auto& form : keyword_forms)
    {
        forms[static_cast<std::size_t>(form.keyword)] = form.parse;
    }
    return forms;
}();

// Every form but the first token's one fails at that token without committing, so only the form
// that the first token names is tried before the expression statement. Only `read` is returned, so that the large
// result is built in the caller's and not moved.
ParseResult<StatementType> keyword_statement(const TokenList& start)
{
    const auto* next = start.next();
    const auto terminal = next != nullptr ? next->token.terminal() : std::nullopt;
    // Null in three cases: the list has ended, the token is not a terminal, or the terminal names
    // no form.
    const auto form = terminal ? form_by_terminal[static_cast<std::size_t>(*terminal)] : nullptr;
    auto read = form != nullptr ? form(start) : statement_form<expression_statement>(start);
    // A form that failed without a fatal error has not claimed its first token, which may still
    // begin an expression. A fatal error is kept, because the form had already been recognised.
    if (form != nullptr && !read && !read.error().is_fatal)
    {
        read = statement_form<expression_statement>(start);
    }
    return read;
}

// The definition after a type read from `start`: a function definition or a variable definition. Only `read` is
// returned, as above.
ParseResult<StatementType> typed_definition(const TokenList& start, const TokenList& after, ast::type_::Type&& type)
{
    // One test picks both the parser and the context for its errors, so the two cannot disagree.
    const bool is_function = token_list::next_is(after, TerminalToken::Function);
    auto read = is_function ? as_statement_type(typed_function_definition_statement(after, std::move(type)))
                            : as_statement_type(typed_var_definition_statement(after, std::move(type)));
    if (!read)
    {
        // The context begins at `start`, so it takes in the type as well as what follows it.
        result::add_context_from(
            read.error(), is_function ? ContextType::FunctionDefinition : ContextType::VarDefinition, start
        );
    }
    return read;
}

// A type, then a function definition on the same line or a variable definition.
ParseResult<StatementType> typed_statement(const TokenList& start)
{
    // Tokens that look like a type may turn out to be an expression, so a failure inside the type
    // must not be final.
    auto type = result::not_definite(type_::type_(start));
    if (!type)
    {
        return result::failure(std::move(type.error()));
    }
    const auto& after = type->rest;
    // A type on one line and `function` on the next do not form one definition. Failing here
    // leaves the first line to be read as a statement of its own.
    if (token_list::next_is(after, TerminalToken::Function) && token_list::previous_ends_line(after))
    {
        return result::failure(result::illegal_line_break(after));
    }
    return typed_definition(start, after, std::move(type->value));
}

// A typed definition begins with a type: a name or `local` followed by a modifier, a name or `function`, or
// `functionref` or `struct`. Anything else fails the typed stage without committing, so it is not tried.
bool may_begin_typed_definition(const TokenList& start)
{
    if (start.is_ended())
    {
        return false;
    }
    const auto& first = start.next()->token.ty();
    // These two are enough by themselves, with no look at a second token.
    if (token::is_terminal(first, TerminalToken::FunctionRef) || token::is_terminal(first, TerminalToken::Struct))
    {
        return true;
    }
    // A first token such as a number or an operator cannot begin a type here, which settles most
    // expressions that do not start with a name.
    if (!std::holds_alternative<token::IdentifierToken>(first) && !token::is_terminal(first, TerminalToken::Local))
    {
        return false;
    }
    const auto after = start.advanced(1);
    if (after.is_ended())
    {
        return false;
    }
    const auto& second = after.next()->token.ty();
    // This is a filter, not a decision: `a[0] = 1` and `a < b` also get through, and the typed
    // stage then turns them down. A name followed by `=`, `.` or `(` is stopped here and goes
    // straight to the other forms.
    return std::holds_alternative<token::IdentifierToken>(second) ||
           token::is_terminal(second, TerminalToken::Function) ||
           token::is_terminal(second, TerminalToken::OpenSquare) || token::is_terminal(second, TerminalToken::Less) ||
           token::is_terminal(second, TerminalToken::FunctionRef) ||
           token::is_terminal(second, TerminalToken::BitwiseAnd) || token::is_terminal(second, TerminalToken::OrNull);
}

// A typed definition, or else the form the first token names. A failed typed stage is read again that way;
// remembering the failures that got past the first tokens keeps nested bodies from being read twice at every level.
ParseResult<StatementType> typed_or_keyword_statement(const TokenList& start)
{
    auto read = typed_statement(start);
    if (!read && !read.error().is_fatal)
    {
        // Only failures that cost some reading are stored. With a start at 10, an error at 11 or
        // 12 is cheap to find again and is skipped, while one at 13 or later is recorded.
        if (read.error().token_index > start.index + 2)
        {
            // Recorded before the next read replaces `read`, and with it the error index just
            // tested.
            memo::record_failure(start, memo::Attempt::TypedStatement);
        }
        read = keyword_statement(start);
    }
    return read;
}

// Any statement but the empty one, its failure named by the statement context. Only `read` is returned, as above.
ParseResult<StatementType> non_empty_statement_type(const TokenList& start)
{
    // What `or_try`, `with_context_from` and `or_error` would do, without moving the large result through each:
    // this runs for every statement.
    auto read = may_begin_typed_definition(start) && !memo::failed_before(start, memo::Attempt::TypedStatement)
                    ? typed_or_keyword_statement(start)
                    : keyword_statement(start);
    if (!read)
    {
        // A fatal error keeps its own message and gains the statement context. Any other error
        // means that no form recognised these tokens, so it gives way to a plain one at the start
        // of the statement.
        result::add_context_from(read.error(), ContextType::Statement, start);
        if (!read.error().is_fatal)
        {
            read = result::failure(terminal::error(start, ParseErrorKind::ExpectedStatement));
        }
    }
    return read;
}

// Handles the two empty cases before the real forms. It is reached through `statement_type`, which
// adds the nesting guard.
ParseResult<StatementType> statement_type_at(const TokenList& start)
{
    if (token_list::next_is(start, TerminalToken::Semicolon))
    {
        // The `;` is seen but not consumed: the returned list is still at it, so that the caller
        // can take it as the statement's end.
        return result::success(start, StatementType(ast_statement::EmptyStatement{}));
    }
    if (auto end = terminal::empty(start))
    {
        // Unlike the `;` above, the end-of-input token is consumed, and the empty statement keeps
        // it.
        return result::success(end->rest, StatementType(ast_statement::EmptyStatement{end->value}));
    }
    return non_empty_statement_type(start);
}

// `keyword` alone.
template <class Record> ParseResult<Record> keyword_only(const TokenList& list, TerminalToken keyword)
{
    // There is nothing after the keyword that could fail, so neither a commitment nor a context is
    // needed.
    return result::map_val(terminal::terminal(list, keyword), [](const token::Token* token) { return Record{token}; });
}

// `keyword expression`: everything after the keyword is fatal and named by `type`.
template <class Record>
ParseResult<Record> keyword_with_value(const TokenList& list, TerminalToken keyword, ContextType type)
{
    // A missing keyword leaves other forms open; once it is there, the value is required.
    auto read = result::determines(
        terminal::terminal(list, keyword),
        [](const TokenList& rest, const token::Token* token)
        {
            return result::map_val(
                expression::expression(rest, 0),
                [token](auto value) {
                    return Record{token, std::move(value)};
                }
            );
        }
    );
    return result::with_context_from(std::move(read), type, list);
}

// `keyword expression?`, with no value when the keyword ends its line.
template <class Record>
ParseResult<Record> keyword_with_optional_value(const TokenList& list, TerminalToken keyword, ContextType type)
{
    auto read = result::determines(
        terminal::terminal(list, keyword),
        [](const TokenList& rest, const token::Token* token) -> ParseResult<Record>
        {
            // Checked before any expression is read: with `return` on one line and `x` on the
            // next, `x` becomes a separate statement instead of the returned value.
            if (token_list::previous_ends_line(rest))
            {
                return result::success(rest, Record{token, nullptr});
            }
            // An expression that fails without committing, as in `return;`, means that there is no
            // value, and reading goes on from `rest`. A fatal error inside a value that had
            // clearly begun is still passed on.
            auto value = result::maybe(expression::expression(rest, 0), rest);
            if (!value)
            {
                return result::failure(std::move(value.error()));
            }
            // Turns the optional owning pointer into a plain one, so that a missing value is null,
            // as in the branch above.
            auto owned = value->value ? std::move(*value->value) : nullptr;
            return result::success(value->rest, Record{token, std::move(owned)});
        }
    );
    return result::with_context_from(std::move(read), type, list);
}

} // namespace

// Reads a statement in a sequence, where the next statement must be clearly separated from it: by
// a `;`, a line end, a closing `}` or the end of the input.
ParseResult<Statement> statement(const TokenList& list)
{
    // A lone `;` is a complete statement, and `inner_statement` already builds it. Handling it
    // here avoids the search through the other forms.
    if (token_list::next_is(list, TerminalToken::Semicolon))
    {
        return inner_statement(list);
    }
    auto read = statement_type(list);
    if (!read)
    {
        return result::failure(std::move(read.error()));
    }
    const auto& after = read->rest;
    // An explicit `;` settles the end, so the line-end rules are not consulted. A `;` on the
    // following line is taken as well, because line breaks are not checked here.
    if (const auto semicolon = optional_token::read(after, TerminalToken::Semicolon); semicolon.value != nullptr)
    {
        return result::success_made<Statement>(
            semicolon.rest,
            [&] {
                return Statement{std::move(read->value), semicolon.value};
            }
        );
    }
    // Two statements on one line with nothing between them, such as `a b`, end up here.
    if (!stands_alone(after))
    {
        auto failure = terminal::error_before(after, {ParseErrorKind::ExpectedEndOfStatement});
        // The range reaches one past the token that should not be there: a statement from 4 with
        // its next token at 7 gives {4, 8}. That token exists, since an ended list stands alone.
        error::with_context(failure, ContextType::Statement, {list.index, after.index + 1}, false);
        return result::failure(std::move(failure));
    }
    // No `;` was written, which the null pointer records.
    return result::success_made<Statement>(after, [&] { return Statement{std::move(read->value), nullptr}; });
}

// Reads a statement without checking how it ends. A missing `;` is no error here, so a caller that
// needs a separator has to check for it.
ParseResult<Statement> inner_statement(const TokenList& list)
{
    if (const auto semicolon = optional_token::read(list, TerminalToken::Semicolon); semicolon.value != nullptr)
    {
        // The `;` is stored as the statement's terminator, and the empty statement itself holds no
        // token.
        return result::success(semicolon.rest, Statement{ast_statement::EmptyStatement{}, semicolon.value});
    }
    auto read = statement_type(list);
    if (!read)
    {
        return result::failure(std::move(read.error()));
    }
    const auto semicolon = optional_token::read(read->rest, TerminalToken::Semicolon);
    return result::success_made<Statement>(
        semicolon.rest,
        [&] {
            return Statement{std::move(read->value), semicolon.value};
        }
    );
}

// `statement` and `inner_statement` both read through here, so the nesting guard covers bodies
// inside other statements too. Calling `statement_type_at` directly would bypass it.
ParseResult<StatementType> statement_type(const TokenList& list)
{
    return nesting::nested(list, statement_type_at);
}

ParseResult<ast_statement::BreakStatement> break_statement(const TokenList& list)
{
    return keyword_only<ast_statement::BreakStatement>(list, TerminalToken::Break);
}

ParseResult<ast_statement::ContinueStatement> continue_statement(const TokenList& list)
{
    return keyword_only<ast_statement::ContinueStatement>(list, TerminalToken::Continue);
}

ParseResult<ast_statement::GlobalizeAllFunctionsStatement> globalize_all_functions_statement(const TokenList& list)
{
    return keyword_only<ast_statement::GlobalizeAllFunctionsStatement>(list, TerminalToken::GlobalizeAllFunctions);
}

ParseResult<ast_statement::UntypedStatement> untyped_statement(const TokenList& list)
{
    return keyword_only<ast_statement::UntypedStatement>(list, TerminalToken::Untyped);
}

// The value is optional and has to start on the keyword's line.
ParseResult<ast_statement::ReturnStatement> return_statement(const TokenList& list)
{
    return keyword_with_optional_value<ast_statement::ReturnStatement>(
        list, TerminalToken::Return, ContextType::ReturnStatement
    );
}

ParseResult<ast_statement::YieldStatement> yield_statement(const TokenList& list)
{
    return keyword_with_optional_value<ast_statement::YieldStatement>(
        list, TerminalToken::Yield, ContextType::YieldStatement
    );
}

// Unlike `return`, a value is required, and it may start on the next line because no line end is
// checked.
ParseResult<ast_statement::ThrowStatement> throw_statement(const TokenList& list)
{
    return keyword_with_value<ast_statement::ThrowStatement>(list, TerminalToken::Throw, ContextType::ThrowStatement);
}

ParseResult<ast_statement::ThreadStatement> thread_statement(const TokenList& list)
{
    return keyword_with_value<ast_statement::ThreadStatement>(
        list, TerminalToken::Thread, ContextType::ThreadStatement
    );
}

ParseResult<ast_statement::WaitThreadStatement> wait_thread_statement(const TokenList& list)
{
    return keyword_with_value<ast_statement::WaitThreadStatement>(
        list, TerminalToken::WaitThread, ContextType::WaitThreadStatement
    );
}

ParseResult<ast_statement::WaitThreadSoloStatement> wait_thread_solo_statement(const TokenList& list)
{
    return keyword_with_value<ast_statement::WaitThreadSoloStatement>(
        list, TerminalToken::WaitThreadSolo, ContextType::WaitThreadSoloStatement
    );
}

ParseResult<ast_statement::WaitStatement> wait_statement(const TokenList& list)
{
    return keyword_with_value<ast_statement::WaitStatement>(list, TerminalToken::Wait, ContextType::WaitStatement);
}

// Written out instead of using `keyword_with_value`, because a bracketed duration stands between
// the keyword and the value.
ParseResult<ast_statement::DelayThreadStatement> delay_thread_statement(const TokenList& list)
{
    auto read = result::determines(
        terminal::terminal(list, TerminalToken::DelayThread),
        [](const TokenList& rest, const token::Token* keyword) -> ParseResult<ast_statement::DelayThreadStatement>
        {
            // Runs after the keyword has committed, so a missing bracket or a bad duration is
            // final and no other form is tried.
            auto duration = combinator::opens(
                terminal::terminal(rest, TerminalToken::OpenBracket),
                ContextType::Span,
                [](const TokenList& inside) { return expression::expression(inside, 0); },
                TerminalToken::CloseBracket
            );
            if (!duration)
            {
                return result::failure(std::move(duration.error()));
            }
            // Continues after the closing bracket; the value is as mandatory as the duration.
            auto value = expression::expression(duration->rest, 0);
            if (!value)
            {
                return result::failure(std::move(value.error()));
            }
            return result::success(
                value->rest,
                ast_statement::DelayThreadStatement{
                    keyword,
                    duration->value.open,
                    std::move(duration->value.value),
                    duration->value.close,
                    std::move(value->value),
                }
            );
        }
    );
    return result::with_context_from(std::move(read), ContextType::DelayThreadStatement, list);
}

// The last resort of `keyword_statement`, used when the first token names no form or when its form
// failed without a fatal error.
ParseResult<ast_statement::ExpressionStatement> expression_statement(const TokenList& list)
{
    // The context is added while the error still spans just the expression; the statement context
    // comes later, in `non_empty_statement_type`.
    auto read = result::with_context_from(expression::expression(list, 0), ContextType::Expression, list);
    return result::map_val(
        std::move(read), [](auto value) { return ast_statement::ExpressionStatement{std::move(value)}; }
    );
}

} // namespace ostrel::parser::statement
