#pragma once

#include "tarnwick_lsp/semantic/interned_name.hpp"
#include "tarnwick_lsp/semantic/value.hpp"

#include <optional>
#include <string>
#include <vector>

namespace tarnwick_lsp::semantic
{

struct OwnedParameter
{
    // Parameters repeat across signatures: each label is kept once.
    InternedName label;
    std::optional<TypeIdentity> type_identity;
    // Only the final "..." of a variadic function.
    bool variadic = false;
    // Has a default value.
    bool optional = false;

    friend bool operator==(const OwnedParameter&, const OwnedParameter&) = default;
};

// How something is called: the whole signature on one line and its parameters in order.
struct OwnedSignature
{
    std::string label;
    std::vector<OwnedParameter> parameters;

    friend bool operator==(const OwnedSignature&, const OwnedSignature&) = default;
};

} // namespace tarnwick_lsp::semantic
