#pragma once

#include "vorlen_lib/combinators/formatter.hpp"
#include "vorlen_lib/combinators/tuple_format.hpp"

#include <optional>
#include <utility>

namespace vorlen_lib::combinators::base
{

using formatter::Formatter;
using vorlen_lib::writer::Writer;

// a, then b on a's writer.
template <Formatter A, Formatter B> auto pair(A a, B b)
{
    return tuple_format::Tuple<A, B>{{std::move(a), std::move(b)}};
}

// The rules in order, as one rule.
template <Formatter... Fs> auto tuple(Fs... fs)
{
    return tuple_format::Tuple<Fs...>{{std::move(fs)...}};
}

// a; when a fails, b on the writer as it was before a's attempt.
template <Formatter A, Formatter B> auto alt(A a, B b)
{
    return [a = std::move(a), b = std::move(b)](Writer w) -> std::optional<Writer>
    {
        std::optional<Writer> first = w.attempt(a);
        if (first)
        {
            return first;
        }
        return std::invoke(b, std::move(w));
    };
}

// The rule made from the value when it is present; the writer unchanged otherwise.
template <class T, class Make> auto opt(const std::optional<T>& value, Make make)
{
    using Made = decltype(make(*value));
    std::optional<Made> made;
    if (value)
    {
        made.emplace(make(*value));
    }
    return [made = std::move(made)](Writer w) -> std::optional<Writer>
    {
        if (!made)
        {
            return w;
        }
        return std::invoke(*made, std::move(w));
    };
}

// The rule made from the value when it is present, the fallback otherwise.
template <class T, class Make, Formatter Fallback>
auto opt_or(const std::optional<T>& value, Make make, Fallback fallback)
{
    using Made = decltype(make(*value));
    std::optional<Made> made;
    if (value)
    {
        made.emplace(make(*value));
    }
    return [made = std::move(made), fallback = std::move(fallback)](Writer w) -> std::optional<Writer>
    {
        if (!made)
        {
            return std::invoke(fallback, std::move(w));
        }
        return std::invoke(*made, std::move(w));
    };
}

// f when the flag is set, the writer unchanged otherwise.
template <Formatter F> auto cond(bool flag, F f)
{
    return [flag, f = std::move(f)](Writer w) -> std::optional<Writer>
    {
        if (!flag)
        {
            return w;
        }
        return std::invoke(f, std::move(w));
    };
}

// a when the flag is set, b otherwise.
template <Formatter A, Formatter B> auto cond_or(bool flag, A a, B b)
{
    return [flag, a = std::move(a), b = std::move(b)](Writer w) -> std::optional<Writer>
    {
        if (flag)
        {
            return std::invoke(a, std::move(w));
        }
        return std::invoke(b, std::move(w));
    };
}

// Every rule of a sequence in order; fails at the first failure; an empty sequence leaves the writer unchanged.
template <class Range> auto iter(Range rules)
{
    return [rules = std::move(rules)](Writer w) -> std::optional<Writer>
    {
        std::optional<Writer> current = std::move(w);
        for (const auto& rule : rules)
        {
            current = std::invoke(rule, std::move(*current));
            if (!current)
            {
                return std::nullopt;
            }
        }
        return current;
    };
}

} // namespace vorlen_lib::combinators::base
