#pragma once

#include "vorlen_lib/writer.hpp"

#include <concepts>
#include <functional>
#include <optional>

namespace vorlen_lib::combinators::formatter
{

// A layout rule: takes a writer and gives the advanced writer, or nothing when the layout does not fit here.
template <class F>
concept Formatter = std::invocable<const F&, vorlen_lib::writer::Writer> && std::convertible_to<
    std::invoke_result_t<const F&, vorlen_lib::writer::Writer>,
    std::optional<vorlen_lib::writer::Writer>>;

// A rule behind a uniform type, for recursive rules and lists of rules of different kinds.
using BoxedFormatter = std::function<std::optional<vorlen_lib::writer::Writer>(vorlen_lib::writer::Writer)>;

} // namespace vorlen_lib::combinators::formatter
