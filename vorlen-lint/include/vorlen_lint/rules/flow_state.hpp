#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string_view>

namespace vorlen_lint::rules
{

// What is known about an entity-valued variable.
enum class EntityState : std::uint8_t
{
    Valid,            // created here, checked, or reported already
    MaybeInvalid,     // may be invalid; never reported
    Null,             // holds `null`
    Destroyed,        // destroyed, or failed an `IsValid` check
    UncheckedEncoded, // decoded from an encoded entity handle, not yet checked
    Stale,            // was valid, but a suspension has happened since
};

// The facts carried along one path of a function body. Variables are known by name alone (no scopes); the
// names view the source text being analysed, which outlives every state.
struct FlowState
{
    std::map<std::string_view, EntityState, std::less<>> entity_states;
    // Variables with an end signal on "OnDestroy": a suspension does not make them stale.
    std::set<std::string_view, std::less<>> on_destroy_guarded;
    // Variables holding a `find()` result not yet compared.
    std::set<std::string_view, std::less<>> unchecked_find_results;

    // The state where two paths meet.
    static FlowState join(const FlowState& first, const FlowState& second);

    // A suspension: unguarded valid entities become stale.
    void mark_yield();

    // Marks or clears a variable as holding an unchecked find() result.
    void set_unchecked_find_result(std::string_view name, bool unchecked);

    friend bool operator==(const FlowState&, const FlowState&) = default;
};

} // namespace vorlen_lint::rules
