/*
 * Prints a table literal, on one line when that works and over several lines otherwise. run_table
 * picks the layout, and both layouts print their slots through table_slot_content, which visits
 * the slot variant and hands all but JSON properties on to slot(). The Writer is moved along this
 * chain: a step takes it by value and gives it back, or gives nullopt when its output cannot be
 * used, and that failure must be passed up before the result is dereferenced. The public functions
 * print nothing themselves. They pair a run function with a pointer to the node, so the node must
 * outlive the returned rule.
 */
#include "vorlen_lib/table.hpp"

#include "vorlen_lib/expression.hpp"
#include "vorlen_lib/expression/edges.hpp"
#include "vorlen_lib/expression/layout.hpp"
#include "vorlen_lib/function.hpp"
#include "vorlen_lib/statement/separator.hpp"
#include "vorlen_lib/type_format.hpp"

#include <variant>

namespace vorlen_lib::table
{

namespace
{

namespace ast = ostrel::ast::expression;
using combinators::base::alt;
using combinators::base::cond;
using combinators::base::pair;
using combinators::base::tuple;
using combinators::writer::empty_line;
using combinators::writer::indented;
using combinators::writer::single_line;
using combinators::writer::space;
using expression::expression;
using expression::initializer;
using expression::layout::CommaOrText;
using expression::layout::OptionalToken;
using writer::Writer;

using Result = std::optional<Writer>;

// Lines without comments are blank lines and do not count, so a `}` that merely stands some lines
// below its `{` still closes right after it.
bool has_comment_lines(const ostrel::token::Token& t)
{
    for (const ostrel::token::TokenLine& line : t.before_lines())
    {
        if (!line.comments.empty())
        {
            return true;
        }
    }
    return false;
}

// The last token a slot prints, or null.
const ostrel::token::Token* last_token(const ostrel::ast::table::TableSlot& item)
{
    if (const auto* json = std::get_if<ostrel::ast::table::JsonProperty>(&item.ty))
    {
        // A JSON property ends with its value, so the last token has to be looked up inside that
        // expression.
        return expression::edges::last_token(*json->value);
    }
    return statement::separator::last_token(std::get<ostrel::ast::slot::Slot>(item.ty));
}

Result run_table(Writer w, const ast::TableExpression& table)
{
    // A table that holds only an ellipsis is not empty here. It takes the layouts below, where
    // single-line mode puts a blank on both sides of the ellipsis.
    if (table.slots.empty() && table.ellipsis_token == nullptr)
    {
        // Comment lines inside start below the `{`: glued to it, they would read as its trailing comments.
        return tuple(
            token::token(*table.open_token),
            cond(has_comment_lines(*table.close_token), empty_line),
            token::token_ignoring_blank_lines(*table.close_token)
        )(std::move(w));
    }
    // The one-line form comes first. A token with comment lines before it refuses single-line
    // mode, as does a blank line between slots, so such tables end up in the multi-line form.
    return alt(single_line(table_expression_single_line(table)), table_expression_multi_line(table))(std::move(w));
}

// Commas are added between slots; after the last slot the written one stays and none is added.
Result run_table_slots_single_line(Writer w, const ast::TableExpression& table)
{
    Result out = std::move(w);
    // Written once before the loop, so that a table with only an ellipsis gets its blank after `{`
    // too. The JSON slots "a": 1 and "b": 2 come out as `{ "a": 1, "b": 2 }`.
    out->write_space();
    for (std::size_t i = 0; i < table.slots.size() && out; ++i)
    {
        const ostrel::ast::table::TableSlot& item = table.slots[i];
        out = table_slot_content(item)(std::move(*out));
        if (!out)
        {
            return std::nullopt;
        }
        if (i + 1 < table.slots.size())
        {
            out = CommaOrText{item.comma_token}(std::move(*out));
        }
        else
        {
            // This branch also runs when an ellipsis follows the last slot, so a comma between the
            // two is printed only if the source has one.
            out = OptionalToken{item.comma_token}(std::move(*out));
        }
        if (out)
        {
            out->write_space();
        }
    }
    if (out && table.ellipsis_token != nullptr)
    {
        out = pair(token::token(*table.ellipsis_token), space)(std::move(*out));
    }
    return out;
}

// A trailing comment after `}` is allowed where the caller allows one.
Result run_table_single_line(Writer w, const ast::TableExpression& table)
{
    const ast::TableExpression& node = table;
    return tuple(
        token::token(*table.open_token),
        [&node](Writer at) { return run_table_slots_single_line(std::move(at), node); },
        token::token(*table.close_token)
    )(std::move(w));
}

// Starts a line before an entry, not after it. The line break before `}` is therefore left to
// run_table_multi_line, which writes it outside the indented part.
Result run_table_slots_multi_line(Writer w, const ast::TableExpression& table)
{
    Result out = std::move(w);
    for (std::size_t i = 0; i < table.slots.size(); ++i)
    {
        const ostrel::ast::table::TableSlot& item = table.slots[i];
        // An ellipsis counts as another entry here, so a last slot in front of it is laid out like
        // a slot in the middle. With two slots and no ellipsis, slot 0 takes this branch and slot
        // 1 the other.
        if (i + 1 < table.slots.size() || table.ellipsis_token != nullptr)
        {
            out = pair(
                empty_line,
                expression::layout::entry_before_another(table_slot_content(item), last_token(item), item.comma_token)
            )(std::move(*out));
        }
        else
        {
            out = tuple(empty_line, table_slot_content(item), OptionalToken{item.comma_token})(std::move(*out));
        }
        if (!out)
        {
            return std::nullopt;
        }
    }
    if (table.ellipsis_token != nullptr)
    {
        out = pair(empty_line, token::token(*table.ellipsis_token))(std::move(*out));
    }
    return out;
}

// The empty_line before the closing token must stay outside indented(), or `}` would stand at the
// level of the slots instead of the level of the table.
Result run_table_multi_line(Writer w, const ast::TableExpression& table)
{
    const ast::TableExpression& node = table;
    return tuple(
        token::token(*table.open_token),
        indented([&node](Writer at) { return run_table_slots_multi_line(std::move(at), node); }),
        empty_line,
        token::token(*table.close_token)
    )(std::move(w));
}

// Prints one kind of slot per overload. The writer is held by reference and moved out by the
// overload that runs, so an instance is good for a single visit. The overloads can be const
// because constness does not reach through a reference member.
struct SlotLayout
{
    Writer& w;

