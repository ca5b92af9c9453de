#pragma once

#include "tarnwick_lsp/conditional.hpp"
#include "tarnwick_lsp/semantic/document.hpp"

#include <cstddef>
#include <optional>

namespace tarnwick_lsp::semantic
{

// Moves the records of text an edit left alone to their place in the edited text: the edit replaced the bytes
// [start, old_end) with new ones ending at `new_end`. An offset the edit touched cannot be moved: it marks the
// shift failed.
class OffsetShift
{
public:
    OffsetShift(std::size_t start, std::size_t old_end, std::size_t new_end);

    bool failed() const
    {
        return failed_;
    }

    std::size_t offset(std::size_t offset);
    ostrel::Range range(const ostrel::Range& range);
    // Nothing when the value holds no offset that moves.
    std::optional<ValueSource> value(const ValueSource& value);

    void identity(TypeIdentity& identity);
    void value_in_place(ValueSource& value);
    void signature(OwnedSignature& signature);
    void declaration(OwnedDeclaration& declaration);
    void reference(OwnedReference& reference);
    void member_reference(OwnedMemberReference& reference);
    void call(OwnedCall& call);
    void duplicate(OwnedDuplicate& duplicate);
    void span(conditional::ConditionalSpan& span);

private:
    std::optional<TypeIdentity> moved_identity(const TypeIdentity& identity);

    std::size_t start_;
    std::size_t old_end_;
    std::size_t new_end_;
    bool failed_ = false;
};

} // namespace tarnwick_lsp::semantic
