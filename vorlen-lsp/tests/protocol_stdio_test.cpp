/*
 * Runs the server over real standard streams in a child process, feeding it each input and
 * checking both the exit status and the messages written, for sessions that end by exit, by end of
 * input or with no input at all.
 */
#include "protocol_harness.hpp"
#include "tarnwick_testing/child.hpp"

#include <gtest/gtest.h>

namespace tarnwick_lsp::protocol::testing
{
namespace
{

TEST(ProtocolStdio, ServesStandardStreamsUntilExitOrEndOfInput)
{
    const json initialize_request = request(0, "initialize", json::object());
    const json initialize_result = result(0, {{"capabilities", json::object()}});

    struct Case
    {
        std::string name;
        std::string input;
        std::vector<json> expected;
    };

    const std::vector<Case> cases = {
        {"shutdown and exit",
         framed_all({initialize_request, request(1, "shutdown"), notification("exit"), request(2, "echo", {2})}),
         {initialize_result, result(1, nullptr)}},
        {"end of input",
         framed_all({initialize_request, request(1, "echo", {1})}),
         {initialize_result, result(1, {1})}},
        {"no input", "", {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Status 3 marks an error returned by serving, so a failed session can't pass for a clean
        // end even if its output matches.
        auto served = tarnwick_testing::run_in_child(
            [] { return serve_stdio(test_service(std::make_shared<Events>())).has_value() ? 0 : 3; }, c.input
        );
        EXPECT_EQ(served.status, 0);
        EXPECT_EQ(messages_in(served.output), c.expected);
    }
}

} // namespace
} // namespace tarnwick_lsp::protocol::testing