    Result operator()(const ostrel::ast::slot::PropertySlot& s) const
    {
        return pair(token::token(*s.name.token), initializer(s.initializer))(std::move(w));
    }

    Result operator()(const ostrel::ast::slot::ComputedPropertySlot& s) const
    {
        return tuple(
            token::token(*s.open_token), expression(*s.name), token::token(*s.close_token), initializer(s.initializer)
        )(std::move(w));
    }

    // The function token is optional and may be null. `out` starts as the writer itself, so both
    // cases join at the return, and the definition follows the constructor token without a blank.
    Result operator()(const ostrel::ast::slot::ConstructorSlot& s) const
    {
        Result out = std::move(w);
        if (s.function_token != nullptr)
        {
            out = pair(token::token(*s.function_token), space)(std::move(*out));
            if (!out)
            {
                return std::nullopt;
            }
        }
        return pair(token::token(*s.constructor_token), function::function_definition(*s.definition))(std::move(*out));
    }

    // A return type, if there is one, goes before the function token with a blank after it.
    // Without one the slot starts at the function token.
    Result operator()(const ostrel::ast::slot::FunctionSlot& s) const
    {
        Result out = std::move(w);
        if (s.return_type)
        {
            out = pair(type_format::type_format(*s.return_type), space)(std::move(*out));
            if (!out)
            {
                return std::nullopt;
            }
        }
        return tuple(
            token::token(*s.function_token),
            space,
            token::token(*s.name.token),
            function::function_definition(*s.definition)
        )(std::move(*out));
    }
};

// The writer lives in this function's parameter, which outlasts the visitor that refers to it.
Result run_slot(Writer w, const ostrel::ast::slot::Slot& item)
{
    return std::visit(SlotLayout{w}, item);
}

// Works like SlotLayout, one level up: it separates JSON properties from the other slots and may
// also be used for one visit only.
struct SlotContentLayout
{
    Writer& w;

    Result operator()(const ostrel::ast::slot::Slot& item) const
    {
        return slot(item)(std::move(w));
    }

    // The colon sticks to the name and a single blank follows it, whatever spacing the source had.
    Result operator()(const ostrel::ast::table::JsonProperty& json) const
    {
        return tuple(token::token(*json.name_token), token::token(*json.colon_token), space, expression(*json.value))(
            std::move(w)
        );
    }
};

Result run_slot_content(Writer w, const ostrel::ast::table::TableSlot& item)
{
    return std::visit(SlotContentLayout{w}, item.ty);
}

} // namespace

NodeRule<ast::TableExpression> table_expression(const ast::TableExpression& table)
{
    return {&run_table, &table};
}

NodeRule<ast::TableExpression> table_expression_single_line(const ast::TableExpression& table)
{
    return {&run_table_single_line, &table};
}

NodeRule<ast::TableExpression> table_expression_multi_line(const ast::TableExpression& table)
{
    return {&run_table_multi_line, &table};
}

NodeRule<ostrel::ast::table::TableSlot> table_slot_content(const ostrel::ast::table::TableSlot& item)
{
    return {&run_slot_content, &item};
}

NodeRule<ostrel::ast::slot::Slot> slot(const ostrel::ast::slot::Slot& item)
{
    return {&run_slot, &item};
}

} // namespace vorlen_lib::table
