/*
 * Prints control statements as a head and its bodies, passing the Writer on by move and stopping
 * with nullopt at the first failure. A body that a keyword follows, as before `else`, `while` or
 * `catch`, goes through statement_body, which deals with the body's own `;`. A body that ends the
 * statement goes through statement_type_body with end_semicolon, the token to print should that
 * body be empty. In a `switch`, comment lines before a later label or the closing `}` are printed
 * by the case before them, so that label or brace must print without them.
 */
#include "control.hpp"

#include "ostrel/ast/ast.hpp"
#include "vorlen_lib/combinators/base.hpp"
#include "vorlen_lib/combinators/writer.hpp"
#include "vorlen_lib/comment.hpp"
#include "vorlen_lib/expression.hpp"
#include "vorlen_lib/expression/layout.hpp"
#include "vorlen_lib/statement.hpp"
#include "vorlen_lib/statement/separator.hpp"
#include "vorlen_lib/token.hpp"
#include "vorlen_lib/type_format.hpp"

#include <algorithm>
#include <span>
#include <variant>

namespace vorlen_lib::statement::control
{

namespace
{

using combinators::base::alt;
using combinators::base::tuple;
using combinators::writer::empty_line;
using combinators::writer::flat_mode;
using combinators::writer::indented;
using combinators::writer::single_line;
using combinators::writer::space;
using expression::layout::bracket_space;
using ostrel::token::TokenLine;
using token::token;

// A head condition on the rest of the line, else on lines of its own one level deeper with `)` back at the head's
// level.
auto condition(const ostrel::ast::expression::Expression& value)
{
    // bracket_space belongs to the first layout alone, since in the second the brackets and the
    // expression stand on different lines.
    return alt(
        single_line(tuple(bracket_space(), expression::expression(value), bracket_space())),
        tuple(indented(tuple(empty_line, flat_mode(expression::expression(value)))), empty_line)
    );
}

// A line without comments is a blank line and doesn't count.
bool has_comment_line(std::span<const TokenLine> lines)
{
    for (const TokenLine& line : lines)
    {
        if (!line.comments.empty())
        {
            return true;
        }
    }
    return false;
}

const Token& label_token(const ostrel::ast::control::SwitchCase& item)
{
    return std::visit(
        [](const auto& condition_) -> const Token&
        {
            if constexpr (std::is_same_v<std::decay_t<decltype(condition_)>, ostrel::ast::control::CaseCondition>)
            {
                return *condition_.case_token;
            }
            else
            {
                return *condition_.default_token;
            }
        },
        item.condition
    );
}

// Looks at comments before the token on its line and at those that end the line. Comment lines
// above it aren't counted; prints_lines asks for them separately.
bool has_comments(const Token& t)
{
    return !t.comments().empty() || (t.new_line() && !t.new_line()->comments.empty());
}

// A comment before the token on its line leaves that line when printed (a block comment over lines).
bool has_comment_leaving_line(const Token& t)
{
    return std::ranges::any_of(t.comments(), comment::moves_to_own_line);
}

// Whether a case body prints a line: lone `;` statements vanish, but the comments of one that begins a line, and
// those that leave their line, keep a line of their own, which the next label reads as its comment lines the next
// time.
bool prints_lines(const Writer& w, const std::vector<ast::Statement>& body)
{
    // The `;`s seen so far began a line, which the comments of those after them on it then keep.
    bool on_own_line = false;
    for (const ast::Statement& statement : body)
    {
        const auto* empty = std::get_if<ast::EmptyStatement>(&statement.ty);
        if (empty == nullptr || empty->token != nullptr)
        {
            return true;
        }
        const Token* semicolon = statement.semicolon_token;
        if (semicolon == nullptr)
        {
            continue;
        }
        // Once set it stays set: on a line `; ; // note` the first `;` turns it on without having
        // comments, and the second, which has one, then gives true. In `case 1: ; // note` the `;`
        // begins no line, so the result is false.
        on_own_line = on_own_line || !semicolon->before_lines().empty() || token::begins_source_line(w, *semicolon);
        if (has_comment_line(semicolon->before_lines()) || (has_comments(*semicolon) && on_own_line) ||
            has_comment_leaving_line(*semicolon))
        {
            return true;
        }
    }
    return false;
}

// Prints one case from its label to the lines before the next label. Cases must go in order from
// 0, since each prints comment lines that the next one leaves out.
std::optional<Writer> switch_case(Writer w, const ast::SwitchStatement& statement, std::size_t index)
{
    const ostrel::ast::control::SwitchCase& item = statement.cases[index];
    const Token& label = label_token(item);
    std::optional<Writer> current = empty_line(std::move(w));
    // A blank line separates the cases once something has printed below the previous label. Bare
    // labels such as `case 1:` and `case 2:` in a row stay together.
    if (current && index > 0 &&
        (prints_lines(*current, statement.cases[index - 1].body) || has_comment_line(label.before_lines())))
    {
        current = combinators::writer::new_line(std::move(*current));
    }
    if (!current)
    {
        return std::nullopt;
    }
    // The first label prints the lines before it itself; for a later one the previous case has
    // done so through trailing_lines.
    current =
        index == 0 ? token(label)(std::move(*current)) : token::token_without_before_lines(label)(std::move(*current));
    if (current)
    {
        if (const auto* case_ = std::get_if<ostrel::ast::control::CaseCondition>(&item.condition))
        {
            current = tuple(space, expression::expression(*case_->value))(std::move(*current));
        }
    }
    if (!current)
    {
        return std::nullopt;
    }
    // The last case takes the lines before the closing `}`, as there is no next label.
    const Token& next_label =
        index + 1 < statement.cases.size() ? label_token(statement.cases[index + 1]) : *statement.close_brace_token;
    const std::span<const TokenLine> trailing_lines = next_label.before_lines();
    // Body and trailing lines share one indent, so a comment above the next label prints at the
    // level of this body.
    return tuple(
        token(*item.colon_token),
        indented(tuple(enclosed_statement_list(item.body), token::token_before_lines_only(trailing_lines)))
    )(std::move(*current));
}

} // namespace

// Prints a body that a keyword follows. A block ends at its `}` without starting a new line, so
// callers put empty_line before the keyword.
std::optional<Writer> statement_body(Writer w, const ast::Statement& body)
{
    if (const auto* block = std::get_if<ast::BlockStatement>(&body.ty))
    {
        std::optional<Writer> written = tuple(empty_line, block_statement(*block))(std::move(w));
        if (!written || body.semicolon_token == nullptr)
        {
            return written;
        }
        // The token after the body (`else`, `while`, `catch`) drops the blank lines before it, and so the `;`'s.
        Token semicolon = *body.semicolon_token;
        // Filters a copy of the token, so the tree keeps its blank lines: of a blank, a comment
        // and a blank line, the comment line is left.
        ostrel::thin_vector::ThinVector<TokenLine> comment_lines;
        for (const TokenLine& line : semicolon.before_lines())
        {
            if (!line.comments.empty())
            {
                comment_lines.push_back(line);
            }
        }
        semicolon.set_before_lines(std::move(comment_lines));
        return token::discard_token(semicolon)(std::move(*written));
    }
    const auto* empty = std::get_if<ast::EmptyStatement>(&body.ty);
    // A lone `;` is the whole body here and must print, since the head would otherwise take what
    // follows as its body.
    if (empty != nullptr && empty->token == nullptr && body.semicolon_token != nullptr)
    {
        return tuple(indented(tuple(empty_line, token(*body.semicolon_token))), empty_line)(std::move(w));
    }
    // `statement` is used rather than statement_type because it also deals with the body's own `;`
    // and its comments.
    return tuple(indented(tuple(empty_line, statement(body))), empty_line)(std::move(w));
}

std::optional<Writer> if_statement(Writer w, const ast::IfStatement& statement, const Token* end_semicolon)
{
    std::optional<Writer> head = tuple(
        token(*statement.if_token),
        space,
        token(*statement.open_token),
        condition(*statement.condition),
        token(*statement.close_token)
    )(std::move(w));
    if (!head)
    {
        return std::nullopt;
    }
    // Without `else` this body ends the statement, so end_semicolon goes to it; with `else` it
    // goes to the last branch instead.
    if (const auto* no_else = std::get_if<ostrel::ast::control::NoElse>(&statement.ty))
    {
        return statement_type_body(*no_else->body, end_semicolon)(std::move(*head));
    }
    const auto& branches = std::get<ostrel::ast::control::Else>(statement.ty);
    std::optional<Writer> current = statement_body(std::move(*head), *branches.body);
    if (!current)
    {
        return std::nullopt;
    }
    current = tuple(empty_line, token::token_ignoring_blank_lines(*branches.else_token))(std::move(*current));
    if (!current)
    {
        return std::nullopt;
    }
    // An `else if` stays on the line and at the level of its `else`. In `if (a) x; else if (b);`
    // the recursion carries end_semicolon past the first `if`, and it prints under the second.
    if (const auto* else_if = std::get_if<ast::IfStatement>(branches.else_body.get()))
    {
        current = space(std::move(*current));
        return if_statement(std::move(*current), *else_if, end_semicolon);
    }
    return statement_type_body(*branches.else_body, end_semicolon)(std::move(*current));
}

std::optional<Writer> while_statement(Writer w, const ast::WhileStatement& statement, const Token* end_semicolon)
{
    // For `while (x);` end_semicolon is that `;` and prints on the next line, one level in.
    return tuple(
        token(*statement.while_token),
        space,
        token(*statement.open_token),
        condition(*statement.condition),
        token(*statement.close_token),
        statement_type_body(*statement.body, end_semicolon)
    )(std::move(w));
}

// Takes no end_semicolon, since the statement ends with `)` and not with a body. The condition has
// no second layout here, so its failure goes to the caller.
std::optional<Writer> do_while_statement(Writer w, const ast::DoWhileStatement& statement)
{
    std::optional<Writer> body = token(*statement.do_token)(std::move(w));
    if (body)
    {
        body = statement_body(std::move(*body), *statement.body);
    }
    if (!body)
    {
        return std::nullopt;
    }
    return tuple(
        empty_line,
        token(*statement.while_token),
        space,
        token(*statement.open_token),
        bracket_space(),
        expression::expression(*statement.condition),
        bracket_space(),
        token(*statement.close_token)
    )(std::move(*body));
}

std::optional<Writer> for_statement(Writer w, const ast::ForStatement& statement, const Token* end_semicolon)
{
    std::optional<Writer> current =
        tuple(token(*statement.for_token), space, token(*statement.open_token), bracket_space())(std::move(w));
    // The three clauses are optional but both `;` tokens are required, so `for (;;)` passes with
    // all three skipped. The initializer is either a definition or an expression, and neither
    // prints the `;` after it.
    if (current && statement.initializer)
    {
        current = std::visit(
            [&current](const auto& initializer) -> std::optional<Writer>
            {
                if constexpr (std::is_same_v<
                                  std::decay_t<decltype(initializer)>,
                                  ostrel::ast::variable::VarDefinitionStatement>)
                {
                    return var_definition_statement(initializer)(std::move(*current));
                }
                else
                {
                    return expression::expression(*initializer)(std::move(*current));
                }
            },
            *statement.initializer
        );
    }
    if (current)
    {
        current = tuple(token(*statement.first_semicolon_token), space)(std::move(*current));
    }
    if (current && statement.condition)
    {
        current = expression::expression(*statement.condition)(std::move(*current));
    }
    if (current)
    {
        current = tuple(token(*statement.second_semicolon_token), space)(std::move(*current));
    }
    if (current && statement.increment)
    {
        current = expression::expression(*statement.increment)(std::move(*current));
    }
    if (!current)
    {
        return std::nullopt;
    }
    return tuple(bracket_space(), token(*statement.close_token), statement_type_body(*statement.body, end_semicolon))(
        std::move(*current)
    );
}

std::optional<Writer> foreach_statement(Writer w, const ast::ForeachStatement& statement, const Token* end_semicolon)
{
    std::optional<Writer> current =
        tuple(token(*statement.foreach_token), space, token(*statement.open_token), bracket_space())(std::move(w));
    // In `foreach (int i, string s in list)` the index part is `int i,` and the value part `string
    // s`. Each type may be missing on its own, and so may the whole index, as in `foreach (s in
    // list)`.
    if (current && statement.index)
    {
        if (statement.index->type_)
        {
            current = tuple(type_format::type_format(*statement.index->type_), space)(std::move(*current));
        }
        if (current)
        {
            current = tuple(token(*statement.index->name.token), token(*statement.index->comma_token), space)(
                std::move(*current)
            );
        }
    }
    if (current && statement.value_type)
    {
        current = tuple(type_format::type_format(*statement.value_type), space)(std::move(*current));
    }
    if (!current)
    {
        return std::nullopt;
    }
    return tuple(
        token(*statement.value_name.token),
        space,
        token(*statement.in_token),
        space,
        expression::expression(*statement.iterable),
        bracket_space(),
        token(*statement.close_token),
        statement_type_body(*statement.body, end_semicolon)
    )(std::move(*current));
}

std::optional<Writer> switch_statement(Writer w, const ast::SwitchStatement& statement)
{
    std::optional<Writer> current = tuple(
        token(*statement.switch_token),
        space,
        token(*statement.open_paren_token),
        bracket_space(),
        expression::expression(*statement.condition),
        bracket_space(),
        token(*statement.close_paren_token),
        empty_line,
        token(*statement.open_brace_token)
    )(std::move(w));
    if (!current)
    {
        return std::nullopt;
    }
    const auto cases = [&statement](Writer inner) -> std::optional<Writer>
    {
        // Without cases no switch_case runs to print the comment lines before `}`, so they are
        // printed here.
        if (statement.cases.empty())
        {
            return token::token_before_lines_only(statement.close_brace_token->before_lines())(std::move(inner));
        }
        for (std::size_t index = 0; index < statement.cases.size(); ++index)
        {
            std::optional<Writer> next = switch_case(std::move(inner), statement, index);
            if (!next)
            {
                return std::nullopt;
            }
            inner = std::move(*next);
        }
        return inner;
    };
    // Labels stand one level in from `switch` and their bodies one more, through the indent in
    // switch_case; `}` is back at the level of `switch`.
    return tuple(indented(cases), empty_line, token::token_without_before_lines(*statement.close_brace_token))(
        std::move(*current)
    );
}

std::optional<Writer> try_catch_statement(Writer w, const ast::TryCatchStatement& statement, const Token* end_semicolon)
{
    std::optional<Writer> body = token(*statement.try_token)(std::move(w));
    if (body)
    {
        // `catch` follows this body, so it deals with its own `;`, while the `catch` body ends the
        // statement and gets end_semicolon.
        body = statement_body(std::move(*body), *statement.body);
    }
    if (!body)
    {
        return std::nullopt;
    }
    return tuple(
        empty_line,
        token(*statement.catch_token),
        space,
        token(*statement.open_token),
        bracket_space(),
        token(*statement.catch_name.token),
        bracket_space(),
        token(*statement.close_token),
        statement_type_body(*statement.catch_body, end_semicolon)
    )(std::move(*body));
}

} // namespace vorlen_lib::statement::control
