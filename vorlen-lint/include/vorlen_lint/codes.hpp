#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <fmt/core.h>
#include <string_view>

// The lint rules: the code each finding carries, its message and whether it is reported only when asked for.
namespace vorlen_lint::codes
{

// A rule's message is followed by a blank and the code in brackets; the cross-file rules fill its `{}` with names
// and counts.
struct Row
{
    std::string_view code;
    std::string_view message;
    // Dropped from a file's findings unless the caller asks for them.
    bool opt_in = false;
};

// A rule whose message takes one value of each of `Args`, in order; a message that does not fit them does not
// compile.
template <class... Args> struct Rule : Row
{
    consteval Rule(std::string_view row_code, std::string_view row_message, bool row_opt_in)
        : Row{row_code, row_message, row_opt_in}
    {
        static_cast<void>(fmt::format_string<Args...>(row_message));
    }
};

#define VORLEN_LINT_RULE(name, code, message, opt_in, ...)                                                             \
    inline constexpr Rule<__VA_ARGS__> name{code, message, opt_in};
#include "vorlen_lint/codes.def"
#undef VORLEN_LINT_RULE

// Every rule, in the order of their rows.
inline constexpr std::array rules = {
#define VORLEN_LINT_RULE(name, code, message, opt_in, ...) Row{name},
#include "vorlen_lint/codes.def"
#undef VORLEN_LINT_RULE
};

// Whether findings of `code` are dropped unless the caller asks for them.
constexpr bool is_opt_in(std::string_view code)
{
    return std::ranges::any_of(rules, [code](const Row& rule) { return rule.code == code && rule.opt_in; });
}

} // namespace vorlen_lint::codes
