/*
 * Reads one binary, prefix or postfix operator at the head of a token list. Each group is written
 * as a table of pairs, from which an array indexed by terminal is built, so that finding an
 * operator takes one array access instead of a search. Operators made of several touching tokens
 * after `<` or `>` are tried first, with the single-token table as the fallback.
 * `binary_may_follow` is a cheaper look at the same token, for callers that only need to know
 * whether reading a binary operator could be worthwhile.
 */
#include "ostrel/parser/operator.hpp"

#include "ostrel/parser/terminal.hpp"

#include <array>
#include <utility>

namespace ostrel::parser::operator_
{

namespace
{

using ast::operator_::BinaryOperatorKind;
using token::TerminalToken;

// The order of rows has no effect, since lookups go through the indexed arrays built below, but
// each terminal may appear once: a later row would overwrite an earlier one. The size is written
// out and has to change with the rows.
constexpr std::array<std::pair<TerminalToken, BinaryOperatorKind>, 25> single_token_operators = {{
    {TerminalToken::Assign, BinaryOperatorKind::Assign},
    {TerminalToken::AddAssign, BinaryOperatorKind::AddAssign},
    {TerminalToken::SubtractAssign, BinaryOperatorKind::SubtractAssign},
    {TerminalToken::MultiplyAssign, BinaryOperatorKind::MultiplyAssign},
    {TerminalToken::DivideAssign, BinaryOperatorKind::DivideAssign},
    {TerminalToken::ModuloAssign, BinaryOperatorKind::ModuloAssign},
    {TerminalToken::Add, BinaryOperatorKind::Add},
    {TerminalToken::Subtract, BinaryOperatorKind::Subtract},
    {TerminalToken::Multiply, BinaryOperatorKind::Multiply},
    {TerminalToken::Divide, BinaryOperatorKind::Divide},
    {TerminalToken::Modulo, BinaryOperatorKind::Modulo},
    {TerminalToken::Equal, BinaryOperatorKind::Equal},
    {TerminalToken::NotEqual, BinaryOperatorKind::NotEqual},
    {TerminalToken::Less, BinaryOperatorKind::Less},
    {TerminalToken::LessEqual, BinaryOperatorKind::LessEqual},
    {TerminalToken::Greater, BinaryOperatorKind::Greater},
    {TerminalToken::GreaterEqual, BinaryOperatorKind::GreaterEqual},
    {TerminalToken::ThreeWay, BinaryOperatorKind::ThreeWay},
    {TerminalToken::LogicalAnd, BinaryOperatorKind::LogicalAnd},
    {TerminalToken::LogicalOr, BinaryOperatorKind::LogicalOr},
    {TerminalToken::BitwiseAnd, BinaryOperatorKind::BitwiseAnd},
    {TerminalToken::BitwiseOr, BinaryOperatorKind::BitwiseOr},
    {TerminalToken::BitwiseXor, BinaryOperatorKind::BitwiseXor},
    {TerminalToken::In, BinaryOperatorKind::In},
    {TerminalToken::Instanceof, BinaryOperatorKind::Instanceof},
}};

// `Subtract` is also a binary operator, and `Increment` and `Decrement` are postfix ones too. The
// tables stay separate because the token alone does not settle the meaning; the caller does, by
// choosing which function to call.
constexpr std::array<std::pair<TerminalToken, ast::operator_::PrefixOperatorKind>, 8> prefix_operators = {{
    {TerminalToken::Subtract, ast::operator_::PrefixOperatorKind::Negate},
    {TerminalToken::Not, ast::operator_::PrefixOperatorKind::LogicalNot},
    {TerminalToken::BitwiseNot, ast::operator_::PrefixOperatorKind::BitwiseNot},
    {TerminalToken::Typeof, ast::operator_::PrefixOperatorKind::Typeof},
    {TerminalToken::Clone, ast::operator_::PrefixOperatorKind::Clone},
    {TerminalToken::Delete, ast::operator_::PrefixOperatorKind::Delete},
    {TerminalToken::Increment, ast::operator_::PrefixOperatorKind::Increment},
    {TerminalToken::Decrement, ast::operator_::PrefixOperatorKind::Decrement},
}};

constexpr std::array<std::pair<TerminalToken, ast::operator_::PostfixOperatorKind>, 2> postfix_operators = {{
    {TerminalToken::Increment, ast::operator_::PostfixOperatorKind::Increment},
    {TerminalToken::Decrement, ast::operator_::PostfixOperatorKind::Decrement},
}};

// The terminal of the next token, when it is one.
std::optional<TerminalToken> next_terminal(const TokenList& list)
{
    const auto* item = list.next();
    // Empty both at the end of the list and for a token that is not a terminal, so callers need
    // only one check.
    return item == nullptr ? std::nullopt : item->token.terminal();
}

// One of the tables above, indexed by terminal.
template <class Kind, std::size_t N>
constexpr std::array<std::optional<Kind>, token::terminal_count> by_terminal(
    const std::array<std::pair<TerminalToken, Kind>, N>& table
)
{
    // Value-initialised, so a terminal missing from the table keeps an empty entry.
    std::array<std::optional<Kind>, token::terminal_count> indexed{};
    for (const auto& [spelling, kind] : table)
    {
        // The enumerator's value is the index, so it has to be below `token::terminal_count`.
        indexed[static_cast<std::size_t>(spelling)] = kind;
    }
    return indexed;
}

constexpr auto binary_by_terminal = by_terminal(single_token_operators);

// The precedence of the binary operator each terminal spells alone; 0 for none.
const auto binary_precedence_by_terminal = []
{
    // Starts at zero, which `binary_may_follow` relies on to refuse terminals that spell no
    // operator.
    std::array<std::uint8_t, token::terminal_count> precedences{};
    for (const auto& [spelling, kind] : single_token_operators)
    {
        precedences[static_cast<std::size_t>(spelling)] = ast::operator_::precedence(kind);
    }
    return precedences;
}();
constexpr auto prefix_by_terminal = by_terminal(prefix_operators);
constexpr auto postfix_by_terminal = by_terminal(postfix_operators);

// The operator the next token spells, from one of the indexed tables.
template <class Kind>
std::optional<Kind> lookup(const std::array<std::optional<Kind>, token::terminal_count>& table, const TokenList& list)
{
    const auto terminal = next_terminal(list);
    return terminal ? table[static_cast<std::size_t>(*terminal)] : std::nullopt;
}

// The operators written as two or three adjacent tokens after a first `<` or `>`, tried before the single tokens.
std::optional<result::Parsed<ast::operator_::BinaryOperator>> compound_operator(
    const TokenList& list, TerminalToken first
)
{
    // Needs a list that is not ended and whose next token is `first`; `binary_operator` checks
    // both before calling.
    const auto* first_token = &list.next()->token;
    if (first == TerminalToken::Less)
    {
        for (const auto& [second, kind] :
             {std::pair{TerminalToken::Subtract, BinaryOperatorKind::NewSlot},
              std::pair{TerminalToken::Less, BinaryOperatorKind::ShiftLeft}})
        {
            // Only a touching token counts: `a <- b` gives `NewSlot`, while in `a < -b` the `<`
            // stays a comparison and the `-` is left for the operand.
            if (const auto* second_token = terminal::touching_ahead(list, 1, second))
            {
                return result::Parsed<ast::operator_::BinaryOperator>{
                    list.advanced(2), {kind, first_token, second_token}};
            }
        }
        return std::nullopt;
    }
    // Both remaining operators need a second `>`, so without one the caller falls back to the
    // single-token `>`.
    const auto* second_token = terminal::touching_ahead(list, 1, TerminalToken::Greater);
    if (second_token == nullptr)
    {
        return std::nullopt;
    }
    // The longer operator has to be tried first, or `>>>` would be read as `>>` with a stray `>`
    // after it.
    if (const auto* third_token = terminal::touching_ahead(list, 2, TerminalToken::Greater))
    {
        // The operator records its first and last tokens; the middle `>` is consumed but not
        // stored.
        return result::Parsed<ast::operator_::BinaryOperator>{
            list.advanced(3), {BinaryOperatorKind::UnsignedShiftRight, first_token, third_token}};
    }
    return result::Parsed<ast::operator_::BinaryOperator>{
        list.advanced(2), {BinaryOperatorKind::ShiftRight, first_token, second_token}};
}

} // namespace

result::ParseResult<ast::operator_::BinaryOperator> binary_operator(const TokenList& list)
{
    const auto first = next_terminal(list);
    // An ended list gives an empty optional, which equals neither terminal, so `*first` below is
    // reached only with a value.
    if (first == TerminalToken::Less || first == TerminalToken::Greater)
    {
        if (auto compound = compound_operator(list, *first))
        {
            return std::move(*compound);
        }
    }
    const auto kind = lookup(binary_by_terminal, list);
    if (!kind)
    {
        return result::failure(terminal::error(list, error::ParseErrorKind::ExpectedBinaryOperator));
    }
    const auto* token = &list.next()->token;
    // A single-token operator is its own first and last token, hence the same pointer twice.
    return result::success(list.advanced(1), ast::operator_::BinaryOperator{*kind, token, token});
}

// Tells whether a binary operator with a precedence above `min` may come next. True is only a
// hint, so the caller still has to read the operator and check it; false is final.
bool binary_may_follow(const TokenList& list, std::uint8_t min)
{
    const auto first = next_terminal(list);
    if (!first)
    {
        return false;
    }
    // The first token does not tell `<` from `<<` or `<-`, whose precedences may differ, so the
    // answer is yes without looking further.
    if (*first == TerminalToken::Less || *first == TerminalToken::Greater)
    {
        return true;
    }
    // The comparison is strict: with `min` at 3, precedence 4 passes and 3 does not. A terminal
    // that spells no operator has 0, which is above no `min`.
    return binary_precedence_by_terminal[static_cast<std::size_t>(*first)] > min;
}

result::ParseResult<ast::operator_::PrefixOperator> prefix_operator(const TokenList& list)
{
    const auto kind = lookup(prefix_by_terminal, list);
    if (!kind)
    {
        return result::failure(terminal::error(list, error::ParseErrorKind::ExpectedPrefixOperator));
    }
    // A kind was found, so the next token exists and can be dereferenced.
    return result::success(list.advanced(1), ast::operator_::PrefixOperator{*kind, &list.next()->token});
}

result::ParseResult<ast::operator_::PostfixOperator> postfix_operator(const TokenList& list)
{
    const auto kind = lookup(postfix_by_terminal, list);
    if (!kind)
    {
        return result::failure(terminal::error(list, error::ParseErrorKind::ExpectedPostfixOperator));
    }
    return result::success(list.advanced(1), ast::operator_::PostfixOperator{*kind, &list.next()->token});
}

} // namespace ostrel::parser::operator_
