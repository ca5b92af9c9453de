/*
 * Converts between file URIs and filesystem paths and gives each file URI one canonical spelling.
 * Decoding checks scheme, host and leading slash on the raw text and only then resolves percent
 * escapes; encoding runs the other way from an absolute path. The canonical form chains the two
 * with a lexical normalisation between them, so it inherits the checks of both. Failures travel as
 * `UriError` values in `std::expected`, and no state is kept between calls.
 */
#include "tarnwick_lsp/uri.hpp"

#include <algorithm>
#include <array>
#include <optional>
#include <utility>

namespace tarnwick_lsp::uri
{

namespace
{

constexpr std::string_view file_scheme = "file:";

// Works on the raw byte, so every byte of a multi-byte UTF-8 character counts as unsafe and gets
// escaped. '/' is kept because whole paths are encoded, not single segments.
bool is_path_safe(unsigned char c)
{
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
    {
        return true;
    }
    constexpr std::string_view safe = "-._~!$&'()*+,;=:@/";
    return safe.find(static_cast<char>(c)) != std::string_view::npos;
}

std::optional<unsigned char> hex_value(char c)
{
    if (c >= '0' && c <= '9')
    {
        return static_cast<unsigned char>(c - '0');
    }
    if (c >= 'a' && c <= 'f')
    {
        return static_cast<unsigned char>(c - 'a' + 10);
    }
    if (c >= 'A' && c <= 'F')
    {
        return static_cast<unsigned char>(c - 'A' + 10);
    }
    return std::nullopt;
}

// Only `text` is lowered, so `prefix` must already be lowercase. The folding is ASCII only and
// independent of the locale.
bool starts_with_ignoring_case(std::string_view text, std::string_view prefix)
{
    if (text.size() < prefix.size())
    {
        return false;
    }
    for (std::size_t i = 0; i < prefix.size(); ++i)
    {
        auto c = static_cast<unsigned char>(text[i]);
        auto lowered = static_cast<char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
        if (lowered != prefix[i])
        {
            return false;
        }
    }
    return true;
}

} // namespace

std::string_view describe(UriError error)
{
    switch (error)
    {
    case UriError::NotFileUri:
        return "not a file URI";
    case UriError::RemoteHost:
        return "file URI names a remote host";
    case UriError::RelativePath:
        return "path is not absolute";
    case UriError::BadPercentEscape:
        return "malformed percent escape";
    case UriError::EncodedSeparator:
        return "percent escape encodes a path separator or a NUL byte";
    }
    return "unknown URI error";
}

std::string percent_encode_path(std::string_view text)
{
    constexpr std::array<char, 16> digits = {
        '0', '1', '2', '3', '4', '5', '6', '7', '8', '9', 'A', 'B', 'C', 'D', 'E', 'F'};
    std::string encoded;
    encoded.reserve(text.size());
    for (char c : text)
    {
        // Going through unsigned char keeps the shift below in 0..15; a negative char would index
        // outside `digits`.
        auto byte = static_cast<unsigned char>(c);
        if (is_path_safe(byte))
        {
            encoded.push_back(c);
            continue;
        }
        encoded.push_back('%');
        encoded.push_back(digits[byte >> 4U]);
        encoded.push_back(digits[byte & 0xFU]);
    }
    return encoded;
}

std::expected<std::string, UriError> percent_decode(std::string_view text)
{
    std::string decoded;
    decoded.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i)
    {
        if (text[i] != '%')
        {
            decoded.push_back(text[i]);
            continue;
        }
        // Both digits must lie inside the text: "%4" has size 2, so 0 + 2 >= 2 fails, while "%41"
        // passes.
        if (i + 2 >= text.size())
        {
            return std::unexpected(UriError::BadPercentEscape);
        }
        auto high = hex_value(text[i + 1]);
        auto low = hex_value(text[i + 2]);
        if (!high || !low)
        {
            return std::unexpected(UriError::BadPercentEscape);
        }
        // For "%C3" this is 12 << 4 | 3 = 195.
        decoded.push_back(static_cast<char>((*high << 4U) | *low));
        i += 2;
    }
    return decoded;
}

std::expected<std::filesystem::path, UriError> to_file_path(std::string_view uri)
{
    if (!starts_with_ignoring_case(uri, file_scheme))
    {
        return std::unexpected(UriError::NotFileUri);
    }
    auto rest = uri.substr(file_scheme.size());
    // Cut before decoding, so an escaped "%23" or "%3F" stays part of the file name.
    rest = rest.substr(0, rest.find_first_of("?#"));
    if (rest.starts_with("//"))
    {
        rest.remove_prefix(2);
        auto slash = rest.find('/');
        auto host = rest.substr(0, slash);
        bool is_local = host.empty() || (host.size() == 9 && starts_with_ignoring_case(host, "localhost"));
        if (!is_local)
        {
            return std::unexpected(UriError::RemoteHost);
        }
        // A host with no slash after it leaves an empty path, which the next check rejects as
        // relative.
        rest = slash == std::string_view::npos ? std::string_view{} : rest.substr(slash);
    }
    if (!rest.starts_with('/'))
    {
        return std::unexpected(UriError::RelativePath);
    }
    auto decoded = percent_decode(rest);
    if (!decoded)
    {
        return std::unexpected(decoded.error());
    }
    // A '/' or NUL that only appears once decoded would change which file the path names.
    auto count = [](std::string_view text, char c) { return std::count(text.begin(), text.end(), c); };
    // For "/a%2Fb" the decoded text has two slashes against one in `rest`, so it is refused.
    if (count(*decoded, '/') != count(rest, '/') || count(*decoded, '\0') != 0)
    {
        return std::unexpected(UriError::EncodedSeparator);
    }
    return std::filesystem::path(std::move(*decoded));
}

std::expected<std::string, UriError> from_file_path(const std::filesystem::path& path)
{
    if (!path.is_absolute())
    {
        return std::unexpected(UriError::RelativePath);
    }
    return "file://" + percent_encode_path(path.native());
}

std::string canonical(std::string_view uri)
{
    auto path = to_file_path(uri);
    if (!path)
    {
        return std::string(uri);
    }
    auto spelled = from_file_path(path->lexically_normal());
    if (!spelled)
    {
        return std::string(uri);
    }
    return std::move(*spelled);
}

} // namespace tarnwick_lsp::uri
