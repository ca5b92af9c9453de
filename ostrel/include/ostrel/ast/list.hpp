#pragma once

#include "ostrel/token.hpp"

#include <memory>
#include <utility>
#include <vector>

namespace ostrel::ast::list
{

// One or more items; each item but the last is paired with the separator written after it.
template <class T> struct SeparatedList1
{
    std::vector<std::pair<T, const token::Token*>> items;
    std::unique_ptr<T> last_item;
};

// As `SeparatedList1`, with an optional separator after the last item (null when none was written).
template <class T> struct SeparatedListTrailing1
{
    std::vector<std::pair<T, const token::Token*>> items;
    std::unique_ptr<T> last_item;
    const token::Token* trailing_token = nullptr;
};

} // namespace ostrel::ast::list
