#pragma once

#include "ostrel/range.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace tarnwick_lsp::conditional
{

// A set of script machines: SERVER 1, CLIENT 2, UI 4.
struct VmTargets
{
    std::uint8_t bits = 7;

    // "SERVER", "CLIENT", "UI" for the bits that are set, in that order.
    std::vector<std::string_view> names() const;

    friend bool operator==(const VmTargets&, const VmTargets&) = default;
};

inline constexpr VmTargets no_machines{0};
inline constexpr VmTargets server{1};
inline constexpr VmTargets client{2};
inline constexpr VmTargets ui{4};
inline constexpr VmTargets all_machines{7};
inline constexpr std::array<VmTargets, 3> machines{server, client, ui};

constexpr VmTargets operator&(VmTargets left, VmTargets right)
{
    return {static_cast<std::uint8_t>(left.bits & right.bits)};
}

constexpr VmTargets operator|(VmTargets left, VmTargets right)
{
    return {static_cast<std::uint8_t>(left.bits | right.bits)};
}

// The machines not in the set.
constexpr VmTargets operator~(VmTargets targets)
{
    return {static_cast<std::uint8_t>(~targets.bits & all_machines.bits)};
}

enum class Truth : std::uint8_t
{
    False,
    True,
    Unknown,
};

// A parsed preprocessor condition over machine names.
struct Condition
{
    struct Identifier
    {
        std::string name;
    };

    struct Not
    {
        std::unique_ptr<Condition> operand;
    };

    struct And
    {
        std::unique_ptr<Condition> left;
        std::unique_ptr<Condition> right;
    };

    struct Or
    {
        std::unique_ptr<Condition> left;
        std::unique_ptr<Condition> right;
    };

    std::variant<Identifier, Not, And, Or> node;

    // SERVER, CLIENT and UI are true on their own machine and false on the others; any other name is unknown.
    // `machine` holds one bit.
    Truth evaluate(VmTargets machine) const;
};

enum class DirectiveKind : std::uint8_t
{
    If,
    ElseIf,
    Else,
    EndIf,
};

// The meaning of one preprocessor line; `condition` views the line's text and is empty for else and endif.
struct Directive
{
    DirectiveKind kind = DirectiveKind::If;
    std::string_view condition;
};

// Text compiled only for `targets`, which is never all three machines.
struct ConditionalSpan
{
    ostrel::Range range;
    VmTargets targets;

    friend bool operator==(const ConditionalSpan&, const ConditionalSpan&) = default;
};

// One enclosing conditional: the start of its if line and the branch the text lies in (0 after the if line, one
// more for each later elseif, elif or else line).
struct BranchStep
{
    std::size_t if_offset = 0;
    std::size_t branch = 0;

    friend bool operator==(const BranchStep&, const BranchStep&) = default;
};

// Which branch of which conditionals a stretch of text lies in, outermost first, whatever the machines.
struct BranchSpan
{
    std::vector<BranchStep> path;
    ostrel::Range range;

    friend bool operator==(const BranchSpan&, const BranchSpan&) = default;
};

// The text after a line's `#`: if / ifdef, elseif / elif, else, endif; anything else is no directive.
std::optional<Directive> parse_directive(std::string_view text);

// A condition of names, `!`, `&&`, `||` and parentheses (a single `&` or `|` counts as doubled); nothing when
// the text does not parse or nests deeper than the parser allows.
std::optional<Condition> parse_condition(std::string_view text);

// The machines on which the condition is not false; all of them when it does not parse.
VmTargets condition_targets(std::string_view text);

// The stretches of text between preprocessor lines that are not compiled for every machine, in text order.
std::vector<ConditionalSpan> conditional_spans(std::string_view text);

// The stretches of text inside conditionals with their branch paths, in text order.
std::vector<BranchSpan> branch_spans(std::string_view text);

// The targets at an offset of the text the spans (in text order) came from: all machines outside every span.
VmTargets targets_at(const std::vector<ConditionalSpan>& spans, std::size_t offset);

// False when the two offsets lie in different branches of one conditional, so they are never compiled together.
// The spans are in text order.
bool branches_nested(const std::vector<BranchSpan>& spans, std::size_t a, std::size_t b);

} // namespace tarnwick_lsp::conditional
