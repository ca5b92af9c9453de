#pragma once

#include <string_view>

// The rule codes and the fixed message texts of the per-file rules.
namespace vorlen_lint::codes
{

inline constexpr std::string_view unsafe_array_index = "unsafe-array-index";
inline constexpr std::string_view find_used_as_boolean = "find-used-as-boolean";
inline constexpr std::string_view wait_zero = "wait-zero";
inline constexpr std::string_view thread_spawned_inside_polling_loop = "thread-spawned-inside-polling-loop";
inline constexpr std::string_view invalid_entity_use = "invalid-entity-use";
inline constexpr std::string_view unchecked_encoded_ehandle = "unchecked-encoded-ehandle";
inline constexpr std::string_view entity_use_after_yield = "entity-use-after-yield";
inline constexpr std::string_view threaded_loop_without_wait = "threaded-loop-without-wait";
inline constexpr std::string_view unregistered_signal = "unregistered-signal";
inline constexpr std::string_view remote_function_contract_mismatch = "remote-function-contract-mismatch";
inline constexpr std::string_view unresolved_manifest_callback = "unresolved-manifest-callback";

inline constexpr std::string_view array_out_of_bounds_message = "array literal is indexed outside its bounds";
inline constexpr std::string_view find_index_message =
    "result of `find()` is used as an index without checking for not-found";
inline constexpr std::string_view find_boolean_message =
    "`find()` returns an index or null/-1 and should be compared explicitly";
inline constexpr std::string_view wait_zero_message = "`wait 0` does not advance a game frame; use WaitFrame()";
inline constexpr std::string_view polling_loop_message =
    "polling loop may start overlapping threads on successive iterations";
inline constexpr std::string_view invalid_entity_message = "entity known to be invalid is dereferenced";
inline constexpr std::string_view unchecked_encoded_message =
    "entity decoded from an eHandle is dereferenced without an IsValid check";
inline constexpr std::string_view use_after_yield_message =
    "entity is dereferenced after suspension without revalidation or an OnDestroy end signal";

// Dropped from a file's findings unless the caller asks for them.
inline constexpr bool is_opt_in(std::string_view code)
{
    return code == entity_use_after_yield || code == thread_spawned_inside_polling_loop;
}

} // namespace vorlen_lint::codes
