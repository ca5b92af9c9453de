/*
 * Builds and compares descriptions of where a value comes from and of what identifies its type. A
 * source can wrap another one through a shared, immutable box, which forms a chain. The builders
 * at the end measure that chain first and give a default source once it would reach the depth
 * limit. Equality follows the boxes by content, so chains built separately can still be equal.
 */
#include "tarnwick_lsp/semantic/value.hpp"

#include <string_view>
#include <utility>

namespace tarnwick_lsp::semantic
{

namespace
{

// Two null boxes are equal, and a null box never equals a filled one. Otherwise the contents
// decide, which leads back here for each further link.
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
    return RangeHash{}(std::get<TypeIdentity::Structural>(identity.node).range) ^ 0x9e3779b9U;
}

TypeIdentity nominal(std::string_view name)
{
    return {TypeIdentity::Nominal{InternedName(name)}};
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

std::size_t value_depth(const ValueSource& value)
{
    std::size_t depth = 0;
    const ValueSource* current = &value;
    // The walk stops at `max_value_depth`, so its cost is bounded. A source with nothing inside
    // has depth 0, a member of it 1, and the result of calling that member 2.
    while (current != nullptr && depth < max_value_depth)
    {
        const BoxedValue* inner = nullptr;
        if (const auto* call = std::get_if<ValueSource::CallResult>(&current->node))
        {
            inner = &call->callee;
        }
        else if (const auto* extension = std::get_if<ValueSource::Extended>(&current->node))
        {
            inner = &extension->call;
        }
        else if (const auto* member = std::get_if<ValueSource::Member>(&current->node))
        {
            inner = &member->owner;
        }
        if (inner == nullptr)
        {
            break;
        }
        // A null box still counts as one link, and then ends the walk.
        ++depth;
        current = inner->get();
    }
    return depth;
}

ValueSource member_of(InternedName name, const ValueSource& owner)
{
    // The new link is counted too. If the limit were 8, an owner of depth 6 would give a member of
    // depth 7, while an owner of depth 7 would give the default source.
    if (value_depth(owner) + 1 >= max_value_depth)
    {
        return {};
    }
    return {ValueSource::Member{name, box(owner)}};
}

ValueSource call_result(const ValueSource& callee)
{
    if (value_depth(callee) + 1 >= max_value_depth)
    {
        return {};
    }
    return {ValueSource::CallResult{box(callee)}};
}

ValueSource extended(const ValueSource& call, ostrel::Range table)
{
    if (value_depth(call) + 1 >= max_value_depth)
    {
        return {};
    }
    return {ValueSource::Extended{box(call), table}};
}

} // namespace tarnwick_lsp::semantic
