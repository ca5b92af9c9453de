/*
 * Checks how the linter follows entity variables through a function body and reports uses of ones
 * that may be gone. Most cases are script bodies paired with the findings they must give, in
 * order, each with its code and the source text it covers. Further tests vary the declared
 * parameter and the opt-in setting. The last two work on `FlowState` directly, checking how two
 * branches are joined and what a suspension does to known entities.
 */
#include "lint_test_support.hpp"
#include "vorlen_lint/rules/flow_state.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace
{

using lint_test_support::covered;
using lint_test_support::findings;
using vorlen_lint::rules::EntityState;
using vorlen_lint::rules::FlowState;

struct Expected
{
    std::string_view code;
    // The exact source text under the finding, which shows that the range is right without
    // counting offsets.
    std::string_view covered;
};

struct Case
{
    std::string_view name;
    // Statements to be placed inside a function whose sole parameter is `p`; other names are
    // either declared here or left unknown on purpose.
    std::string_view body;
    std::vector<Expected> expected;
};

constexpr std::string_view invalid = "invalid-entity-use";
constexpr std::string_view encoded = "unchecked-encoded-ehandle";
constexpr std::string_view stale = "entity-use-after-yield";

// Wraps the body in a function, lints it and compares the findings pairwise, so their order
// matters too.
void check(const Case& c)
{
    SCOPED_TRACE(c.name);
    const std::string text = "function F(p) {\n" + std::string(c.body) + "\n}";
    // Relies on the default of the second argument keeping opt-in findings, since many cases
    // expect the stale code.
    const auto found = findings(text);
    // Has to stop on a mismatch, because the loop indexes both lists by the same position. The
    // codes are printed to show what was found instead.
    ASSERT_EQ(found.size(), c.expected.size()) << testing::PrintToString(lint_test_support::codes_of(found));
    for (std::size_t i = 0; i < found.size(); ++i)
    {
        EXPECT_EQ(found[i].code, c.expected[i].code);
        EXPECT_EQ(covered(text, found[i]), c.expected[i].covered);
    }
}

TEST(LintEntities, Dereferences)
{
    // State is followed in execution order. In "arguments are walked before the suspension",
    // `e.GetOrigin()` runs while `e` is still valid, so just the later `e.Kill()` is stale. In
    // "assert narrows after its arguments", `e.GetName()` is reported because the check does not
    // help until the call is done. A use that was reported is not reported again: two `e.Kill()`
    // calls on an unset entity give one finding. Where branches leave an entity merely maybe
    // invalid nothing is reported, but stale or unchecked on one side is enough.
    const Case cases[] = {
        {"stale after frame wait", "local e = CreateProp()\nWaitFrame()\ne.Kill()", {{stale, "e"}}},
        {"guarded by end signal", "local e = CreateProp()\nEndSignal(e, \"OnDestroy\")\nWaitFrame()\ne.Kill()", {}},
        {"guarded by method end signal", "local e = CreateProp()\ne.EndSignal(\"OnDestroy\")\nwait 1\ne.Kill()", {}},
        {"guard dropped by assignment",
         "local e = CreateProp()\nEndSignal(e, \"OnDestroy\")\ne = CreateProp()\nwait 1\ne.Kill()",
         {{stale, "e"}}},
        {"entity without initializer", "entity e\ne.Kill()\ne.Kill()", {{invalid, "e"}}},
        {"decoded handle", "local e = GetEntityFromEncodedEHandle(h)\ne.Kill()", {{encoded, "e"}}},
        {"decoded handle checked",
         "local e = GetEntityFromEncodedEHandle(h)\nif (IsValid(e)) e.Kill(); else e.Kill()",
         {{invalid, "e"}}},
        {"destroyed", "e.Destroy()\ne.Kill()", {{invalid, "e"}}},
        {"maybe invalid after one-sided null", "local e = CreateProp()\nif (c) e = null\ne.Kill()", {}},
        {"null on both sides", "local e = CreateProp()\nif (c) e = null; else e = null\ne.Kill()", {{invalid, "e"}}},
        {"stale on one side stays stale", "local e = CreateProp()\nif (c) wait 1\ne.Kill()", {{stale, "e"}}},
        {"encoded on one side stays encoded", "if (c) e = GetEntityFromEncodedEHandle(h)\ne.Kill()", {{encoded, "e"}}},
        {"nothing after return", "entity e\nreturn\ne.Kill()", {}},
        {"walk goes on after endless loop", "entity e\nwhile (true) { x++ }\ne.Kill()", {{invalid, "e"}}},
        {"asserted valid", "entity e\nAssert(IsValid(e))\ne.Kill()", {}},
        {"maybe invalid source", "GetEntByIndex(1).Kill()", {}},
        {"decoded call dereferenced",
         "GetEntityFromEncodedEHandle(h).Kill()",
         {{encoded, "GetEntityFromEncodedEHandle(h)"}}},
        {"parenthesised", "entity e\n(e).Kill()", {{invalid, "(e)"}}},
        {"indexing a null", "entity e\ne[0] = 1", {{invalid, "e"}}},
        {"null literal", "null.x = 1", {{invalid, "null"}}},
        {"null checked by truth", "entity e\nif (e) e.Kill()", {}},
        {"is alive", "local e = GetEntityFromEncodedEHandle(h)\nif (IsAlive(e)) e.Kill()", {}},
        {"and chain", "entity e\nif (c && IsValid(e)) e.Kill()", {}},
        {"or chain false branch", "entity e\nif (!IsValid(e) || c) return\ne.Kill()", {}},
        {"negated check", "entity e\nif (!IsValid(e)) return\ne.Kill()", {}},
        {"null comparison does not refine", "entity e\nif (e != null) e.Kill()", {{invalid, "e"}}},
        {"switch case with break adds nothing",
         "local e = CreateProp()\nswitch (x) { case 1: e = null; break\n default: x++ }\ne.Kill()",
         {}},
        {"switch case falling off joins",
         "local e = CreateProp()\nswitch (x) { case 1: e = GetEntityFromEncodedEHandle(h)\n}\ne.Kill()",
         {{encoded, "e"}}},
        {"spawned", "local e = Spawn()\ne.Kill()\nlocal f = SpawnNpc()\nwait 1\nf.Kill()", {{stale, "f"}}},
        {"short names are no source", "local e = Sp()\nwait 1\ne.Kill()", {}},
        {"yield", "local e = CreateProp()\nyield 1\ne.Kill()", {{stale, "e"}}},
        {"waitthread", "local e = CreateProp()\nwaitthread Other()\ne.Kill()", {{stale, "e"}}},
        {"flag wait", "local e = CreateProp()\nFlagWait(\"x\")\ne.Kill()", {{stale, "e"}}},
        {"thread is no suspension", "local e = CreateProp()\nthread Other()\ne.Kill()", {}},
        {"lambda starts fresh", "entity e\nlocal f = @() e.Kill()", {}},
        {"function literal starts fresh", "entity e\nlocal f = function() { e.Kill() }", {}},
        {"try without completion", "entity e\ntry { return } catch (x) { return }\ne.Kill()", {}},
        {"try joins", "local e = CreateProp()\ntry { e = null } catch (x) { e = null }\ne.Kill()", {{invalid, "e"}}},
        {"foreach joins", "local e = CreateProp()\nforeach (x in y) { wait 1 }\ne.Kill()", {{stale, "e"}}},
        {"do while body", "local e = CreateProp()\ndo { wait 1 } while (c)\ne.Kill()", {{stale, "e"}}},
        {"for body", "local e = CreateProp()\nfor (local i = 0; i < 3; i++) { wait 1 }\ne.Kill()", {{stale, "e"}}},
        {"arguments are walked before the suspension",
         "local e = CreateProp()\nWaitFrame(e.GetOrigin())\ne.Kill()",
         {{stale, "e"}}},
        {"end signal on both object and argument",
         "local e = CreateProp()\nlocal x = CreateProp()\nx.EndSignal(e, \"OnDestroy\")\nwait 1\ne.Kill()\nx.Kill()",
         {}},
        {"end signal naming another signal",
         "local e = CreateProp()\nEndSignal(e, \"Other\")\nwait 1\ne.Kill()",
         {{stale, "e"}}},
        {"object checked before it is walked",
         "GetEntityFromEncodedEHandle(h).Destroy().Kill()",
         {{encoded, "GetEntityFromEncodedEHandle(h)"}}},
        {"assert narrows after its arguments",
         "local e = GetEntityFromEncodedEHandle(h)\nAssert(IsValid(e), e.GetName())\ne.Kill()",
         {{encoded, "e"}}},
        {"ternary branches",
         "local e = GetEntityFromEncodedEHandle(h)\nlocal x = IsValid(e) ? e.GetOrigin() : e.GetAngles()",
         {{invalid, "e"}}},
    };
    for (const auto& c : cases)
    {
        check(c);
    }
}

TEST(LintEntities, Parameters)
{
    struct ParameterCase
    {
        std::string_view name;
        std::string_view params;
        bool reported;
    };

    // The wait turns a valid entity stale, so a finding shows that the parameter was taken as
    // valid on entry. A declared entity or entity reference is. One that may be null, by default
    // value or `ornull`, is not, and neither is an untyped or non-entity parameter.
    const ParameterCase parameters[] = {
        {"entity", "entity e", true},
        {"reference", "entity& e", true},
        {"default null", "entity e = null", false},
        {"default parenthesised null", "entity e = (null)", false},
        {"ornull", "entity ornull e", false},
        {"untyped", "e", false},
        {"other type", "int e", false},
    };
    for (const auto& c : parameters)
    {
        SCOPED_TRACE(c.name);
        const auto found = findings("function F(" + std::string(c.params) + ") { wait 1\ne.Kill() }");
        EXPECT_EQ(found.size(), c.reported ? 1U : 0U);
    }
}

TEST(LintEntities, OptInCodeIsDroppedByDefault)
{
    const std::string text = "function F() { local e = CreateProp()\nWaitFrame()\ne.Kill() }";
    // The same text is linted twice, so the empty second result comes from the filter and not from
    // a missed finding.
    EXPECT_EQ(findings(text, true).size(), 1U);
    EXPECT_TRUE(findings(text, false).empty());
}

TEST(LintEntities, JoinKeepsUncertainStates)
{
    // An empty optional means that the branch knows nothing about the variable, which differs from
    // knowing that it is null.
    struct JoinCase
    {
        std::string_view name;
        std::optional<EntityState> first;
        std::optional<EntityState> second;
        EntityState joined;
    };

    // Equal states stay as they are. Otherwise an unchecked handle outranks a stale entity, and
    // stale outranks the rest; valid with null gives maybe invalid. A state known on one side is
    // kept if it is stale or unchecked and weakened to maybe invalid if it is valid or null.
    const JoinCase cases[] = {
        {"equal", EntityState::Null, EntityState::Null, EntityState::Null},
        {"valid and null", EntityState::Valid, EntityState::Null, EntityState::MaybeInvalid},
        {"encoded wins", EntityState::Stale, EntityState::UncheckedEncoded, EntityState::UncheckedEncoded},
        {"stale wins", EntityState::Destroyed, EntityState::Stale, EntityState::Stale},
        {"only valid", EntityState::Valid, std::nullopt, EntityState::MaybeInvalid},
        {"only null", std::nullopt, EntityState::Null, EntityState::MaybeInvalid},
        {"only stale", EntityState::Stale, std::nullopt, EntityState::Stale},
        {"only encoded", std::nullopt, EntityState::UncheckedEncoded, EntityState::UncheckedEncoded},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        FlowState first;
        FlowState second;
        // The name is added only when a state is given, so an empty optional leaves the map
        // without an entry.
        if (c.first)
        {
            first.entity_states["e"] = *c.first;
        }
        if (c.second)
        {
            second.entity_states["e"] = *c.second;
        }
        // `at` throws if the join dropped the name, so a variable known on one side has to
        // survive.
        EXPECT_EQ(FlowState::join(first, second).entity_states.at("e"), c.joined);
    }

    FlowState first;
    FlowState second;
    // The two sets join in opposite ways. A guard must hold on both paths, so {a, b} and {b, c}
    // leave {b}. An unchecked find result is a risk on either path, so {i} and {j} give both.
    first.on_destroy_guarded = {"a", "b"};
    second.on_destroy_guarded = {"b", "c"};
    first.unchecked_find_results = {"i"};
    second.unchecked_find_results = {"j"};
    const FlowState joined = FlowState::join(first, second);
    EXPECT_EQ(joined.on_destroy_guarded, (std::set<std::string_view, std::less<>>{"b"}));
    EXPECT_EQ(joined.unchecked_find_results, (std::set<std::string_view, std::less<>>{"i", "j"}));
}

// Three entities cover the three outcomes of a suspension: `a` is valid and unguarded and turns
// stale, `b` is kept valid by its guard, and `c` stays null because waiting tells nothing new
// about it. Guards are set by hand here, where the script cases above obtain them through
// `EndSignal` with "OnDestroy".
TEST(LintEntities, SuspensionStalesOnlyUnguardedValidEntities)
{
    FlowState state;
    state.entity_states = {{"a", EntityState::Valid}, {"b", EntityState::Valid}, {"c", EntityState::Null}};
    state.on_destroy_guarded = {"b"};
    state.mark_yield();
    EXPECT_EQ(state.entity_states.at("a"), EntityState::Stale);
    EXPECT_EQ(state.entity_states.at("b"), EntityState::Valid);
    EXPECT_EQ(state.entity_states.at("c"), EntityState::Null);
}

} // namespace
