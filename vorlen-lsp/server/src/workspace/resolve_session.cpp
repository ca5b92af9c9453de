/*
 * Works out the types of values, declarations and members across the index, with an optional
 * current document standing in for its indexed model. The method value picks a rule by the kind of
 * value source; the rules go through declaration_type, which calls value again one level deeper
 * for initialisers and returns, until max_resolution_depth cuts the recursion off. The main steps
 * look in a memo map first and leave the work to a compute_ counterpart. An empty result means the
 * type is unknown, which includes candidates that disagree. Files and names consulted on the way
 * are noted in reads_.
 */
#include "resolve_session.hpp"

#include "ostrel/overloaded.hpp"
#include "tarnwick_lsp/uri.hpp"

#include <algorithm>
#include <functional>
#include <type_traits>
#include <utility>
#include <variant>

namespace tarnwick_lsp::workspace
{

namespace
{

using semantic::ValueSource;

// The result depends on the order of the calls, so a hash and its matching probe must feed their
// fields in the same sequence.
std::size_t mix(std::size_t seed, std::size_t value)
{
    return seed ^ (value + 0x9e3779b97f4a7c15ULL + (seed << 6U) + (seed >> 2U));
}

std::size_t hash_range(const ostrel::Range& range)
{
    return semantic::RangeHash{}(range);
}

// Values nest at most `semantic::max_value_depth` boxes, so this recursion is bounded.
std::size_t hash_value(const ValueSource& value)
{
    // The kind seeds the hash, so a Declaration and a Function with the same range normally hash
    // apart.
    const std::size_t kind = value.node.index();
    const auto named = [kind](const semantic::InternedName& name)
    { return mix(kind, std::hash<semantic::InternedName>{}(name)); };
    return std::visit(
        ostrel::Overloaded{
            [kind](const ValueSource::Unknown&) { return kind; },
            [kind](const ValueSource::Declaration& node) { return mix(kind, hash_range(node.range)); },
            [kind](const ValueSource::Function& node) { return mix(kind, hash_range(node.range)); },
            [&named](const ValueSource::Global& node) { return named(node.name); },
            [kind](const ValueSource::Instance& node)
            { return mix(kind, semantic::TypeIdentityHash{}(node.identity)); },
            [kind](const ValueSource::CallResult& node) { return mix(kind, hash_value(*node.callee)); },
            [kind](const ValueSource::Extended& node)
            { return mix(mix(kind, hash_value(*node.call)), hash_range(node.table)); },
            [&named](const ValueSource::Member& node) { return mix(named(node.name), hash_value(*node.owner)); },
        },
        value.node
    );
}

} // namespace

// A probe only points at the value, so a lookup in values_ needs no copy of the nested source. The
// model and the URI are hashed by address, which works because uri_key returns one pointer per
// distinct URI.
std::size_t ResolveSession::ValueKeyHash::operator()(const ValueProbe& probe) const noexcept
{
    std::size_t seed = std::hash<const void*>{}(probe.model);
    seed = mix(seed, std::hash<UriKey>{}(probe.uri));
    seed = mix(seed, hash_value(*probe.value));
    return mix(seed, probe.depth);
}

std::size_t ResolveSession::ValueKeyHash::operator()(const ValueKey& key) const noexcept
{
    // Going through a probe guarantees that a stored key and a probe for the same value hash
    // alike, which lookup by probe depends on.
    return (*this)(ValueProbe{key.model, key.uri, &key.value, key.depth});
}

// The pointers and the depth are compared first, so the deep comparison of values runs only when
// the rest already matches.
bool ResolveSession::ValueKeyEqual::operator()(const ValueProbe& left, const ValueKey& right) const
{
    return left.model == right.model && left.uri == right.uri && left.depth == right.depth &&
           *left.value == right.value;
}

bool ResolveSession::ValueKeyEqual::operator()(const ValueKey& left, const ValueProbe& right) const
{
    return (*this)(right, left);
}

bool ResolveSession::ValueKeyEqual::operator()(const ValueKey& left, const ValueKey& right) const
{
    return (*this)(ValueProbe{left.model, left.uri, &left.value, left.depth}, right);
}

// Covers the fields that tell one declaration query from another. `called` is among them because
// the type of a function as a value and the type its call yields are different answers.
std::size_t ResolveSession::DeclarationKeyHash::operator()(const DeclarationKey& key) const noexcept
{
    std::size_t seed = std::hash<UriKey>{}(key.uri);
    seed = mix(seed, std::hash<semantic::InternedName>{}(key.name));
    seed = mix(seed, key.start);
    seed = mix(seed, key.end);
    seed = mix(seed, key.called ? 1U : 0U);
    return mix(seed, key.depth);
}

// Borrows model pointers from the index and from the current document, so both have to outlive the
// session.
ResolveSession::ResolveSession(const WorkspaceIndex& index, CurrentDocument current)
    : index_(index)
    , current_model_(current.model)
    , current_text_(current.text)
{
    if (current_model_ != nullptr)
    {
        // Index keys are compared with this string as they stand, so it has to be in canonical
        // form.
        current_key_ = uri::canonical(current.uri);
    }
    files_.reserve(index_.files.size());
    for (const auto& [key, file] : index_.files)
    {
        // The current document only replaces an indexed file of the same key. One that the index
        // does not hold is not added to files_, though model_for still finds it.
        const bool is_current = current_model_ != nullptr && key == current_key_;
        // When the current document comes without text, the indexed text is used beside its model.
        files_.push_back(
            {key,
             is_current ? current_model_ : file.semantic.get(),
             is_current ? current_text_.value_or(file.text) : file.text}
        );
    }
}

// Turns a URI into a pointer that serves as its identity in the memo keys, with null for no URI.
// Equal URIs must give the same pointer, otherwise a remembered result would not be found again.
ResolveSession::UriKey ResolveSession::uri_key(std::optional<std::string_view> uri)
{
    if (!uri)
    {
        return nullptr;
    }
    // The test on address and length settles the case where the view already refers to
    // current_key_, without comparing characters.
    if ((uri->data() == current_key_.data() && uri->size() == current_key_.size()) || *uri == current_key_)
    {
        return &current_key_;
    }
    const auto found = uris_.find(*uri);
    // The address of the stored string is handed out, so uris_ must keep its elements in place as
    // it grows.
    return found != uris_.end() ? &*found : &*uris_.emplace(*uri).first;
}

// Forgets resolved types and chains but keeps declared_ and named_, which are plain lookups by
// name and do not depend on how a resolution went. A reference returned by owner_chain is no
// longer valid after this call.
void ResolveSession::reset()
{
    nominal_.clear();
    owner_chains_.clear();
    values_.clear();
    declarations_.clear();
}

void ResolveSession::record_current_read() const
{
    // The flag spares a set insertion on each of the many reads of the current document.
    if (!current_read_)
    {
        reads_.files.insert(current_key_);
        current_read_ = true;
    }
}

const semantic::SemanticDocument* ResolveSession::model_for(std::string_view uri) const
{
    // The current document is tried before the index, so its model wins over the indexed one and
    // is found even when the index lacks the file. The URI is compared as given and has to be
    // canonical.
    if (current_model_ != nullptr && uri == current_key_)
    {
        record_current_read();
        return current_model_;
    }
    const auto found = index_.files.find(uri);
    if (found == index_.files.end())
    {
        return nullptr;
    }
    reads_.files.insert(found->first);
    return found->second.semantic.get();
}

std::string_view ResolveSession::text_for(std::string_view uri) const
{
    // Unlike model_for, this also asks for a current text; without one the lookup falls through to
    // the indexed text.
    if (current_model_ != nullptr && uri == current_key_ && current_text_)
    {
        record_current_read();
        return *current_text_;
    }
    const auto found = index_.files.find(uri);
    if (found == index_.files.end())
    {
        return {};
    }
    reads_.files.insert(found->first);
    return found->second.text;
}

CurrentDocument ResolveSession::current() const
{
    return {current_key_, current_model_, current_text_};
}

// Returns the declarations of a name from all files the index holds, in the order of the file
// keys, and remembers the list for the rest of the session. The entries point into the models and
// do not copy the declarations.
const std::vector<ResolveSession::FileDeclaration>& ResolveSession::declared(std::string_view name)
{
    const auto found = declared_.find(name);
    if (found != declared_.end())
    {
        return found->second;
    }
    // The files the index finds declaring the name, with the current document's model in place of its file's.
    std::vector<FileDeclaration> declarations;
    const auto record = [&](std::string_view uri, const semantic::SemanticDocument& model)
    {
        for (const semantic::OwnedDeclaration* declaration : model.declarations_named(name))
        {
            declarations.push_back({uri, declaration});
            reads_.files.insert(uri);
        }
    };
    // A current document outside the index counts as recorded from the start, so it contributes
    // nothing here, in line with files_.
    const bool current_indexed = current_model_ != nullptr && index_.files.contains(current_key_);
    bool current_recorded = !current_indexed;
    // The name lookup has to match the file set before it is asked. Once per session is enough as
    // long as the index does not change meanwhile.
    if (!declaring_files_synchronised_)
    {
        index_.declaring_files->synchronise(index_.files);
        declaring_files_synchronised_ = true;
    }
    for (const std::string& key : index_.declaring_files->lookup(name))
    {
        // Slots the current document in at its sorted place. The lookup reflects the indexed
        // version, which may lack a name the current model declares. With current key b and keys a
        // and c, the order becomes a, b, c.
        if (!current_recorded && current_key_ <= key)
        {
            record(current_key_, *current_model_);
            current_recorded = true;
        }
        // Its declarations were just recorded from the current model, so adding those of the
        // indexed one would list the file twice, with outdated entries.
        if (current_indexed && key == current_key_)
        {
            continue;
        }
        const auto file = index_.files.find(key);
        record(file->first, *file->second.semantic);
    }
    // Reached when the current key sorts after all the keys found, or when no indexed file
    // declares the name.
    if (!current_recorded)
    {
        record(current_key_, *current_model_);
    }
    const auto& [key, stored] = *declared_.emplace(std::string(name), std::move(declarations)).first;
    // The name is noted even when nothing declares it, because an answer based on its absence also
    // changes once a declaration appears.
    reads_.names.insert(key);
    return stored;
}

const std::vector<DeclarationValue>& ResolveSession::named(std::string_view name, bool top_level)
{
    // The two filters give different lists for the same name, so each has its own map: slot 0 for
    // top-level declarations, slot 1 for global ones.
    auto& by_name = named_[top_level ? 0 : 1];
    const auto found = by_name.find(name);
    if (found != by_name.end())
    {
        return found->second;
    }
    std::vector<DeclarationValue> candidates;
    for (const FileDeclaration& found_declaration : declared(name))
    {
        const semantic::OwnedDeclaration& declaration = *found_declaration.declaration;
        if (top_level ? declaration.top_level : declaration.global)
        {
            candidates.push_back({std::string(found_declaration.uri), declaration});
        }
    }
    return by_name.emplace(std::string(name), std::move(candidates)).first->second;
}

std::optional<std::string> ResolveSession::nominal(std::string_view name, const NameSet& visited)
{
    // The visited names belong in the key because they change the answer: a typedef name asked
    // with itself in the set gives nothing, while with an empty set it may resolve.
    auto key = std::pair<std::string, NameSet>(std::string(name), visited);
    const auto found = nominal_.find(key);
    if (found != nominal_.end())
    {
        return found->second;
    }
    auto resolved = compute_nominal(name, visited);
    nominal_.emplace(std::move(key), resolved);
    return resolved;
}

// Follows typedefs until a name that is not one. Such a name is its own answer, even when nothing
// declares it, so a result does not prove that the type exists.
std::optional<std::string> ResolveSession::compute_nominal(std::string_view name, const NameSet& visited)
{
    // Ends typedef cycles and overlong chains. With A standing for B and B for A, the calls are A
    // with an empty set, B with {A}, then A with {A, B}, which stops here and leaves all of them
    // without an answer.
    if (visited.contains(name) || visited.size() >= max_typedef_depth)
    {
        return std::nullopt;
    }
    NameSet seen = visited;
    seen.emplace(name);
    // This reference stays in use while nominal recurses and adds entries to named_, so that map
    // must not move its stored lists.
    const std::vector<DeclarationValue>& candidates = named(name, true);
    const auto is_typedef = [](const DeclarationValue& candidate)
    { return candidate.declaration.kind == semantic::DeclarationKind::Typedef; };
    if (std::ranges::none_of(candidates, is_typedef))
    {
        return std::string(name);
    }
    // Once a typedef exists for the name, a candidate carrying a type_name makes it ambiguous, so
    // no answer is given.
    if (std::ranges::any_of(
            candidates, [](const DeclarationValue& candidate) { return candidate.declaration.type_name.has_value(); }
        ))
    {
        return std::nullopt;
    }
    std::optional<std::string> answer;
    for (const DeclarationValue& candidate : candidates)
    {
        if (!is_typedef(candidate) || !candidate.declaration.type_text)
        {
            continue;
        }
        auto target = nominal(*candidate.declaration.type_text, seen);
        // A typedef whose target is unknown has no say. Targets Foo, unknown and Foo still give
        // Foo, whereas Foo and Bar give nothing.
        if (!target)
        {
            continue;
        }
        if (answer && *answer != *target)
        {
            return std::nullopt;
        }
        answer = std::move(target);
    }
    return answer;
}

std::optional<ResolvedType> ResolveSession::nominal_of(std::string_view name)
{
    auto resolved = nominal(name, {});
    if (!resolved)
    {
        return std::nullopt;
    }
    return nominal_type(std::move(*resolved));
}

// The reference points into the memo map and holds until reset is called.
const std::optional<std::vector<std::string>>& ResolveSession::owner_chain(std::string_view name)
{
    const auto found = owner_chains_.find(name);
    if (found != owner_chains_.end())
    {
        return found->second;
    }
    auto chain = compute_owner_chain(name);
    return owner_chains_.emplace(std::string(name), std::move(chain)).first->second;
}

// Lists the name and then its ancestors, nearest first. If C extends T and T is a typedef for B,
// which has no class, the result is C, B. The starting name is not passed through nominal, so an
// alias given here stays in the chain as it is.
std::optional<std::vector<std::string>> ResolveSession::compute_owner_chain(std::string_view name)
{
    std::vector<std::string> chain;
    NameSet visited;
    std::string current(name);
    while (true)
    {
        // A name met twice means the classes inherit in a circle, and the whole chain is given up
        // instead of being cut short.
        if (visited.contains(current))
        {
            return std::nullopt;
        }
        visited.insert(current);
        chain.push_back(current);
        // Both start afresh for each link: `parent` points at the first class's extends field, and
        // has_class tells "no class found" from "class without a parent".
        const semantic::SparseOptional<std::string>* parent = nullptr;
        bool has_class = false;
        for (const DeclarationValue& candidate : named(current, true))
        {
            if (candidate.declaration.kind != semantic::DeclarationKind::Class)
            {
                continue;
            }
            if (!has_class)
            {
                parent = &candidate.declaration.extends;
                has_class = true;
            }
            else if (*parent != candidate.declaration.extends)
            {
                // A class without a parent beside one with a parent disagrees as well.
                return std::nullopt;
            }
        }
        // The order of the tests matters, since `parent` is still null when no class was found.
        // Either case ends the chain normally, with what has been gathered so far.
        if (!has_class || !parent->has_value())
        {
            return chain;
        }
        // Resolving the parent through typedefs makes links carry the names under which members
        // are recorded, and lets the cycle check see through aliases.
        auto resolved = nominal(**parent, {});
        if (!resolved)
        {
            return std::nullopt;
        }
        current = std::move(*resolved);
    }
}

// Returns the chain only if each link is declared as a class or struct, so nothing about the
// ancestry is left open. The chain C, B from above is refused when B has no such declaration.
// Structural and extended types have no closed chain.
std::optional<std::vector<std::string>> ResolveSession::closed_owner_chain(const ResolvedType& type)
{
    const auto* named_type = std::get_if<ResolvedType::Nominal>(&type.node);
    if (named_type == nullptr)
    {
        return std::nullopt;
    }
    auto chain = owner_chain(named_type->name);
    if (!chain)
    {
        return std::nullopt;
    }
    for (const std::string& link : *chain)
    {
        const auto declares_type = [](const DeclarationValue& candidate)
        {
            return candidate.declaration.kind == semantic::DeclarationKind::Class ||
                   candidate.declaration.kind == semantic::DeclarationKind::Struct;
        };
        if (std::ranges::none_of(named(link, true), declares_type))
        {
            return std::nullopt;
        }
    }
    return chain;
}

// Flattens a type into links in lookup order. The result holds nominal and structural links only,
// which the member lookups count on, as they have no branch for extended types. A nominal type
// whose chain cannot be worked out yields no links.
std::vector<ResolvedType> ResolveSession::resolved_owner_chain(const ResolvedType& type)
{
    return std::visit(
        [&](const auto& node) -> std::vector<ResolvedType>
        {
            using Node = std::decay_t<decltype(node)>;
            if constexpr (std::is_same_v<Node, ResolvedType::Nominal>)
            {
                std::vector<ResolvedType> links;
                const auto& chain = owner_chain(node.name);
                if (chain)
                {
                    for (const std::string& name : *chain)
                    {
                        links.push_back(nominal_type(name));
                    }
                }
                return links;
            }
            else if constexpr (std::is_same_v<Node, ResolvedType::Structural>)
            {
                return {type};
            }
            else
            {
                // The links of the base come before the table, so on equal names the base's member
                // wins. Extending Child, whose parent is Base, gives Child, Base, table. If the
                // base yields no links, the table remains as the only one.
                auto links = resolved_owner_chain(*node.base);
                links.push_back(structural_type(node.uri, node.range));
                return links;
            }
        },
        type.node
    );
}

std::optional<ResolvedType> ResolveSession::type_identity(
    std::optional<std::string_view> uri, const semantic::TypeIdentity& identity
)
{
    if (const auto* named_identity = std::get_if<semantic::TypeIdentity::Nominal>(&identity.node))
    {
        return nominal_of(named_identity->name);
    }
    // A structural identity is just a range, which means nothing without the file it belongs to.
    // The nominal case above needs no URI.
    if (!uri)
    {
        return std::nullopt;
    }
    return structural_type(std::string(*uri), std::get<semantic::TypeIdentity::Structural>(identity.node).range);
}

std::optional<ResolvedType> ResolveSession::value(
    std::optional<std::string_view> uri,
    const semantic::SemanticDocument& model,
    const ValueSource& value,
    std::size_t depth
)
{
    // Values that refer to each other would recurse without end, so this limit is what stops them;
    // the result is then unknown.
    if (depth >= max_resolution_depth)
    {
        return std::nullopt;
    }
    const UriKey key = uri_key(uri);
    // The depth is part of the key because a value asked near the limit can come out unknown while
    // the same value asked from depth 0 resolves.
    const auto found = values_.find(ValueProbe{&model, key, &value, depth});
    if (found != values_.end())
    {
        return found->second;
    }
    // The computation may itself add to values_, so the result is inserted afterwards instead of
    // through anything obtained from the earlier lookup.
    auto resolved = compute_value(uri, model, value, depth);
    values_.emplace(ValueKey{&model, key, value, depth}, resolved);
    return resolved;
}

// Maps each kind of value to the rule that types it. Plain functions and unknown values have no
// type. An instance needs a URI even when its identity is nominal, which is stricter than
// type_identity on its own.
std::optional<ResolvedType> ResolveSession::compute_value(
    std::optional<std::string_view> uri,
    const semantic::SemanticDocument& model,
    const ValueSource& value,
    std::size_t depth
)
{
    using Resolved = std::optional<ResolvedType>;
    // One case per kind of value source, so that a new kind does not compile until it has its own.
    return std::visit(
        ostrel::Overloaded{
            [](const ValueSource::Unknown&) -> Resolved { return std::nullopt; },
            [](const ValueSource::Function&) -> Resolved { return std::nullopt; },
            [&](const ValueSource::Declaration& node) -> Resolved
            { return declared_type(uri, model, node.range, false, depth); },
            [&](const ValueSource::Global& node) -> Resolved
            { return unique_value(named(node.name, false), false, depth); },
            [&](const ValueSource::Instance& node) -> Resolved
            { return uri ? type_identity(uri, node.identity) : std::nullopt; },
            [&](const ValueSource::CallResult& node) -> Resolved
            { return call_result(uri, model, *node.callee, depth); },
            [&](const ValueSource::Extended& node) -> Resolved
            {
                if (!uri)
                {
                    return std::nullopt;
                }
                // The extended call is a nested value, so it is resolved one level deeper.
                auto base = this->value(uri, model, *node.call, depth + 1);
                // With an unknown base the table still contributes its own members, so the result
                // is the structural type alone and not nothing.
                if (!base)
                {
                    return structural_type(std::string(*uri), node.table);
                }
                return extended_type(std::move(*base), std::string(*uri), node.table);
            },
            [&](const ValueSource::Member& node) -> Resolved { return member_type(uri, model, node, false, depth); },
        },
        value.node
    );
}

// Uses the same rules as compute_value, but with `called` set, so the declarations found yield
// what a call returns. The depth stays the same because no nested value has been entered yet.
std::optional<ResolvedType> ResolveSession::call_result(
    std::optional<std::string_view> uri,
    const semantic::SemanticDocument& model,
    const ValueSource& callee,
    std::size_t depth
)
{
    using Resolved = std::optional<ResolvedType>;
    // One case per kind of callee, as for values: only a declaration, a global name or a member can be called to a
    // known result.
    return std::visit(
        ostrel::Overloaded{
            [](const ValueSource::Unknown&) -> Resolved { return std::nullopt; },
            [](const ValueSource::Function&) -> Resolved { return std::nullopt; },
            [](const ValueSource::Instance&) -> Resolved { return std::nullopt; },
            [](const ValueSource::CallResult&) -> Resolved { return std::nullopt; },
            [](const ValueSource::Extended&) -> Resolved { return std::nullopt; },
            [&](const ValueSource::Declaration& node) -> Resolved
            { return declared_type(uri, model, node.range, true, depth); },
            [&](const ValueSource::Global& node) -> Resolved
            { return unique_value(named(node.name, false), true, depth); },
            [&](const ValueSource::Member& node) -> Resolved { return member_type(uri, model, node, true, depth); },
        },
        callee.node
    );
}

std::optional<ResolvedType> ResolveSession::declared_type(
    std::optional<std::string_view> uri,
    const semantic::SemanticDocument& model,
    ostrel::Range range,
    bool called,
    std::size_t depth
)
{
    // The range is looked up in the model the value came from, and only a declaration recorded
    // under it gives a type.
    const semantic::OwnedDeclaration* declaration = model.declaration_for_range(range);
    if (declaration == nullptr)
    {
        return std::nullopt;
    }
    return declaration_type(uri, *declaration, called, depth);
}

std::optional<ResolvedType> ResolveSession::member_type(
    std::optional<std::string_view> uri,
    const semantic::SemanticDocument& model,
    const ValueSource::Member& member,
    bool called,
    std::size_t depth
)
{
    // Resolving the owner goes one level deeper, so a path uses a level per step: for a.b.c at
    // depth 0, a.b is resolved at depth 1 and a at depth 2.
    auto owner = value(uri, model, *member.owner, depth + 1);
    if (!owner)
    {
        return std::nullopt;
    }
    return unique_value(member_declaration_values(*owner, member.name), called, depth);
}

// Gives the one type that the candidates agree on. Candidates of unknown type are passed over:
// Foo, unknown, Foo gives Foo, while Foo and Bar give nothing. An empty list also gives nothing.
std::optional<ResolvedType> ResolveSession::unique_value(
    const std::vector<DeclarationValue>& candidates, bool called, std::size_t depth
)
{
    std::optional<ResolvedType> agreed;
    for (const DeclarationValue& candidate : candidates)
    {
        auto type = declaration_type(candidate.uri, candidate.declaration, called, depth);
        if (!type)
        {
            continue;
        }
        if (!agreed)
        {
            agreed = std::move(type);
        }
        else if (*agreed != *type)
        {
            return std::nullopt;
        }
    }
    return agreed;
}

std::optional<ResolvedType> ResolveSession::declaration_type(
    std::optional<std::string_view> uri, const semantic::OwnedDeclaration& declaration, bool called, std::size_t depth
)
{
    // The model is not part of the key; the URI, name and range identify the declaration. Depth is
    // included for the same reason as in value.
    const DeclarationKey key{
        uri_key(uri), declaration.name, declaration.range.start, declaration.range.end, called, depth};
    const auto found = declarations_.find(key);
    if (found != declarations_.end())
    {
        return found->second;
    }
    auto resolved = compute_declaration_type(uri, declaration, called, depth);
    declarations_.emplace(key, resolved);
    return resolved;
}

// Takes the first source of a type in a fixed order, and a later source is not tried once an
// earlier one is present, even if that one fails to resolve. For a call the order is type_name,
// return type text, return values; otherwise it is identity, type text, type_name, initialiser.
std::optional<ResolvedType> ResolveSession::compute_declaration_type(
    std::optional<std::string_view> uri, const semantic::OwnedDeclaration& declaration, bool called, std::size_t depth
)
{
    if (called)
    {
        if (declaration.type_name)
        {
            return nominal_of(*declaration.type_name);
        }
        if (declaration.return_type_text)
        {
            return nominal_of(*declaration.return_type_text);
        }
        // Return values are resolved against the declaring file's model, which is fetched by URI,
        // so without one they cannot be used.
        if (uri && !declaration.returns.empty())
        {
            return returned_type(*uri, declaration, depth);
        }
        return std::nullopt;
    }
    // The parser reads `var` as a plain type name, so its identity would be a type named var: like `local` it
    // declares no type, and the value decides.
    const bool is_declared = declaration.type_text != "var" && declaration.type_text != "local";
    // A declaration without any type text also passes is_declared, since an empty optional differs
    // from both words; what follows then depends on which fields are set.
    if (declaration.type_identity && is_declared)
    {
        if (!uri)
        {
            // Without a file the answer is unknown here, even for a nominal identity, and the type
            // text below is not consulted.
            return std::nullopt;
        }
        return type_identity(uri, *declaration.type_identity);
    }
    if (declaration.type_text && is_declared)
    {
        return nominal_of(*declaration.type_text);
    }
    if (declaration.type_name)
    {
        return nominal_of(*declaration.type_name);
    }
    if (declaration.value && uri)
    {
        // The declaration may come from another file than the one being resolved, so its
        // initialiser has to be read against its own file's model.
        const semantic::SemanticDocument* model = model_for(*uri);
        if (model != nullptr)
        {
            // This step raises the depth, which is what ends a pair of variables initialised from
            // each other.
            return value(uri, *model, *declaration.value, depth + 1);
        }
    }
    return std::nullopt;
}

// Gives the type shared by all return values. This is stricter than unique_value: a single return
// of unknown type makes the result unknown, because the call could yield something else on that
// path.
std::optional<ResolvedType> ResolveSession::returned_type(
    std::string_view uri, const semantic::OwnedDeclaration& declaration, std::size_t depth
)
{
    const semantic::SemanticDocument* model = model_for(uri);
    if (model == nullptr)
    {
        return std::nullopt;
    }
    std::optional<ResolvedType> common;
    for (const semantic::OwnedReturn& returned : declaration.returns)
    {
        auto type = value(uri, *model, returned.value, depth + 1);
        // Foo followed by an unknown return gives nothing, and so does Foo followed by Bar.
        if (!type || (common && *common != *type))
        {
            return std::nullopt;
        }
        common = std::move(type);
    }
    return common;
}

// Finds the declarations of a member at the nearest link that owns the name. It returns all of
// that link's declarations, possibly from several files, and leaves it to callers such as
// member_type to check that they agree.
std::vector<DeclarationValue> ResolveSession::member_declaration_values(const ResolvedType& type, std::string_view name)
{
    for (const ResolvedType& link : resolved_owner_chain(type))
    {
        std::vector<DeclarationValue> found;
        if (const auto* named_link = std::get_if<ResolvedType::Nominal>(&link.node))
        {
            const semantic::TypeIdentity owner = semantic::nominal(named_link->name);
            // Members of a nominal type can be declared in many files, so the search goes by name
            // over the index and keeps those recorded under this owner.
            for (const FileDeclaration& candidate : declared(name))
            {
                if (candidate.declaration->owner == owner)
                {
                    found.push_back({std::string(candidate.uri), *candidate.declaration});
                }
            }
        }
        else if (const auto* structural_link = std::get_if<ResolvedType::Structural>(&link.node))
        {
            if (const semantic::SemanticDocument* model = model_for(structural_link->uri); model != nullptr)
            {
                // The range identifies the owner only within this file, so the search stays in the
                // link's own model.
                const semantic::TypeIdentity owner = semantic::structural(structural_link->range);
                for (const semantic::OwnedDeclaration* declaration : model->declarations_named(name))
                {
                    if (declaration->owner == owner)
                    {
                        found.push_back({structural_link->uri, *declaration});
                    }
                }
            }
        }
        // Stops at the first link with a match, so declarations further along the chain stay
        // hidden and are not mixed in.
        if (!found.empty())
        {
            return found;
        }
    }
    return {};
}

// Tells whether a value's type fits an expected type, and gives no verdict unless both are nominal
// with a closed owner chain. A mismatch is therefore reported only when the ancestry on both sides
// is fully known.
std::optional<TypeComparison> ResolveSession::compare(
    std::string_view uri,
    const semantic::SemanticDocument& model,
    const semantic::TypeIdentity& expected,
    const ValueSource& value
)
{
    auto expected_type = type_identity(uri, expected);
    if (!expected_type)
    {
        return std::nullopt;
    }
    // The expected side is settled first, so the value is not resolved at all when no verdict
    // would be possible.
    auto expected_chain = closed_owner_chain(*expected_type);
    if (!expected_chain)
    {
        return std::nullopt;
    }
    // The parameter `value` hides the method of the same name, hence the explicit this.
    auto actual_type = this->value(uri, model, value, 0);
    if (!actual_type)
    {
        return std::nullopt;
    }
    auto actual_chain = closed_owner_chain(*actual_type);
    if (!actual_chain)
    {
        return std::nullopt;
    }
    // A chain starts with the type itself, so it is never empty and its front is the type's own
    // name.
    const std::string& expected_name = expected_chain->front();
    // The test goes one way only. A Child with parent Base fits an expected Base, since its chain
    // is Child, Base; a Base does not fit an expected Child.
    const bool compatible = std::ranges::find(*actual_chain, expected_name) != actual_chain->end();
    return TypeComparison{actual_chain->front(), expected_name, compatible};
}

} // namespace tarnwick_lsp::workspace
