#pragma once

#include "layered_map.hpp"
#include "ostrel/range.hpp"
#include "tarnwick_lsp/semantic/interned_name.hpp"
#include "tarnwick_lsp/semantic/value.hpp"

#include <string>
#include <vector>

namespace tarnwick_lsp::semantic
{

// A member of a table literal or anonymous structure: the structural range and the member name.
struct MemberKey
{
    ostrel::Range owner;
    InternedName name;

    friend bool operator==(const MemberKey&, const MemberKey&) = default;
};

struct MemberKeyHash
{
    std::size_t operator()(const MemberKey& key) const noexcept;
};

// One place a slot was added by `<-`: the member-name range and the owner value there.
struct InsertionSite
{
    ostrel::Range name_range;
    ValueSource owner;
};

// A slot added in conditional code, not yet known to be added on every path.
struct PendingInsertion
{
    ValueSource value;
    std::vector<InsertionSite> sites;
};

// What is left known of a value when nothing is known: unknown, keeping an insertion's sites.
ValueSource unknown_of(const ValueSource& value);

PendingInsertion unknown_of(const PendingInsertion& insertion);

// The values the walk follows along the code.
struct FlowState
{
    LayeredMap<ostrel::Range, ValueSource, RangeHash> values;
    LayeredMap<MemberKey, ValueSource, MemberKeyHash> members;
    LayeredMap<MemberKey, PendingInsertion, MemberKeyHash> insertions;

    // Where two paths meet: values agreed on by both stay, others become unknown.
    static FlowState join(const FlowState& first, const FlowState& second);

    // The same keys with nothing known.
    static FlowState unknowned(const FlowState& state);
};

} // namespace tarnwick_lsp::semantic
