/*
 * Turns raw bytes into decoded messages: the frame reader cuts out bodies, decode parses each one,
 * and a failure at either stage comes back as a report text paired with a response error.
 */
#include "tarnwick_lsp/protocol/input.hpp"

#include <utility>

namespace tarnwick_lsp::protocol
{

namespace
{

UnusableInput broken_frame(framing::FrameError error)
{
    return {std::string(framing::describe(error)), make_error(ErrorCode::ParseError)};
}

} // namespace

void InputReader::feed(std::string_view bytes)
{
    frames_.feed(bytes);
}

std::optional<Input> InputReader::next()
{
    auto frame = frames_.next();
    if (!frame)
    {
        return std::nullopt;
    }
    if (!*frame)
    {
        return std::unexpected(broken_frame(frame->error()));
    }
    auto message = decode(**frame);
    if (!message)
    {
        // The report copies the message text before the error is moved away below.
        auto report = "unusable message: " + message.error().message;
        return std::unexpected(UnusableInput{std::move(report), std::move(message.error())});
    }
    return std::move(*message);
}

std::optional<UnusableInput> InputReader::finish()
{
    if (auto leftover = frames_.finish())
    {
        return broken_frame(*leftover);
    }
    return std::nullopt;
}

} // namespace tarnwick_lsp::protocol
