/*
 * Checks the conversion between file URIs and file paths in both directions, with tables of
 * literal pairs and with generated input. One table pins the paths that accepted URIs yield, a
 * second the error chosen for each refused URI, and a third the exact spelling produced from a
 * path. The last two tests feed encoder output back into the decoder, so the two sides must agree
 * on escaping. Each table loop asserts that a result is present before it reads the value.
 */
#include "tarnwick_lsp/uri.hpp"

#include <gtest/gtest.h>
#include <string>
#include <string_view>

namespace tarnwick_lsp::uri
{
namespace
{

TEST(Uri, ToFilePath)
{
    struct Case
    {
        std::string_view uri;
        std::string_view path;
    };

    // The query and fragment are cut off before percent decoding: a raw `?` ends the path at
    // `/tmp/a.nut`, while `%23` and `%3F` survive as `#` and `?` inside it. Decoded bytes need not
    // be valid UTF-8, as `%FF` shows, and a drive letter keeps its leading slash.
    const Case cases[] = {
        {"file:///home/user/a.nut", "/home/user/a.nut"},
        {"file:///home/user/my%20file.nut", "/home/user/my file.nut"},
        {"file://localhost/tmp/x.gnut", "/tmp/x.gnut"},
        {"file://LocalHost/tmp/x", "/tmp/x"},
        {"FILE:///tmp/x", "/tmp/x"},
        {"file:/tmp/x", "/tmp/x"},
        {"file:///tmp/%C3%A9t%C3%A9.nut", "/tmp/\xC3\xA9t\xC3\xA9.nut"},
        {"file:///tmp/%c3%a9", "/tmp/\xC3\xA9"},
        {"file:///C:/work/game/", "/C:/work/game/"},
        {"file:///c%3A/work", "/c:/work"},
        {"file:///tmp/a.nut?query=1#fragment", "/tmp/a.nut"},
        {"file:///tmp/100%25", "/tmp/100%"},
        {"file:///tmp/a%23b%3Fc", "/tmp/a#b?c"},
        {"file:///tmp/%FF", "/tmp/\xFF"},
        {"file:///", "/"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.uri);
        auto path = to_file_path(c.uri);
        // A fatal assertion, because the next line dereferences the result; a refused URI ends the
        // whole test, not just its row.
        ASSERT_TRUE(path.has_value()) << describe(path.error());
        EXPECT_EQ(path->native(), c.path);
    }
}

TEST(Uri, ToFilePathRefusals)
{
    struct Case
    {
        std::string_view uri;
        UriError error;
    };

    const Case cases[] = {
        {"http://example.com/a.nut", UriError::NotFileUri},
        {"untitled:Untitled-1", UriError::NotFileUri},
        {"", UriError::NotFileUri},
        {"fil", UriError::NotFileUri},
        {"file://server/share/a.nut", UriError::RemoteHost},
        {"file://localhost.example/a", UriError::RemoteHost},
        {"file:relative/a.nut", UriError::RelativePath},
        {"file://", UriError::RelativePath},
        {"file:///tmp/%zz", UriError::BadPercentEscape},
        {"file:///tmp/%2", UriError::BadPercentEscape},
        {"file:///tmp/%", UriError::BadPercentEscape},
        {"file:///tmp/a%2Fb", UriError::EncodedSeparator},
        {"file:///tmp/a%2fb", UriError::EncodedSeparator},
        {"file:///tmp/a%00b", UriError::EncodedSeparator},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.uri);
        auto path = to_file_path(c.uri);
        ASSERT_FALSE(path.has_value());
        EXPECT_EQ(path.error(), c.error);
        EXPECT_FALSE(describe(path.error()).empty());
    }
}

TEST(Uri, FromFilePath)
{
    struct Case
    {
        std::string_view path;
        std::string_view uri;
    };

    const Case cases[] = {
        {"/home/user/a.nut", "file:///home/user/a.nut"},
        {"/", "file:///"},
        {"/tmp/my file#1?.nut", "file:///tmp/my%20file%231%3F.nut"},
        {"/tmp/\xC3\xA9t\xC3\xA9", "file:///tmp/%C3%A9t%C3%A9"},
        {"/tmp/100%", "file:///tmp/100%25"},
        {"/tmp/[x]{y}<z>|^`\\\"", "file:///tmp/%5Bx%5D%7By%7D%3Cz%3E%7C%5E%60%5C%22"},
        {"/tmp/a-b_c.d~e!$&'()*+,;=:@", "file:///tmp/a-b_c.d~e!$&'()*+,;=:@"},
        {"/tmp/\xFF\x01", "file:///tmp/%FF%01"},
        {"/C:/work/game/", "file:///C:/work/game/"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.path);
        auto uri = from_file_path(std::string(c.path));
        ASSERT_TRUE(uri.has_value());
        EXPECT_EQ(*uri, c.uri);
    }
    EXPECT_EQ(from_file_path("relative/a.nut"), std::unexpected(UriError::RelativePath));
    EXPECT_EQ(from_file_path(""), std::unexpected(UriError::RelativePath));
}

// Only safe characters and upper-case percent escapes follow the scheme.
bool is_well_formed(std::string_view uri)
{
    constexpr std::string_view safe = "-._~!$&'()*+,;=:@/";
    constexpr std::string_view hex = "0123456789ABCDEF";
    if (!uri.starts_with("file://"))
    {
        return false;
    }
    for (std::size_t i = 7; i < uri.size(); ++i)
    {
        char c = uri[i];
        bool is_alphanumeric = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (is_alphanumeric || safe.find(c) != std::string_view::npos)
        {
            continue;
        }
        if (c != '%' || i + 2 >= uri.size() || hex.find(uri[i + 1]) == std::string_view::npos ||
            hex.find(uri[i + 2]) == std::string_view::npos)
        {
            return false;
        }
        // Lands on the second digit; the loop's own increment then steps past the escape.
        i += 2;
    }
    return true;
}

TEST(Uri, RoundTripsEveryByte)
{
    // Zero is left out because its escape `%00` is refused on the way back. A slash is skipped
    // below since it would split the name in two instead of being a byte within it.
    for (int byte = 1; byte < 256; ++byte)
    {
        if (byte == '/')
        {
            continue;
        }
        std::string path = "/dir/a";
        path.push_back(static_cast<char>(byte));
        path += "b.nut";
        SCOPED_TRACE(byte);
        auto uri = from_file_path(path);
        ASSERT_TRUE(uri.has_value());
        EXPECT_TRUE(is_well_formed(*uri)) << *uri;
        auto back = to_file_path(*uri);
        ASSERT_TRUE(back.has_value()) << *uri;
        EXPECT_EQ(back->native(), path);
    }
}

TEST(Uri, PercentCodingRoundTrip)
{
    // Unlike whole paths, these texts may be empty or relative. In `%%%` each percent sign must
    // itself be escaped, or the decoder would take it for the start of an escape.
    const std::string_view texts[] = {"", "plain", "a b/c", "%%%", "\xE2\x82\xAC uro", "\x7F\x80"};
    for (auto text : texts)
    {
        SCOPED_TRACE(text);
        auto decoded = percent_decode(percent_encode_path(text));
        ASSERT_TRUE(decoded.has_value());
        EXPECT_EQ(*decoded, text);
    }
}

} // namespace
} // namespace tarnwick_lsp::uri
