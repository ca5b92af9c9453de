#pragma once

#include "ostrel/range.hpp"

#include <cstddef>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <type_traits>
#include <vector>

namespace vorlen_lint
{

// Byte ranges are half-open offsets into the text of the file a record came from.
using Range = ostrel::Range;

// Ordered so that every walk over a name set is deterministic; `std::less<>` allows lookups by view.
using NameSet = std::set<std::string, std::less<>>;

// One finding; `message` ends with a blank and the code in square brackets.
struct Diagnostic
{
    std::string message;
    std::string code;
    Range range;

    friend bool operator==(const Diagnostic&, const Diagnostic&) = default;
};

// An endless loop without a wait inside the named function; `range` is the loop keyword.
struct Candidate
{
    std::string function;
    Range range;

    friend bool operator==(const Candidate&, const Candidate&) = default;
};

// A signal name passed to `Signal` (listens false), `EndSignal` or `WaitSignal` (listens true).
struct SignalUse
{
    std::string name;
    Range range;
    bool listens = false;

    friend bool operator==(const SignalUse&, const SignalUse&) = default;
};

// `max_params` is absent when the function takes `...`.
struct FunctionSignature
{
    std::string name;
    std::size_t min_params = 0;
    std::optional<std::size_t> max_params;

    friend bool operator==(const FunctionSignature&, const FunctionSignature&) = default;
};

// A call of a remote-call function naming `function` in its second argument (`range`).
struct RemoteCall
{
    std::string function;
    std::size_t argument_count = 0;
    Range range;

    friend bool operator==(const RemoteCall&, const RemoteCall&) = default;
};

// A `nolint:` comment: the codes it names and the source it covers.
struct Suppression
{
    NameSet codes;
    Range range;
    // Where the comment starts, from which the line it covers is found again after an edit.
    std::size_t comment = 0;

    friend bool operator==(const Suppression&, const Suppression&) = default;
};

// A callback name of a manifest; `range` covers its string literal, quotes included.
struct ManifestCallback
{
    std::string name;
    Range range;

    friend bool operator==(const ManifestCallback&, const ManifestCallback&) = default;
};

// Everything the linter learns from one file; owns all its strings.
struct Analysis
{
    std::vector<Candidate> candidates;
    std::vector<Diagnostic> diagnostics;
    std::vector<SignalUse> signal_uses;
    std::vector<FunctionSignature> function_signatures;
    std::vector<RemoteCall> remote_calls;
    std::vector<Suppression> suppressions;
    NameSet threaded_functions;
    NameSet registered_signals;
    NameSet remote_functions;

    friend bool operator==(const Analysis&, const Analysis&) = default;
};

// How a fact of the text around an edited span is carried over the edit. The span's own facts are found again on
// the new text; each fact names its way, so that a new one cannot take another's unseen.
enum class Carry
{
    // Records with a range, in the order of their start: moved with the text.
    Shifted,
    // Records with no place in the text: the span's own, found once among them, replaced in place.
    Replaced,
    // A set of names: joined with the span's, which must still give every name it gave.
    Joined,
    // Ranges that depend on the lines around a place: found again on the new text where the edit reaches those
    // lines, else moved.
    FoundAgain,
    // Not carried: an edit takes the whole analysis.
    WholeAnalysis,
};

// One fact of an analysis and how an edit carries it.
template <Carry carried, class Value> struct Fact
{
    static constexpr Carry carry = carried;
    Value& value;
};

template <Carry carry, class Value> Fact<carry, Value> fact(Value& value)
{
    return {value};
}

// Every fact of `analysis` (an `Analysis`, const or not), in member order, each with its carry: what copies or splices
// the facts one by one walks this tuple. The binding must name every member, so a member added above and not here
// does not compile.
template <class Facts> auto facts(Facts& analysis)
{
    static_assert(std::is_same_v<std::remove_const_t<Facts>, Analysis>);
    auto& [candidates, diagnostics, signal_uses, function_signatures, remote_calls, suppressions, threaded_functions, registered_signals, remote_functions] =
        analysis;
    return std::tuple{
        fact<Carry::Shifted>(candidates),
        fact<Carry::Shifted>(diagnostics),
        fact<Carry::Shifted>(signal_uses),
        fact<Carry::Replaced>(function_signatures),
        fact<Carry::Shifted>(remote_calls),
        fact<Carry::FoundAgain>(suppressions),
        fact<Carry::Joined>(threaded_functions),
        fact<Carry::Joined>(registered_signals),
        fact<Carry::Joined>(remote_functions),
    };
}

} // namespace vorlen_lint
