#pragma once

#include "ostrel/ast/list.hpp"
#include "ostrel/parser/result.hpp"

#include <cstddef>
#include <iterator>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

namespace ostrel::parser::list
{

// The value type of the results of the item parser `F`.
template <class F>
using ItemOf = typename std::invoke_result_t<F&, const token_list::TokenList&>::value_type::value_type;

// The items of one list while it is read. They gather on a stack shared by the lists of their type on this thread
// (a list read inside an item of another gathers above it and is taken off before that one goes on), so the
// finished list is allocated once at its size instead of growing item by item.
template <class T> class Gathered
{
public:
    Gathered()
        : items_(stack())
        , base_(items_.size())
    {
    }

    Gathered(const Gathered&) = delete;
    Gathered& operator=(const Gathered&) = delete;

    ~Gathered()
    {
        items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(base_), items_.end());
        // A thread keeps room for usual lists only, not for the longest it ever read.
        if (items_.empty() && items_.capacity() > retained_capacity)
        {
            std::vector<T>().swap(items_);
        }
    }

    void push_back(T&& item)
    {
        items_.push_back(std::move(item));
    }

    std::vector<T> take() const
    {
        const auto first = items_.begin() + static_cast<std::ptrdiff_t>(base_);
        return std::vector<T>(std::make_move_iterator(first), std::make_move_iterator(items_.end()));
    }

private:
    static std::vector<T>& stack()
    {
        thread_local std::vector<T> items;
        return items;
    }

    static constexpr std::size_t retained_capacity = 1024;

    // This thread's stack, looked up once.
    std::vector<T>& items_;
    std::size_t base_;
};

// Items until one fails without being fatal; a fatal failure is the result.
template <class F> result::ParseResult<std::vector<ItemOf<F>>> many(token_list::TokenList list, F&& item)
{
    Gathered<ItemOf<F>> items;
    while (true)
    {
        auto read = item(list);
        if (!read)
        {
            if (read.error().is_fatal)
            {
                return result::failure(std::move(read.error()));
            }
            return result::success(list, items.take());
        }
        const bool advanced = read->rest.index > list.index;
        list = read->rest;
        items.push_back(std::move(read->value));
        if (!advanced)
        {
            return result::success(list, items.take());
        }
    }
}

// Items until the list is ended or the next token is `stop` (not consumed); any failure is the result.
template <class F>
result::ParseResult<std::vector<ItemOf<F>>> many_until(token_list::TokenList list, token::TerminalToken stop, F&& item)
{
    Gathered<ItemOf<F>> items;
    while (!list.is_ended() && !token_list::next_is(list, stop))
    {
        auto read = item(list);
        if (!read)
        {
            return result::failure(std::move(read.error()));
        }
        const bool advanced = read->rest.index > list.index;
        list = read->rest;
        items.push_back(std::move(read->value));
        if (!advanced)
        {
            break;
        }
    }
    return result::success(list, items.take());
}

// Items until the list is ended; any failure is the result.
template <class F> result::ParseResult<std::vector<ItemOf<F>>> many_until_ended(token_list::TokenList list, F&& item)
{
    Gathered<ItemOf<F>> items;
    while (!list.is_ended())
    {
        auto read = item(list);
        if (!read)
        {
            return result::failure(std::move(read.error()));
        }
        const bool advanced = read->rest.index > list.index;
        list = read->rest;
        items.push_back(std::move(read->value));
        if (!advanced)
        {
            break;
        }
    }
    return result::success(list, items.take());
}

// `item (separator item)*`; any item failure is the result.
template <class F>
result::ParseResult<ast::list::SeparatedList1<ItemOf<F>>> separated_list1(
    const token_list::TokenList& list, F&& item, token::TerminalToken separator
)
{
    auto first = item(list);
    if (!first)
    {
        return result::failure(std::move(first.error()));
    }
    ast::list::SeparatedList1<ItemOf<F>> values;
    auto current = first->rest;
    auto last = std::move(first->value);
    while (token_list::next_is(current, separator))
    {
        const auto* separator_token = &current.next()->token;
        auto read = item(current.advanced(1));
        if (!read)
        {
            return result::failure(std::move(read.error()));
        }
        values.items.emplace_back(std::move(last), separator_token);
        last = std::move(read->value);
        current = read->rest;
    }
    values.last_item = std::make_unique<ItemOf<F>>(std::move(last));
    return result::success(current, std::move(values));
}

// `separated_list_trailing1` with its first item already read; `rest` is the position after it.
template <class T, class F>
result::ParseResult<ast::list::SeparatedListTrailing1<T>> separated_list_trailing1_init(
    const token_list::TokenList& rest, T first, F&& item, token::TerminalToken separator
)
{
    ast::list::SeparatedListTrailing1<T> values;
    auto current = rest;
    auto last = std::move(first);
    while (token_list::next_is(current, separator))
    {
        const auto* separator_token = &current.next()->token;
        auto read = item(current.advanced(1));
        if (!read)
        {
            if (read.error().is_fatal)
            {
                return result::failure(std::move(read.error()));
            }
            values.trailing_token = separator_token;
            current = current.advanced(1);
            break;
        }
        values.items.emplace_back(std::move(last), separator_token);
        last = std::move(read->value);
        current = read->rest;
    }
    values.last_item = std::make_unique<T>(std::move(last));
    return result::success(current, std::move(values));
}

// `item (separator item)* separator?`; the first item's failure is the result, a later non-fatal one
// ends the list with its separator as the trailing one.
template <class F>
result::ParseResult<ast::list::SeparatedListTrailing1<ItemOf<F>>> separated_list_trailing1(
    const token_list::TokenList& list, F&& item, token::TerminalToken separator
)
{
    auto first = item(list);
    if (!first)
    {
        return result::failure(std::move(first.error()));
    }
    return separated_list_trailing1_init(first->rest, std::move(first->value), std::forward<F>(item), separator);
}

// As `separated_list_trailing1`, but a first item that fails without being fatal gives no list.
template <class F>
result::ParseResult<std::optional<ast::list::SeparatedListTrailing1<ItemOf<F>>>> separated_list_trailing0(
    const token_list::TokenList& list, F&& item, token::TerminalToken separator
)
{
    using List = ast::list::SeparatedListTrailing1<ItemOf<F>>;
    auto first = item(list);
    if (!first)
    {
        if (first.error().is_fatal)
        {
            return result::failure(std::move(first.error()));
        }
        return result::success(list, std::optional<List>());
    }
    auto rest = separated_list_trailing1_init(first->rest, std::move(first->value), std::forward<F>(item), separator);
    if (!rest)
    {
        return result::failure(std::move(rest.error()));
    }
    return result::success(rest->rest, std::optional<List>(std::move(rest->value)));
}

} // namespace ostrel::parser::list
