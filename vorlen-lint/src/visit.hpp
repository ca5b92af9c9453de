#pragma once

#include "ostrel/overloaded.hpp"

#include <concepts>
#include <type_traits>

namespace vorlen_lint::visit
{

using ostrel::Overloaded;

// A lambda parameter constrained to the listed node kinds: a variant kind that no lambda names fails to
// compile, as a `switch` without `default:` would warn.
template <class T, class... Kinds>
concept OneOf = (std::same_as<std::remove_cvref_t<T>, Kinds> || ...);

} // namespace vorlen_lint::visit
