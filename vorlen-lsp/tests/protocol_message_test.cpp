/*
 * Checks the step between JSON text and typed messages in both directions. `decode` gives a
 * request, a notification or a response, or else an error whose code tells text that cannot be
 * read (-32700) from readable JSON that is no message (-32600). `encode` goes the other way, and
 * its output is parsed again before comparing, so key order and spacing do not matter. Beyond
 * plain JSON the tests fix rules for repeated keys, invalid UTF-8, nesting depth and the range of
 * ids, and the last one covers how errors are put into words.
 */
#include "tarnwick_lsp/protocol/message.hpp"

#include <gtest/gtest.h>
#include <limits>
#include <string>

namespace tarnwick_lsp::protocol
{
namespace
{

using nlohmann::json;

TEST(Message, DecodesTheThreeKinds)
{
    // The keys decide the kind: `id` with `method` is a request, `method` alone a notification,
    // and `id` with either `result` or `error` a response.
    auto request = decode(R"({"jsonrpc":"2.0","id":7,"method":"textDocument/hover","params":{"a":1}})");
    ASSERT_TRUE(request.has_value());
    const auto& r = std::get<Request>(*request);
    EXPECT_EQ(r.id, Id{std::int64_t{7}});
    EXPECT_EQ(r.method, "textDocument/hover");
    EXPECT_EQ(r.params, json({{"a", 1}}));

    auto notification = decode(R"({"jsonrpc":"2.0","method":"initialized","params":null})");
    ASSERT_TRUE(notification.has_value());
    EXPECT_EQ(std::get<Notification>(*notification).method, "initialized");
    EXPECT_TRUE(std::get<Notification>(*notification).params.is_null());

    // A null `result` is still a success, because the presence of the key counts and not its
    // value; the same message without the key is refused in the next test.
    auto success = decode(R"({"jsonrpc":"2.0","id":"x","result":null})");
    ASSERT_TRUE(success.has_value());
    EXPECT_EQ(std::get<Response>(*success).id, Id{std::string("x")});
    EXPECT_EQ(std::get<Response>(*success).outcome, Outcome(json(nullptr)));

    auto failure = decode(R"({"jsonrpc":"2.0","id":3,"error":{"code":-32000,"message":"no","data":[1]}})");
    ASSERT_TRUE(failure.has_value());
    // The optional `data` must come through unchanged beside the code and the message.
    ResponseError expected{.code = -32000, .message = "no", .data = json::array({1})};
    EXPECT_EQ(std::get<Response>(*failure).outcome, Outcome(std::unexpected(expected)));
}

TEST(Message, RefusesWhatIsNotAMessage)
{
    struct Case
    {
        std::string_view body;
        std::int64_t code;
    };

    // The -32700 rows hold broken JSON, text after the object, a byte order mark and three kinds
    // of invalid UTF-8: a lead byte alone, an encoded surrogate and an overlong form. The -32600
    // rows parse, but break the shape of a message: `params` as a string, an id that is a boolean
    // or a fraction, both `result` and `error`, or neither. The id 18446744073709551615 is refused
    // because it does not fit a signed 64-bit integer. A repeated key in the message object itself
    // fails as a parse error.
    const Case cases[] = {
        {"", -32700},
        {"{", -32700},
        {"{\"jsonrpc\":\"2.0\",\"method\":\"a\"} trailing", -32700},
        {"\xEF\xBB\xBF{\"jsonrpc\":\"2.0\",\"method\":\"a\"}", -32700},
        {"{\"jsonrpc\":\"2.0\",\"method\":\"\xC3\"}", -32700},
        {"{\"jsonrpc\":\"2.0\",\"method\":\"\xED\xA0\x80\"}", -32700},
        {"{\"jsonrpc\":\"2.0\",\"method\":\"\xC0\xAF\"}", -32700},
        {"null", -32600},
        {"[]", -32600},
        {R"({"method":"a"})", -32600},
        {R"({"jsonrpc":2,"method":"a"})", -32600},
        {R"({"jsonrpc":"2.0"})", -32600},
        {R"({"jsonrpc":"2.0","method":null})", -32600},
        {R"({"jsonrpc":"2.0","method":"a","params":"text"})", -32600},
        {R"({"jsonrpc":"2.0","id":true,"method":"a"})", -32600},
        {R"({"jsonrpc":"2.0","id":1.25,"method":"a"})", -32600},
        {R"({"jsonrpc":"2.0","id":18446744073709551615,"method":"a"})", -32600},
        {R"({"jsonrpc":"2.0","id":1})", -32600},
        {R"({"jsonrpc":"2.0","id":1,"result":1,"error":{"code":1,"message":"m"}})", -32600},
        {R"({"jsonrpc":"2.0","id":1,"error":{"code":"1","message":"m"}})", -32600},
        {R"({"jsonrpc":"2.0","id":1,"error":{"code":1}})", -32600},
        {R"({"jsonrpc":"2.0","id":1,"error":"bad"})", -32600},
        {R"({"jsonrpc":"2.0","id":1,"id":2,"method":"a"})", -32700},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.body);
        auto message = decode(c.body);
        // ASSERT, as reading the error of a decoded message would be undefined.
        ASSERT_FALSE(message.has_value());
        EXPECT_EQ(message.error().code, c.code);
        EXPECT_EQ(message.error().message, c.code == -32700 ? "Parse error" : "Invalid request");
    }
}

TEST(Message, AnObjectThatRepeatsAKeyIsAbsent)
{
    // `options` has `x` twice, so it is left out as a whole, along with the `y` between them,
    // while its neighbour `kept` stays and the message is still accepted.
    auto message = decode(
        R"({"jsonrpc":"2.0","id":1,"method":"a","params":{"kept":{"x":1},"options":{"x":1,"y":[{"x":2,"x":3}],"x":4}}})"
    );
    ASSERT_TRUE(message.has_value());
    EXPECT_EQ(std::get<Request>(*message).params, json::parse(R"({"kept":{"x":1}})"));

    // Within an array the repeating element is dropped and the rest closes up, so the list has one
    // element, not a null in the first place.
    auto nested = decode(R"({"jsonrpc":"2.0","method":"a","params":{"list":[{"x":2,"x":3},{"x":4}]}})");
    ASSERT_TRUE(nested.has_value());
    EXPECT_EQ(std::get<Notification>(*nested).params, json::parse(R"({"list":[{"x":4}]})"));
}

// A document's text arrives as one long string, which is read beside the JSON reader: the params must come out as
// the reader alone reads them, and a string it refuses must fail the message as before.
TEST(Message, LongStringsReadAsTheJsonReaderReadsThem)
{
    const std::string filler(2000, 'a');
    auto body = [](std::string_view params)
    { return R"({"jsonrpc":"2.0","method":"a","params":)" + std::string(params) + "}"; };
    const std::string read_alike[] = {
        R"({"text":")" + filler + R"("})",
        R"({"text":")" + filler + R"(\"\\\/\b\f\n\r\t end"})",
        R"({"text":")" + filler + R"(\u00e9\u20AC\ud83d\ude00\u001f"})",
        "{\"text\":\"" + filler + "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\"}",
        R"({"a":[")" + filler + R"(",{"b":")" + filler + R"(x"}],"c":")" + filler + R"(y"})",
        // A long key stays with the reader; an object that repeats a key is left out with its long values.
        R"({")" + filler + R"(":1,"dropped":{"x":")" + filler + R"(","x":2},"kept":")" + filler + R"("})",
        // A text that spells a NUL anywhere is read by the reader alone.
        R"({"nul":"\u0000","text":")" + filler + R"("})",
        R"([")" + filler + R"(", ")" + filler + R"(" , ")" + filler + R"("])",
    };
    for (const auto& params : read_alike)
    {
        auto message = decode(body(params));
        // Only the start of the params is printed, since they run to thousands of characters.
        ASSERT_TRUE(message.has_value()) << params.substr(0, 40);
        // The library's own parser is the reference. It keeps an object that repeats a key, so
        // `dropped` has to be erased by hand to match what `decode` does.
        auto expected = json::parse(params);
        if (params.find("dropped") != std::string::npos)
        {
            expected.erase("dropped");
        }
        EXPECT_EQ(std::get<Notification>(*message).params, expected) << params.substr(0, 40);
    }

    // The fault follows the filler, so it is met only after a long valid stretch: an unknown
    // escape, a wrong hex digit, surrogates without their partner, a raw tab, a cut UTF-8
    // sequence, a string without an end and two strings without a comma.
    const std::string refused[] = {
        R"({"text":")" + filler + R"(\x"})",
        R"({"text":")" + filler + R"(\u12G4"})",
        R"({"text":")" + filler + R"(\ud83d"})",
        R"({"text":")" + filler + R"(\ud83d\u0041"})",
        R"({"text":")" + filler + R"(\ude00"})",
        R"({"text":")" + filler + "\t\"}",
        "{\"text\":\"" + filler + "\xC3\"}",
        R"({"text":")" + filler + R"(})",
        R"({"text":")" + filler + R"(" "x"})",
    };
    for (const auto& params : refused)
    {
        auto message = decode(body(params));
        // Prints the last 12 characters, where the rows differ. The filler makes each row far
        // longer than that, so the subtraction cannot wrap.
        ASSERT_FALSE(message.has_value()) << params.substr(params.size() - 12);
        EXPECT_EQ(message.error().code, -32700);
    }
}

