/*
 * Parses types: a base such as a name, `local`, a struct or a function reference, followed by any
 * number of modifiers that each wrap what came before. type_ enters through a nesting guard into
 * type_at, which reads the base and then loops over modifier. The type built so far is lent to
 * each modifier in a TypeRef, and a modifier may take it only once nothing in it can fail any
 * more. That rule lets type_at get the type back when a modifier does not match.
 */
#include "ostrel/parser/type.hpp"

#include "ostrel/ast/box.hpp"
#include "ostrel/ast/expression.hpp"
#include "ostrel/ast/function.hpp"
#include "ostrel/ast/statement.hpp"
#include "ostrel/ast/struct_property.hpp"
#include "ostrel/parser/combinator.hpp"
#include "ostrel/parser/expression.hpp"
#include "ostrel/parser/function.hpp"
#include "ostrel/parser/identifier.hpp"
#include "ostrel/parser/list.hpp"
#include "ostrel/parser/nesting.hpp"
#include "ostrel/parser/struct.hpp"
#include "ostrel/parser/terminal.hpp"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <utility>

namespace ostrel::parser::type_
{

namespace
{

namespace ast_type = ast::type_;

using ast_type::Type;
using context::ContextType;
using error::ParseErrorKind;
using result::ParseResult;
using token::TerminalToken;

// The type built so far while the modifiers are tried; taken only by a modifier that has fully parsed.
class TypeRef
{
public:
    explicit TypeRef(Type&& value)
        : value_(std::move(value))
    {
    }

    std::unique_ptr<Type> take()
    {
        return std::make_unique<Type>(release());
    }

