#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace tarnwick_fuzz
{

// The fuzzer's bytes as the source text they stand for.
inline std::string_view as_text(const std::uint8_t* data, std::size_t size)
{
    return size == 0 ? std::string_view() : std::string_view(reinterpret_cast<const char*>(data), size);
}

// Stops the run so that the fuzzer keeps the input: `what` names the broken invariant.
[[noreturn]] inline void fail(std::string_view what, std::string_view detail = {})
{
    std::fprintf(
        stderr,
        "broken invariant: %.*s\n%.*s\n",
        static_cast<int>(what.size()),
        what.data(),
        static_cast<int>(detail.size()),
        detail.data()
    );
    std::abort();
}

inline void require(bool holds, std::string_view what)
{
    if (!holds)
    {
        fail(what);
    }
}

} // namespace tarnwick_fuzz
