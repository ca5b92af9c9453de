#pragma once

#include "ostrel/range.hpp"
#include "tarnwick_lsp/semantic/interned_name.hpp"
#include "tarnwick_lsp/text_offset.hpp"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <variant>

namespace tarnwick_lsp::semantic
{

// Hashes a byte range for the maps keyed by one.
struct RangeHash
{
    std::size_t operator()(const ostrel::Range& range) const noexcept
    {
        return std::hash<std::size_t>{}(range.start) * 31U ^ std::hash<std::size_t>{}(range.end);
    }

    std::size_t operator()(TextRange range) const noexcept
    {
        return (*this)(ostrel::Range(range));
    }
};

// True when the range does not end before it starts. A token-less empty statement ends at offset 0, so the
// constructs around one (`if (x) ;`, `function() ;`) can end before their start: never slice text, convert a
// position or send a range to a client unless this holds.
constexpr bool is_ordered(const ostrel::Range& range)
{
    return range.start <= range.end;
}

// A type as the model names it: by name as written, or by the range of an anonymous struct type or table
// literal.
struct TypeIdentity
{
    struct Nominal
    {
        InternedName name;

        friend bool operator==(const Nominal&, const Nominal&) = default;
    };

    struct Structural
    {
        TextRange range;

        friend bool operator==(const Structural&, const Structural&) = default;
    };

    std::variant<Nominal, Structural> node;

    friend bool operator==(const TypeIdentity&, const TypeIdentity&) = default;
};

struct TypeIdentityHash
{
    std::size_t operator()(const TypeIdentity& identity) const noexcept;
};

TypeIdentity nominal(std::string_view name);

TypeIdentity structural(ostrel::Range range);

struct ValueSource;

// An immutable boxed value, shared between copies; compared by contents.
using BoxedValue = std::shared_ptr<const ValueSource>;

// Where a value comes from, as far as one document tells.
struct ValueSource
{
    struct Unknown
    {
        friend bool operator==(const Unknown&, const Unknown&) = default;
    };

    // The value of the document's declaration with this name range.
    struct Declaration
    {
        TextRange range;

        friend bool operator==(const Declaration&, const Declaration&) = default;
    };

    // A name the document does not declare, or written `::name`.
    struct Global
    {
        InternedName name;

        friend bool operator==(const Global&, const Global&) = default;
    };

    struct Instance
    {
        TypeIdentity identity;

        friend bool operator==(const Instance&, const Instance&) = default;
    };

    // A function literal or lambda, by the range of its `function` keyword or `@`.
    struct Function
    {
        TextRange range;

        friend bool operator==(const Function&, const Function&) = default;
    };

    struct CallResult
    {
        BoxedValue callee;

        friend bool operator==(const CallResult& left, const CallResult& right);
    };

    // A call result followed by the table literal at `table`, whose slots it carries.
    struct Extended
    {
        BoxedValue call;
        TextRange table;

        friend bool operator==(const Extended& left, const Extended& right);
    };

    struct Member
    {
        InternedName name;
        BoxedValue owner;

        friend bool operator==(const Member& left, const Member& right);
    };

    std::variant<Unknown, Declaration, Global, Instance, Function, CallResult, Extended, Member> node;

    friend bool operator==(const ValueSource&, const ValueSource&) = default;

    bool is_unknown() const
    {
        return std::holds_alternative<Unknown>(node);
    }
};

BoxedValue box(ValueSource value);

// Values hold at most this many boxes, one inside the other. Tracked values can grow from statement to statement
// (`local b = a.x.y`, `local c = b.x.y`, ...); past the bound a value is `Unknown`, so that comparing and freeing
// values never recurses deeper. The bound is the parser's nesting bound: one expression never reaches it.
inline constexpr std::size_t max_value_depth = 256;

// The number of boxes down the value's chain, counted up to `max_value_depth`.
std::size_t value_depth(const ValueSource& value);

// Member `name` of the owner value, or `Unknown` when that would nest too deep.
ValueSource member_of(InternedName name, const ValueSource& owner);

// The result of calling the callee, or `Unknown` when that would nest too deep.
ValueSource call_result(const ValueSource& callee);

// A call result carrying the slots of the table literal at `table`, or `Unknown` when that would nest too deep.
ValueSource extended(const ValueSource& call, ostrel::Range table);

} // namespace tarnwick_lsp::semantic
