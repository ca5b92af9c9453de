#pragma once

#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

namespace ostrel::ast::box
{

// A part of a node held behind a pointer, so that the node stays small.
template <class T> std::unique_ptr<std::remove_cvref_t<T>> box(T&& value)
{
    return std::make_unique<std::remove_cvref_t<T>>(std::forward<T>(value));
}

// An optional part behind a pointer: null when absent.
template <class T> std::unique_ptr<T> box(std::optional<T>&& value)
{
    return value ? std::make_unique<T>(std::move(*value)) : nullptr;
}

} // namespace ostrel::ast::box
