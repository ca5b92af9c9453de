#pragma once

#include "vorlen_lint/analysis.hpp"
#include "vorlen_lint/codes.hpp"

#include <fmt/format.h>
#include <string>
#include <type_traits>

namespace vorlen_lint
{

// A finding of `rule` at `range`: the rule's message with `values` filled in, a blank and the code in brackets. The
// values must be the rule's own argument types, which its message was checked against when the row compiled.
template <class... Args>
Diagnostic finding(const codes::Rule<Args...>& rule, Range range, const std::type_identity_t<Args>&... values)
{
    return {
        .message = fmt::format("{} [{}]", fmt::vformat(rule.message, fmt::make_format_args(values...)), rule.code),
        .code = std::string(rule.code),
        .range = range,
    };
}

} // namespace vorlen_lint
