#pragma once

#include "tarnwick_lsp/protocol/framing.hpp"
#include "tarnwick_lsp/protocol/message.hpp"

#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace tarnwick_lsp::protocol
{

// A piece of input that is no message: the line that reports it and the error it is answered with (with a null id).
struct UnusableInput
{
    std::string report;
    ResponseError error;
};

// One message of the input, or a piece of the input that is none.
using Input = std::expected<Message, UnusableInput>;

// Cuts a byte stream into framed messages and decodes them. Bytes may arrive in any pieces.
class InputReader
{
public:
    void feed(std::string_view bytes);

    // The next message or unusable piece; none while more bytes are needed.
    std::optional<Input> next();

    // At the end of the input: an unfinished frame left over.
    std::optional<UnusableInput> finish();

private:
    framing::FrameReader frames_;
};

} // namespace tarnwick_lsp::protocol
