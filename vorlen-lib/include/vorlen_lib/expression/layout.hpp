#pragma once

#include "ostrel/token.hpp"
#include "vorlen_lib/combinators/base.hpp"
#include "vorlen_lib/combinators/writer.hpp"
#include "vorlen_lib/token.hpp"

#include <optional>

// Small pieces shared by the expression, type, table, array, function and call layouts.
namespace vorlen_lib::expression::layout
{

using ostrel::token::Token;
using writer::Writer;

// A blank written only when `spaces_in_expr_brackets` is on.
inline auto bracket_space()
{
    return combinators::writer::format(
        [](const config::Format& format) { return format.spaces_in_expr_brackets; }, combinators::writer::space
    );
}

// The separator the source wrote, with its comments, or a plain "," where it wrote none.
struct CommaOrText
{
    const Token* comma = nullptr;

    std::optional<Writer> operator()(Writer w) const
    {
        if (comma != nullptr)
        {
            return token::token(*comma)(std::move(w));
        }
        if (!w.write(","))
        {
            return std::nullopt;
        }
        return w;
    }
};

// A token the source may have written, printed with its comments; nothing when absent.
struct OptionalToken
{
    const Token* token = nullptr;

    std::optional<Writer> operator()(Writer w) const
    {
        if (token == nullptr)
        {
            return w;
        }
        return token::token(*token)(std::move(w));
    }
};

// A token the layout drops: its comments are printed, its text is not; nothing when absent.
struct DroppedToken
{
    const Token* token = nullptr;

    std::optional<Writer> operator()(Writer w) const
    {
        if (token == nullptr)
        {
            return w;
        }
        return token::discard_token(*token)(std::move(w));
    }
};

// f with end-of-line comments refused again. A comment allowed at the end of a whole construct does not carry
// into its brackets, where more of the construct follows: on one line it would leave the rest of the construct on
// the next line, and the output would not format the same way again.
template <combinators::formatter::Formatter F> auto inside_brackets(F f)
{
    return combinators::writer::with_modes(std::move(f), [](writer::Modes& modes) { modes.allow_trailing = false; });
}

// The one-line form of a bracketed construct: `inner` and the closing bracket in single-line mode, then the
// bracket's end-of-line comments in the caller's own mode, so such a comment never forces the broken form of this
// construct. Inside an enclosing one-line attempt that allows no trailing comment it still fails: the comment
// would end that line with the rest of the enclosing construct after it.
template <combinators::formatter::Formatter F> auto bracketed_single_line(F inner, const Token& close)
{
    return [inner = std::move(inner), &close](Writer w) -> std::optional<Writer>
    {
        std::optional<Writer> line =
            combinators::writer::single_line(combinators::base::pair(inner, token::token_without_trailing(close))
            )(std::move(w));
        if (!line)
        {
            return std::nullopt;
        }
        return token::token_trailing(close)(std::move(*line));
    };
}

} // namespace vorlen_lib::expression::layout
