/*
 * Owns at most one `T` through a `std::unique_ptr`, where null marks the empty state. Copies
 * allocate their own `T` when there is one to hold, while moves hand the pointer over, so two
 * objects never share a value. Reads through `*` and `->` do not check the pointer, so callers
 * must test `has_value()` first.
 */
#pragma once

#include <concepts>
#include <memory>
#include <optional>
#include <utility>

namespace tarnwick_lsp::semantic
{

// An optional value kept on the heap: one pointer wide when empty, for the fields that most records leave unset.
// Copies are deep; it reads like `std::optional`.
template <typename T> class SparseOptional
{
public:
    SparseOptional() = default;

    SparseOptional(std::nullopt_t) {}

    SparseOptional(T value)
        : value_(std::make_unique<T>(std::move(value)))
    {
    }

    SparseOptional(std::optional<T> value)
        : value_(value ? std::make_unique<T>(std::move(*value)) : nullptr)
    {
    }

    SparseOptional(const SparseOptional& other)
        : value_(other.value_ ? std::make_unique<T>(*other.value_) : nullptr)
    {
    }

    // Moving leaves the source empty, unlike `std::optional`, which stays engaged with a
    // moved-from value.
    SparseOptional(SparseOptional&&) noexcept = default;

    SparseOptional& operator=(const SparseOptional& other)
    {
        if (this != &other)
        {
            // The copy is built before the old value is released, so a throwing copy of `T` leaves
            // this object unchanged.
            value_ = other.value_ ? std::make_unique<T>(*other.value_) : nullptr;
        }
        return *this;
    }

    SparseOptional& operator=(SparseOptional&&) noexcept = default;

    ~SparseOptional() = default;

    bool has_value() const
    {
        return value_ != nullptr;
    }

    explicit operator bool() const
    {
        return has_value();
    }

    const T& operator*() const
    {
        return *value_;
    }

    T& operator*()
    {
        return *value_;
    }

    const T* operator->() const
    {
        return value_.get();
    }

    T* operator->()
    {
        return value_.get();
    }

    // Returns a copy even when a value is held; the fallback is converted only when empty.
    template <typename U> T value_or(U&& fallback) const
    {
        return value_ ? *value_ : static_cast<T>(std::forward<U>(fallback));
    }

    // Two empty values are equal; two held ones compare by contents, not address.
    friend bool operator==(const SparseOptional& left, const SparseOptional& right)
    {
        return left.has_value() == right.has_value() && (!left || *left == *right);
    }

    template <typename U>

    requires(!std::same_as<U, SparseOptional>) friend bool operator==(const SparseOptional& left, const U& right)
    {
        return left.has_value() && *left == right;
    }

private:
    std::unique_ptr<T> value_;
};

} // namespace tarnwick_lsp::semantic
