#pragma once

#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace tarnwick_lsp::protocol::framing
{

// Bodies above this size are refused, so a corrupt header cannot make the reader buffer without end.
inline constexpr std::size_t max_content_length = std::size_t{256} * 1024 * 1024;

// A header block longer than this without its blank line is garbage.
inline constexpr std::size_t max_header_length = 64 * 1024;

enum class FrameError
{
    MissingContentLength,
    InvalidContentLength,
    ContentTooLong,
    MalformedHeader,
    TruncatedMessage,
};

std::string_view describe(FrameError error);

// Splits a byte stream into message bodies framed by `Content-Length` headers. Bytes may arrive in
// any pieces. After a broken header the reader skips ahead to the next `Content-Length` header.
class FrameReader
{
public:
    void feed(std::string_view bytes);

    // The next complete body, an error for a broken frame, or none while more bytes are needed.
    std::optional<std::expected<std::string, FrameError>> next();

    // At the end of the input: an error when an unfinished frame is left over.
    std::optional<FrameError> finish();

private:
    std::optional<std::expected<std::string, FrameError>> read_header();
    bool skip_to_length_header();
    std::string_view pending() const;

    std::string buffer_;
    std::size_t start_ = 0;
    std::optional<std::size_t> body_length_;
    bool skipping_ = false;
};

// A body with its `Content-Length` header, in the body's own buffer when it has room: a large answer is not copied.
std::string frame(std::string body);

} // namespace tarnwick_lsp::protocol::framing
