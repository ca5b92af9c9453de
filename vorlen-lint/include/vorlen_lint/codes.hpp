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

inline constexpr Rule array_out_of_bounds{"unsafe-array-index", "array literal is indexed outside its bounds"};
inline constexpr Rule find_used_as_index{
    "unsafe-array-index", "result of `find()` is used as an index without checking for not-found"};
inline constexpr Rule find_used_as_boolean{
    "find-used-as-boolean", "`find()` returns an index or null/-1 and should be compared explicitly"};
inline constexpr Rule wait_zero{"wait-zero", "`wait 0` does not advance a game frame; use WaitFrame()"};
inline constexpr Rule thread_spawned_inside_polling_loop{
    "thread-spawned-inside-polling-loop", "polling loop may start overlapping threads on successive iterations", true};
inline constexpr Rule invalid_entity_use{"invalid-entity-use", "entity known to be invalid is dereferenced"};
inline constexpr Rule unchecked_encoded_ehandle{
    "unchecked-encoded-ehandle", "entity decoded from an eHandle is dereferenced without an IsValid check"};
inline constexpr Rule entity_use_after_yield{
    "entity-use-after-yield",
    "entity is dereferenced after suspension without revalidation or an OnDestroy end signal",
    true};
inline constexpr Rule threaded_loop_without_wait{
    "threaded-loop-without-wait", "loop in threaded function `{}` has no wait"};
inline constexpr Rule unregistered_signal{"unregistered-signal", "custom signal `{}` is used without RegisterSignal"};
inline constexpr Rule remote_function_contract_mismatch{
    "remote-function-contract-mismatch", "remote call to `{}` passes {} arguments, but no implementation accepts them"};
inline constexpr Rule unresolved_manifest_callback{
    "unresolved-manifest-callback", "manifest callback `{}` does not resolve to a function"};

inline constexpr std::array rules = {
    array_out_of_bounds,
    find_used_as_index,
    find_used_as_boolean,
    wait_zero,
    thread_spawned_inside_polling_loop,
    invalid_entity_use,
    unchecked_encoded_ehandle,
    entity_use_after_yield,
    threaded_loop_without_wait,
    unregistered_signal,
    remote_function_contract_mismatch,
    unresolved_manifest_callback,
};

// Whether findings of `code` are dropped unless the caller asks for them.
constexpr bool is_opt_in(std::string_view code)
{
    return std::ranges::any_of(rules, [code](const Rule& rule) { return rule.code == code && rule.opt_in; });
}

} // namespace vorlen_lint::codes
