#pragma once

#include "ostrel/range.hpp"
#include "tarnwick_lsp/conditional.hpp"
#include "tarnwick_lsp/semantic/grouped_index.hpp"
#include "tarnwick_lsp/semantic/interned_name.hpp"
#include "tarnwick_lsp/semantic/signature.hpp"
#include "tarnwick_lsp/semantic/sparse_optional.hpp"
#include "tarnwick_lsp/semantic/value.hpp"
#include "tarnwick_lsp/text_offset.hpp"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tarnwick_lsp::semantic
{

// The order is fixed: the semantic-token and completion-kind tables are indexed by it.
enum class DeclarationKind : std::uint8_t
{
    Function,
    Constructor,
    Class,
    Const,
    Enum,
    Struct,
    Typedef,
    Variable,
    Parameter,
    Field,
    Method,
};

// A `return` with a value in a function body, and the returned expression's range.
struct OwnedReturn
{
    ValueSource value;
    TextRange range;

    friend bool operator==(const OwnedReturn&, const OwnedReturn&) = default;
};

// One declared name. A declaration is identified everywhere by `range`, the range of its naming token. Every
// workspace file keeps all its declarations: the fields are ordered to pack, and those most leave unset are sparse.
struct OwnedDeclaration
{
    InternedName name;
    InternedName detail;
    TextRange range;
    // The innermost scope open when it was recorded (the file scope covers the whole text).
    TextRange scope_range;
    std::uint32_t scope_depth = 0;
    // A member added in conditional code counts as a member from this offset on.
    std::optional<std::uint32_t> available_from;
    DeclarationKind kind = DeclarationKind::Variable;
    conditional::VmTargets targets;
    // Bound by name in its scope; table slots, struct fields and added members are found by owner only.
    bool scoped = false;
    bool top_level = false;
    bool global = false;
    bool globalized = false;
    // Bound with duplicate reporting off (`function A::f`, out-of-class constructors).
    bool redeclarable = false;
    // Displayed types repeat across declarations: each is kept once.
    std::optional<InternedName> type_text;
    SparseOptional<std::string> return_type_text;
    SparseOptional<std::string> type_name;
    SparseOptional<std::string> extends;
    SparseOptional<OwnedSignature> signature;
    SparseOptional<OwnedSignature> return_signature;
    std::optional<TypeIdentity> type_identity;
    SparseOptional<TypeIdentity> owner;
    SparseOptional<ValueSource> value;
    std::vector<OwnedReturn> returns;

    friend bool operator==(const OwnedDeclaration&, const OwnedDeclaration&) = default;
};

// An identifier use; `target` is the name range of the declaration it resolved to.
struct OwnedReference
{
    InternedName name;
    TextRange range;
    OptionalTextRange target;

    friend bool operator==(const OwnedReference&, const OwnedReference&) = default;
};

struct OwnedMemberReference
{
    InternedName name;
    ValueSource owner;
    TextRange range;
    // False when the base is a table or anonymous structure that has no such member.
    bool resolvable = true;

    friend bool operator==(const OwnedMemberReference&, const OwnedMemberReference&) = default;
};

struct OwnedArgument
{
    ValueSource value;
    TextRange range;

    friend bool operator==(const OwnedArgument&, const OwnedArgument&) = default;
};

struct OwnedCall
{
    ValueSource callee;
    std::vector<OwnedArgument> arguments;
    // The `,` after each argument that has one.
    std::vector<TextRange> argument_ranges;
    TextRange open_paren;
    TextRange close_paren;

    friend bool operator==(const OwnedCall&, const OwnedCall&) = default;
};

// A binding that repeats a name in one nested scope.
struct OwnedDuplicate
{
    InternedName name;
    TextRange range;
    TextRange first_range;
    DeclarationKind kind = DeclarationKind::Variable;
    DeclarationKind first_kind = DeclarationKind::Variable;

    friend bool operator==(const OwnedDuplicate&, const OwnedDuplicate&) = default;
};

// Exact string keys, looked up by view.
struct NameHash
{
    using is_transparent = void;

    std::size_t operator()(std::string_view name) const noexcept
    {
        return std::hash<std::string_view>{}(name);
    }
};

// The semantic model of one document: owned records located by byte ranges of the analysed text. Position
// queries answer the first match in recording order.
struct SemanticDocument
{
    std::vector<OwnedDeclaration> declarations;
    std::vector<OwnedReference> references;
    std::vector<OwnedMemberReference> member_references;
    std::vector<OwnedCall> calls;
    std::vector<conditional::ConditionalSpan> conditional_spans;
    std::vector<OwnedDuplicate> duplicates;
    // Keyed by the range of the `function` keyword or the lambda's `@`.
    std::unordered_map<TextRange, OwnedSignature, RangeHash> function_signatures;
    // Indices of `declarations` by name, looked up by any view of it.
    GroupedIndex<InternedName, NameHash> declarations_by_name;
    GroupedIndex<TypeIdentity, TypeIdentityHash> members_by_owner;
    // Indices of `declarations` sorted by range; equal ranges keep their recording order.
    std::vector<std::uint32_t> declarations_by_range;

    std::vector<const OwnedDeclaration*> declarations_named(std::string_view name) const;

    std::vector<const OwnedDeclaration*> declarations_owned_by(const TypeIdentity& owner) const;

    const OwnedReference* reference_at(std::size_t offset) const;

    const OwnedDeclaration* declaration_at(std::size_t offset) const;

    const OwnedDeclaration* declaration_for_range(const ostrel::Range& range) const;

    std::vector<ostrel::Range> local_references(const ostrel::Range& declaration) const;

    // Uses of the name that resolved to nothing or to a global declaration of the document.
    std::vector<ostrel::Range> global_references(std::string_view name) const;

    // Only member references with `resolvable` set.
    const OwnedMemberReference* member_reference_at(std::size_t offset) const;

    // The completion candidates at the offset: deeper scopes first, then those already started, later first,
    // then by name.
    std::vector<const OwnedDeclaration*> visible_declarations(std::size_t offset) const;

    // The innermost call whose parentheses hold the offset (right after `(` and at `)` count).
    const OwnedCall* call_at(std::size_t offset) const;

    conditional::VmTargets targets_at(std::size_t offset) const;

    friend bool operator==(const SemanticDocument&, const SemanticDocument&) = default;
};

// Erases the declarations whose flag in `kept` is false, the others keeping their order, and rebuilds the indices.
void keep_declarations(SemanticDocument& document, const std::vector<bool>& kept);

} // namespace tarnwick_lsp::semantic
