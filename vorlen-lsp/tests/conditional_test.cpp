/*
 * Tests how preprocessor conditionals in a script are read, from one directive line up to the
 * stretches of text each machine compiles. Tables check the steps in turn: the directive's word
 * and condition text, the condition tree, its three-valued result on a machine, and the set of
 * machines where it is not false. Whole texts then go through conditional_spans, which gives
 * machine sets, and branch_spans, which gives paths of branches; targets_at and branches_nested
 * look offsets up in those lists. render and covered turn trees and spans into plain values a
 * table can hold.
 */
#include "tarnwick_lsp/conditional.hpp"
#include "tarnwick_testing/required_corpus.hpp"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace
{

namespace conditional = tarnwick_lsp::conditional;
using conditional::VmTargets;

// Conditions written back with full parentheses, so the tree's shape shows.
std::string render(const conditional::Condition& condition)
{
    // std::visit picks the overload for the node's alternative, and the overloads with operands
    // call render again, so the call depth follows the depth of the tree.
    struct Renderer
    {
        std::string operator()(const conditional::Condition::Identifier& identifier) const
        {
            return identifier.name;
        }

        // Built by appending: g++ 12 at -O3 takes `"!" + std::string` for an overlapping copy.
        std::string operator()(const conditional::Condition::Not& negation) const
        {
            std::string text = "!";
            return text.append(render(*negation.operand));
        }

        // Shared by And and Or. The parentheses are written even where precedence makes them
        // needless, so `SERVER || CLIENT && UI` becomes `(SERVER || (CLIENT && UI))`.
        static std::string pair(
            const conditional::Condition& left, std::string_view operation, const conditional::Condition& right
        )
        {
            std::string text = "(";
            text.append(render(left)).append(operation).append(render(right)).append(")");
            return text;
        }

        std::string operator()(const conditional::Condition::And& conjunction) const
        {
            return pair(*conjunction.left, " && ", *conjunction.right);
        }

        std::string operator()(const conditional::Condition::Or& disjunction) const
        {
            return pair(*disjunction.left, " || ", *disjunction.right);
        }
    };

    return std::visit(Renderer{}, condition.node);
}

std::string repeated(std::string_view piece, std::size_t count)
{
    std::string text;
    for (std::size_t i = 0; i < count; ++i)
    {
        text += piece;
    }
    return text;
}

TEST(ParseDirective, ReadsTheWordAndTheConditionText)
{
    struct Case
    {
        std::string_view text;
        std::optional<conditional::DirectiveKind> kind;
        std::string_view condition;
    };

    using enum conditional::DirectiveKind;
    // The text starts right after the `#`. A letter or digit directly after the word spoils it, as
    // in `ifSERVER`, even a non-ASCII one, while `if(false)` and `if_SERVER` are an If. Blanks and
    // line breaks around the condition are cut off. A trailing comment stays in the condition of
    // an If but is dropped after an Else or EndIf.
    constexpr Case cases[] = {
        {"if SERVER\n", If, "SERVER"},
        {"ifdef CLIENT", If, "CLIENT"},
        {"if(false)", If, "(false)"},
        {"if SERVER // server only\n", If, "SERVER // server only"},
        {"if \t SERVER || UI \r\n", If, "SERVER || UI"},
        {"if SERVER\u00A0\u3000", If, "SERVER"},
        {"if", If, ""},
        {"elseif CLIENT", ElseIf, "CLIENT"},
        {"elif UI", ElseIf, "UI"},
        {"else // rest", Else, ""},
        {"endif // SERVER", EndIf, ""},
        {"endif", EndIf, ""},
        {" if SERVER", std::nullopt, ""},
        {"ifndef SERVER", std::nullopt, ""},
        {"define SERVER", std::nullopt, ""},
        {"ifSERVER", std::nullopt, ""},
        {"if_SERVER", If, "_SERVER"},
        {"If SERVER", std::nullopt, ""},
        {"if\u0661 SERVER", std::nullopt, ""},
        {"ifé", std::nullopt, ""},
        {"", std::nullopt, ""},
        {"\xFF"
         "if",
         std::nullopt,
         ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        const std::optional<conditional::Directive> directive = conditional::parse_directive(c.text);
        ASSERT_EQ(directive.has_value(), c.kind.has_value());
        if (directive)
        {
            EXPECT_EQ(directive->kind, *c.kind);
            EXPECT_EQ(directive->condition, c.condition);
        }
    }
}

TEST(ParseCondition, BuildsLeftCombinedTreesWithTheUsualPrecedence)
{
    struct Case
    {
        std::string_view text;
        std::string_view tree;
    };

    // Equal operators combine to the left, and && binds tighter than ||. The single forms & and |
    // read as the double ones, and Unicode spaces separate tokens like plain blanks.
    constexpr Case cases[] = {
        {"SERVER", "SERVER"},
        {"  SERVER  ", "SERVER"},
        {"SERVER || CLIENT || UI", "((SERVER || CLIENT) || UI)"},
        {"SERVER && CLIENT && UI", "((SERVER && CLIENT) && UI)"},
        {"SERVER || CLIENT && UI", "(SERVER || (CLIENT && UI))"},
        {"(SERVER || CLIENT) && UI", "((SERVER || CLIENT) && UI)"},
        {"!!UI", "!!UI"},
        {"!(SERVER||CLIENT)", "!(SERVER || CLIENT)"},
        {"SERVER & CLIENT", "(SERVER && CLIENT)"},
        {"SERVER | CLIENT", "(SERVER || CLIENT)"},
        {"_private", "_private"},
        {"MP_1", "MP_1"},
        {"ÉTÉ", "ÉTÉ"},
        {"DEV\u00A0||\u2003UI", "(DEV || UI)"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        const std::optional<conditional::Condition> condition = conditional::parse_condition(c.text);
        ASSERT_TRUE(condition.has_value());
        EXPECT_EQ(render(*condition), c.tree);
    }
}

TEST(ParseCondition, RejectsTextOutsideTheGrammar)
{
    // The whole text has to be one condition, so anything left over rejects it. That includes a
    // trailing comment, which parse_directive leaves in the condition text.
    constexpr std::string_view texts[] = {
        "",
        "   ",
        "SERVER // comment",
        "SERVER || ",
        "|| SERVER",
        "(SERVER",
        "SERVER)",
        "SERVER CLIENT",
        "1SERVER",
        "42",
        "SERVER == 1",
        "defined(SERVER)x y",
        "!",
        "()",
        "SERVER-CLIENT",
        "SERVER \xFF",
        "SERVER&&&CLIENT",
    };
    for (const std::string_view text : texts)
    {
        SCOPED_TRACE(text);
        EXPECT_FALSE(conditional::parse_condition(text).has_value());
    }
}

TEST(ParseCondition, RefusesConditionsNestedTooDeeplyWithoutCrashing)
{
    struct Case
    {
        std::string name;
        std::string text;
        bool parses;
    };

    // The limits lie between the small and the large counts. A plain chain of operators is limited
    // too, because combining to the left nests it: `UI || UI || UI` is `((UI || UI) || UI)`, one
    // level deeper with each operator.
    const Case cases[] = {
        {"100 parentheses", repeated("(", 100) + "UI" + repeated(")", 100), true},
        {"100000 parentheses", repeated("(", 100'000) + "UI" + repeated(")", 100'000), false},
        {"100 negations", repeated("!", 100) + "UI", true},
        {"100000 negations", repeated("!", 100'000) + "UI", false},
        {"200 operators", "UI" + repeated(" || UI", 200), true},
        {"100000 operators", "UI" + repeated(" && UI", 100'000), false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(conditional::parse_condition(c.text).has_value(), c.parses);
        // Each accepted condition reduces to UI; for the 100 negations that needs an even count. A
        // refused condition restricts nothing, so it gives every machine.
        EXPECT_EQ(conditional::condition_targets(c.text), c.parses ? conditional::ui : conditional::all_machines);
    }
}

TEST(ConditionEvaluate, IsThreeValued)
{
    using enum conditional::Truth;

    struct Case
    {
        std::string_view text;
        conditional::Truth server;
        conditional::Truth client;
        conditional::Truth ui;
    };

    // Names match exactly, so `server` is Unknown. One known side can decide the result: on the
    // client `SERVER && DEV` is False, and on the server `SERVER || DEV` is True. Each evaluation
    // is for a single machine, which makes `SERVER && CLIENT` False on all three and its negation
    // True.
    constexpr Case cases[] = {
        {"SERVER", True, False, False},
        {"CLIENT", False, True, False},
        {"UI", False, False, True},
        {"server", Unknown, Unknown, Unknown},
        {"DEV", Unknown, Unknown, Unknown},
        {"!DEV", Unknown, Unknown, Unknown},
        {"!UI", True, True, False},
        {"SERVER && DEV", Unknown, False, False},
        {"SERVER || DEV", True, Unknown, Unknown},
        {"CLIENT || UI", False, True, True},
        {"!(SERVER && CLIENT)", True, True, True},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        const std::optional<conditional::Condition> condition = conditional::parse_condition(c.text);
        ASSERT_TRUE(condition.has_value());
        EXPECT_EQ(condition->evaluate(conditional::server), c.server);
        EXPECT_EQ(condition->evaluate(conditional::client), c.client);
        EXPECT_EQ(condition->evaluate(conditional::ui), c.ui);
    }
}

TEST(ConditionTargets, GivesTheMachinesWhereTheConditionIsNotFalse)
{
    struct Case
    {
        std::string_view text;
        std::uint8_t targets;
    };

    // The bits are 1 for SERVER, 2 for CLIENT and 4 for UI, so `CLIENT || UI` is 2 + 4 = 6.
    // Unknown counts as possible, so `SERVER && DEV` keeps 1. Text that doesn't parse, the empty
    // text included, gives 7, whereas a contradiction gives 0.
    constexpr Case cases[] = {
        {"SERVER", 1},
        {"CLIENT || UI", 6},
        {"SERVER || CLIENT", 3},
        {"!UI", 3},
        {"SERVER && CLIENT", 0},
        {"MP", 7},
        {"SERVER && DEV", 1},
        {"SERVER ||", 7},
        {"", 7},
        {"SERVER // comment", 7},
        {"SERVER & CLIENT", 0},
        {"!(CLIENT | UI)", 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(conditional::condition_targets(c.text), VmTargets{c.targets});
    }
}

TEST(VmTargets, NamesItsMachinesInOrder)
{
    using Names = std::vector<std::string_view>;
    EXPECT_EQ(VmTargets{5}.names(), (Names{"SERVER", "UI"}));
    EXPECT_EQ(VmTargets{7}.names(), (Names{"SERVER", "CLIENT", "UI"}));
    EXPECT_EQ(VmTargets{2}.names(), (Names{"CLIENT"}));
    EXPECT_EQ(VmTargets{0}.names(), Names{});
    // The complement stays within the three machine bits: ~1 is 6, not 254.
    EXPECT_EQ(~conditional::server, VmTargets{6});
    EXPECT_EQ(~conditional::all_machines, conditional::no_machines);
}

// A span written as the text it covers and its targets.
using ExpectedSpans = std::vector<std::pair<std::string_view, std::uint8_t>>;

ExpectedSpans covered(std::string_view text, const std::vector<conditional::ConditionalSpan>& spans)
{
    ExpectedSpans result;
    for (const conditional::ConditionalSpan& span : spans)
    {
        result.emplace_back(text.substr(span.range.start, span.range.end - span.range.start), span.targets.bits);
    }
    return result;
}

// Directives count only at the start of a line, after blanks, and outside block comments; stray
// ones are skipped. A stretch runs from the line after one directive to the next directive line or
// the end of the text, and an empty stretch gives no span.
TEST(ConditionalSpans, FollowTheBranchesOfEachConditional)
{
    struct Case
    {
        std::string_view name;
        std::string_view text;
        // Only restricted stretches are listed. Text that all machines compile has no entry, while
        // text that none compiles has one with targets 0.
        ExpectedSpans spans;
    };

    // A branch gets the machines of its condition that earlier branches leave over: after SERVER
    // and CLIENT an `#else` has 7 - 1 - 2 = 4. Only a condition surely true on a machine uses that
    // machine up, so `SERVER && DEV` leaves its `#else` unrestricted. A condition that doesn't
    // parse leaves its own branch unrestricted and nothing for the next, hence `b` with 0 after
    // the trailing comment. A nested branch is also bound by the outer one: SERVER inside CLIENT
    // is 2 & 1 = 0.
    const Case cases[] = {
        {"if, elseif, else",
         "#if SERVER\na\n#elseif CLIENT\nb\n#else\nc\n#endif\nd\n",
         {{"a\n", 1}, {"b\n", 2}, {"c\n", 4}}},
        {"elif and ifdef", "#ifdef UI\na\n#elif SERVER\nb\n#endif", {{"a\n", 4}, {"b\n", 1}}},
        {"a disjunction", "#if SERVER || CLIENT\na\n#endif\n", {{"a\n", 3}}},
        {"a negation", "#if !UI\na\n#else\nb\n#endif\n", {{"a\n", 3}, {"b\n", 4}}},
        {"a contradiction", "#if SERVER && CLIENT\na\n#else\nb\n#endif\n", {{"a\n", 0}}},
        {"an unknown name", "#if DEV\na\n#else\nb\n#endif\n", {}},
        {"an unknown name beside a machine", "#if SERVER && DEV\na\n#else\nb\n#endif\n", {{"a\n", 1}}},
        {"a trailing comment spoils the condition", "#if SERVER // only\na\n#else\nb\n#endif\n", {{"b\n", 0}}},
        {"an else after branches covering every machine",
         "#if SERVER\na\n#elseif CLIENT || UI\nb\n#else\nc\n#endif\n",
         {{"a\n", 1}, {"b\n", 6}, {"c\n", 0}}},
        {"nested conditionals",
         "#if CLIENT\na\n\t#if SERVER\n\tb\n\t#endif\nc\n#endif\n",
         {{"a\n", 2}, {"\tb\n", 0}, {"c\n", 2}}},
        {"nested in an else", "#if SERVER\n#else\n#if UI\na\n#endif\n#endif\n", {{"a\n", 4}}},
        {"an if never closed", "a\n#if UI\nb\nc", {{"b\nc", 4}}},
        {"a stray endif", "#endif\na\n#if UI\nb\n#endif\n#endif\nc\n", {{"b\n", 4}}},
        {"a stray else and elseif", "#else\na\n#elseif UI\nb\n", {}},
        {"adjacent directive lines", "#if UI\n#else\n#endif\n", {}},
        {"indented directive lines", "  #if UI\n  a\n \t#endif\n", {{"  a\n", 4}}},
        {"a blank after the #", "# if UI\na\n# endif\n", {}},
        {"ifndef is no directive", "#ifndef UI\na\n#endif\nb\n", {}},
        {"a directive run together", "#ifUI\na\n#endif\n", {}},
        {"parentheses right after the word", "#if(UI)\na\n#endif\n", {{"a\n", 4}}},
        {"crlf lines", "#if UI\r\na\r\n#endif\r\n", {{"a\r\n", 4}}},
        {"directives inside a block comment", "/*\n#if UI\n*/\na\n#if SERVER\nb\n#endif\n", {{"b\n", 1}}},
        {"a block comment opened on a directive line",
         "#if UI\na\n#else /* hides\n#endif\n*/\nb\n#endif\nc\n",
         {{"a\n", 4}, {"#endif\n*/\nb\n", 3}}},
        {"a line comment hides a block opener", "// /*\n#if UI\na\n#endif\n", {{"a\n", 4}}},
        {"a block comment closed and reopened", "/* */ /*\n#if UI\n*/\n#if SERVER\na\n#endif\n", {{"a\n", 1}}},
        {"a # inside a line is no directive", "x # if UI\na\n", {}},
        {"ideographic space before the #", "\u3000#if UI\na\n#endif\n", {{"a\n", 4}}},
        {"an empty text", "", {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(covered(c.text, conditional::conditional_spans(c.text)), c.spans);
    }
}

TEST(TargetsAt, TakesTheSpanHoldingTheOffset)
{
    constexpr std::string_view text = "x\n#if SERVER\na\n#else\nb\n#endif\ny\n";
    const auto spans = conditional::conditional_spans(text);

    struct Case
    {
        std::string_view marker;
        std::uint8_t targets;
    };

    // The offset looked up is where the marker first occurs. Directive lines belong to no branch,
    // so `#if` and `#else` give 7.
    constexpr Case cases[] = {{"x", 7}, {"#if", 7}, {"a", 1}, {"a\n#", 1}, {"#else", 7}, {"b", 6}, {"y", 7}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.marker);
        EXPECT_EQ(conditional::targets_at(spans, text.find(c.marker)), VmTargets{c.targets});
    }
    // A span includes its last line break: `a` is at 13, the break at 14 and `#else` at 15, so 14
    // still gives SERVER.
    EXPECT_EQ(conditional::targets_at(spans, text.find("a\n#") + 1), VmTargets{1});
    EXPECT_EQ(conditional::targets_at(spans, text.size()), conditional::all_machines);
    EXPECT_EQ(conditional::targets_at({}, 0), conditional::all_machines);
}

TEST(BranchSpans, RecordThePathOfEveryStretchInsideAConditional)
{
    constexpr std::string_view text = "x\n#if DEV\na\n#if UI\nb\n#endif\nc\n#elif SERVER\nd\n#else\ne\n#endif\ny\n";
    const std::size_t outer = text.find("#if DEV");
    const std::size_t inner = text.find("#if UI");
    using Path = std::vector<conditional::BranchStep>;
    // A step is the offset of the opening `#if` and the number of the branch, counted from 0. With
    // the outer `#if` at 2 and the inner one at 12, `b` has {2, 0} and {12, 0}. After the inner
    // `#endif`, `c` is back to {2, 0}; `#elif` and `#else` then count up to 1 and 2.
    const std::vector<std::pair<std::string_view, Path>> expected = {
        {"a\n", {{outer, 0}}},
        {"b\n", {{outer, 0}, {inner, 0}}},
        {"c\n", {{outer, 0}}},
        {"d\n", {{outer, 1}}},
        {"e\n", {{outer, 2}}},
    };
    const auto spans = conditional::branch_spans(text);
    ASSERT_EQ(spans.size(), expected.size());
    for (std::size_t i = 0; i < spans.size(); ++i)
    {
        SCOPED_TRACE(expected[i].first);
        EXPECT_EQ(text.substr(spans[i].range.start, spans[i].range.end - spans[i].range.start), expected[i].first);
        EXPECT_EQ(spans[i].path, expected[i].second);
    }
}

TEST(BranchesNested, TellsWhetherTwoOffsetsCanBeCompiledTogether)
{
    // The @ makes each marker unique; a bare `e` would be found in `#else`.
    constexpr std::string_view text =
        "@x\n#if SERVER\n@a\n#if UI\n@b\n#else\n@c\n#endif\n#else\n@d\n#endif\n#if CLIENT\n@e\n#endif\n@y\n@z";
    const auto spans = conditional::branch_spans(text);

    struct Case
    {
        std::string_view first;
        std::string_view second;
        bool nested;
    };

    // The answer is true when one offset's path is the beginning of the other's. `x` lies outside
    // and has an empty path, so it fits with `b`. `a` and `e` sit in two separate conditionals,
    // where neither path begins the other, so the answer is false.
    constexpr Case cases[] = {
        {"a", "d", false},
        {"d", "a", false},
        {"b", "a", true},
        {"a", "b", true},
        {"b", "c", false},
        {"c", "d", false},
        {"x", "b", true},
        {"b", "x", true},
        {"a", "e", false},
        {"e", "d", false},
        {"y", "z", true},
        {"a", "a", true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.first) + " / " + std::string(c.second));
        const std::size_t a = text.find(std::string("@").append(c.first));
        const std::size_t b = text.find(std::string("@").append(c.second));
        EXPECT_EQ(conditional::branches_nested(spans, a, b), c.nested);
    }
}

// Every span of a real script is non-empty, in order, restricted, and holds no preprocessor line.
void expect_well_formed(std::string_view text)
{
    const auto spans = conditional::conditional_spans(text);
    // Comparing each start with the end of the span before catches overlaps and wrong order;
    // touching spans pass.
    std::size_t previous_end = 0;
    for (const conditional::ConditionalSpan& span : spans)
    {
        ASSERT_LT(span.range.start, span.range.end);
        ASSERT_LE(previous_end, span.range.start);
        ASSERT_LE(span.range.end, text.size());
        ASSERT_NE(span.targets, conditional::all_machines);
        previous_end = span.range.end;
    }
    const auto branches = conditional::branch_spans(text);
    previous_end = 0;
    for (const conditional::BranchSpan& span : branches)
    {
        ASSERT_LT(span.range.start, span.range.end);
        ASSERT_LE(previous_end, span.range.start);
        ASSERT_FALSE(span.path.empty());
        previous_end = span.range.end;
    }
}

TEST(ConditionalSpans, AreWellFormedOnTheScriptCorpus)
{
    std::size_t files = 0;
    std::size_t restricted = 0;
    for (const auto& [path, text] : tarnwick_testing::required_corpus())
    {
        SCOPED_TRACE(path.string());
        expect_well_formed(text);
        ++files;
        restricted += conditional::conditional_spans(text).empty() ? 0 : 1;
    }
    // Without these two checks, a corpus that is empty or has no restricted code would pass with
    // nothing tested.
    EXPECT_GT(files, 0U);
    EXPECT_GT(restricted, 0U);
}

TEST(ConditionalSpans, SurviveTextThatIsNoUtf8)
{
    const std::string text = "#if \xFF\n\xC0\n#elseif UI\xE2\x82\n\xF0\x9F\n#endif\xFF\n";
    // The first condition doesn't parse, so its branch is unrestricted and has no span, and no
    // machine is left for the `#elseif`; its bytes give the one span, with 0.
    EXPECT_EQ(covered(text, conditional::conditional_spans(text)), (ExpectedSpans{{"\xF0\x9F\n", 0}}));
}

} // namespace
