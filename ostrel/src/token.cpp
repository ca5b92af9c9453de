#include "ostrel/token.hpp"

#include <array>
#include <cstddef>
#include <fmt/format.h>

namespace ostrel::token
{

namespace
{

constexpr std::array<std::string_view, terminal_count> terminal_texts = {
    "break",      "case",     "catch",       "class",   "clone",       "continue",   "const",
    "default",    "delegate", "delete",      "do",      "else",        "enum",       "extends",
    "for",        "foreach",  "function",    "if",      "in",          "local",      "return",
    "switch",     "throw",    "try",         "typeof",  "while",       "yield",      "constructor",
    "instanceof", "static",   "delaythread", "expect",  "functionref", "global",     "globalize_all_functions",
    "ornull",     "struct",   "thread",      "typedef", "untyped",     "waitthread", "waitthreadsolo",
    "wait",       "<=>",      "...",         "!=",      "==",          "||",         "&&",
    ">=",         "<=",       "+=",          "-=",      "/=",          "*=",         "%=",
    "++",         "--",       "::",          "</",      "/>",          "!",          ">",
    "<",          "+",        "-",           "/",       "*",           "%",          "=",
    "&",          "|",        "^",           "~",       "{",           "}",          "[",
    "]",          "(",        ")",           ".",       ",",           ":",          "?",
    ";",          "@",
};

} // namespace

std::string_view as_str(TerminalToken terminal)
{
    return terminal_texts[static_cast<std::size_t>(terminal)];
}

bool is_identifier(TerminalToken terminal)
{
    return static_cast<std::size_t>(terminal) < first_symbol;
}

bool is_symbol(TerminalToken terminal)
{
    return !is_identifier(terminal);
}

bool is_supported(TerminalToken terminal, Dialect dialect)
{
    const auto value = static_cast<std::size_t>(terminal);
    const bool dialect_keyword = value >= first_dialect_keyword && value < first_symbol;
    return !(dialect_keyword && dialect == Dialect::Standard);
}

std::string_view describe(const LiteralToken& literal)
{
    struct Describe
    {
        std::string_view operator()(const IntLiteral&) const
        {
            return "an integer literal";
        }

        std::string_view operator()(const CharLiteral&) const
        {
            return "a character literal";
        }

        std::string_view operator()(const FloatLiteral&) const
        {
            return "a float literal";
        }

        std::string_view operator()(const StringToken&) const
        {
            return "a string literal";
        }
    };

    return std::visit(Describe{}, literal);
}

std::string to_string(const TokenType& type)
{
    struct Display
    {
        std::string operator()(const EmptyToken&) const
        {
            return "<empty>";
        }

        std::string operator()(TerminalToken terminal) const
        {
            return fmt::format("`{}`", as_str(terminal));
        }

        std::string operator()(const LiteralToken& literal) const
        {
            return std::string(describe(literal));
        }

        std::string operator()(const IdentifierToken& identifier) const
        {
            return fmt::format("`{}`", identifier.text);
        }
    };

    return std::visit(Display{}, type);
}

} // namespace ostrel::token
