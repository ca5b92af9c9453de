/*
 * Writes enum, struct, class, function, constructor, type and global definitions by moving a
 * Writer through chains of combinators. Each step takes the Writer and gives it back in an
 * optional; an empty one means failure, and the rest of the definition is then abandoned. The
 * functions at the end of the namespace only bind a syntax node to its run function, and writing
 * starts when the returned rule is called. Much of the branching concerns comments around closing
 * braces, commas and semicolons, which must land where formatting the result again leaves them.
 */
#include "vorlen_lib/definition.hpp"

#include "ostrel/ast/ast.hpp"
#include "ostrel/overloaded.hpp"
#include "vorlen_lib/combinators/base.hpp"
#include "vorlen_lib/combinators/writer.hpp"
#include "vorlen_lib/expression.hpp"
#include "vorlen_lib/expression/edges.hpp"
#include "vorlen_lib/expression/layout.hpp"
#include "vorlen_lib/function.hpp"
#include "vorlen_lib/statement.hpp"
#include "vorlen_lib/statement/separator.hpp"
#include "vorlen_lib/table.hpp"
#include "vorlen_lib/token.hpp"
#include "vorlen_lib/type_format.hpp"

#include <span>
#include <variant>

namespace vorlen_lib::definition
{

namespace
{

using combinators::base::pair;
using combinators::base::tuple;
using combinators::writer::empty_line;
using combinators::writer::indented;
using combinators::writer::space;
using ostrel::token::Token;
using ostrel::token::TokenLine;
using token::token;
using writer::Writer;
namespace class_ = ostrel::ast::class_;
namespace struct_ = ostrel::ast::struct_;

using ostrel::Overloaded;

// Sequences rules over a list; fails at the first failure.
template <class Item, class Each> std::optional<Writer> each(Writer w, std::span<const Item> items, Each rule)
{
    // The rule gets an index instead of an item because its callers need to know whether the item
    // is the last, and one of them looks at the item after it. An empty list returns the Writer
    // unchanged.
    for (std::size_t index = 0; index < items.size(); ++index)
    {
        std::optional<Writer> next = rule(std::move(w), index);
        if (!next)
        {
            return std::nullopt;
        }
        w = std::move(*next);
    }
    return w;
}

// The `}` of a body without members right after its `{`: `{}`, or, with comment lines between the braces, those
// lines on lines of their own. Blank lines alone between the braces go, since `{` and `}` on two lines would
// read as `{}` the next time.
std::optional<Writer> empty_body_close(Writer w, const Token& close)
{
    // One line with a comment is enough to print all the lines before the brace; blank lines alone
    // do not count.
    for (const TokenLine& line : close.before_lines())
    {
        if (!line.comments.empty())
        {
            return token(close)(std::move(w));
        }
    }
    return token::token_ignoring_blank_lines(close)(std::move(w));
}

// Gives the token that ends the entry in the source: the comma in `A = 1,`, the `1` in `A = 1`,
// and the name in a bare `A`.
const Token* entry_last_token(const ostrel::ast::enum_::EnumEntry& entry)
{
    if (entry.comma_token != nullptr)
    {
        return entry.comma_token;
    }
    return entry.initializer ? expression::edges::last_token(*entry.initializer->value) : entry.name.token;
}

std::optional<Writer> run_enum(Writer w, const ast::EnumDefinitionStatement& statement)
{
    std::optional<Writer> head = tuple(
        token(*statement.enum_token), space, token(*statement.name.token), empty_line, token(*statement.open_token)
    )(std::move(w));
    if (!head)
    {
        return std::nullopt;
    }
    // Without entries the body's own line breaks must not be written, or `{}` would be split over
    // two lines.
    if (statement.entries.empty())
    {
        return empty_body_close(std::move(*head), *statement.close_token);
    }
    const auto entries = [&statement](Writer inner)
    {
        return each(
            std::move(inner),
            std::span(statement.entries),
            [&statement](Writer entry_writer, std::size_t index) -> std::optional<Writer>
            {
                const ostrel::ast::enum_::EnumEntry& entry = statement.entries[index];
                // Writes the entry as one unit, so that then_dropped below can deal with the
                // comments after the whole of it.
                const auto written = [&entry](Writer at) -> std::optional<Writer>
                {
                    std::optional<Writer> current = token(*entry.name.token)(std::move(at));
                    if (current && entry.initializer)
                    {
                        current = expression::initializer(*entry.initializer)(std::move(*current));
                    }
                    if (current && entry.comma_token != nullptr)
                    {
                        // The comma is printed just where the source has one; none is added after
                        // the last entry.
                        current = token(*entry.comma_token)(std::move(*current));
                    }
                    return current;
                };
                // Comments after the last entry stay on its line: moved to lines of their own, they would stand at
                // the level of the entries, and the enum's `}` takes them one level out the next time.
                const bool last = index + 1 == statement.entries.size();
                return pair(
                    empty_line,
                    expression::layout::then_dropped(written, last ? nullptr : entry_last_token(entry), nullptr, true)
                )(std::move(entry_writer));
            }
        );
    };
    // The closing brace stands outside indented, which puts it back at the level of the enum
    // itself.
    return tuple(indented(entries), empty_line, token(*statement.close_token))(std::move(*head));
}

// Starts at the `{`, without keyword or name, so that it serves wherever just a struct body is at
// hand; run_struct_statement puts the head before it.
std::optional<Writer> run_struct_definition(Writer w, const struct_::StructDefinition& body)
{
    std::optional<Writer> open = token(*body.open_token)(std::move(w));
    if (!open)
    {
        return std::nullopt;
    }
    if (body.properties.empty())
    {
        return empty_body_close(std::move(*open), *body.close_token);
    }
    const auto properties = [&body](Writer inner) -> std::optional<Writer>
    {
        std::optional<Writer> listed = each(
            std::move(inner),
            std::span(body.properties),
            [&body](Writer property_writer, std::size_t index) -> std::optional<Writer>
            {
                const struct_::StructProperty& property = body.properties[index];
                // The type and the space are written before the comment handling starts, because
                // only the name and what follows it can end the property.
                std::optional<Writer> current =
                    tuple(empty_line, type_format::type_format(property.type_), space)(std::move(property_writer));
                if (!current)
                {
                    return std::nullopt;
                }
                // Leaves out the comma, which is handed on separately below so that its comments
                // are kept although this rule does not print it.
                const auto named = [&property](Writer at) -> std::optional<Writer>
                {
                    std::optional<Writer> name = token(*property.name.token)(std::move(at));
                    if (!name || !property.initializer)
                    {
                        return name;
                    }
                    return expression::initializer(*property.initializer)(std::move(*name));
                };
                // Comments moved after a property stand at the properties' level, where the struct's `}` prints
                // its comment lines too.
                const Token* last = property.initializer ? expression::edges::last_token(*property.initializer->value)
                                                         : property.name.token;
                const Token* comma = property.comma_token;
                // Takes in properties before the last, properties without a comma, and commas with
                // comments to carry. Of two properties with plain commas, index 0 passes because 1
                // < 2, while index 1 goes on to the case below.
                if (index + 1 < body.properties.size() || comma == nullptr ||
                    expression::layout::carries_comments(last, *comma))
                {
                    return expression::layout::then_dropped(named, last, comma, true)(std::move(*current));
                }
                // After the last property, the comma's comment lines print as the struct's `}` prints its own:
                // without blank lines.
                return pair(
                    expression::layout::then_dropped(named, last, nullptr, true),
                    token::discard_token_ignoring_blank_lines(*comma)
                )(std::move(*current));
            }
        );
        if (!listed)
        {
            return std::nullopt;
        }
        // The comment lines before the `}` are printed here, inside the indented rule, so that
        // they stand at the level of the properties.
        return token::token_before_lines_only(body.close_token->before_lines())(std::move(*listed));
    };
    // The brace's comment lines have already been written by the properties rule, so it is printed
    // without them; the plain token rule would print them twice.
    return tuple(indented(properties), empty_line, token::token_without_before_lines(*body.close_token))(std::move(*open
    ));
}

// The `{` goes on a line of its own below the name, and the body is left to struct_definition.
std::optional<Writer> run_struct_statement(Writer w, const ast::StructDefinitionStatement& statement)
{
    return tuple(
        token(*statement.struct_token),
        space,
        token(*statement.name.token),
        empty_line,
        struct_definition(statement.definition)
    )(std::move(w));
}

// The `;` of a member whose function body is empty, one level deeper on a line of its own.
auto semicolon_body(const Token& semicolon)
{
    return indented(tuple(empty_line, token(semicolon)));
}

// Writes one member on a new line: attributes on their own line, `static`, the slot, and then the
// `;`. The semicolon is kept as an empty body, kept as a needed separator, or left out with its
// comments preserved, and the cases are tested in that order.
std::optional<Writer> class_member(Writer w, const class_::ClassDefinition& body, std::size_t index)
{
    const class_::ClassMember& member = body.members[index];
    std::optional<Writer> current = empty_line(std::move(w));
    if (current && member.attributes)
    {
        // The line break after the attributes puts the member itself on the next line, at the same
        // level.
        current = tuple(table::table_expression(*member.attributes), empty_line)(std::move(*current));
    }
    if (current && member.static_token != nullptr)
    {
        current = tuple(token(*member.static_token), space)(std::move(*current));
    }
    if (!current)
    {
        return std::nullopt;
    }
    const Token* last = statement::separator::last_token(member.slot);
    // After the last member, comments moved to lines of their own stand where the class's `}` prints its comment
    // lines.
    const std::size_t outdent = index + 1 == body.members.size() ? 1 : 0;
    // Without a `;` in the source none is added; just the comments after the slot need a place.
    if (member.semicolon_token == nullptr)
    {
        return expression::layout::then_dropped(table::slot(member.slot), last, nullptr, true, outdent)(
            std::move(*current)
        );
    }
    const statement::separator::Ending ending = statement::separator::member_ending(member);
    // Whether a `;` can go depends on how the next member begins, so this looks one member ahead.
    // The last member has no next one and passes null.
    const Token* next =
        index + 1 < body.members.size() ? statement::separator::continuing_token(body.members[index + 1]) : nullptr;
    // Here the `;` is the function's whole body, so this must come before the cases that may leave
    // it out.
    if (ending == statement::separator::Ending::EmptyBody)
    {
        return pair(table::slot(member.slot), semicolon_body(*member.semicolon_token))(std::move(*current));
    }
    // The `;` is printed here, so then_dropped gets null in place of a dropped token.
    if (statement::separator::needs_separator(ending, next))
    {
        return pair(
            expression::layout::then_dropped(table::slot(member.slot), last, nullptr, true, outdent),
            token(*member.semicolon_token)
        )(std::move(*current));
    }
    const Token& semicolon = *member.semicolon_token;
    // The `;` is left out. When nothing precedes it on lines of its own and its comments do not
    // stand apart, then_dropped takes it along with the member. The test reads the Writer as it is
    // before the slot is written, so it has to come before the move.
    if (!token::comments_stand_apart(*current, semicolon) && semicolon.before_lines().empty())
    {
        return expression::layout::then_dropped(table::slot(member.slot), last, &semicolon, true, outdent)(
            std::move(*current)
        );
    }
    // Comments of a `;` that begins a line or stands lines below the member, and those leaving the line before it,
    // keep lines of their own, where the next member or the class's `}` prints them.
    std::optional<Writer> slot =
        expression::layout::then_dropped(table::slot(member.slot), last, nullptr, true, outdent)(std::move(*current));
    if (!slot)
    {
        return std::nullopt;
    }
    // Copied before the change below, because the shift may affect only the comments of the
    // dropped `;`.
    const writer::Modes saved = slot->modes;
    // For the last member this steps one level out, from 2 to 1 for example, to where the class's
    // `}` prints its comment lines. The comparison stops at 0, since the unsigned subtraction
    // would otherwise wrap around.
    slot->modes.indent = slot->modes.indent > outdent ? slot->modes.indent - outdent : 0;
    // Writes the comments on a new line without the `;` itself, then puts the saved modes back for
    // whatever is written next.
    return Writer::restored(pair(empty_line, token::discard_token(semicolon))(std::move(*slot)), saved);
}

// Starts after the class name, with the optional `extends` clause, so that it does not depend on
// how the class is introduced.
std::optional<Writer> run_class_definition(Writer w, const class_::ClassDefinition& body)
{
    std::optional<Writer> current = std::move(w);
    if (body.extends)
    {
        current = tuple(token(*body.extends->extends_token), space, expression::expression(*body.extends->name))(
            std::move(*current)
        );
    }
    if (current)
    {
        // The brace takes a new line whether or not an `extends` clause was written.
        current = tuple(empty_line, token(*body.open_token))(std::move(*current));
    }
    if (!current)
    {
        return std::nullopt;
    }
    if (body.members.empty())
    {
        return empty_body_close(std::move(*current), *body.close_token);
    }
    const auto members = [&body](Writer inner)
    {
        return each(
            std::move(inner),
            std::span(body.members),
            [&body](Writer member_writer, std::size_t index)
            { return class_member(std::move(member_writer), body, index); }
        );
    };
    // Unlike a struct's, this `}` prints its comment lines itself, outside the indented part.
    // class_member relies on that when it moves the last member's comments one level out.
    return tuple(indented(members), empty_line, token(*body.close_token))(std::move(*current));
}

// The space after the name separates it from the `extends` that class_definition may write. The
// name is an expression, so it can be more than a single token.
std::optional<Writer> run_class_statement(Writer w, const ast::ClassDefinitionStatement& statement)
{
    return tuple(
        token(*statement.class_token),
        space,
        expression::expression(*statement.name),
        space,
        class_definition(statement.definition)
    )(std::move(w));
}

// The function's definition, then the statement's `;` where an empty body stands.
std::optional<Writer> function_rest(
    std::optional<Writer> head, const ostrel::ast::function::FunctionDefinition& definition, const Token* end_semicolon
)
{
    // Taking the head as an optional lets both callers pass on their last result without testing
    // it first.
    if (!head)
    {
        return std::nullopt;
    }
    std::optional<Writer> written = function::function_definition(definition)(std::move(*head));
    // A null end_semicolon means that the statement has no `;` to write here, and a failed
    // definition is handed back as it is.
    if (!written || end_semicolon == nullptr)
    {
        return written;
    }
    return statement::empty_body_end(*end_semicolon)(std::move(*written));
}

std::optional<Writer> run_function_statement(
    Writer w, const ast::FunctionDefinitionStatement& statement, const Token* end_semicolon
)
{
    std::optional<Writer> current = std::move(w);
    if (statement.return_type)
    {
        current = tuple(type_format::type_format(*statement.return_type), space)(std::move(*current));
    }
    if (current)
    {
        current = tuple(token(*statement.function_token), space)(std::move(*current));
    }
    // Each item pairs a name with the separator after it, and the last name is held apart. For
    // `a::b::c` the loop writes `a::` and `b::`, and the step after it writes `c`.
    for (const auto& [name, separator] : statement.name.items)
    {
        // Tested on each pass because the Writer may already be gone, from the return type and
        // keyword before the loop or from the previous name.
        if (!current)
        {
            return std::nullopt;
        }
        current = tuple(token(*name.token), token(*separator))(std::move(*current));
    }
    if (current)
    {
        current = token(*statement.name.last_item->token)(std::move(*current));
    }
    return function_rest(std::move(current), *statement.definition, end_semicolon);
}

// Follows run_function_statement but has no return type, and the name ends in the constructor
// token.
std::optional<Writer> run_constructor_statement(
    Writer w, const ast::ConstructorDefinitionStatement& statement, const Token* end_semicolon
)
{
    std::optional<Writer> current = tuple(token(*statement.function_token), space)(std::move(w));
    // Holds just the outer names. In `function A::B::constructor()` the loop writes `A::`, and
    // `B::constructor` comes from the separate fields below.
    for (const auto& [name, separator] : statement.namespaces)
    {
        if (!current)
        {
            return std::nullopt;
        }
        current = tuple(token(*name.token), token(*separator))(std::move(*current));
    }
    if (current)
    {
        current = tuple(
            token(*statement.last_namespace.token),
            token(*statement.last_separator_token),
            token(*statement.constructor_token)
        )(std::move(*current));
    }
    return function_rest(std::move(current), *statement.definition, end_semicolon);
}

std::optional<Writer> run_type_statement(Writer w, const ast::TypeDefinitionStatement& statement)
{
    return tuple(
        token(*statement.typedef_token),
        space,
        token(*statement.name.token),
        space,
        type_format::type_format(statement.type_)
    )(std::move(w));
}

// Writes the keyword and a space, then leaves the rest to the rule that the same definition uses
// outside a `global` statement.
std::optional<Writer> run_global(Writer w, const ostrel::ast::statement::GlobalStatement& statement)
{
    std::optional<Writer> head = tuple(token(*statement.global_token), space)(std::move(w));
    if (!head)
    {
        return std::nullopt;
    }
    namespace gl = ostrel::ast::global;
    // Only one branch runs, so each may move from the shared head. The visit needs a branch for
    // each alternative, and a new kind of global does not compile until it has one.
    return std::visit(
        Overloaded{
            [&](const gl::FunctionGlobal& g)
            { return tuple(token(*g.function_token), space, token(*g.name.token))(std::move(*head)); },
            [&](const gl::UntypedVarGlobal& g)
            { return tuple(token(*g.name.token), expression::initializer(g.initializer))(std::move(*head)); },
            [&](const ostrel::ast::variable::VarDefinitionStatement& g)
            { return statement::var_definition_statement(g)(std::move(*head)); },
            [&](const ast::ConstDefinitionStatement& g)
            { return statement::const_definition_statement(g)(std::move(*head)); },
            [&](const ast::EnumDefinitionStatement& g) { return enum_definition_statement(g)(std::move(*head)); },
            [&](const ast::ClassDefinitionStatement& g) { return class_definition_statement(g)(std::move(*head)); },
            [&](const ast::StructDefinitionStatement& g) { return struct_definition_statement(g)(std::move(*head)); },
            [&](const ast::TypeDefinitionStatement& g) { return type_definition_statement(g)(std::move(*head)); },
        },
        *statement.definition
    );
}

} // namespace

// The rule stores the node's address and not a copy, so the node must outlive it; this holds for
// the other rule functions below too.
NodeRule<ast::EnumDefinitionStatement> enum_definition_statement(const ast::EnumDefinitionStatement& statement)
{
    return {&run_enum, &statement};
}

NodeRule<struct_::StructDefinition> struct_definition(const struct_::StructDefinition& body)
{
    return {&run_struct_definition, &body};
}

NodeRule<ast::StructDefinitionStatement> struct_definition_statement(const ast::StructDefinitionStatement& statement)
{
    return {&run_struct_statement, &statement};
}

NodeRule<class_::ClassDefinition> class_definition(const class_::ClassDefinition& body)
{
    return {&run_class_definition, &body};
}

NodeRule<ast::ClassDefinitionStatement> class_definition_statement(const ast::ClassDefinitionStatement& statement)
{
    return {&run_class_statement, &statement};
}

// A rule type of its own is used because the call needs the statement's semicolon as well as the
// node, and NodeRule is built from a function and a node alone.
std::optional<Writer> FunctionDefinitionStatementRule::operator()(Writer w) const
{
    return run_function_statement(std::move(w), *node, end_semicolon);
}

// end_semicolon may be null; otherwise its token, like the statement, must live until the rule is
// called.
FunctionDefinitionStatementRule function_definition_statement(
    const ast::FunctionDefinitionStatement& statement, const Token* end_semicolon
)
{
    return {&statement, end_semicolon};
}

// Passes the stored semicolon on in the same way as the function statement's rule, so an empty
// constructor body ends alike.
std::optional<Writer> ConstructorDefinitionStatementRule::operator()(Writer w) const
{
    return run_constructor_statement(std::move(w), *node, end_semicolon);
}

ConstructorDefinitionStatementRule constructor_definition_statement(
    const ast::ConstructorDefinitionStatement& statement, const Token* end_semicolon
)
{
    return {&statement, end_semicolon};
}

NodeRule<ast::TypeDefinitionStatement> type_definition_statement(const ast::TypeDefinitionStatement& statement)
{
    return {&run_type_statement, &statement};
}

// The definition inside can be an enum, class, struct or type statement, which run_global hands
// back to the rule functions above.
NodeRule<ostrel::ast::statement::GlobalStatement> global_statement(
    const ostrel::ast::statement::GlobalStatement& statement
)
{
    return {&run_global, &statement};
}

} // namespace vorlen_lib::definition