TEST(Message, AcceptsValidUtf8AndExtremeIds)
{
    EXPECT_TRUE(decode("{\"jsonrpc\":\"2.0\",\"method\":\"\xF0\x9F\x98\x80 \xE2\x82\xAC \xC3\xA9\"}").has_value());
    // Both ends of the signed 64-bit range must arrive exactly; going through a floating-point
    // number would round the largest one.
    auto low = decode(R"({"jsonrpc":"2.0","id":-9223372036854775808,"method":"a"})");
    ASSERT_TRUE(low.has_value());
    EXPECT_EQ(std::get<Request>(*low).id, Id{std::numeric_limits<std::int64_t>::min()});
    auto high = decode(R"({"jsonrpc":"2.0","id":9223372036854775807,"method":"a"})");
    ASSERT_TRUE(high.has_value());
    EXPECT_EQ(std::get<Request>(*high).id, Id{std::numeric_limits<std::int64_t>::max()});
}

TEST(Message, RefusesDeepNesting)
{
    auto nested = [](std::size_t depth)
    { return R"({"jsonrpc":"2.0","method":"a","params":)" + std::string(depth, '[') + std::string(depth, ']') + "}"; };
    // The message object is itself one level, so one array less than the limit just fits, and as
    // many arrays as the limit are one level too many.
    EXPECT_TRUE(decode(nested(max_nesting_depth - 1)).has_value());
    auto too_deep = decode(nested(max_nesting_depth));
    ASSERT_FALSE(too_deep.has_value());
    EXPECT_EQ(too_deep.error().code, -32700);
    // A parser that called itself for each bracket would run out of stack on five million of them,
    // so the depth has to be refused before it gets that far.
    auto far_too_deep = decode(nested(5'000'000));
    ASSERT_FALSE(far_too_deep.has_value());
    EXPECT_EQ(far_too_deep.error().code, -32700);
    // Brackets inside strings do not count.
    auto in_string = R"({"jsonrpc":"2.0","method":"a","params":[")" + std::string(1000, '[') + R"(\"\\"]})";
    // The string ends in an escaped quote and an escaped backslash before its closing quote.
    // Counting brackets correctly means stepping over each escaped pair, or the end of the string
    // is found in the wrong place.
    EXPECT_TRUE(decode(in_string).has_value());
}

