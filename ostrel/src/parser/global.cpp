/*
 * Reads one global definition by trying the possible forms in a fixed order, each from the same
 * starting token list. The forms shared with ordinary statements are read by the statement
 * parsers, and their results are wrapped into the common GlobalDefinition. Functions and untyped
 * variables build their own nodes. When no form matches, the error is raised at the starting
 * position.
 */
#include "ostrel/parser/global.hpp"

#include "ostrel/ast/ast.hpp"
#include "ostrel/parser/identifier.hpp"
#include "ostrel/parser/statement.hpp"
#include "ostrel/parser/terminal.hpp"
#include "ostrel/parser/type.hpp"
#include "ostrel/parser/variable.hpp"

#include <utility>

namespace ostrel::parser::global
{

namespace
{

namespace ast_global = ast::global;
using result::ParseResult;
using token::TerminalToken;

// `T` is deduced from the parser's result, so one wrapper serves the different statement nodes; a
// failed read keeps its error.
template <class T> GlobalResult as_global(ParseResult<T>&& read)
{
    return result::map_val(std::move(read), [](T value) { return ast_global::GlobalDefinition(std::move(value)); });
}

} // namespace

GlobalResult global_definition(const TokenList& list)
{
    auto read = result::or_try(function_global(list), [&] { return const_global(list); });
    read = result::or_try(std::move(read), [&] { return enum_global(list); });
    read = result::or_try(std::move(read), [&] { return class_global(list); });
    read = result::or_try(std::move(read), [&] { return struct_global(list); });
    read = result::or_try(std::move(read), [&] { return type_global(list); });
    // The untyped form goes before the typed one, so for `int x = 1` named_value has to fail on
    // `int` followed by a name before typed_var_global gets its turn.
    read = result::or_try(std::move(read), [&] { return untyped_var_global(list); });
    read = result::or_try(std::move(read), [&] { return typed_var_global(list); });
    return result::or_error(
        std::move(read), [&] { return terminal::error(list, error::ParseErrorKind::ExpectedGlobalDefinition); }
    );
}

// Takes just the keyword and one identifier: for `function foo` the node holds both, and whatever
// follows `foo` is left unread in `rest`.
GlobalResult function_global(const TokenList& list)
{
    return result::determines(
        terminal::terminal(list, TerminalToken::Function),
        [](const TokenList& rest, const token::Token* function_token)
        {
            return result::map_val(
                identifier::identifier(rest),
                [function_token](auto name) {
                    return ast_global::GlobalDefinition(ast_global::FunctionGlobal{function_token, name});
                }
            );
        }
    );
}

GlobalResult const_global(const TokenList& list)
{
    return as_global(statement::const_definition_statement(list));
}

GlobalResult enum_global(const TokenList& list)
{
    return as_global(statement::enum_definition_statement(list));
}

GlobalResult class_global(const TokenList& list)
{
    return as_global(statement::class_definition_statement(list));
}

GlobalResult struct_global(const TokenList& list)
{
    return as_global(statement::struct_definition_statement(list));
}

GlobalResult type_global(const TokenList& list)
{
    return as_global(statement::type_definition_statement(list));
}

GlobalResult untyped_var_global(const TokenList& list)
{
    return result::map_val(
        variable::named_value(list),
        [](variable::NamedValue named) {
            return ast_global::GlobalDefinition(ast_global::UntypedVarGlobal{named.name, std::move(named.initializer)});
        }
    );
}

GlobalResult typed_var_global(const TokenList& list)
{
    // The type must not be the last thing on its line; the variable it belongs to has to follow
    // there.
    auto type = result::not_line_ending(type_::type_(list));
    if (!type)
    {
        return result::failure(std::move(type.error()));
    }
    // The statement parser starts behind the type, so the type already read is handed over along
    // with the remaining tokens.
    return as_global(statement::typed_var_definition_statement(type->rest, std::move(type->value)));
}

} // namespace ostrel::parser::global
