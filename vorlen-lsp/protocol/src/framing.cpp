/*
 * Cuts a byte stream into message bodies by their Content-Length headers, and builds such frames
 * for output. Input gathers in one buffer whose consumed part ends at start_; next reads a header
 * into body_length_, then waits until that many bytes are there. A broken header gives one error
 * and switches on skipping, which drops input up to the next text that looks like a length header.
 * Callers take frames until next has none, feed more bytes, and call finish when the input ends.
 */
#include "tarnwick_lsp/protocol/framing.hpp"

#include <algorithm>
#include <charconv>

namespace tarnwick_lsp::protocol::framing
{

namespace
{

constexpr std::string_view header_end = "\r\n\r\n";

// The buffer's capacity kept once everything in it is taken.
constexpr std::size_t kept_capacity = std::size_t{1} << 20U;
constexpr std::string_view length_name = "content-length";

char lowered(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool equals_ignoring_case(std::string_view a, std::string_view b)
{
    return std::ranges::equal(a, b, [](char x, char y) { return lowered(x) == lowered(y); });
}

// The offset of the first `Content-Length` (any case) at or after `from`.
std::size_t find_length_header(std::string_view text, std::size_t from)
{
    // substr throws when its offset lies past the end.
    if (from > text.size())
    {
        return std::string_view::npos;
    }
    // Only the text's side is lowered, since length_name is already in lower case.
    auto found = std::ranges::search(text.substr(from), length_name, [](char x, char y) { return lowered(x) == y; });
    return found.empty() ? std::string_view::npos : static_cast<std::size_t>(found.begin() - text.begin());
}

std::string_view trimmed(std::string_view text)
{
    auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos)
    {
        return {};
    }
    // For a space, "12" and a tab, the first kept offset is 1 and the last is 2, so 2 - 1 + 1 = 2
    // characters remain.
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

bool is_header_name(std::string_view name)
{
    constexpr std::string_view symbols = "!#$%&'*+-.^_`|~";
    return !name.empty() && std::ranges::all_of(
                                name,
                                [&](char c)
                                {
                                    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                                           symbols.find(c) != std::string_view::npos;
                                }
                            );
}

// The body length a header block declares.
std::expected<std::size_t, FrameError> content_length_of(std::string_view block)
{
    std::optional<std::size_t> length;
    while (!block.empty())
    {
        // The block arrives without its closing blank line, so its last line has no line break;
        // npos then takes the whole rest and empties the block, which ends the loop.
        auto line_end = block.find("\r\n");
        auto line = block.substr(0, line_end);
        block = line_end == std::string_view::npos ? std::string_view{} : block.substr(line_end + 2);
        auto colon = line.find(':');
        // A space is no name character, so "Content-Length : 5" is malformed as well.
        if (colon == std::string_view::npos || !is_header_name(line.substr(0, colon)))
        {
            return std::unexpected(FrameError::MalformedHeader);
        }
        if (!equals_ignoring_case(line.substr(0, colon), length_name))
        {
            continue;
        }
        auto value = trimmed(line.substr(colon + 1));
        std::size_t parsed = 0;
        auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), parsed);
        // The number must fill the whole value: "12a" stops early, and "+5" or "-5" does not
        // parse. A repeated header is accepted if it agrees, so 5 and 5 pass but 5 and 6 do not.
        if (value.empty() || error != std::errc{} || end != value.data() + value.size() ||
            (length && *length != parsed))
        {
            // Digits too large for size_t are a valid number over the limit, hence the different
            // error.
            return std::unexpected(
                error == std::errc::result_out_of_range ? FrameError::ContentTooLong : FrameError::InvalidContentLength
            );
        }
        length = parsed;
    }
    if (!length)
    {
        return std::unexpected(FrameError::MissingContentLength);
    }
    if (*length > max_content_length)
    {
        return std::unexpected(FrameError::ContentTooLong);
    }
    return *length;
}

} // namespace

std::string_view describe(FrameError error)
{
    switch (error)
    {
    case FrameError::MissingContentLength:
        return "message header has no Content-Length";
    case FrameError::InvalidContentLength:
        return "message header has an invalid Content-Length";
    case FrameError::ContentTooLong:
        return "message Content-Length exceeds the limit";
    case FrameError::MalformedHeader:
        return "malformed message header";
    case FrameError::TruncatedMessage:
        return "input ended inside a message";
    }
    return "unknown framing error";
}

