#pragma once

#include "vorlen_lint/analysis.hpp"
#include "vorlen_lint/codes.hpp"

#include <fmt/format.h>
#include <string>

namespace vorlen_lint
{

// A finding of `rule` at `range`: the rule's message with `values` filled in, a blank and the code in brackets.
template <class... Values> Diagnostic finding(const codes::Rule& rule, Range range, const Values&... values)
{
    return {
        .message = fmt::format("{} [{}]", fmt::format(fmt::runtime(rule.message), values...), rule.code),
        .code = std::string(rule.code),
        .range = range,
    };
}

} // namespace vorlen_lint
