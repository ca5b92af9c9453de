/*
 * Carries semantic records across a text edit by remapping the byte offsets they hold. Every range
 * goes through offset(), which keeps, shifts or rejects it, and the record methods apply that to
 * each nested identity, value and signature. A rejected offset sets a flag that stays set, so the
 * caller moves its records and then asks failed() before using them. Values and identities are
 * rebuilt only when something in them changed; otherwise their boxes stay as they are.
 */
#include "shift.hpp"

#include <utility>

namespace tarnwick_lsp::semantic
{

OffsetShift::OffsetShift(std::size_t start, std::size_t old_end, std::size_t new_end)
    : start_(start)
    , old_end_(old_end)
    , new_end_(new_end)
{
}

// For an edit of [10, 14) that now ends at 17, 9 and 10 stay, 14 becomes 17 and 20 becomes 23,
// while 12 fails. For an insertion at 10 ending at 13, 9 stays, 11 becomes 14 and 10 itself fails.
std::size_t OffsetShift::offset(std::size_t offset)
{
    // At an insertion point an offset may belong before or after the inserted text.
    if (offset < start_ || (offset == start_ && start_ < old_end_))
    {
        return offset;
    }
    if (offset >= old_end_ && offset > start_)
    {
        // Subtracting first cannot wrap below zero, because the offset is at least old_end_ here.
        return offset - old_end_ + new_end_;
    }
    // The offset comes back unmoved, so the record holding it is not usable once failed() is true.
    failed_ = true;
    return offset;
}

ostrel::Range OffsetShift::range(const ostrel::Range& range)
{
    return {offset(range.start), offset(range.end)};
}

// Of the identity kinds, a structural one holds a table range that can move. Nothing is returned
// when there is no such range or when it stays put, which also happens if the shift just failed.
std::optional<TypeIdentity> OffsetShift::moved_identity(const TypeIdentity& identity)
{
    const auto* structural = std::get_if<TypeIdentity::Structural>(&identity.node);
    if (structural == nullptr)
    {
        return std::nullopt;
    }
    const ostrel::Range moved = range(structural->range);
    return moved == structural->range ? std::nullopt : std::optional(semantic::structural(moved));
}

void OffsetShift::identity(TypeIdentity& identity)
{
    if (auto moved = moved_identity(identity))
    {
        identity = std::move(*moved);
    }
}

namespace
{

// The box of a moved value, or the same box when nothing in it moves.
BoxedValue moved_box(OffsetShift& shift, const BoxedValue& boxed, bool& changed)
{
    // An absent nested value stays absent and does not count as a change.
    if (boxed == nullptr)
    {
        return boxed;
    }
    if (auto moved = shift.value(*boxed))
    {
        changed = true;
        return box(std::move(*moved));
    }
    return boxed;
}

} // namespace

// Recurses through callees, extended calls and member owners. One moved range deep inside rebuilds
// every level above it, while an unmoved branch keeps its box. Kinds not listed hold nothing to
// move here and fall through to the end.
std::optional<ValueSource> OffsetShift::value(const ValueSource& value)
{
    if (const auto* declaration = std::get_if<ValueSource::Declaration>(&value.node))
    {
        const ostrel::Range moved = range(declaration->range);
        return moved == declaration->range ? std::nullopt : std::optional(ValueSource{ValueSource::Declaration{moved}});
    }
    if (const auto* function = std::get_if<ValueSource::Function>(&value.node))
    {
        const ostrel::Range moved = range(function->range);
        return moved == function->range ? std::nullopt : std::optional(ValueSource{ValueSource::Function{moved}});
    }
    if (const auto* instance = std::get_if<ValueSource::Instance>(&value.node))
    {
        auto moved = moved_identity(instance->identity);
        return moved ? std::optional(ValueSource{ValueSource::Instance{std::move(*moved)}}) : std::nullopt;
    }
    bool changed = false;
    if (const auto* call = std::get_if<ValueSource::CallResult>(&value.node))
    {
        BoxedValue callee = moved_box(*this, call->callee, changed);
        return changed ? std::optional(ValueSource{ValueSource::CallResult{std::move(callee)}}) : std::nullopt;
    }
    if (const auto* extended = std::get_if<ValueSource::Extended>(&value.node))
    {
        // Both the call and the table are moved before `changed` is tested, so a failure in either
        // one is noticed even if the other did not move.
        BoxedValue moved_call = moved_box(*this, extended->call, changed);
        const ostrel::Range table = range(extended->table);
        changed = changed || table != extended->table;
        return changed ? std::optional(ValueSource{ValueSource::Extended{std::move(moved_call), table}}) : std::nullopt;
    }
    if (const auto* member = std::get_if<ValueSource::Member>(&value.node))
    {
        BoxedValue owner = moved_box(*this, member->owner, changed);
        return changed ? std::optional(ValueSource{ValueSource::Member{member->name, std::move(owner)}}) : std::nullopt;
    }
    return std::nullopt;
}

void OffsetShift::value_in_place(ValueSource& value)
{
    if (auto moved = this->value(value))
    {
        value = std::move(*moved);
    }
}

// Parameter identities are the part of a signature adjusted here; its label is left as written.
void OffsetShift::signature(OwnedSignature& signature)
{
    for (OwnedParameter& parameter : signature.parameters)
    {
        if (parameter.type_identity)
        {
            identity(*parameter.type_identity);
        }
    }
}

// The name's range and its scope's range move independently. For an edit inside the scope but
// after the name, the name stays while the scope's end shifts.
void OffsetShift::declaration(OwnedDeclaration& declaration)
{
    declaration.range = range(declaration.range);
    declaration.scope_range = range(declaration.scope_range);
    if (declaration.type_identity)
    {
        identity(*declaration.type_identity);
    }
    if (declaration.owner)
    {
        identity(*declaration.owner);
    }
    if (declaration.value)
    {
        value_in_place(*declaration.value);
    }
    // A return carries two kinds of position: those inside its value and the range of the returned
    // expression.
    for (OwnedReturn& returned : declaration.returns)
    {
        value_in_place(returned.value);
        returned.range = range(returned.range);
    }
    if (declaration.signature)
    {
        signature(*declaration.signature);
    }
    if (declaration.return_signature)
    {
        signature(*declaration.return_signature);
    }
    if (declaration.available_from)
    {
        *declaration.available_from = narrow_offset(offset(*declaration.available_from));
    }
}

void OffsetShift::reference(OwnedReference& reference)
{
    // The target is the range of a declaration, which may lie on the other side of the edit, so it
    // is moved on its own.
    if (reference.target)
    {
        reference.target = range(*reference.target);
    }
    reference.range = range(reference.range);
}

void OffsetShift::member_reference(OwnedMemberReference& reference)
{
    value_in_place(reference.owner);
    reference.range = range(reference.range);
}

// Covers the callee, the argument values and their ranges, and the parentheses. Leaving one out
// would mix offsets of the old and new text in a single call.
void OffsetShift::call(OwnedCall& call)
{
    value_in_place(call.callee);
    for (OwnedArgument& argument : call.arguments)
    {
        value_in_place(argument.value);
        argument.range = range(argument.range);
    }
    for (TextRange& comma : call.argument_ranges)
    {
        comma = range(comma);
    }
    call.open_paren = range(call.open_paren);
    call.close_paren = range(call.close_paren);
}

// The two declarations of a clash can lie on different sides of the edit, so one may move while
// the other stays.
void OffsetShift::duplicate(OwnedDuplicate& duplicate)
{
    duplicate.range = range(duplicate.range);
    duplicate.first_range = range(duplicate.first_range);
}

void OffsetShift::span(conditional::ConditionalSpan& span)
{
    span.range = range(span.range);
}

} // namespace tarnwick_lsp::semantic
