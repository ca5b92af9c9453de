/*
 * Remembers which attempts failed at which position so that they can be skipped; a list without a
 * memo records nothing and reports no failure.
 */
#include "ostrel/parser/memo.hpp"

#include <algorithm>

namespace ostrel::parser::memo
{

namespace
{

Key key_of(const token_list::TokenList& list, Attempt attempt)
{
    return Key{list.tokens.data(), list.index, list.tokens.size(), attempt};
}

} // namespace

bool failed_before(const token_list::TokenList& list, Attempt attempt)
{
    if (list.memo == nullptr)
    {
        return false;
    }
    const auto found = list.memo->failures.find(key_of(list, attempt));
    // A failure recorded at depth 5 answers for depths up to 5, but not for 6.
    return found != list.memo->failures.end() && list.depth <= found->second;
}

void record_failure(const token_list::TokenList& list, Attempt attempt)
{
    if (list.memo == nullptr)
    {
        return;
    }
    auto [entry, inserted] = list.memo->failures.try_emplace(key_of(list, attempt), list.depth);
    if (!inserted)
    {
        // Keeping the larger depth never narrows what the entry already answers for.
        entry->second = std::max(entry->second, list.depth);
    }
}

} // namespace ostrel::parser::memo
