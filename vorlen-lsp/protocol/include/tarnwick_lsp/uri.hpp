#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace tarnwick_lsp::uri
{

enum class UriError
{
    NotFileUri,
    RemoteHost,
    RelativePath,
    BadPercentEscape,
    EncodedSeparator,
};

// The message for a failed conversion.
std::string_view describe(UriError error);

// The local path a `file:` URI names. Query and fragment are ignored; the host must be empty or "localhost".
std::expected<std::filesystem::path, UriError> to_file_path(std::string_view uri);

// The `file:` URI of an absolute path: every byte outside the unreserved and safe path characters is
// percent-encoded with upper-case hex digits.
std::expected<std::string, UriError> from_file_path(const std::filesystem::path& path);

// One spelling for every `file:` URI of a path: the URI of the path it names, lexically normalised, so escapes
// of bytes that need none, lower-case hex digits, a "localhost" host, "." and ".." segments, a query or a
// fragment make no difference. Any other text
// (another scheme, a remote host, a malformed escape) is returned as it is.
std::string canonical(std::string_view uri);

// Percent-encodes every byte of `text` except unreserved characters, sub-delimiters, ':', '@' and '/'.
std::string percent_encode_path(std::string_view text);

// Decodes every `%XX` escape; a `%` not followed by two hex digits is an error.
std::expected<std::string, UriError> percent_decode(std::string_view text);

} // namespace tarnwick_lsp::uri
