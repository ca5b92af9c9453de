/*
 * Parses one enum entry by reading a name, then an optional initializer, then an optional comma,
 * each step starting at the tokens the one before it left.
 */
#include "ostrel/parser/enum.hpp"

#include "optional_token.hpp"
#include "ostrel/ast/ast.hpp"
#include "ostrel/parser/identifier.hpp"
#include "ostrel/parser/terminal.hpp"
#include "ostrel/parser/variable.hpp"

#include <utility>

namespace ostrel::parser::enum_
{

result::ParseResult<ast::enum_::EnumEntry> enum_entry(const TokenList& list)
{
    return result::determines(
        identifier::identifier(list),
        [](const TokenList& rest, ast::identifier::Identifier name) -> result::ParseResult<ast::enum_::EnumEntry>
        {
            auto initializer = result::maybe(variable::var_initializer(rest), rest);
            if (!initializer)
            {
                return result::failure(std::move(initializer.error()));
            }
            // Starts at the rest the initializer step returned, so the comma is looked for behind
            // any value; the entry succeeds with or without one.
            const auto comma = optional_token::read(initializer->rest, token::TerminalToken::Comma);
            return result::success(comma.rest, ast::enum_::EnumEntry{name, std::move(initializer->value), comma.value});
        }
    );
}

} // namespace ostrel::parser::enum_
