#pragma once

#include <algorithm>
#include <array>
#include <string_view>

// The lint rules: the code each finding carries, its message and whether it is reported only when asked for.
namespace vorlen_lint::codes
{

// A rule's message is followed by a blank and the code in brackets; the cross-file rules fill its `{}` with names
// and counts.
struct Rule
{
    std::string_view code;
    std::string_view message;
    // Dropped from a file's findings unless the caller asks for them.
    bool opt_in = false;
};

#define VORLEN_LINT_RULE(name, code, message, opt_in) inline constexpr Rule name{code, message, opt_in};
#include "vorlen_lint/codes.def"
#undef VORLEN_LINT_RULE

// Every rule, in the order of their rows.
inline constexpr std::array rules = {
#define VORLEN_LINT_RULE(name, code, message, opt_in) name,
#include "vorlen_lint/codes.def"
#undef VORLEN_LINT_RULE
};

// Whether findings of `code` are dropped unless the caller asks for them.
constexpr bool is_opt_in(std::string_view code)
{
    return std::ranges::any_of(rules, [code](const Rule& rule) { return rule.code == code && rule.opt_in; });
}

} // namespace vorlen_lint::codes
