/*
 * Ties the table of rule rows to what the linter reports. Each row is paired with a script that
 * must raise it once and a near miss that must not, both run through a workspace of one file.
 * Findings are matched to rows by code and by message pattern, so the matcher has a test of its
 * own. Another test compares the opt-in flag of each row with the lookup by code.
 */
#include "lint_test_support.hpp"
#include "vorlen_lint/codes.hpp"

#include <gtest/gtest.h>

namespace
{

namespace codes = vorlen_lint::codes;
using codes::Row;
using codes::rules;
using vorlen_lint::Diagnostic;

// Findings are dropped by their code alone: rules that share a code must agree on being opt-in, and every row's
// code answers as its row says.
TEST(LintCodes, EveryRowIsOptInExactlyWhenItsCodeIs)
{
    for (const Row& rule : rules)
    {
        SCOPED_TRACE(rule.code);
        EXPECT_EQ(codes::is_opt_in(rule.code), rule.opt_in);
        for (const Row& other : rules)
        {
            // Addresses tell a row from itself, since another row may carry the same code. Two
            // such rows must differ in message, or nothing could tell their findings apart.
            if (&other != &rule && other.code == rule.code)
            {
                EXPECT_NE(other.message, rule.message) << "two rows of one rule";
            }
        }
    }
    // An unknown code counts as not opt-in, so the default filter would keep its findings.
    EXPECT_FALSE(codes::is_opt_in("no-such-rule"));
}

// A workspace of one script, with a manifest checked against it.
struct Sample
{
    std::string_view script;
    std::string_view manifest = "";
};

// A sample that must raise the rule and a near miss that must not.
struct Example
{
    // Refers to the row in the rule table itself, so an example repeats neither code nor message.
    const Row& rule;
    Sample raises;
    Sample quiet;
};

// A near miss differs from its partner in the one detail the rule depends on. Index 3 lies outside
// `[1, 2, 3]` while index 2 is its last element, and `while (false)` never reaches the thread call
// that `while (true)` repeats. Some pairs need a second fact, such as the `thread Patrol()` line
// or the manifest text, and their near miss removes or corrects just that.
const Example examples[] = {
    {codes::array_out_of_bounds, {"x = [1, 2, 3][3]"}, {"x = [1, 2, 3][2]"}},
    {codes::find_used_as_index,
     {"local i = s.find(\"x\")\nx = a[i]"},
     {"local i = s.find(\"x\")\nif (i != -1) x = a[i]"}},
    {codes::find_used_as_boolean, {"if (s.find(\"x\")) f()"}, {"if (s.find(\"x\") != -1) f()"}},
    {codes::wait_zero, {"function F() { wait 0 }"}, {"function F() { wait 0.1 }"}},
    {codes::thread_spawned_inside_polling_loop,
     {"function F() { while (true) { thread Tick()\nwait 1 } }"},
     {"function F() { while (false) { thread Tick()\nwait 1 } }"}},
    {codes::invalid_entity_use, {"function F() { entity e\ne.Kill() }"}, {"function F(entity e) { e.Kill() }"}},
    {codes::unchecked_encoded_ehandle,
     {"function F(h) { local e = GetEntityFromEncodedEHandle(h)\ne.Kill() }"},
     {"function F(h) { local e = GetEntityFromEncodedEHandle(h)\nif (IsValid(e)) e.Kill() }"}},
    {codes::entity_use_after_yield,
     {"function F() { local e = CreateProp()\nWaitFrame()\ne.Kill() }"},
     {"function F() { local e = CreateProp()\nEndSignal(e, \"OnDestroy\")\nWaitFrame()\ne.Kill() }"}},
    {codes::threaded_loop_without_wait,
     {"thread Patrol()\nfunction Patrol() { while (true) { x++ } }"},
     {"function Patrol() { while (true) { x++ } }"}},
    {codes::unregistered_signal,
     {"function F(p) { Signal(p, \"Alarm\")\nWaitSignal(p, \"Alarm\") }"},
     {"RegisterSignal(\"Alarm\")\nfunction F(p) { Signal(p, \"Alarm\")\nWaitSignal(p, \"Alarm\") }"}},
    {codes::remote_function_contract_mismatch,
     {"Remote_RegisterFunction(\"Ping\")\nfunction Ping(p, a) {}\nRemote_CallFunction_Replay(p, \"Ping\", 1, 2, 3)"},
     {"Remote_RegisterFunction(\"Ping\")\nfunction Ping(p, a) {}\nRemote_CallFunction_Replay(p, \"Ping\", 1, 2)"}},
    {codes::unresolved_manifest_callback,
     {"function Setup() {}", R"({"Before": "Missing"})"},
     {"function Setup() {}", R"({"Before": "Setup"})"}},
};

// The code alone is not enough, because rows may share one; the message settles which row is
// meant.
bool is_row(const Row& rule, const Row& row)
{
    return rule.code == row.code && rule.message == row.message;
}

// Whether `message` is the row's message with some text for each `{}`, then its code in brackets.
bool is_message_of(const Row& row, std::string_view message)
{
    // The bracketed code is joined on before splitting, so it becomes part of the last piece and
    // is checked along with it.
    const std::string whole = std::string(row.message) + " [" + std::string(row.code) + "]";
    std::vector<std::string_view> pieces;
    // Splits at each `{}`, giving one piece more than there are holes; pieces may be empty.
    // "a{}b{}c" gives "a", "b" and "c". On the last round `hole` is `npos`, and `substr` then
    // takes the whole remainder.
    for (std::string_view rest = whole;;)
    {
        const std::size_t hole = rest.find("{}");
        pieces.push_back(rest.substr(0, hole));
        if (hole == std::string_view::npos)
        {
            break;
        }
        rest.remove_prefix(hole + 2);
    }
    // Without a hole the texts must be equal. The prefix and suffix tests below assume at least
    // two pieces.
    if (pieces.size() == 1)
    {
        return message == whole;
    }
    if (!message.starts_with(pieces.front()))
    {
        return false;
    }
    // Matched text is removed so that it cannot serve two pieces. For the pattern "a{}a" the
    // message "a" loses its only letter here, and the suffix test then fails.
    message.remove_prefix(pieces.front().size());
    // Handles the pieces between the first and the last, so with two pieces it does not run.
    // Taking the earliest match leaves the longest remainder, so a later piece is never missed
    // through a bad choice here.
    for (std::size_t i = 1; i + 1 < pieces.size(); ++i)
    {
        const std::size_t at = message.find(pieces[i]);
        if (at == std::string_view::npos)
        {
            return false;
        }
        message.remove_prefix(at + pieces[i].size());
    }
    return message.ends_with(pieces.back());
}

// The sample's findings, opt-in codes included: the script's, then the manifest's.
std::vector<Diagnostic> findings_of(const Sample& sample)
{
    const vorlen_lint::Analysis analysis = lint_test_support::lint(sample.script);
    // The span views the local analysis as an array of one, which avoids a copy.
    const auto built = vorlen_lint::Workspace::build(std::span(&analysis, 1));
    std::vector<Diagnostic> found = built.diagnostics_with_options(analysis, true);
    for (auto& diagnostic : built.manifest_diagnostics(sample.manifest))
    {
        found.push_back(std::move(diagnostic));
    }
    return found;
}

// Counts by code and message together, so findings of other rules, even ones with the same code,
// do not disturb the result.
std::size_t count_of(const Row& row, const std::vector<Diagnostic>& found)
{
    return static_cast<std::size_t>(std::ranges::count_if(
        found,
        [&row](const Diagnostic& diagnostic)
        { return diagnostic.code == row.code && is_message_of(row, diagnostic.message); }
    ));
}

TEST(LintCodes, MessagesMatchTheirRowsWithAnyArguments)
{
    EXPECT_TRUE(is_message_of(codes::wait_zero, "`wait 0` does not advance a game frame; use WaitFrame() [wait-zero]"));
    EXPECT_FALSE(is_message_of(codes::wait_zero, "`wait 0` does not advance a game frame; use WaitFrame()"));
    const Row& remote = codes::remote_function_contract_mismatch;
    EXPECT_TRUE(is_message_of(
        remote,
        "remote call to `A` passes 3 arguments, but no implementation accepts them [remote-function-contract-mismatch]"
    ));
    // A hole may stand for no text at all, so empty arguments still match.
    EXPECT_TRUE(is_message_of(
        remote,
        "remote call to `` passes  arguments, but no implementation accepts them [remote-function-contract-mismatch]"
    ));
    // Outside the holes the text is fixed: "argument" for "arguments" fails here, and so does the
    // sentence cut short below.
    EXPECT_FALSE(is_message_of(
        remote,
        "remote call to `A` passes 3 argument, but no implementation accepts them [remote-function-contract-mismatch]"
    ));
    EXPECT_FALSE(is_message_of(remote, "remote call to `A` passes 3 arguments [remote-function-contract-mismatch]"));
    EXPECT_FALSE(is_message_of(codes::unregistered_signal, "custom signal ` [unregistered-signal]"));
}

// Every row has a check that the walks reach: its example raises it, and the near miss does not.
TEST(LintCodes, EveryRowIsRaisedByItsExample)
{
    for (const Row& row : rules)
    {
        SCOPED_TRACE(testing::Message() << row.code << ": " << row.message);
        const auto example = std::ranges::find_if(examples, [&row](const Example& e) { return is_row(e.rule, row); });
        // Must stop the test on failure, since the lines below dereference the iterator.
        ASSERT_NE(example, std::end(examples)) << "row without an example";
        // Exactly one finding is required, so a rule that reports the same spot twice fails as
        // well.
        EXPECT_EQ(count_of(row, findings_of(example->raises)), 1U) << example->raises.script;
        EXPECT_EQ(count_of(row, findings_of(example->quiet)), 0U) << example->quiet.script;
    }
    // The loop has shown that each row has an example. Equal sizes then leave no room for a second
    // example of one row.
    EXPECT_EQ(std::size(examples), rules.size()) << "an example for a rule twice";
}

} // namespace
