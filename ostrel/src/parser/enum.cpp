#include "ostrel/parser/enum.hpp"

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
            auto after = initializer->rest;
            const token::Token* comma = nullptr;
            if (auto read = terminal::terminal(after, token::TerminalToken::Comma))
            {
                comma = read->value;
                after = read->rest;
            }
            return result::success(after, ast::enum_::EnumEntry{name, std::move(initializer->value), comma});
        }
    );
}

} // namespace ostrel::parser::enum_
