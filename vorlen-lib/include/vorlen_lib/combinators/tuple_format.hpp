#pragma once

#include "vorlen_lib/combinators/formatter.hpp"

#include <cstddef>
#include <tuple>

namespace vorlen_lib::combinators::tuple_format
{

// A sequence of rules run in order, each on the writer the previous one gave; fails at the first failure.
template <formatter::Formatter... Fs> struct Tuple
{
    std::tuple<Fs...> elements;

    std::optional<vorlen_lib::writer::Writer> operator()(vorlen_lib::writer::Writer w) const
    {
        return run<0>(std::move(w));
    }

private:
    template <std::size_t I> std::optional<vorlen_lib::writer::Writer> run(vorlen_lib::writer::Writer w) const
    {
        if constexpr (I == sizeof...(Fs))
        {
            return w;
        }
        else
        {
            std::optional<vorlen_lib::writer::Writer> next = std::invoke(std::get<I>(elements), std::move(w));
            if (!next)
            {
                return std::nullopt;
            }
            return run<I + 1>(std::move(*next));
        }
    }
};

} // namespace vorlen_lib::combinators::tuple_format
