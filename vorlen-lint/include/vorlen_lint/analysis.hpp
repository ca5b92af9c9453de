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

// Every fact of `analysis` (an `Analysis`, const or not), in member order: what copies or splices the facts one by one
// walks this tuple. The binding must name every member, so a member added above and not here does not compile.
template <class Facts> auto facts(Facts& analysis)
{
    static_assert(std::is_same_v<std::remove_const_t<Facts>, Analysis>);
    auto& [f0, f1, f2, f3, f4, f5, f6, f7, f8] = analysis;
    return std::tie(f0, f1, f2, f3, f4, f5, f6, f7, f8);
}

} // namespace vorlen_lint
