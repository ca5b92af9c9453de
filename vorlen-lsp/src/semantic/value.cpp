/*
 * Builds, compares and hashes type identities and value sources. Nested value sources sit behind
 * shared pointers, so equality looks through the pointers and recurses along a chain of calls and
 * members.
 */
#include "tarnwick_lsp/semantic/value.hpp"

#include <string_view>
#include <utility>

namespace tarnwick_lsp::semantic
{

namespace
{

// Two nulls are equal and a null never equals a box; two separate boxes are equal when their
// contents are.
bool same_box(const BoxedValue& left, const BoxedValue& right)
{
    if (left == nullptr || right == nullptr)
    {
        return left == right;
    }
    return *left == *right;
}

} // namespace

std::size_t TypeIdentityHash::operator()(const TypeIdentity& identity) const noexcept
{
    if (const auto* name = std::get_if<TypeIdentity::Nominal>(&identity.node))
    {
        return std::hash<std::string_view>{}(name->name);
    }
    // std::get throws for any other alternative, which would end the program in this noexcept
    // function, so a new kind of identity needs its own branch above.
    return RangeHash{}(std::get<TypeIdentity::Structural>(identity.node).range) ^ 0x9e3779b9U;
}

TypeIdentity nominal(std::string name)
{
    return {TypeIdentity::Nominal{std::move(name)}};
}

TypeIdentity structural(ostrel::Range range)
{
    return {TypeIdentity::Structural{range}};
}

bool operator==(const ValueSource::CallResult& left, const ValueSource::CallResult& right)
{
    return same_box(left.callee, right.callee);
}

bool operator==(const ValueSource::Extended& left, const ValueSource::Extended& right)
{
    return left.table == right.table && same_box(left.call, right.call);
}

bool operator==(const ValueSource::Member& left, const ValueSource::Member& right)
{
    return left.name == right.name && same_box(left.owner, right.owner);
}

BoxedValue box(ValueSource value)
{
    return std::make_shared<const ValueSource>(std::move(value));
}

} // namespace tarnwick_lsp::semantic