TEST(Message, EncodesEachKind)
{
    EXPECT_EQ(
        json::parse(encode(Request{.id = std::int64_t{1}, .method = "m", .params = json::object()})),
        json({{"jsonrpc", "2.0"}, {"id", 1}, {"method", "m"}, {"params", json::object()}})
    );
    // Null params are left out of the text altogether, not written as `null`.
    EXPECT_EQ(
        json::parse(encode(Notification{.method = "n", .params = nullptr})), json({{"jsonrpc", "2.0"}, {"method", "n"}})
    );
    // An empty id is written as a null id, and a null result is still written, since a response
    // without `result` would not be one.
    EXPECT_EQ(
        json::parse(encode(Response{.id = Id{}, .outcome = nullptr})),
        json({{"jsonrpc", "2.0"}, {"id", nullptr}, {"result", nullptr}})
    );
    // `make_error` without a text takes the default message of its code, and an error without data
    // gets no `data` key.
    EXPECT_EQ(
        json::parse(encode(Response{
            .id = std::string("s"), .outcome = std::unexpected(make_error(ErrorCode::MethodNotFound))})),
        json({{"jsonrpc", "2.0"}, {"id", "s"}, {"error", {{"code", -32601}, {"message", "Method not found"}}}})
    );
}

TEST(Message, EncodingReplacesInvalidUtf8)
{
    // The JSON library's default is to throw when it writes invalid UTF-8. Here the byte FF
    // becomes U+FFFD, the bytes EF BF BD, and the text around it is kept. The `b` is added
    // separately so that it is not read as part of the hex escape.
    auto text = encode(Notification{.method = "n", .params = json::array({std::string("a\xFF") + "b"})});
    EXPECT_EQ(
        json::parse(text)["params"][0],
        "a\xEF\xBF\xBD"
        "b"
    );
}

TEST(Message, RendersErrors)
{
    // The first part comes from the code and the second is the message, so a default message
    // repeats the name. Code -32001 is named a server error and 5 has no name of its own. Data,
    // when there is some, follows in parentheses as JSON, which is why the string keeps its
    // quotes.
    EXPECT_EQ(render(make_error(ErrorCode::InternalError)), "Internal error: Internal error");
    EXPECT_EQ(render(ResponseError{.code = -32001, .message = "busy", .data = {}}), "Server error: busy");
    EXPECT_EQ(render(ResponseError{.code = 5, .message = "odd", .data = json("x")}), "Unknown error: odd (\"x\")");
}

} // namespace
} // namespace tarnwick_lsp::protocol
