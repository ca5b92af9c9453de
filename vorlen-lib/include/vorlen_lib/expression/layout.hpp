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

// The one-line form of a bracketed construct: `inner` and the closing bracket in single-line mode, then the
// bracket's end-of-line comments with new lines allowed, so such a comment never forces the broken form.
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
        return std::move(*line).with_allow_newlines(token::token_trailing(close));
    };
}

// `dropped` holds nothing but end-of-line comments and stands right after `last`: on its line, or alone at the start
// of the next one when `last`'s line ends without comments.
inline bool carries_comments(const Token* last, const Token& dropped)
{
    return last != nullptr && (!last->new_line() || last->new_line()->comments.empty()) &&
           dropped.before_lines().empty() && dropped.comments().empty() && dropped.new_line() &&
           !dropped.new_line()->comments.empty();
}

// f with `last` printing the end-of-line comments of `dropped` (null: none), the token dropped right after it, as
// its own: the output reads them back as `last`'s, so it is laid out as if they were. `dropped` is then not printed.
// With `ends_statement`, `last` is the last token of the statement f prints, and comments moved after it to lines
// of their own stand `outdent` levels out, where the closing brace after the last member of a body prints them.
template <combinators::formatter::Formatter F>
auto carrying(F f, const Token& last, const Token* dropped, bool ends_statement, std::size_t outdent = 0)
{
    return [f = std::move(f), &last, dropped, ends_statement, outdent](Writer w) -> std::optional<Writer>
    {
        // The modes given back on the result leave no pointer to `marked` behind.
        const std::size_t level = w.modes.indent > outdent ? w.modes.indent - outdent : 0;
        const writer::LastToken marked{&last, dropped, ends_statement, level};
        const writer::Modes saved = w.modes;
        w.modes.last = &marked;
        return Writer::restored(std::invoke(f, std::move(w)), saved);
    };
}

// f, then `dropped` (null when absent), a token the layout drops after `last`, the last token f prints (null when
// unknown): its comments are printed, as `last`'s own where `carries_comments` holds. With `ends_statement`, `last`
// is the last token of the statement f prints (`outdent` as for `carrying`).
template <combinators::formatter::Formatter F>
auto then_dropped(F f, const Token* last, const Token* dropped, bool ends_statement = false, std::size_t outdent = 0)
{
    return [f = std::move(f), last, dropped, ends_statement, outdent](Writer w) -> std::optional<Writer>
    {
        if (dropped != nullptr && carries_comments(last, *dropped))
        {
            return carrying(f, *last, dropped, ends_statement, outdent)(std::move(w));
        }
        std::optional<Writer> out = last != nullptr && ends_statement
                                        ? carrying(f, *last, nullptr, true, outdent)(std::move(w))
                                        : std::invoke(f, std::move(w));
        if (!out || dropped == nullptr)
        {
            return out;
        }
        return token::discard_token(*dropped)(std::move(*out));
    };
}

// f, the last entry of a list laid out one per line before its closing bracket, ending in `last` (null when unknown),
// then `dropped` (null when absent), the separator the layout drops after it. Its comments that go to lines of
// their own stand one level out, where the bracket on the next line reads them as its comment lines the next time.
template <combinators::formatter::Formatter F>
auto last_entry_then_dropped(F f, const Token* last, const Token* dropped)
{
    return [f = std::move(f), last, dropped](Writer w) -> std::optional<Writer>
    {
        if (dropped == nullptr || carries_comments(last, *dropped))
        {
            return then_dropped(f, last, dropped)(std::move(w));
        }
        std::optional<Writer> out = std::invoke(f, std::move(w));
        if (!out)
        {
            return std::nullopt;
        }
        const writer::Modes saved = out->modes;
        out->modes.indent = saved.indent > 0 ? saved.indent - 1 : 0;
        return Writer::restored(token::discard_token(*dropped)(std::move(*out)), saved);
    };
}

// f, an entry of a list laid out one per line that another entry follows, ending in `last` (null when unknown), then
// its separator: the written one with its comments, else an added ",". A block comment over lines or a closing
// directive after the written separator, or after `last` where none was written, moves to lines of its own at the
// entry's level, where the next entry reads it as its comment lines.
template <combinators::formatter::Formatter F> auto entry_before_another(F f, const Token* last, const Token* comma)
{
    return then_dropped(
        combinators::base::pair(std::move(f), CommaOrText{comma}), comma != nullptr ? comma : last, nullptr, true
    );
}

} // namespace vorlen_lib::expression::layout
