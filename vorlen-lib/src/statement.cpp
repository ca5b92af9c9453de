/*
 * Prints statements by handing a Writer from step to step: a step takes it by move and gives back
 * the Writer with more text, or nullopt, which callers pass on. The public functions build rules
 * that hold pointers into the tree, so nothing prints until a rule is called, and the tree must
 * outlive it. Lists go through run_statement_list and single statements through run_statement;
 * both rely on run_statement_type, which picks the printer by kind. Much of the work lies in the
 * fate of a `;`: printed as a separator, printed as an empty body, or dropped while its comments
 * are still dealt with.
 */
#include "vorlen_lib/statement.hpp"

#include "ostrel/ast/ast.hpp"
#include "ostrel/overloaded.hpp"
#include "statement/control.hpp"
#include "vorlen_lib/combinators/base.hpp"
#include "vorlen_lib/combinators/writer.hpp"
#include "vorlen_lib/definition.hpp"
#include "vorlen_lib/expression.hpp"
#include "vorlen_lib/expression/layout.hpp"
#include "vorlen_lib/statement/separator.hpp"
#include "vorlen_lib/token.hpp"
#include "vorlen_lib/type_format.hpp"

#include <variant>

namespace vorlen_lib::statement
{

namespace
{

using combinators::base::tuple;
using combinators::writer::empty_line;
using combinators::writer::indented;
using combinators::writer::space;
using expression::layout::bracket_space;
using ostrel::token::Token;
using token::discard_token;
using token::token;
using writer::Writer;

using ostrel::Overloaded;

// `keyword value`, or the keyword alone when nothing follows it.
std::optional<Writer> keyword_value(Writer w, const Token* keyword, const ostrel::ast::expression::Expression* value)
{
    // Without a value no space follows the keyword, so a bare `return` leaves none at the end of
    // its line. The keyword itself must not be null.
    if (value == nullptr)
    {
        return token(*keyword)(std::move(w));
    }
    return tuple(token(*keyword), space, expression::expression(*value))(std::move(w));
}

// Tells a `;` standing as a statement of its own from an empty statement that carries a token. The
// `;` sits in semicolon_token here, and run_statement_list relies on it being set.
bool is_lone_semicolon(const ast::Statement& statement)
{
    const auto* empty = std::get_if<ast::EmptyStatement>(&statement.ty);
    return empty != nullptr && empty->token == nullptr;
}

// A non-null end_semicolon is the token to print as the innermost empty body: kinds with a
// trailing body hand it down, simple ones append it through kept_semicolon, and kinds such as
// blocks, `switch` and `break` don't look at it. One arm of the visitor runs per call, which is
// why each may move from `w`.
std::optional<Writer> run_statement_type(Writer w, const ast::StatementType& ty, const Token* end_semicolon)
{
    // Kinds that end with something else than a body they print the `;` in print it one level deeper on a line of
    // its own, where that body would stand.
    const auto kept_semicolon = [end_semicolon](std::optional<Writer> written) -> std::optional<Writer>
    {
        if (!written || end_semicolon == nullptr)
        {
            return written;
        }
        return empty_body_end(*end_semicolon)(std::move(*written));
    };
    return std::visit(
        Overloaded{
            [&](const ast::EmptyStatement& s) -> std::optional<Writer>
            {
                // An empty statement with its own token prints that and leaves end_semicolon
                // aside. With neither token the writer comes back unchanged.
                if (s.token != nullptr)
                {
                    return token(*s.token)(std::move(w));
                }
                if (end_semicolon != nullptr)
                {
                    return token(*end_semicolon)(std::move(w));
                }
                return w;
            },
            [&](const ast::BlockStatement& s) { return block_statement(s)(std::move(w)); },
            [&](const ast::IfStatement& s) { return control::if_statement(std::move(w), s, end_semicolon); },
            [&](const ast::WhileStatement& s) { return control::while_statement(std::move(w), s, end_semicolon); },
            [&](const ast::DoWhileStatement& s) { return control::do_while_statement(std::move(w), s); },
            [&](const ast::SwitchStatement& s) { return control::switch_statement(std::move(w), s); },
            [&](const ast::ForStatement& s) { return control::for_statement(std::move(w), s, end_semicolon); },
            [&](const ast::ForeachStatement& s) { return control::foreach_statement(std::move(w), s, end_semicolon); },
            [&](const ast::BreakStatement& s) { return token(*s.break_token)(std::move(w)); },
            [&](const ast::ContinueStatement& s) { return token(*s.continue_token)(std::move(w)); },
            [&](const ast::ReturnStatement& s)
            { return kept_semicolon(keyword_value(std::move(w), s.return_token, s.value.get())); },
            [&](const ast::YieldStatement& s)
            { return kept_semicolon(keyword_value(std::move(w), s.yield_token, s.value.get())); },
            [&](const ast::VarDefinitionStatement& s)
            { return kept_semicolon(var_definition_statement(s)(std::move(w))); },
            [&](const ast::ConstructorDefinitionStatement& s)
            { return definition::constructor_definition_statement(s, end_semicolon)(std::move(w)); },
            [&](const ast::FunctionDefinitionStatement& s)
            { return definition::function_definition_statement(s, end_semicolon)(std::move(w)); },
            [&](const ast::ClassDefinitionStatement& s)
            { return definition::class_definition_statement(s)(std::move(w)); },
            [&](const ast::TryCatchStatement& s)
            { return control::try_catch_statement(std::move(w), s, end_semicolon); },
            [&](const ast::ThrowStatement& s)
            { return kept_semicolon(keyword_value(std::move(w), s.throw_token, s.value.get())); },
            [&](const ast::ConstDefinitionStatement& s)
            { return kept_semicolon(const_definition_statement(s)(std::move(w))); },
            [&](const ast::EnumDefinitionStatement& s)
            { return definition::enum_definition_statement(s)(std::move(w)); },
            [&](const ast::ExpressionStatement& s)
            { return kept_semicolon(expression::expression(*s.value)(std::move(w))); },
            [&](const ast::ThreadStatement& s)
            { return kept_semicolon(keyword_value(std::move(w), s.thread_token, s.value.get())); },
            [&](const ast::DelayThreadStatement& s) { return kept_semicolon(delay_thread_statement(s)(std::move(w))); },
            [&](const ast::WaitThreadStatement& s)
            { return kept_semicolon(keyword_value(std::move(w), s.waitthread_token, s.value.get())); },
            [&](const ast::WaitThreadSoloStatement& s)
            { return kept_semicolon(keyword_value(std::move(w), s.waitthreadsolo_token, s.value.get())); },
            [&](const ast::WaitStatement& s)
            { return kept_semicolon(keyword_value(std::move(w), s.wait_token, s.value.get())); },
            [&](const ast::StructDefinitionStatement& s)
            { return definition::struct_definition_statement(s)(std::move(w)); },
            [&](const ast::TypeDefinitionStatement& s)
            { return definition::type_definition_statement(s)(std::move(w)); },
            [&](const ast::GlobalStatement& s)
            { return kept_semicolon(definition::global_statement(s)(std::move(w))); },
            [&](const ast::GlobalizeAllFunctionsStatement& s)
            { return token(*s.globalize_all_functions_token)(std::move(w)); },
            [&](const ast::UntypedStatement& s) { return token(*s.untyped_token)(std::move(w)); },
        },
        ty
    );
}

// The `;` that stands for the statement's innermost empty body, or the end of the input standing there; null when
// the statement has no empty body.
const Token* empty_body_token(const ast::Statement& statement)
{
    // Without a `;` the body can still be the end of the input, as after a final `while (x)`, and
    // end_of_input_body looks for it. A bare empty statement has no body to find.
    if (statement.semicolon_token == nullptr)
    {
        return std::holds_alternative<ast::EmptyStatement>(statement.ty) ? nullptr
                                                                         : separator::end_of_input_body(statement.ty);
    }
    // The `;` in `while (x);` is the loop's body and must print, while the one in `x = 1;` is a
    // separator that may be dropped, so the statement's ending decides.
    return separator::statement_ending(statement.ty) == separator::Ending::EmptyBody ? statement.semicolon_token
                                                                                     : nullptr;
}

// Prints one statement outside a list, such as the body before `else`. There is no next statement
// to weigh, so its `;` either prints as an empty body or is dropped, with its comments handed on.
std::optional<Writer> run_statement(Writer w, const ast::Statement& statement)
{
    if (const Token* end = empty_body_token(statement))
    {
        return statement_type(statement.ty, end)(std::move(w));
    }
    const Token* semicolon = statement.semicolon_token;
    if (semicolon == nullptr || !token::comments_stand_apart(w, *semicolon))
    {
        // A statement printed alone is a body before `else`, which its comments must not follow at another level.
        return expression::layout::then_dropped(
            statement_type(statement.ty), separator::last_token(statement.ty), semicolon
        )(std::move(w));
    }
    // The comments of a `;` beginning a line after the body, and those leaving the line before it, stand a level out,
    // where the token after the body (`else`, `while`, `catch`) prints its comment lines.
    std::optional<Writer> body = statement_type(statement.ty)(std::move(w));
    if (!body)
    {
        return std::nullopt;
    }
    // The level is lowered for the comments alone and then put back: at indent 2 they print at 1
    // and the writer returns with 2. At indent 0 they stay at 0 rather than going below it.
    const writer::Modes saved = body->modes;
    body->modes.indent = saved.indent > 0 ? saved.indent - 1 : 0;
    return Writer::restored(tuple(empty_line, discard_token(*semicolon))(std::move(*body)), saved);
}

// Comment lines before `}` belong to the close token but print inside the braces, at the level of
// the statements. The brace must then print without its before_lines, or they would appear twice.
std::optional<Writer> run_block(Writer w, const ast::BlockStatement& block)
{
    const std::span<const ostrel::token::TokenLine> closing_lines = block.close_token->before_lines();
    if (!block.statements.empty())
    {
        const auto closing_comments = [closing_lines](Writer inner) -> std::optional<Writer>
        {
            for (const ostrel::token::TokenLine& line : closing_lines)
            {
                if (line.comments.empty())
                {
                    continue;
                }
                std::optional<Writer> next =
                    tuple(empty_line, token::comment_list(line.comments), empty_line)(std::move(inner));
                if (!next)
                {
                    return std::nullopt;
                }
                inner = std::move(*next);
            }
            return inner;
        };
        return tuple(
            token(*block.open_token),
            indented(tuple(enclosed_statement_list(block.statements), closing_comments)),
            empty_line,
            token::token_without_before_lines(*block.close_token)
        )(std::move(w));
    }
    bool has_comment_line = false;
    for (const ostrel::token::TokenLine& line : closing_lines)
    {
        has_comment_line = has_comment_line || !line.comments.empty();
    }
    // With neither statements nor comment lines, the braces come out on two lines, however many
    // blank lines stood between them.
    if (!has_comment_line)
    {
        return tuple(token(*block.open_token), empty_line, token::token_ignoring_blank_lines(*block.close_token))(
            std::move(w)
        );
    }
    return tuple(
        token(*block.open_token),
        indented(token::token_before_lines_only(closing_lines)),
        empty_line,
        token::token_without_before_lines(*block.close_token)
    )(std::move(w));
}

// Prints the body that follows a head. A block starts on the next line at the head's own level,
// other bodies one level deeper. end_semicolon travels on into the body, so `if (a) while (b);`
// puts the `;` under the `while`, two levels in from the `if`.
std::optional<Writer> run_body(Writer w, const ast::StatementType& body, const Token* end_semicolon)
{
    if (const auto* block = std::get_if<ast::BlockStatement>(&body))
    {
        return tuple(empty_line, block_statement(*block))(std::move(w));
    }
    if (const auto* empty = std::get_if<ast::EmptyStatement>(&body))
    {
        // The end of the input standing for the body prints where the statement that holds it puts its `;`.
        if (end_semicolon == nullptr || (empty->token != nullptr && end_semicolon != empty->token))
        {
            // Nothing prints when no token was passed, or when the empty statement has a token of
            // its own that differs from the one passed. If both are the same token, it prints
            // below as the body.
            return w;
        }
        return empty_body_end(*end_semicolon)(std::move(w));
    }
    return indented(tuple(empty_line, statement_type(body, end_semicolon)))(std::move(w));
}

std::optional<Writer> run_var_definition_statement(Writer w, const ast::VarDefinitionStatement& statement)
{
    // In `int a = 1, b` the items hold `a = 1` with its comma and last_item holds `b`, so a comma
    // and a space follow each item but not the last name. The check at the top of the loop catches
    // a failure of the type or the previous item before the writer is moved.
    std::optional<Writer> current = tuple(type_format::type_format(statement.type_), space)(std::move(w));
    for (const auto& [definition, comma] : statement.definitions.items)
    {
        if (!current)
        {
            return std::nullopt;
        }
        current = tuple(var_definition(definition), token(*comma), space)(std::move(*current));
    }
    if (!current)
    {
        return std::nullopt;
    }
    current = var_definition(*statement.definitions.last_item)(std::move(*current));
    if (!current || statement.definitions.trailing_token == nullptr)
    {
        return current;
    }
    return token(*statement.definitions.trailing_token)(std::move(*current));
}

std::optional<Writer> run_var_definition(Writer w, const ostrel::ast::variable::VarDefinition& definition)
{
    // No space is put after the name; what stands between it and the value is up to
    // expression::initializer.
    std::optional<Writer> named = token(*definition.name.token)(std::move(w));
    if (!named || !definition.initializer)
    {
        return named;
    }
    return expression::initializer(*definition.initializer)(std::move(*named));
}

std::optional<Writer> run_const_definition_statement(Writer w, const ast::ConstDefinitionStatement& statement)
{
    // The type is optional: `const int x = 1` prints it with a space after it, `const x = 1` goes
    // from the keyword's space to the name.
    std::optional<Writer> current = tuple(token(*statement.const_token), space)(std::move(w));
    if (current && statement.type_)
    {
        current = tuple(type_format::type_format(*statement.type_), space)(std::move(*current));
    }
    if (!current)
    {
        return std::nullopt;
    }
    return tuple(token(*statement.name.token), expression::initializer(statement.initializer))(std::move(*current));
}

std::optional<Writer> run_delay_thread_statement(Writer w, const ast::DelayThreadStatement& statement)
{
    // Duration and value are both required, as in `delaythread(2) f()`, and no space goes between
    // the keyword and `(`.
    return tuple(
        token(*statement.delaythread_token),
        token(*statement.open_token),
        bracket_space(),
        expression::expression(*statement.duration),
        bracket_space(),
        token(*statement.close_token),
        space,
        expression::expression(*statement.value)
    )(std::move(w));
}

// The `;` that separates `statements[index]` from the next statement that prints, when one must stay: the
// statement's own, else the first lone `;` after it. Null when none is needed.
const Token* separator_semicolon(std::span<const ast::Statement> statements, std::size_t index)
{
    const ast::Statement& current = statements[index];
    // Lone `;`s are no neighbours, so the search steps over them. For `a ; ; b`, where `a` has no
    // `;` of its own, `next` goes from 1 to 3, and if `a` and `b` need a separator the lone `;` at
    // index 1 is returned.
    std::size_t next = index + 1;
    while (next < statements.size() && is_lone_semicolon(statements[next]))
    {
        ++next;
    }
    const Token* next_token = next < statements.size() ? separator::continuing_token(statements[next].ty) : nullptr;
    if (!separator::needs_separator(separator::statement_ending(current.ty), next_token))
    {
        return nullptr;
    }
    if (current.semicolon_token != nullptr)
    {
        return current.semicolon_token;
    }
    return index + 1 < next ? statements[index + 1].semicolon_token : nullptr;
}

// The `;` whose end-of-line comments the last token of `statements[index]` prints as its own, and the index of the
// last statement up to which the `;`s go unprinted.
struct Carrier
{
    const Token* token = nullptr;
    // The statement's own index when its own `;` is the carrier. It has no meaning while `token`
    // is null.
    std::size_t through = 0;
};

// The statement's own `;` and the lone `;`s after it, all on the line of its last token with nothing else there,
// the last of them followed by end-of-line comments: those read back as the last token's the next time.
Carrier carried_semicolon(
    const Writer& w, std::span<const ast::Statement> statements, std::size_t index, const Token* last
)
{
    // A last token that already ends its line has no `;` after it there, so nothing can be
    // carried.
    if (last == nullptr || last->new_line())
    {
        return {};
    }
    // The walk starts at the statement itself to take in its own `;`, which may be missing. For
    // `a;; // note` at index 0 the first `;` ends no line but the second does, so the result is
    // the second with `through` 1, if carries_comments agrees. Another statement before the line
    // ends breaks the chain.
    for (std::size_t at = index; at < statements.size(); ++at)
    {
        if (at > index && !is_lone_semicolon(statements[at]))
        {
            return {};
        }
        const Token* semicolon = statements[at].semicolon_token;
        if (semicolon == nullptr)
        {
            continue;
        }
        // Dropped parentheses may stand between `last` and a `;` that begins the next line.
        if (!semicolon->before_lines().empty() || !semicolon->comments().empty() ||
            token::begins_source_line(w, *semicolon))
        {
            return {};
        }
        if (semicolon->new_line())
        {
            return expression::layout::carries_comments(last, *semicolon) ? Carrier{semicolon, at} : Carrier{};
        }
    }
    return {};
}

// A dropped `;`; one that begins a line of the source starts a line, so the comments of the `;`s there never join
// the statement before, whose last token would take them as its own the next time.
std::optional<Writer> discard_on_its_line(Writer w, const Token& semicolon)
{
    // The line is started before the `;` is discarded, so that its comments land there.
    if ((!semicolon.before_lines().empty() || token::begins_source_line(w, semicolon)) && !w.empty_line())
    {
        return std::nullopt;
    }
    return discard_token(semicolon)(std::move(w));
}

// A `;` dropped after the last statement of a list closed by `}` or a case label: its comment lines print as the
// closing token's do, without blank lines, since that token takes them when the output is read again.
std::optional<Writer> discard_before_closing(Writer w, const Token& semicolon)
{
    for (const ostrel::token::TokenLine& line : semicolon.before_lines())
    {
        if (line.comments.empty())
        {
            continue;
        }
        std::optional<Writer> next = tuple(empty_line, token::comment_list(line.comments), empty_line)(std::move(w));
        if (!next)
        {
            return std::nullopt;
        }
        w = std::move(*next);
    }
    // The comment lines are printed by now, so they are cleared, on a copy that leaves the tree's
    // token as it was.
    Token rest = semicolon;
    rest.set_before_lines({});
    return discard_on_its_line(std::move(w), rest);
}

// Prints each statement that isn't a lone `;` on a line of its own and settles what becomes of the
// `;`s. `enclosed` changes how those at the end of the list give up their comment lines. The order
// of the tests matters: carried `;`s are skipped first, because their comments have been printed
// and would otherwise come out again.
std::optional<Writer> run_statement_list(Writer w, std::span<const ast::Statement> statements, bool enclosed)
{
    // Finds where the lone `;`s at the end begin: `{ a; ; ; }` holds three statements, and
    // closing_from goes from 3 to 1. In a list that isn't enclosed it stays at the size, so no
    // index reaches it.
    std::size_t closing_from = statements.size();
    while (enclosed && closing_from > 0 && is_lone_semicolon(statements[closing_from - 1]))
    {
        --closing_from;
    }
    std::optional<Writer> current = std::move(w);
    // The `;` last printed as a separator. It may come from a lone `;` statement further on, which
    // the loop then meets and must not discard as well.
    const Token* moved_semicolon = nullptr;
    // The lone `;` statements before this index print nothing: a statement before them carried their comments.
    std::size_t carried_end = 0;
    for (std::size_t index = 0; index < statements.size() && current; ++index)
    {
        const ast::Statement& statement = statements[index];
        if (index < carried_end)
        {
            continue;
        }
        if (index >= closing_from)
        {
            current = discard_before_closing(std::move(*current), *statement.semicolon_token);
            continue;
        }
        if (is_lone_semicolon(statement))
        {
            // A lone `;` that begins a line keeps its comments on a line of their own; one on the line of the
            // statement before it prints no line of its own.
            if (statement.semicolon_token != moved_semicolon)
            {
                current = discard_on_its_line(std::move(*current), *statement.semicolon_token);
            }
            continue;
        }
        // The `;` is the body here, as in `while (x);`, and prints with the statement, so it is
        // neither weighed as a separator nor dropped.
        if (const Token* end = empty_body_token(statement))
        {
            current = tuple(empty_line, statement_type(statement.ty, end))(std::move(*current));
            continue;
        }
        const Token* kept = separator_semicolon(statements, index);
        // The statement's own `;` is either kept or dropped. When `kept` is a later lone `;`, the
        // statement has none of its own and `dropped` is null too.
        const Token* dropped = statement.semicolon_token != kept ? statement.semicolon_token : nullptr;
        const Token* last = separator::last_token(statement.ty);
        // Dropped `;`s whose comments the last token prints as its own are not printed.
        const Carrier carrier = kept == nullptr ? carried_semicolon(*current, statements, index, last) : Carrier{};
        current = tuple(
            empty_line, expression::layout::then_dropped(statement_type(statement.ty), last, carrier.token, true)
        )(std::move(*current));
        if (carrier.token != nullptr)
        {
            // If the statement's own `;` was the carrier, `through` is this index and no later
            // statement is skipped. Going on at once keeps that `;` from being discarded below
            // after its comments have printed.
            carried_end = carrier.through + 1;
            continue;
        }
        if (current && kept != nullptr)
        {
            current = token(*kept)(std::move(*current));
            moved_semicolon = kept;
        }
        if (current && dropped != nullptr)
        {
            // `enclosed` has to be tested too, because in a list that isn't enclosed closing_from
            // equals the size and the last statement would match. In `{ a; }` the index is 0 and
            // closing_from 1, so the `;` is treated as one before `}`.
            current = index + 1 == closing_from && enclosed
                          ? discard_before_closing(std::move(*current), *statement.semicolon_token)
                          : discard_on_its_line(std::move(*current), *statement.semicolon_token);
        }
    }
    return current;
}

} // namespace

std::optional<Writer> EmptyBodyEndRule::operator()(Writer w) const
{
    // The end of the input stands for the body after an unclosed comment or at the end of a file; a `;` takes the
    // body's place.
    std::optional<Writer> out = indented(tuple(empty_line, token(*end)))(std::move(w));
    // An end-of-input token brings no `;` of its own, so one is written after it; a real `;` has
    // been printed by `token` already.
    if (out && end->kind() == ostrel::token::TokenKind::Empty && !out->write(";"))
    {
        return std::nullopt;
    }
    return out;
}

EmptyBodyEndRule empty_body_end(const Token& end)
{
    return {&end};
}

std::optional<Writer> StatementTypeRule::operator()(Writer w) const
{
    return run_statement_type(std::move(w), *node, end_semicolon);
}

// With end_semicolon null the statement prints without its `;`, which the caller must deal with.
StatementTypeRule statement_type(const ast::StatementType& ty, const Token* end_semicolon)
{
    return {&ty, end_semicolon};
}

NodeRule<ast::Statement> statement(const ast::Statement& statement)
{
    return {&run_statement, &statement};
}

std::optional<Writer> StatementListRule::operator()(Writer w) const
{
    return run_statement_list(std::move(w), statements, enclosed);
}

// For a list with no closing token after it; its last `;` is dropped like one in the middle.
StatementListRule statement_list(std::span<const ast::Statement> statements)
{
    return {statements, false};
}

// For a list followed by `}` or a case label, as in blocks and the cases of a `switch`. The
// closing token would take the comment lines of the last `;`s when the output is read again, so
// they print in its manner.
StatementListRule enclosed_statement_list(std::span<const ast::Statement> statements)
{
    return {statements, true};
}

std::optional<Writer> StatementBodyRule::operator()(Writer w) const
{
    return run_body(std::move(w), *node, end_semicolon);
}

// With end_semicolon null an empty body prints nothing and the head stands alone.
StatementBodyRule statement_type_body(const ast::StatementType& body, const Token* end_semicolon)
{
    return {&body, end_semicolon};
}

NodeRule<ast::BlockStatement> block_statement(const ast::BlockStatement& block)
{
    return {&run_block, &block};
}

// The control printer takes a third argument that a node rule doesn't pass, so the lambda fixes it
// to null. An empty last branch then prints nothing and its `;` is left to the caller. The rules
// for loops and `try` below work the same way.
NodeRule<ast::IfStatement> if_statement(const ast::IfStatement& statement)
{
    return {
        [](Writer w, const ast::IfStatement& s) { return control::if_statement(std::move(w), s, nullptr); },
        &statement};
}

NodeRule<ast::WhileStatement> while_statement(const ast::WhileStatement& statement)
{
    return {
        [](Writer w, const ast::WhileStatement& s) { return control::while_statement(std::move(w), s, nullptr); },
        &statement};
}

NodeRule<ast::ForStatement> for_statement(const ast::ForStatement& statement)
{
    return {
        [](Writer w, const ast::ForStatement& s) { return control::for_statement(std::move(w), s, nullptr); },
        &statement};
}

NodeRule<ast::ForeachStatement> foreach_statement(const ast::ForeachStatement& statement)
{
    return {
        [](Writer w, const ast::ForeachStatement& s) { return control::foreach_statement(std::move(w), s, nullptr); },
        &statement};
}

NodeRule<ast::SwitchStatement> switch_statement(const ast::SwitchStatement& statement)
{
    return {&control::switch_statement, &statement};
}

NodeRule<ast::TryCatchStatement> try_catch_statement(const ast::TryCatchStatement& statement)
{
    return {
        [](Writer w, const ast::TryCatchStatement& s)
        { return control::try_catch_statement(std::move(w), s, nullptr); },
        &statement};
}

NodeRule<ast::DelayThreadStatement> delay_thread_statement(const ast::DelayThreadStatement& statement)
{
    return {&run_delay_thread_statement, &statement};
}

// Prints no closing `;`, which lets the head of a `for` use it as the initializer and print its
// own `;` after it.
NodeRule<ast::VarDefinitionStatement> var_definition_statement(const ast::VarDefinitionStatement& statement)
{
    return {&run_var_definition_statement, &statement};
}

NodeRule<ostrel::ast::variable::VarDefinition> var_definition(const ostrel::ast::variable::VarDefinition& definition)
{
    return {&run_var_definition, &definition};
}

NodeRule<ast::ConstDefinitionStatement> const_definition_statement(const ast::ConstDefinitionStatement& statement)
{
    return {&run_const_definition_statement, &statement};
}

} // namespace vorlen_lib::statement