void FrameReader::feed(std::string_view bytes)
{
    // Drop consumed bytes once they outweigh the rest, so the buffer stays linear in what is pending.
    if (start_ > 0 && start_ >= buffer_.size() - start_)
    {
        // No more bytes move than were consumed: with 1000 held and 600 consumed, 400 move down;
        // with 300 consumed nothing is erased yet.
        buffer_.erase(0, start_);
        start_ = 0;
    }
    buffer_.append(bytes);
}

std::string_view FrameReader::pending() const
{
    return std::string_view(buffer_).substr(start_);
}

std::optional<std::expected<std::string, FrameError>> FrameReader::next()
{
    if (!body_length_)
    {
        auto header = read_header();
        // read_header returns nothing both on success and when it needs more input; only
        // body_length_ tells the two apart.
        if (header || !body_length_)
        {
            return header;
        }
    }
    if (pending().size() < *body_length_)
    {
        // body_length_ stays set, so the next call resumes at the body without reading the header
        // again.
        return std::nullopt;
    }
    std::string body(pending().substr(0, *body_length_));
    start_ += *body_length_;
    body_length_.reset();
    // The room a large message made is not kept for the small ones that follow.
    if (start_ == buffer_.size() && buffer_.capacity() > kept_capacity)
    {
        std::string().swap(buffer_);
        start_ = 0;
    }
    return body;
}

// Reads a header block; sets the body length on success and answers an error for a broken block.
std::optional<std::expected<std::string, FrameError>> FrameReader::read_header()
{
    if (skipping_ && !skip_to_length_header())
    {
        return std::nullopt;
    }
    // Line breaks between frames are tolerated.
    auto text = pending();
    auto first = text.find_first_not_of("\r\n");
    start_ += first == std::string_view::npos ? text.size() : first;
    text = pending();
    auto end = text.find(header_end);
    if (end == std::string_view::npos || end > max_header_length)
    {
        // A block with no end yet may still be arriving while it is within the limit. Beyond that,
        // waiting would let the buffer keep growing.
        if (end == std::string_view::npos && text.size() <= max_header_length)
        {
            return std::nullopt;
        }
        // Dropping one byte keeps the search for a length header from stopping at this same block
        // again.
        start_ += 1;
        skipping_ = true;
        return std::unexpected(FrameError::MalformedHeader);
    }
    auto length = content_length_of(text.substr(0, end));
    // A malformed block loses just its first byte, as a good header may lie further inside it. A
    // block that parsed but gave no usable length is dropped whole.
    if (!length)
    {
        // Where the body ends is unknown, so the next frame starts at the next length header.
        start_ += length.error() == FrameError::MalformedHeader ? 1 : end + header_end.size();
        skipping_ = true;
        return std::unexpected(length.error());
    }
    start_ += end + header_end.size();
    body_length_ = *length;
    return std::nullopt;
}

// Drops input up to the next length header; false while it has not arrived.
bool FrameReader::skip_to_length_header()
{
    auto text = pending();
    auto next_header = find_length_header(text, 0);
    if (next_header != std::string_view::npos)
    {
        start_ += next_header;
        skipping_ = false;
        return true;
    }
    // Keep a tail that may be the start of a length header still arriving.
    auto kept = std::min(text.size(), length_name.size() - 1);
    // The longest tail is tried first: text ending in "xxConte" keeps the 5 bytes "Conte", and
    // text without such a tail keeps 0. A full name cannot be there, or the search above would
    // have found it.
    while (kept > 0 && !equals_ignoring_case(text.substr(text.size() - kept), length_name.substr(0, kept)))
    {
        --kept;
    }
    start_ += text.size() - kept;
    return false;
}

std::optional<FrameError> FrameReader::finish()
{
    auto text = pending();
    // This must be worked out before the buffer is cleared, because text is a view into it. Bytes
    // left while skipping belong to a failure already answered, so they count as no new one.
    bool has_content = !skipping_ && text.find_first_not_of("\r\n") != std::string_view::npos;
    skipping_ = false;
    buffer_.clear();
    start_ = 0;
    // A header whose body never came counts as truncated even if no byte followed it.
    bool had_body = body_length_.has_value();
    body_length_.reset();
    if (had_body || has_content)
    {
        return FrameError::TruncatedMessage;
    }
    return std::nullopt;
}

std::string frame(std::string body)
{
    // The size is taken before the insertion and counts bytes, so the body "{}" gets a length of
    // 2.
    body.insert(0, "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n");
    return body;
}

} // namespace tarnwick_lsp::protocol::framing
