/*
 * Checks the calls of one document against the signatures their callees resolve to, and gives two
 * lists of warnings: one for argument counts, one for argument types. For each call the signatures
 * are split by whether they accept the number of arguments. When none does, the call gets a count
 * warning and its types are not looked at. Otherwise each argument is compared with the accepting
 * signatures alone, and is reported if all of them reject it. A callee whose signatures cannot be
 * told gets no warning.
 */
#include "check_findings.hpp"
#include "queries_session.hpp"

#include <algorithm>
#include <span>
#include <string>
#include <unordered_map>
#include <variant>

namespace tarnwick_lsp::workspace
{

namespace
{

std::string counted(std::size_t count, std::string_view one, std::string_view many)
{
    return std::to_string(count) + " " + std::string(count == 1 ? one : many);
}

// What a signature takes: "at least 1 argument", "1 to 2 arguments", "2 arguments".
std::string expected_count(const semantic::OwnedSignature& signature)
{
    // The maximum is read only when the signature is not variadic, since a variadic one has a
    // lower bound alone to report.
    const ArgumentCounts counts = argument_counts(signature);
    if (counts.variadic)
    {
        return "at least " + counted(counts.required, "argument", "arguments");
    }
    if (counts.required != counts.maximum)
    {
        return std::to_string(counts.required) + " to " + std::to_string(counts.maximum) + " arguments";
    }
    return counted(counts.maximum, "argument", "arguments");
}

std::string arity_message(const std::vector<semantic::OwnedSignature>& signatures, std::size_t count)
{
    // The verb follows the count: 1 gives "1 argument is given", 3 gives "3 arguments are given".
    const std::string given = counted(count, "argument is", "arguments are") + " given";
    std::vector<std::string_view> labels;
    for (const semantic::OwnedSignature& signature : signatures)
    {
        labels.push_back(signature.label);
    }
    // Sorting brings equal labels together, as unique drops only neighbouring repeats. The views
    // are sorted, not the signatures, whose order stays as it was.
    std::ranges::sort(labels);
    const auto repeated = std::ranges::unique(labels);
    labels.erase(repeated.begin(), repeated.end());
    if (labels.size() == 1)
    {
        // Every signature has the same label here, so the first can speak for them all.
        return "`" + signatures.front().label + "` takes " + expected_count(signatures.front()) + ", but " + given;
    }
    return given + ", which no declaration of this call accepts";
}

// The comparisons of one argument with the parameter of every signature, or nothing when one of them is silent.
std::optional<std::vector<TypeComparison>> argument_comparisons(
    CheckContext& context,
    std::span<const semantic::OwnedSignature> signatures,
    std::size_t position,
    const semantic::ValueSource& value
)
{
    std::vector<TypeComparison> comparisons;
    for (const semantic::OwnedSignature& signature : signatures)
    {
        // An accepting signature may still have no parameter at this position; then there is no
        // type to compare with, and the argument goes unreported.
        if (position >= signature.parameters.size())
        {
            return std::nullopt;
        }
        const semantic::OwnedParameter& parameter = signature.parameters[position];
        // A variadic or untyped parameter puts no checkable type on the argument, so one such
        // signature silences the argument for the whole call.
        if (parameter.variadic || !parameter.type_identity)
        {
            return std::nullopt;
        }
        auto comparison = context.session.compare(context.uri(), context.model, *parameter.type_identity, value);
        // A comparison without an answer counts like a match: a warning needs a definite mismatch
        // from each signature. What is collected below is therefore mismatches alone, one per
        // signature.
        if (!comparison || comparison->compatible)
        {
            return std::nullopt;
        }
        comparisons.push_back(std::move(*comparison));
    }
    return comparisons;
}

// The arguments of a call that no signature accepting its count accepts at their position.
void report_argument_types(
    CheckContext& context,
    CheckFindings& findings,
    const semantic::OwnedCall& call,
    std::span<const semantic::OwnedSignature> accepting
)
{
    for (std::size_t position = 0; position < call.arguments.size(); ++position)
    {
        const semantic::OwnedArgument& argument = call.arguments[position];
        const auto comparisons = argument_comparisons(context, accepting, position, argument.value);
        if (!comparisons)
        {
            continue;
        }
        const TypeComparison& first = comparisons->front();
        // The expected type is named only if the signatures agree on it. If one expects a type A
        // and another B, the message names just the actual type and the argument, counted from 1:
        // position 0 is "argument 1".
        const bool same_expected = std::ranges::all_of(
            *comparisons, [&](const TypeComparison& comparison) { return comparison.expected == first.expected; }
        );
        findings.report(
            argument.range,
            same_expected ? mismatch_message(first.actual, first.expected)
                          : "`" + first.actual + "` is not accepted for argument " + std::to_string(position + 1) +
                                " by any declaration of this call"
        );
    }
}

} // namespace

// Walks the model's calls once and fills both lists in call order. A call adds to one of them at
// most: a count warning ends its check before the types are compared.
CallFindings call_findings(CheckContext& context)
{
    CheckFindings arity(context);
    CheckFindings argument_types(context);
    // A global callee's signatures depend on its name alone, a local one's on its declaration.
    std::unordered_map<std::string_view, std::optional<std::vector<semantic::OwnedSignature>>> by_name;
    std::unordered_map<ostrel::Range, std::optional<std::vector<semantic::OwnedSignature>>, semantic::RangeHash>
        by_declaration;
    // Answers with a pointer into one of the two maps, which stays valid when later callees are
    // added, as unordered_map does not move its elements on a rehash.
    const auto signatures_of = [&](const semantic::ValueSource& callee)
    {
        const auto compute = [&] { return arity_signatures(context.session, context.uri(), context.model, callee); };
        if (const auto* global = std::get_if<semantic::ValueSource::Global>(&callee.node))
        {
            auto [found, added] = by_name.try_emplace(global->name);
            // The empty optional that try_emplace puts in is filled on the first sight of a
            // callee. A lookup that finds no signatures is remembered too, so it is not repeated
            // for the next call.
            return added ? &(found->second = compute()) : &found->second;
        }
        if (const auto* local = std::get_if<semantic::ValueSource::Declaration>(&callee.node))
        {
            auto [found, added] = by_declaration.try_emplace(local->range);
            return added ? &(found->second = compute()) : &found->second;
        }
        // Any other kind of callee has no key to be remembered by; null tells the loop to compute
        // the answer itself. The cast gives this return the same type as the others, which a
        // lambda with a deduced type needs.
        return static_cast<std::optional<std::vector<semantic::OwnedSignature>>*>(nullptr);
    };
    for (const semantic::OwnedCall& call : context.model.calls)
    {
        // Holds an answer that is in neither map, so that the pointer to it lasts until the end of
        // this iteration.
        std::optional<std::vector<semantic::OwnedSignature>> computed;
        const auto* signatures = signatures_of(call.callee);
        if (signatures == nullptr)
        {
            computed = arity_signatures(context.session, context.uri(), context.model, call.callee);
            signatures = &computed;
        }
        if (!*signatures)
        {
            continue;
        }
        const std::size_t count = call.arguments.size();
        const auto& all = **signatures;
        // When every signature accepts the count there is nothing to split, and the list is used
        // in place without a copy.
        if (std::ranges::all_of(
                all, [&](const semantic::OwnedSignature& signature) { return accepts(signature, count); }
            ))
        {
            report_argument_types(context, argument_types, call, all);
            continue;
        }
        // The accepting signatures first, in their order; when there are none the order is untouched.
        auto partitioned = all;
        // The copy is reordered because the original may be the remembered answer that later calls
        // of the same callee read. With signatures taking 1, 2 and 1 to 2 arguments and a call
        // giving 2, the order becomes second, third, first, and the accepting span covers the
        // first two.
        const auto rejecting = std::ranges::stable_partition(
            partitioned, [&](const semantic::OwnedSignature& signature) { return accepts(signature, count); }
        );
        const auto accepting = std::span(partitioned.begin(), rejecting.begin());
        if (accepting.empty())
        {
            // The range runs from one parenthesis to the other, both included, so a call without
            // arguments still has something to mark.
            arity.report({call.open_paren.start, call.close_paren.end}, arity_message(partitioned, count));
            continue;
        }
        // Rejecting signatures are left out: one with too few parameters would silence an argument
        // that the accepting ones all reject.
        report_argument_types(context, argument_types, call, accepting);
    }
    return {arity.take(), argument_types.take()};
}

} // namespace tarnwick_lsp::workspace
