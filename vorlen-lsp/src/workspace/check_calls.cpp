/*
 * Warns about calls whose argument count or argument types no candidate declaration accepts. Both
 * checks go through the model's calls, reset the session for each and ask for the candidate
 * signatures; a call without an answer is skipped. The count check reports a call when every
 * candidate refuses its count. The type check first drops those candidates, so a call with a wrong
 * count gets no type warnings on top, and then reports an argument that mismatches in all the
 * remaining ones.
 */
#include "check_findings.hpp"
#include "queries_session.hpp"
#include "tarnwick_lsp/workspace/checks.hpp"

#include <algorithm>
#include <string>

namespace tarnwick_lsp::workspace
{

namespace
{

// The two wordings may carry a verb: a count of 1 can give "1 argument is", while 0 and 2 take the
// plural, as in "0 arguments are".
std::string counted(std::size_t count, std::string_view one, std::string_view many)
{
    return std::to_string(count) + " " + std::string(count == 1 ? one : many);
}

// What a signature takes: "at least 1 argument", "1 to 2 arguments", "2 arguments".
std::string expected_count(const semantic::OwnedSignature& signature)
{
    const ArgumentCounts counts = argument_counts(signature);
    // Tested first, so the maximum plays no part in the wording for a variadic signature.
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

// Names the signature and its expected count when all candidates share one label, and otherwise
// says just how many arguments were given. A single label f(a) that needs 1 argument, called with
// 2, gives "`f(a)` takes 1 argument, but 2 arguments are given".
std::string arity_message(const std::vector<semantic::OwnedSignature>& signatures, std::size_t count)
{
    const std::string given = counted(count, "argument is", "arguments are") + " given";
    std::vector<std::string_view> labels;
    for (const semantic::OwnedSignature& signature : signatures)
    {
        labels.push_back(signature.label);
    }
    // unique removes equal neighbours only, so the labels have to be sorted first. They are views
    // into the signatures, whose own order stays as it was.
    std::ranges::sort(labels);
    const auto repeated = std::ranges::unique(labels);
    labels.erase(repeated.begin(), repeated.end());
    if (labels.size() == 1)
    {
        // One label being left means there is at least one signature, so front() is valid here.
        return "`" + signatures.front().label + "` takes " + expected_count(signatures.front()) + ", but " + given;
    }
    return given + ", which no declaration of this call accepts";
}

// The comparisons of one argument with the parameter of every signature, or nothing when one of them is silent.
std::optional<std::vector<TypeComparison>> argument_comparisons(
    CheckFindings& findings,
    const semantic::SemanticDocument& model,
    const std::vector<semantic::OwnedSignature>& signatures,
    std::size_t position,
    const semantic::ValueSource& value
)
{
    // A returned list has one entry per signature, all of them incompatible. The first signature
    // that accepts the value, or that cannot be judged, ends the search with nothing, because one
    // such candidate is enough to leave the argument unreported.
    std::vector<TypeComparison> comparisons;
    for (const semantic::OwnedSignature& signature : signatures)
    {
        // A signature can accept more arguments than it lists parameters for, and such an argument
        // has no type to be compared with.
        if (position >= signature.parameters.size())
        {
            return std::nullopt;
        }
        const semantic::OwnedParameter& parameter = signature.parameters[position];
        if (parameter.variadic || !parameter.type_identity)
        {
            return std::nullopt;
        }
        auto comparison = findings.session.compare(findings.uri(), model, *parameter.type_identity, value);
        if (!comparison || comparison->compatible)
        {
            return std::nullopt;
        }
        comparisons.push_back(std::move(*comparison));
    }
    return comparisons;
}

} // namespace

std::vector<diagnostics::Diagnostic> call_arity_diagnostics(
    const WorkspaceIndex& index, std::string_view uri, std::string_view text, const semantic::SemanticDocument& model
)
{
    CheckFindings findings(index, uri, text, model);
    for (const semantic::OwnedCall& call : model.calls)
    {
        findings.session.reset();
        const auto signatures = arity_signatures(findings.session, findings.uri(), model, call.callee);
        const std::size_t count = call.arguments.size();
        // One accepting candidate is enough to pass the call.
        if (!signatures ||
            std::ranges::any_of(
                *signatures, [&](const semantic::OwnedSignature& signature) { return accepts(signature, count); }
            ))
        {
            continue;
        }
        // The range runs from the opening to the closing parenthesis, so a call without arguments
        // still has something to mark.
        findings.report({call.open_paren.start, call.close_paren.end}, arity_message(*signatures, count));
    }
    return findings.take();
}

std::vector<diagnostics::Diagnostic> call_argument_type_diagnostics(
    const WorkspaceIndex& index, std::string_view uri, std::string_view text, const semantic::SemanticDocument& model
)
{
    CheckFindings findings(index, uri, text, model);
    for (const semantic::OwnedCall& call : model.calls)
    {
        findings.session.reset();
        auto signatures = arity_signatures(findings.session, findings.uri(), model, call.callee);
        if (!signatures)
        {
            continue;
        }
        const std::size_t count = call.arguments.size();
        std::erase_if(
            *signatures, [&](const semantic::OwnedSignature& signature) { return !accepts(signature, count); }
        );
        // The count check already reports a call that loses all its candidates here. Going on with
        // an empty list would also leave comparisons->front() below without an element.
        if (signatures->empty())
        {
            continue;
        }
        for (std::size_t position = 0; position < count; ++position)
        {
            const semantic::OwnedArgument& argument = call.arguments[position];
            const auto comparisons = argument_comparisons(findings, model, *signatures, position, argument.value);
            if (!comparisons)
            {
                continue;
            }
            const TypeComparison& first = comparisons->front();
            // If every candidate expects the same type, the message can name it. If one expects
            // `int` and another `string`, the message gives the argument's number instead, counted
            // from 1, so position 0 is called argument 1.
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
    return findings.take();
}

} // namespace tarnwick_lsp::workspace