    // The type itself, when no modifier took it.
    Type release()
    {
        if (!value_)
        {
            std::fputs("assertion failed: the type was already taken\n", stderr);
            std::abort();
        }
        // Moving out of an optional leaves it holding a moved-from value, so the reset is what
        // makes a second take reach the abort above.
        Type value = std::move(*value_);
        value_.reset();
        return value;
    }

private:
    std::optional<Type> value_;
};

using ReturnType = TypeRef*;

// function_ref := 'functionref' '(' (function_ref_param (',' function_ref_param)* ','?)? ')',
// with the type in `return_type` (when given) as its return type
ParseResult<Type> function_ref(const TokenList& list, ReturnType return_type)
{
    // Serves as both a base and a modifier. A leading `functionref()` comes with a null
    // `return_type`, while in `int functionref()` the slot holding `int` is passed and becomes the
    // return type.
    return result::determines(
        terminal::terminal(list, TerminalToken::FunctionRef),
        [&](const TokenList& rest, const token::Token* functionref_token) -> ParseResult<Type>
        {
            auto opened = terminal::terminal(rest, TerminalToken::OpenBracket);
            if (!opened)
            {
                return result::failure(std::move(opened.error()));
            }
            auto group = combinator::opens(
                std::move(opened),
                ContextType::Span,
                [](const TokenList& inner)
                {
                    return list::separated_list_trailing0(
                        inner,
                        [](const TokenList& at) { return function::function_ref_param(at); },
                        TerminalToken::Comma
                    );
                },
                TerminalToken::CloseBracket
            );
            if (!group)
            {
                return result::failure(std::move(group.error()));
            }
            // The return type is taken only here, after the closing bracket has been read; any
            // earlier failure leaves it in the caller's slot.
            return result::success(
                group->rest,
                Type(ast_type::FunctionRefType{
                    return_type == nullptr ? nullptr : return_type->take(),
                    functionref_token,
                    group->value.open,
                    ast::box::box(std::move(group->value.value)),
                    group->value.close})
            );
        }
    );
}

// struct_ := 'struct' struct_definition
ParseResult<Type> struct_(const TokenList& list)
{
    return result::determines(
        terminal::terminal(list, TerminalToken::Struct),
        [](const TokenList& rest, const token::Token* struct_token) -> ParseResult<Type>
        {
            // Tests for the brace without consuming it, because struct_definition reads it again
            // as the start of its own group.
            if (!token_list::next_is(rest, TerminalToken::OpenBrace))
            {
                return result::failure(terminal::error(rest, error::expected_terminal(TerminalToken::OpenBrace)));
            }
            return result::map_val(
                struct_::struct_definition(rest),
                [&](ast::struct_::StructDefinition&& definition) {
                    return Type(ast_type::StructType{struct_token, ast::box::box(std::move(definition))});
                }
            );
        }
    );
}

// base := 'local' | IDENTIFIER | function_ref | struct_
ParseResult<Type> base(const TokenList& list)
{
    if (token_list::next_is(list, TerminalToken::Local))
    {
        return result::success(list.advanced(1), Type(ast_type::LocalType{&list.next()->token}));
    }
    // A failed identifier is not an error yet: it is dropped, and the keyword forms below are
    // tried from the same position.
    if (auto name = identifier::identifier(list))
    {
        return result::success(name->rest, Type(ast_type::PlainType{name->value}));
    }
    if (token_list::next_is(list, TerminalToken::FunctionRef))
    {
        return function_ref(list, nullptr);
    }
    if (token_list::next_is(list, TerminalToken::Struct))
    {
        return struct_(list);
    }
    return result::failure(terminal::error(list, ParseErrorKind::ExpectedType));
}

// array := '[' expression ']'
ParseResult<Type> array(const TokenList& list, TypeRef& slot)
{
    auto group = combinator::opens(
        terminal::terminal(list, TerminalToken::OpenSquare),
        ContextType::Expression,
        [](const TokenList& inner) { return expression::expression(inner, 0); },
        TerminalToken::CloseSquare
    );
    // The callback runs only for a complete `[ ... ]` group, so slot.take() cannot empty the slot
    // for an array that failed.
    return result::map_val(
        std::move(group),
        [&](combinator::Delimited<expression::ExpressionPtr>&& read) {
            return Type(ast_type::ArrayType{slot.take(), read.open, std::move(read.value), read.close});
        }
    );
}

// A parameter of a generic type; one that fails is fatal unless it is missing before the `>`.
ParseResult<Type> generic_param(const TokenList& list)
{
    auto param = type_(list);
    // In `<int, >` the second parameter starts at `>`, so its error is left as it is and the list
    // can end after the trailing comma. In `<int, =>` it starts at another token, and the error
    // becomes fatal.
    if (!param && !token_list::next_is(list, TerminalToken::Greater))
    {
        error::set_fatal(param.error(), true);
    }
    return param;
}

// generic := '<' type (',' type)* ','? '>'
ParseResult<Type> generic(const TokenList& list, TypeRef& slot)
{
    auto read = result::determines(
        terminal::terminal(list, TerminalToken::Less),
        [&](const TokenList& rest, const token::Token* open_token) -> ParseResult<Type>
        {
            // At least one parameter is needed, so `<>` is not a generic list.
            auto params = list::separated_list_trailing1(rest, generic_param, TerminalToken::Comma);
            if (!params)
            {
                return result::failure(std::move(params.error()));
            }
            auto close = terminal::terminal(params->rest, TerminalToken::Greater);
            if (!close)
            {
                return result::failure(std::move(close.error()));
            }
            // Slot, parameters and `>` are all settled by now, which is why the take waits until
            // this point.
            return result::success(
                close->rest,
                Type(ast_type::GenericType{
                    slot.take(), open_token, ast::box::box(std::move(params->value)), close->value})
            );
        }
    );
    return result::with_context_from(std::move(read), ContextType::GenericTypeList, list);
}

// reference := '&'; nullable := 'ornull'
template <class Wrapper> ParseResult<Type> suffix(const TokenList& list, TypeRef& slot, TerminalToken t)
{
    // A suffix is a single token, so once it matches nothing more can fail and the type is wrapped
    // at once.
    return result::map_val(
        terminal::terminal(list, t),
        [&](const token::Token* token) {
            return Type(Wrapper{slot.take(), token});
        }
    );
}

// modifier := array | generic | function_ref | reference | nullable
ParseResult<Type> modifier(const TokenList& list, TypeRef& slot)
{
    // One token of lookahead picks the modifier. The tokens tested here and those in
    // may_start_modifier must stay the same set: one added only here would be missed directly
    // after a base type.
    if (token_list::next_is(list, TerminalToken::OpenSquare))
    {
        return array(list, slot);
    }
    if (token_list::next_is(list, TerminalToken::Less))
    {
        return generic(list, slot);
    }
    if (token_list::next_is(list, TerminalToken::FunctionRef))
    {
        return function_ref(list, &slot);
    }
    if (token_list::next_is(list, TerminalToken::BitwiseAnd))
    {
        return suffix<ast_type::ReferenceType>(list, slot, TerminalToken::BitwiseAnd);
    }
    if (token_list::next_is(list, TerminalToken::OrNull))
    {
        return suffix<ast_type::NullableType>(list, slot, TerminalToken::OrNull);
    }
    // This is how a chain of modifiers normally ends, since type_at keeps trying them until one
    // fails.
    return result::failure(terminal::error(list, ParseErrorKind::ExpectedTypeModifier));
}

// Whether a modifier may start at the list: every other token fails them all without committing.
bool may_start_modifier(const TokenList& list)
{
    return token_list::next_is(list, TerminalToken::OpenSquare) || token_list::next_is(list, TerminalToken::Less) ||
           token_list::next_is(list, TerminalToken::FunctionRef) ||
           token_list::next_is(list, TerminalToken::BitwiseAnd) || token_list::next_is(list, TerminalToken::OrNull);
}

// Every return gives `read`, so that the type is built in the caller's result and not moved out of a local one.
ParseResult<Type> type_at(const TokenList& list)
{
    // The Standard dialect accepts only `local` as a type and, by the test below, never looks for
    // modifiers after it.
    auto read = list.dialect == Dialect::Standard
                    ? result::map_val(
                          terminal::terminal(list, TerminalToken::Local),
                          [](const token::Token* local_token) { return Type(ast_type::LocalType{local_token}); }
                      )
                    : base(list);
    // Leaves early for a failed base and for a plain type with nothing to wrap it, before any
    // value is moved out of `read`.
    if (list.dialect == Dialect::Standard || !read || !may_start_modifier(read->rest))
    {
        return read;
    }
    // From here `current` and `type` hold the progress, and `read` is stale until it is filled
    // again before a return. For `int[3]&` the loop wraps `int` in an array and then that array in
    // a reference, so the last modifier is the outermost node.
    auto current = read->rest;
    auto type = std::move(read->value);
    while (true)
    {
        // Each modifier nests the tree one level deeper.
        auto link = current;
        // Only the copy is deepened; `current` keeps its depth and is where parsing resumes if
        // this modifier does not match.
        ++link.depth;
        TypeRef slot(std::move(type));
        auto modified = modifier(link, slot);
        // Tested after the modifier has matched, so a chain that simply ends at the limit is still
        // accepted. The slot is already empty here, so the too_deep error has to be fatal: the
        // non-fatal branch below would call release on it and abort.
        if (modified && link.depth > token_list::max_depth)
        {
            modified = result::failure(nesting::too_deep(current));
        }
        if (!modified)
        {
            // A non-fatal failure means the tokens at `current` are not part of the type. The
            // error is dropped, and the type goes back into `read` with the position before the
            // attempt.
            if (!modified.error().is_fatal)
            {
                read->rest = current;
                read->value = slot.release();
                return read;
            }
            // A fatal error replaces the type read so far, and its context begins at the first
            // token of the whole type rather than at the modifier.
            read = result::with_context_from(std::move(modified), ContextType::Type, list);
            return read;
        }
        // The new node already contains the old type, so it replaces `type` and is what the next
        // modifier wraps.
        type = std::move(modified->value);
        current = modified->rest;
    }
}

} // namespace

ParseResult<Type> type_(const TokenList& list)
{
    // Recursive entries, from generic parameters and struct properties, come through here as well.
    // Chained modifiers loop instead of recursing, which is why type_at counts their depth itself.
    return nesting::nested(list, type_at);
}

} // namespace ostrel::parser::type_
