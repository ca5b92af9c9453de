/*
 * Checks how message bodies are wrapped in Content-Length headers and how a byte stream is split
 * back into bodies. The reader is fed bytes, asked for items until it has none ready, and told at
 * the end that no more will come. Errors are items in the same sequence as bodies, so the tables
 * also fix where reading picks up again after a bad header. Each input is fed in several piece
 * sizes and must give the same items, since a stream may cut a frame anywhere.
 */
#include "tarnwick_lsp/protocol/framing.hpp"

#include <gtest/gtest.h>
#include <string>
#include <variant>
#include <vector>

namespace tarnwick_lsp::protocol::framing
{
namespace
{

// A body or an error, as the reader gave it.
using Item = std::variant<std::string, FrameError>;

// Feeds `input` in pieces of `piece` bytes (0: at once) and collects what the reader gives, including the
// error left at the end of the input.
std::vector<Item> read_all(std::string_view input, std::size_t piece)
{
    FrameReader reader;
    std::vector<Item> items;
    auto drain = [&]
    {
        // `next` has two layers: an empty outer value means that more bytes are needed, and a
        // filled one holds either a body or an error. The loop is needed because one piece may
        // complete several frames.
        while (auto next = reader.next())
        {
            if (*next)
            {
                items.emplace_back(std::move(**next));
            }
            else
            {
                items.emplace_back(next->error());
            }
        }
    };
    if (piece == 0)
    {
        reader.feed(input);
        drain();
    }
    // The test of `piece` keeps a size of 0 out of the loop, where `at` would never advance.
    // `substr` shortens the last piece to what is left.
    for (std::size_t at = 0; piece > 0 && at < input.size(); at += piece)
    {
        reader.feed(input.substr(at, piece));
        drain();
    }
    // Only the end of the input can show that a frame was cut short; until then the reader has to
    // assume that the rest is still to come.
    if (auto left = reader.finish())
    {
        items.emplace_back(*left);
    }
    return items;
}

TEST(Framing, FrameWritesContentLength)
{
    EXPECT_EQ(frame("{}"), "Content-Length: 2\r\n\r\n{}");
    EXPECT_EQ(frame(""), "Content-Length: 0\r\n\r\n");
    // The length counts bytes, not characters: é is one character and two bytes, so the header
    // says 2.
    EXPECT_EQ(frame("\xC3\xA9"), "Content-Length: 2\r\n\r\n\xC3\xA9");
}

TEST(Framing, SplitsFramesAnyWayTheBytesArrive)
{
    struct Case
    {
        std::string name;
        std::string input;
        std::vector<Item> expected;
    };

    // One byte more than the limit. The header alone is enough to refuse the message, so no body
    // of that size is built.
    const std::string oversized = "Content-Length: " + std::to_string(max_content_length + 1) + "\r\n\r\n";
    // A bad stretch gives one error, and everything up to the next Content-Length header is
    // skipped, including the body that followed the bad header: in the row with "Content-Length:
    // x" the text "[1]" is lost and "[2]" is read. The new header may even start in the middle of
    // a line, as in "body without a header". Line breaks between frames or at the end are no
    // error. A number too large for 64 bits counts as too long, not as invalid. Input that ends
    // while garbage is skipped adds no second error.
    const std::vector<Case> cases = {
        {"one frame", frame("{\"a\":1}"), {std::string("{\"a\":1}")}},
        {"two frames", frame("[1]") + frame("[2]"), {std::string("[1]"), std::string("[2]")}},
        {"empty body", frame(""), {std::string()}},
        {"any header case and a content type",
         "content-LENGTH:3\r\nContent-Type: application/vscode-jsonrpc; charset=utf-8\r\n\r\n[1]",
         {std::string("[1]")}},
        {"line breaks between frames", frame("[1]") + "\r\n" + frame("[2]"), {std::string("[1]"), std::string("[2]")}},
        {"body holding a header", frame("Content-Length: 5\r\n\r\n"), {std::string("Content-Length: 5\r\n\r\n")}},
        {"missing Content-Length",
         "Content-Type: x\r\n\r\n{\"lost\":1}" + frame("[2]"),
         {FrameError::MissingContentLength, std::string("[2]")}},
        {"Content-Length not a number",
         "Content-Length: x\r\n\r\n[1]" + frame("[2]"),
         {FrameError::InvalidContentLength, std::string("[2]")}},
        {"negative Content-Length",
         "Content-Length: -1\r\n\r\n" + frame("[2]"),
         {FrameError::InvalidContentLength, std::string("[2]")}},
        {"empty Content-Length",
         "Content-Length:\r\n\r\n" + frame("[2]"),
         {FrameError::InvalidContentLength, std::string("[2]")}},
        {"Content-Length with trailing text",
         "Content-Length: 3x\r\n\r\n[1]" + frame("[2]"),
         {FrameError::InvalidContentLength, std::string("[2]")}},
        {"two different lengths",
         "Content-Length: 3\r\nContent-Length: 4\r\n\r\n[1]" + frame("[2]"),
         {FrameError::InvalidContentLength, std::string("[2]")}},
        {"Content-Length past the limit", oversized + frame("[2]"), {FrameError::ContentTooLong, std::string("[2]")}},
        {"Content-Length past 64 bits",
         "Content-Length: 99999999999999999999999\r\n\r\n" + frame("[2]"),
         {FrameError::ContentTooLong, std::string("[2]")}},
        {"garbage before a frame", "xyz\r\n" + frame("[2]"), {FrameError::MalformedHeader, std::string("[2]")}},
        {"body without a header", "{\"a\":1}" + frame("[2]"), {FrameError::MalformedHeader, std::string("[2]")}},
        {"header without an end",
         std::string(max_header_length + 10, 'x') + frame("[2]"),
         {FrameError::MalformedHeader, std::string("[2]")}},
        {"input ends inside a body",
         frame("[1]") + "Content-Length: 10\r\n\r\n[2",
         {std::string("[1]"), FrameError::TruncatedMessage}},
        {"input ends inside a header", "Content-Len", {FrameError::TruncatedMessage}},
        {"input ends after line breaks", frame("[1]") + "\r\n\r\n", {std::string("[1]")}},
        {"input ends while skipping garbage",
         frame("[1]") + "zz\r\n\r\nmore",
         {std::string("[1]"), FrameError::MalformedHeader}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // 0 feeds everything at once, 1 cuts at every possible place, even between a carriage
        // return and its line feed, and 7 cuts header names and bodies midway.
        for (std::size_t piece : {std::size_t{0}, std::size_t{1}, std::size_t{7}})
        {
            SCOPED_TRACE(piece);
            EXPECT_EQ(read_all(c.input, piece), c.expected);
        }
    }
}

TEST(Framing, TenMegabyteBody)
{
    // With its quotes the body is 10485762 bytes. The pieces do not line up with the frames: at
    // 65536 the last piece is 54 bytes, the last 30 of the first frame and all 24 of the second,
    // so the reader must keep what lies behind the end of a body.
    std::string body = "\"" + std::string(10 * 1024 * 1024, 'x') + "\"";
    auto input = frame(body) + frame("[2]");
    for (std::size_t piece : {std::size_t{0}, std::size_t{65536}, std::size_t{1000003}})
    {
        SCOPED_TRACE(piece);
        auto items = read_all(input, piece);
        // ASSERT, because the lines below index both items.
        ASSERT_EQ(items.size(), 2U);
        // A plain comparison keeps the huge body out of the failure text.
        EXPECT_TRUE(std::get<std::string>(items[0]) == body);
        EXPECT_EQ(std::get<std::string>(items[1]), "[2]");
    }
}

TEST(Framing, DescribesEveryError)
{
    // The list is written out by hand, so a new error has to be added here to be covered. Only an
    // empty text fails; the wording is free.
    for (auto error :
         {FrameError::MissingContentLength,
          FrameError::InvalidContentLength,
          FrameError::ContentTooLong,
          FrameError::MalformedHeader,
          FrameError::TruncatedMessage})
    {
        EXPECT_FALSE(describe(error).empty());
    }
}

} // namespace
} // namespace tarnwick_lsp::protocol::framing
