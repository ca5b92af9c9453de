#pragma once

#include "vorlen_lib/combinators/formatter.hpp"

#include <optional>
#include <string_view>
#include <utility>

namespace vorlen_lib::combinators::writer
{

using formatter::Formatter;
using vorlen_lib::writer::Writer;

// Writes a text; fails only in single-line mode when the line overflows. The text must outlive the rule.
inline auto tag(std::string_view text)
{
    return [text](Writer w) -> std::optional<Writer>
    {
        if (!w.write(text))
        {
            return std::nullopt;
        }
        return w;
    };
}

// One blank unless the line is empty or ends with white space; never fails.
struct Space
{
    std::optional<Writer> operator()(Writer w) const
    {
        w.write_space();
        return w;
    }
};

inline constexpr Space space{};

// A line break; fails in single-line mode.
struct NewLine
{
    std::optional<Writer> operator()(Writer w) const
    {
        if (!w.write_new_line())
        {
            return std::nullopt;
        }
        return w;
    }
};

inline constexpr NewLine new_line{};

// The start of a line; fails only in single-line mode on a line that holds text.
struct EmptyLine
{
    std::optional<Writer> operator()(Writer w) const
    {
        if (!w.empty_line())
        {
            return std::nullopt;
        }
        return w;
    }
};

inline constexpr EmptyLine empty_line{};

// f one level deeper (see Writer::with_indent).
template <Formatter F> auto indented(F f)
{
    return [f = std::move(f)](Writer w) -> std::optional<Writer> { return std::move(w).with_indent(f); };
}

// f with the mode flags changed by `set`; the level and flags are put back on the result.
template <Formatter F, class Set> auto with_modes(F f, Set set)
{
    return [f = std::move(f), set](Writer w) -> std::optional<Writer>
    {
        const vorlen_lib::writer::Modes saved = w.modes;
        set(w.modes);
        return Writer::restored(std::invoke(f, std::move(w)), saved);
    };
}

// f in single-line mode: no line break, and no write past the column limit.
template <Formatter F> auto single_line(F f)
{
    return with_modes(std::move(f), [](vorlen_lib::writer::Modes& modes) { modes.single_line = true; });
}

// f with end-of-line comments allowed in single-line mode.
template <Formatter F> auto allow_trailing(F f)
{
    return with_modes(std::move(f), [](vorlen_lib::writer::Modes& modes) { modes.allow_trailing = true; });
}

// f with the next indentation keeping the level.
template <Formatter F> auto flat_mode(F f)
{
    return with_modes(std::move(f), [](vorlen_lib::writer::Modes& modes) { modes.flat_mode = true; });
}

// Fails at once in single-line mode, without running f; otherwise f.
template <Formatter F> auto definitely_multi_line(F f)
{
    return [f = std::move(f)](Writer w) -> std::optional<Writer>
    {
        if (w.modes.single_line)
        {
            return std::nullopt;
        }
        return std::invoke(f, std::move(w));
    };
}

// f when the predicate holds for the writer's options, asked when the rule runs; the writer unchanged otherwise.
template <class Predicate, Formatter F> auto format(Predicate predicate, F f)
{
    return [predicate = std::move(predicate), f = std::move(f)](Writer w) -> std::optional<Writer>
    {
        if (!predicate(w.format()))
        {
            return w;
        }
        return std::invoke(f, std::move(w));
    };
}

} // namespace vorlen_lib::combinators::writer
