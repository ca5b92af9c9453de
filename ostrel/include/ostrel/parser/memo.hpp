#pragma once

#include "ostrel/parser/result.hpp"

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <unordered_map>

namespace ostrel::parser::memo
{

// Attempts that read a type first and are then read again another way; remembering where they failed
// keeps nested indexing such as `a[b[c[d]]]` linear instead of exponential in its depth.
enum class Attempt : std::uint8_t
{
    FunctionLiteral,
    TypedStatement,
};

struct Key
{
    // The token list the attempt read, the position and where the list it saw ended.
    const void* tokens = nullptr;
    std::size_t index = 0;
    std::size_t end = 0;
    Attempt attempt = Attempt::FunctionLiteral;

    friend bool operator==(const Key&, const Key&) = default;
};

struct KeyHash
{
    std::size_t operator()(const Key& key) const
    {
        const auto list = reinterpret_cast<std::uintptr_t>(key.tokens);
        return ((list * 31 + key.index) * 31 + key.end) * 4 + static_cast<std::size_t>(key.attempt);
    }
};

// Non-fatal failures of attempts, with the deepest level each was seen at: the same attempt from a level
// no deeper fails the same way (only depth can make it fail otherwise, and only fatally).
struct Memo
{
    std::unordered_map<Key, std::uint16_t, KeyHash> failures;
};

// True when `attempt` at the list's position is known to fail without a fatal error.
bool failed_before(const token_list::TokenList& list, Attempt attempt);

void record_failure(const token_list::TokenList& list, Attempt attempt);

// Runs `parse` with a memo, creating one for its duration when the list carries none.
template <class F>
auto with_memo(const token_list::TokenList& list, F&& parse) -> std::invoke_result_t<F, const token_list::TokenList&>
{
    if (list.memo != nullptr)
    {
        return std::forward<F>(parse)(list);
    }
    Memo memo;
    auto with = list;
    with.memo = &memo;
    auto read = std::forward<F>(parse)(with);
    if (read)
    {
        read->rest.memo = nullptr;
    }
    return read;
}

} // namespace ostrel::parser::memo
