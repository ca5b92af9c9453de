/*
 * Finds the signatures a call may reach, starting from the source of the callee: a literal, a
 * name, a member or the result of another call. callee_declarations resolves names and members,
 * and two kinds of query build on it. arity_signatures is strict and gives nothing as soon as one
 * candidate is unclear, so its list can be used to judge an argument count.
 * callable_signatures_with_document is lenient and collects whatever signatures it finds. The
 * overloads that take an index open a session and pass it on.
 */
#include "queries_session.hpp"
#include "tarnwick_lsp/workspace/queries.hpp"

#include <algorithm>
#include <utility>

namespace tarnwick_lsp::workspace
{

namespace
{

using semantic::DeclarationKind;
using semantic::OwnedSignature;
using semantic::ValueSource;

// The declared type name goes first, as constructors are looked up by type; the plain name serves
// when there is none.
std::string class_name(const semantic::OwnedDeclaration& declaration)
{
    return declaration.type_name.value_or(declaration.name);
}

// What calling a class without constructors takes: nothing.
OwnedSignature implicit_constructor(const std::string& name)
{
    return {name + "()", {}};
}

std::vector<DeclarationValue> constructors(ResolveSession& session, const std::string& name)
{
    return session.member_declaration_values(nominal_type(name), "constructor");
}

// A class's signatures for the argument count: its constructors', or the implicit one; nothing when its chain is
// not declared throughout or a constructor has no signature.
std::optional<std::vector<OwnedSignature>> class_arity_signatures(
    ResolveSession& session, const semantic::OwnedDeclaration& declaration
)
{
    const std::string name = class_name(declaration);
    if (!session.closed_owner_chain(nominal_type(name)))
    {
        return std::nullopt;
    }
    const std::vector<DeclarationValue> found = constructors(session, name);
    if (found.empty())
    {
        return std::vector{implicit_constructor(name)};
    }
    std::vector<OwnedSignature> signatures;
    for (const DeclarationValue& constructor : found)
    {
        // One constructor with unknown parameters spoils the whole answer: a list without it could
        // make a valid call look wrong.
        if (!constructor.declaration.signature)
        {
            return std::nullopt;
        }
        signatures.push_back(*constructor.declaration.signature);
    }
    return signatures;
}

// The signatures of all candidates together, or nothing when one of them cannot be judged.
// Candidates f(a) and f(a, b) give two signatures; a further candidate that is neither a function
// nor a class and has no signature turns the answer into nothing.
std::optional<std::vector<OwnedSignature>> declaration_arity_signatures(
    ResolveSession& session, const std::vector<DeclarationValue>& reachable
)
{
    std::vector<OwnedSignature> signatures;
    for (const DeclarationValue& candidate : reachable)
    {
        const semantic::OwnedDeclaration& declaration = candidate.declaration;
        if (declaration.globalized)
        {
            return std::nullopt;
        }
        // Tested before the kind, so a declaration of any kind counts as callable once it has a
        // signature.
        if (declaration.signature)
        {
            signatures.push_back(*declaration.signature);
        }
        else if (declaration.kind == DeclarationKind::Class)
        {
            auto offered = class_arity_signatures(session, declaration);
            if (!offered)
            {
                return std::nullopt;
            }
            signatures.insert(signatures.end(), offered->begin(), offered->end());
        }
        else if (declaration.kind != DeclarationKind::Function)
        {
            return std::nullopt;
        }
    }
    // Reached with no candidates, or with only functions that lack signatures. A list that is
    // returned therefore always has at least one entry.
    if (signatures.empty())
    {
        return std::nullopt;
    }
    return signatures;
}

// The lenient counterpart of declaration_arity_signatures for one declaration: constructors
// without a signature are passed over, and the class chain is not checked.
std::vector<OwnedSignature> declaration_signatures(
    ResolveSession& session, const semantic::OwnedDeclaration& declaration
)
{
    if (declaration.signature)
    {
        return {*declaration.signature};
    }
    if (declaration.kind != DeclarationKind::Class)
    {
        return {};
    }
    const std::string name = class_name(declaration);
    const std::vector<DeclarationValue> found = constructors(session, name);
    if (found.empty())
    {
        return {implicit_constructor(name)};
    }
    std::vector<OwnedSignature> signatures;
    for (const DeclarationValue& constructor : found)
    {
        if (!constructor.declaration.signature)
        {
            continue;
        }
        // Works on a copy, as the label is rewritten to show the call as it is written:
        // constructor(a, b) of class Foo becomes Foo(a, b).
        OwnedSignature relabelled = *constructor.declaration.signature;
        std::string labels;
        for (const semantic::OwnedParameter& parameter : relabelled.parameters)
        {
            labels.append(labels.empty() ? "" : ", ").append(parameter.label.view());
        }
        relabelled.label = name + "(" + labels + ")";
        signatures.push_back(std::move(relabelled));
    }
    return signatures;
}

// Looks the literal up by its source range, so the model has to be the one the literal came from.
// The pointer leads into that model; null means no signature was recorded.
const OwnedSignature* literal_signature(const semantic::SemanticDocument& model, const ValueSource::Function& literal)
{
    const auto found = model.function_signatures.find(literal.range);
    return found == model.function_signatures.end() ? nullptr : &found->second;
}

} // namespace

// A variadic parameter raises neither count and only sets the flag; an optional one raises just
// the maximum. For one plain, one optional and one variadic parameter the result is required 1,
// maximum 2, variadic.
ArgumentCounts argument_counts(const OwnedSignature& signature)
{
    ArgumentCounts counts;
    for (const semantic::OwnedParameter& parameter : signature.parameters)
    {
        counts.variadic = counts.variadic || parameter.variadic;
        counts.maximum += parameter.variadic ? 0U : 1U;
        counts.required += parameter.variadic || parameter.optional ? 0U : 1U;
    }
    return counts;
}

// With required 1 and maximum 2, counts 1 and 2 pass and 0 and 3 do not. A variadic signature has
// no upper limit, so 3 passes there too.
bool accepts(const OwnedSignature& signature, std::size_t count)
{
    const ArgumentCounts counts = argument_counts(signature);
    return count >= counts.required && (counts.variadic || count <= counts.maximum);
}

// The declarations a callee may stand for. A local one is found by its range in the model, a
// global one by name through the session, and a member through the value of its owner. Literals
// and call results name no declaration and give an empty list, as does anything that fails to
// resolve.
std::vector<DeclarationValue> callee_declarations(
    ResolveSession& session, std::string_view uri, const semantic::SemanticDocument& model, const ValueSource& callee
)
{
    if (const auto* local = std::get_if<ValueSource::Declaration>(&callee.node))
    {
        const semantic::OwnedDeclaration* declaration = model.declaration_for_range(local->range);
        if (declaration == nullptr)
        {
            return {};
        }
        return {{std::string(uri), *declaration}};
    }
    if (const auto* global = std::get_if<ValueSource::Global>(&callee.node))
    {
        return session.named(global->name, false);
    }
    if (const auto* member = std::get_if<ValueSource::Member>(&callee.node))
    {
        // The owner has to be resolved first, since the member is looked up on its value.
        const auto owner = session.value(uri, model, *member->owner, 0);
        if (!owner)
        {
            return {};
        }
        return session.member_declaration_values(*owner, member->name);
    }
    return {};
}

// An empty optional means the argument count cannot be judged, not that the callee takes no
// arguments.
std::optional<std::vector<OwnedSignature>> arity_signatures(
    ResolveSession& session, std::string_view uri, const semantic::SemanticDocument& model, const ValueSource& callee
)
{
    if (const auto* literal = std::get_if<ValueSource::Function>(&callee.node))
    {
        const OwnedSignature* signature = literal_signature(model, *literal);
        if (signature == nullptr)
        {
            return std::nullopt;
        }
        return std::vector{*signature};
    }
    if (const auto* result = std::get_if<ValueSource::CallResult>(&callee.node))
    {
        // In make()(1) the callee is the result of make(), so the signature wanted is the one make
        // returns, not its own. Every candidate for make has to have one.
        const std::vector<DeclarationValue> reachable = callee_declarations(session, uri, model, *result->callee);
        std::vector<OwnedSignature> signatures;
        for (const DeclarationValue& candidate : reachable)
        {
            if (!candidate.declaration.return_signature)
            {
                return std::nullopt;
            }
            signatures.push_back(*candidate.declaration.return_signature);
        }
        if (signatures.empty())
        {
            return std::nullopt;
        }
        return signatures;
    }
    const bool is_named = std::holds_alternative<ValueSource::Declaration>(callee.node) ||
                          std::holds_alternative<ValueSource::Global>(callee.node);
    if (!is_named && !std::holds_alternative<ValueSource::Member>(callee.node))
    {
        return std::nullopt;
    }
    const std::vector<DeclarationValue> reachable = callee_declarations(session, uri, model, callee);
    // A single redeclarable candidate is enough to give up. Members are not held to this test.
    if (is_named && std::ranges::any_of(
                        reachable, [](const DeclarationValue& candidate) { return candidate.declaration.redeclarable; }
                    ))
    {
        return std::nullopt;
    }
    return declaration_arity_signatures(session, reachable);
}

std::vector<DeclarationValue> callee_declarations(
    const WorkspaceIndex& index,
    std::string_view uri,
    const semantic::SemanticDocument& model,
    const ValueSource& callee
)
{
    ResolveSession session(index, current_document(uri, model));
    // The URI goes on in the form the session holds, so a local declaration is returned under that
    // one.
    return callee_declarations(session, session.current().uri, model, callee);
}

std::optional<std::vector<OwnedSignature>> arity_signatures(
    const WorkspaceIndex& index,
    std::string_view uri,
    const semantic::SemanticDocument& model,
    const ValueSource& callee
)
{
    ResolveSession session(index, current_document(uri, model));
    return arity_signatures(session, session.current().uri, model, callee);
}

// Follows the same three cases as arity_signatures, but skips candidates without a signature
// instead of giving up, and returns an empty list when nothing is found.
std::vector<OwnedSignature> callable_signatures_with_document(
    const WorkspaceIndex& index,
    std::string_view uri,
    const semantic::SemanticDocument& model,
    const ValueSource& callee
)
{
    ResolveSession session(index, current_document(uri, model));
    const std::string_view key = session.current().uri;
    std::vector<OwnedSignature> signatures;
    if (const auto* literal = std::get_if<ValueSource::Function>(&callee.node))
    {
        if (const OwnedSignature* signature = literal_signature(model, *literal))
        {
            signatures.push_back(*signature);
        }
    }
    else if (const auto* result = std::get_if<ValueSource::CallResult>(&callee.node))
    {
        for (const DeclarationValue& candidate : callee_declarations(session, key, model, *result->callee))
        {
            if (candidate.declaration.return_signature)
            {
                signatures.push_back(*candidate.declaration.return_signature);
            }
        }
    }
    else
    {
        for (const DeclarationValue& candidate : callee_declarations(session, key, model, callee))
        {
            auto offered = declaration_signatures(session, candidate.declaration);
            signatures.insert(signatures.end(), offered.begin(), offered.end());
        }
    }
    // Signatures with the same label keep the order in which they were found.
    std::ranges::stable_sort(
        signatures, [](const OwnedSignature& left, const OwnedSignature& right) { return left.label < right.label; }
    );
    // Whole signatures are compared, so two that share a label but differ elsewhere both stay.
    const auto repeated = std::ranges::unique(signatures);
    signatures.erase(repeated.begin(), repeated.end());
    return signatures;
}

} // namespace tarnwick_lsp::workspace
