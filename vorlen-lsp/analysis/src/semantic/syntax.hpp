#pragma once

#include "ostrel/token.hpp"

#include <cstddef>

namespace tarnwick_lsp::semantic
{

// Readers of small syntax-tree parts. The start and end of a token, 0 for an absent one.
inline std::size_t begin_of(const ostrel::token::Token* token)
{
    return token != nullptr ? token->range().start : 0;
}

inline std::size_t end_of(const ostrel::token::Token* token)
{
    return token != nullptr ? token->range().end : 0;
}

// The first and last item of a separated list.
template <class List> const auto& first_of(const List& list)
{
    return list.items.empty() ? *list.last_item : list.items.front().first;
}

template <class List> const auto& last_of(const List& list)
{
    return list.last_item != nullptr ? *list.last_item : list.items.back().first;
}

// Calls `visit` on every item of a separated list, in source order.
template <class List, class Visit> void for_each_item(const List& list, Visit&& visit)
{
    for (const auto& [item, separator] : list.items)
    {
        visit(item);
    }
    if (list.last_item != nullptr)
    {
        visit(*list.last_item);
    }
}

} // namespace tarnwick_lsp::semantic
