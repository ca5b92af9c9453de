#pragma once

#include "ostrel/range.hpp"
#include "tarnwick_lsp/workspace/resolve.hpp"

#include <array>
#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace tarnwick_lsp::workspace
{

// One indexed file and the model resolution reads for it.
struct FileModel
{
    std::string_view uri;
    const semantic::SemanticDocument* model = nullptr;
    // The text the model's ranges refer to.
    std::string_view text;
};

// The files a resolution session read, by their keys in the index, and the names it looked up in every file: its
// answers stay the same while those files, and the declarations of those names in the others, do.
struct SessionReads
{
    std::unordered_set<std::string_view> files;
    std::unordered_set<std::string_view> names;
    // Set when the session went through every file's model.
    bool every_file = false;
};

// Resolution across the workspace with one current document. Every answer is memoised (values by file, model, value
// and depth; declarations by file, range, called flag and depth; type names by name and visited set), so candidates
// repeated across files cost once and aliases that form cycles stay polynomial. An answer depends on its key alone,
// so answers kept from earlier resolutions are the same as fresh ones: `reset` only frees them; the declarations of
// each name, plain lookups in the unchanging index, are kept for the session.
class ResolveSession
{
public:
    ResolveSession(const WorkspaceIndex& index, CurrentDocument current);

    void reset();

    const WorkspaceIndex& index() const
    {
        return index_;
    }

    // Every indexed file, in the order of the file map, with the current document's model in place of its own.
    const std::vector<FileModel>& files() const
    {
        reads_.every_file = true;
        return files_;
    }

    // What the session read of the index so far.
    const SessionReads& reads() const
    {
        return reads_;
    }

    // The model of an indexed file's URI (as the index spells it), or null.
    const semantic::SemanticDocument* model_for(std::string_view uri) const;

    // The text the ranges of that model refer to; empty when there is none.
    std::string_view text_for(std::string_view uri) const;

    // The current document's model and its URI as the index spells it, when it stands in for an indexed file.
    CurrentDocument current() const;

    // A declaration of an indexed file (of the current document in place of its own).
    struct FileDeclaration
    {
        std::string_view uri;
        const semantic::OwnedDeclaration* declaration = nullptr;
    };

    // Every declaration named so, in the order of `files`, then of each model's declarations.
    const std::vector<FileDeclaration>& declared(std::string_view name);

    const std::vector<DeclarationValue>& named(std::string_view name, bool top_level);

    std::optional<std::string> nominal(std::string_view name, const NameSet& visited);

    std::optional<ResolvedType> nominal_of(std::string_view name);

    const std::optional<std::vector<std::string>>& owner_chain(std::string_view name);

    std::optional<std::vector<std::string>> closed_owner_chain(const ResolvedType& type);

    std::vector<ResolvedType> resolved_owner_chain(const ResolvedType& type);

    std::optional<ResolvedType> type_identity(
        std::optional<std::string_view> uri, const semantic::TypeIdentity& identity
    );

    std::optional<ResolvedType> value(
        std::optional<std::string_view> uri,
        const semantic::SemanticDocument& model,
        const semantic::ValueSource& value,
        std::size_t depth
    );

    std::optional<ResolvedType> declaration_type(
        std::optional<std::string_view> uri,
        const semantic::OwnedDeclaration& declaration,
        bool called,
        std::size_t depth
    );

    // The declarations named so of the first link of the type's chain that declares one as its own.
    std::vector<DeclarationValue> member_declaration_values(const ResolvedType& type, std::string_view name);

    std::optional<TypeComparison> compare(
        std::string_view uri,
        const semantic::SemanticDocument& model,
        const semantic::TypeIdentity& expected,
        const semantic::ValueSource& value
    );

private:
    // A URI as the session keeps it: equal URIs share one string, so its address tells them apart.
    using UriKey = const std::string*;

    struct ValueKey
    {
        const semantic::SemanticDocument* model = nullptr;
        UriKey uri = nullptr;
        semantic::ValueSource value;
        std::size_t depth = 0;
    };

    // A value looked up without copying it into a key.
    struct ValueProbe
    {
        const semantic::SemanticDocument* model = nullptr;
        UriKey uri = nullptr;
        const semantic::ValueSource* value = nullptr;
        std::size_t depth = 0;
    };

    struct ValueKeyHash
    {
        using is_transparent = void;

        std::size_t operator()(const ValueKey& key) const noexcept;
        std::size_t operator()(const ValueProbe& probe) const noexcept;
    };

    struct ValueKeyEqual
    {
        using is_transparent = void;

        bool operator()(const ValueKey& left, const ValueKey& right) const;
        bool operator()(const ValueProbe& left, const ValueKey& right) const;
        bool operator()(const ValueKey& left, const ValueProbe& right) const;
    };

    struct DeclarationKey
    {
        UriKey uri = nullptr;
        semantic::InternedName name;
        std::size_t start = 0;
        std::size_t end = 0;
        bool called = false;
        std::size_t depth = 0;

        friend bool operator==(const DeclarationKey&, const DeclarationKey&) = default;
    };

    struct DeclarationKeyHash
    {
        std::size_t operator()(const DeclarationKey& key) const noexcept;
    };

    void record_current_read() const;

    // The session's string of the URI, or null when there is none.
    UriKey uri_key(std::optional<std::string_view> uri);

    std::optional<ResolvedType> compute_value(
        std::optional<std::string_view> uri,
        const semantic::SemanticDocument& model,
        const semantic::ValueSource& value,
        std::size_t depth
    );

    std::optional<ResolvedType> compute_declaration_type(
        std::optional<std::string_view> uri,
        const semantic::OwnedDeclaration& declaration,
        bool called,
        std::size_t depth
    );

    std::optional<ResolvedType> call_result(
        std::optional<std::string_view> uri,
        const semantic::SemanticDocument& model,
        const semantic::ValueSource& callee,
        std::size_t depth
    );

    // The type of the model's declaration at `range`, or of its call's result when `called`.
    std::optional<ResolvedType> declared_type(
        std::optional<std::string_view> uri,
        const semantic::SemanticDocument& model,
        ostrel::Range range,
        bool called,
        std::size_t depth
    );

    // The type the declarations of a member of its owner's value agree on, or of their calls' result when `called`.
    std::optional<ResolvedType> member_type(
        std::optional<std::string_view> uri,
        const semantic::SemanticDocument& model,
        const semantic::ValueSource::Member& member,
        bool called,
        std::size_t depth
    );

    std::optional<ResolvedType> returned_type(
        std::string_view uri, const semantic::OwnedDeclaration& declaration, std::size_t depth
    );

    // The agreement rule: the first candidate's type that every other typed candidate repeats.
    std::optional<ResolvedType> unique_value(
        const std::vector<DeclarationValue>& candidates, bool called, std::size_t depth
    );

    std::optional<std::string> compute_nominal(std::string_view name, const NameSet& visited);

    std::optional<std::vector<std::string>> compute_owner_chain(std::string_view name);

    const WorkspaceIndex& index_;
    // The current document's URI as the index spells it.
    std::string current_key_;
    const semantic::SemanticDocument* current_model_ = nullptr;
    std::optional<std::string_view> current_text_;
    std::vector<FileModel> files_;
    // The index's table of declaring files is synchronised once per session, at the first lookup of a name.
    bool declaring_files_synchronised_ = false;
    std::unordered_map<std::string, std::vector<FileDeclaration>, semantic::NameHash, std::equal_to<>> declared_;
    // By name: the top-level declarations first, the global ones second.
    std::array<std::unordered_map<std::string, std::vector<DeclarationValue>, semantic::NameHash, std::equal_to<>>, 2>
        named_;
    std::map<std::pair<std::string, NameSet>, std::optional<std::string>> nominal_;
    std::map<std::string, std::optional<std::vector<std::string>>, std::less<>> owner_chains_;
    std::unordered_set<std::string, semantic::NameHash, std::equal_to<>> uris_;
    std::unordered_map<ValueKey, std::optional<ResolvedType>, ValueKeyHash, ValueKeyEqual> values_;
    std::unordered_map<DeclarationKey, std::optional<ResolvedType>, DeclarationKeyHash> declarations_;
    // Views of the index's keys, of `current_key_` and of the keys of `declared_`.
    mutable SessionReads reads_;
    mutable bool current_read_ = false;
};

} // namespace tarnwick_lsp::workspace
