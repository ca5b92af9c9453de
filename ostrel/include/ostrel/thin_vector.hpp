#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <new>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <vector>

namespace ostrel::thin_vector
{

// A vector of one pointer: the size, the capacity (32 bits each) and the elements share one heap block, and an empty
// list holds none. Comment lists are mostly empty and syntax nodes hold many short lists (arguments, entries): each
// costs one pointer, and one block when it has items. Reads like a `std::vector`; converts to and from one.
template <class T> class ThinVector
{
    static_assert(std::is_nothrow_move_constructible_v<T>);
    static_assert(alignof(T) <= alignof(std::max_align_t));

public:
    using value_type = T;
    using size_type = std::size_t;
    using difference_type = std::ptrdiff_t;
    using reference = T&;
    using const_reference = const T&;
    using pointer = T*;
    using const_pointer = const T*;
    using iterator = T*;
    using const_iterator = const T*;

    ThinVector() = default;

    ThinVector(std::initializer_list<T> items)
    {
        append(items.begin(), items.end());
    }

    // Implicit, as the vector it stands for converts.
    ThinVector(const std::vector<T>& items)
    {
        append(items.begin(), items.end());
    }

    // Takes the elements of `items`, in a block of exactly their number.
    ThinVector(std::vector<T>&& items)
    {
        reserve(items.size());
        append(std::make_move_iterator(items.begin()), std::make_move_iterator(items.end()));
    }

    // Given `count` default-constructed elements.
    explicit ThinVector(std::size_t count)
    {
        reserve(count);
        for (std::size_t i = 0; i < count; ++i)
        {
            emplace_back();
        }
    }

    ThinVector(const ThinVector& other)
    {
        append(other.begin(), other.end());
    }

    ThinVector(ThinVector&& other) noexcept
        : block_(std::exchange(other.block_, nullptr))
    {
    }

    ThinVector& operator=(const ThinVector& other)
    {
        if (this != &other)
        {
            ThinVector copy(other);
            swap(copy);
        }
        return *this;
    }

    ThinVector& operator=(ThinVector&& other) noexcept
    {
        ThinVector taken(std::move(other));
        swap(taken);
        return *this;
    }

    ~ThinVector()
    {
        release(block_);
    }

    operator std::vector<T>() const
    {
        return std::vector<T>(begin(), end());
    }

    void swap(ThinVector& other) noexcept
    {
        std::swap(block_, other.block_);
    }

    std::size_t size() const
    {
        return block_ == nullptr ? 0 : block_->size;
    }

    bool empty() const
    {
        return block_ == nullptr || block_->size == 0;
    }

    T* data()
    {
        return block_ == nullptr ? nullptr : elements(block_);
    }

    const T* data() const
    {
        return block_ == nullptr ? nullptr : elements(block_);
    }

    T* begin()
    {
        return data();
    }

    T* end()
    {
        return data() + size();
    }

    const T* begin() const
    {
        return data();
    }

    const T* end() const
    {
        return data() + size();
    }

    T& operator[](std::size_t index)
    {
        return data()[index];
    }

    const T& operator[](std::size_t index) const
    {
        return data()[index];
    }

    T& front()
    {
        return *begin();
    }

    const T& front() const
    {
        return *begin();
    }

    T& back()
    {
        return end()[-1];
    }

    const T& back() const
    {
        return end()[-1];
    }

    void reserve(std::size_t capacity)
    {
        if (capacity > (block_ == nullptr ? 0 : block_->capacity))
        {
            regrow(capacity);
        }
    }

    template <class... Args> T& emplace_back(Args&&... args)
    {
        const std::size_t count = size();
        if (block_ != nullptr && count < block_->capacity)
        {
            return place(count, std::forward<Args>(args)...);
        }
        // Made before the move: the arguments may refer to elements of this list.
        T item(std::forward<Args>(args)...);
        regrow(std::clamp<std::size_t>(count * 2, 4, std::max(max_capacity, count + 1)));
        return place(count, std::move(item));
    }

    void push_back(const T& item)
    {
        emplace_back(item);
    }

    void push_back(T&& item)
    {
        emplace_back(std::move(item));
    }

    // Copies `[first, last)` in front of `position`, which points into this list or is its end.
    template <class Iterator> T* insert(const T* position, Iterator first, Iterator last)
    {
        const auto offset = static_cast<std::size_t>(position - begin());
        ThinVector joined;
        joined.reserve(size() + static_cast<std::size_t>(std::distance(first, last)));
        joined.append(begin(), begin() + offset);
        joined.append(first, last);
        joined.append(begin() + offset, end());
        swap(joined);
        return begin() + offset;
    }

    void clear()
    {
        release(std::exchange(block_, nullptr));
    }

    friend bool operator==(const ThinVector& left, const ThinVector& right)
    {
        return std::equal(left.begin(), left.end(), right.begin(), right.end());
    }

private:
    // As wide as the elements' alignment asks, at least 8 bytes; the elements follow it.
    struct alignas(std::max(alignof(T), alignof(std::uint64_t))) Header
    {
        std::uint32_t size = 0;
        std::uint32_t capacity = 0;
    };

    static constexpr std::size_t max_capacity = 0xFFFF'FFFFU;

    static T* elements(Header* block)
    {
        return std::launder(reinterpret_cast<T*>(block + 1));
    }

    static const T* elements(const Header* block)
    {
        return std::launder(reinterpret_cast<const T*>(block + 1));
    }

    static void release(Header* block) noexcept
    {
        if (block == nullptr)
        {
            return;
        }
        std::destroy_n(elements(block), block->size);
        block->~Header();
        ::operator delete(static_cast<void*>(block));
    }

    // Moves the elements into a new block of `capacity` elements, at most `max_capacity`.
    void regrow(std::size_t capacity)
    {
        if (capacity > max_capacity)
        {
            throw std::length_error("a thin vector holds at most 2^32 - 1 elements");
        }
        void* memory = ::operator new(sizeof(Header) + capacity * sizeof(T));
        auto* grown = ::new (memory) Header{0, static_cast<std::uint32_t>(capacity)};
        if (block_ != nullptr)
        {
            std::uninitialized_move_n(elements(block_), block_->size, elements(grown));
            grown->size = block_->size;
        }
        release(std::exchange(block_, grown));
    }

    template <class... Args> T& place(std::size_t index, Args&&... args)
    {
        T* slot = ::new (static_cast<void*>(elements(block_) + index)) T(std::forward<Args>(args)...);
        ++block_->size;
        return *slot;
    }

    template <class Iterator> void append(Iterator first, Iterator last)
    {
        for (; first != last; ++first)
        {
            emplace_back(*first);
        }
    }

    Header* block_ = nullptr;
};

} // namespace ostrel::thin_vector
