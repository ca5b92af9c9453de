/*
 * Checks that document symbols come out in the protocol's nested form with UTF-16 columns, and
 * that an absence of symbols gives an empty list. Literal text is analysed, its symbols are
 * converted together with that same text, and the whole JSON value is compared.
 */
#include "tarnwick_lsp/document_analysis.hpp"
#include "tarnwick_lsp/server/document_symbols.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <string_view>
#include <vector>

namespace tarnwick_lsp
{
namespace
{

using nlohmann::json;

json range(std::uint32_t start_line, std::uint32_t start, std::uint32_t end_line, std::uint32_t end)
{
    return {
        {"start", {{"line", start_line}, {"character", start}}},
        {"end", {{"line", end_line}, {"character", end}}},
    };
}

TEST(DocumentSymbolTrees, NestedFormInUtf16Positions)
{
    // The astral character counts two UTF-16 units, é one.
    constexpr std::string_view text = "const S = \"\xC3\xA9\xF0\x9F\x98\x80\"; const LIMIT = 3\n"
                                      "class Counter\n"
                                      "{\n"
                                      "\tfunction Increment() {}\n"
                                      "}\n";
    // LIMIT starts at byte 26 but at column 23: the two characters in the string take six bytes
    // and only three UTF-16 units. Ends are exclusive, so S runs from 6 to 7.
    const json expected = {
        {{"name", "S"}, {"kind", 14}, {"range", range(0, 6, 0, 7)}, {"selectionRange", range(0, 6, 0, 7)}},
        {{"name", "LIMIT"}, {"kind", 14}, {"range", range(0, 23, 0, 28)}, {"selectionRange", range(0, 23, 0, 28)}},
        {{"name", "Counter"},
         {"kind", 5},
         {"range", range(1, 0, 4, 1)},
         {"selectionRange", range(1, 6, 1, 13)},
         {"children",
          {{{"name", "Increment"},
            {"kind", 6},
            {"range", range(3, 1, 3, 24)},
            {"selectionRange", range(3, 10, 3, 19)}}}}},
    };
    EXPECT_EQ(document_symbol_trees(analyze_document(text).symbols, text), expected);
}

TEST(DocumentSymbolTrees, NoSymbolsGiveAnEmptyList)
{
    // The result must be an array even without entries; a default-constructed json would be null.
    EXPECT_EQ(document_symbol_trees({}, ""), json::array());
    EXPECT_EQ(document_symbol_trees(analyze_document("// nothing\n").symbols, "// nothing\n"), json::array());
}

} // namespace
} // namespace tarnwick_lsp
