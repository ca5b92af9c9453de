#include "tarnwick_lsp/server/json_text.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace
{

using tarnwick_lsp::append_json_string;
using tarnwick_lsp::append_json_string_content;

TEST(ServerJsonText, StringsAreWrittenAsTheJsonLibraryWritesThem)
{
    constexpr char controls[] = "\n\t\r\b\f\x01\x1f\0 controls";
    const std::string_view values[] = {
        "",
        "int function f(var a = 1)",
        "quote \" and backslash \\",
        {controls, sizeof controls - 1},
        "\x7f delete",
        "\xC3\xA9t\xC3\xA9 \xF0\x9F\x98\x80",
        "cut \xC3",
        "cut \xC3 then more",
        "lone continuation \x80",
        "surrogate \xED\xA0\x80",
        "overlong \xC0\xAF",
        "\xFF",
    };
    for (const auto value : values)
    {
        SCOPED_TRACE(value);
        const auto expected = nlohmann::json(value).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        std::string text = "[";
        append_json_string(text, value);
        EXPECT_EQ(text, "[" + expected);
        std::string content;
        append_json_string_content(content, value);
        EXPECT_EQ(content, expected.substr(1, expected.size() - 2));
    }
}

} // namespace
