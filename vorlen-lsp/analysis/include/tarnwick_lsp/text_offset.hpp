#pragma once

#include "ostrel/range.hpp"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>

// Byte offsets in 32 bits, for what the analysis keeps once per token or per line.
namespace tarnwick_lsp
{

// The largest text whose offsets are kept in 32 bits. Messages are far smaller and larger files are not read, so
// an offset past it is a broken invariant.
inline constexpr std::size_t max_text_bytes = std::numeric_limits<std::uint32_t>::max();

// Stops the program: an offset does not fit in 32 bits.
[[noreturn]] void offset_beyond_32_bits();

// The offset in 32 bits; never wraps.
inline std::uint32_t narrow_offset(std::size_t offset)
{
    if (offset > max_text_bytes)
    {
        offset_beyond_32_bits();
    }
    return static_cast<std::uint32_t>(offset);
}

// A half-open byte range in 32 bits that converts to and from `ostrel::Range`.
struct TextRange
{
    std::uint32_t start = 0;
    std::uint32_t end = 0;

    constexpr TextRange() = default;

    constexpr TextRange(std::uint32_t first, std::uint32_t past)
        : start(first)
        , end(past)
    {
    }

    TextRange(const ostrel::Range& range)
        : start(narrow_offset(range.start))
        , end(narrow_offset(range.end))
    {
    }

    operator ostrel::Range() const
    {
        return {start, end};
    }

    friend bool operator==(const TextRange&, const TextRange&) = default;

    friend bool operator==(const TextRange& left, const ostrel::Range& right)
    {
        return left.start == right.start && left.end == right.end;
    }
};

// A token's range or none, in the size of a range. A token starting at the largest offset would end past it, so
// that start marks none.
class OptionalTextRange
{
public:
    constexpr OptionalTextRange() = default;

    constexpr OptionalTextRange(std::nullopt_t) {}

    OptionalTextRange(TextRange range)
        : range_(range)
    {
    }

    OptionalTextRange(const ostrel::Range& range)
        : range_(range)
    {
    }

    OptionalTextRange(const std::optional<ostrel::Range>& range)
        : range_(range ? TextRange(*range) : none)
    {
    }

    bool has_value() const
    {
        return range_.start != none.start;
    }

    explicit operator bool() const
    {
        return has_value();
    }

    const TextRange& operator*() const
    {
        return range_;
    }

    const TextRange* operator->() const
    {
        return &range_;
    }

    friend bool operator==(const OptionalTextRange&, const OptionalTextRange&) = default;

    friend bool operator==(const OptionalTextRange& left, const ostrel::Range& right)
    {
        return left.has_value() && *left == right;
    }

private:
    static constexpr TextRange none{std::numeric_limits<std::uint32_t>::max(), 0};

    TextRange range_ = none;
};

} // namespace tarnwick_lsp
