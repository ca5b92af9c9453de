/*
 * Holds LineIndex, which is built once for a text, to the answers of the free functions that take
 * the text with each call. Generated and hand-picked texts go through one helper that compares
 * both ways of converting, offset to position and position to offset. Agreement alone would miss
 * an error shared by both sides, so the last test pins absolute numbers.
 */
#include "tarnwick_lsp/line_index.hpp"
#include "tarnwick_lsp/position.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <gtest/gtest.h>
#include <optional>
#include <random>
#include <string>
#include <string_view>

namespace
{

// Texts of ASCII, line feeds, carriage returns, 2-, 3- and 4-byte characters and bytes that are no UTF-8.
std::string generated_text(std::mt19937& random, std::size_t pieces)
{
    // Neighbouring pieces can join: "\xF0\x9F" followed by "\x80" twice forms one complete 4-byte
    // character, while any other successor leaves the sequence cut short.
    constexpr std::array<std::string_view, 12> alphabet{
        "a", "z", " ", "\n", "\r\n", "é", "€", "😀", "\x80", "\xF0\x9F", "\xE2\x82\n", "\n\n"};
    std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
    std::string text;
    for (std::size_t i = 0; i < pieces; ++i)
    {
        text += alphabet[pick(random)];
    }
    return text;
}

void expect_agreement(std::string_view text)
{
    const tarnwick_lsp::LineIndex index(text);
    // Goes two past the end, so offsets outside the text are compared too.
    for (std::size_t offset = 0; offset <= text.size() + 2; ++offset)
    {
        const tarnwick_lsp::Position position = tarnwick_lsp::position_at(text, offset);
        ASSERT_EQ(index.position_at(offset), position) << "offset " << offset;
        // The position leads back to the start of the character the offset lies in.
        const std::optional<std::size_t> back = tarnwick_lsp::offset_at(text, position.line, position.character);
        ASSERT_TRUE(back.has_value()) << "offset " << offset;
        ASSERT_LE(*back, offset);
        ASSERT_EQ(tarnwick_lsp::position_at(text, *back), position) << "offset " << offset;
    }
    const auto lines = static_cast<std::uint32_t>(std::ranges::count(text, '\n') + 1);
    const auto widest = static_cast<std::uint32_t>(text.size());
    for (std::uint32_t line = 0; line <= lines; ++line)
    {
        for (std::uint32_t character = 0; character <= widest + 2; ++character)
        {
            ASSERT_EQ(index.offset_at(line, character), tarnwick_lsp::offset_at(text, line, character))
                << "line " << line << ", character " << character;
        }
    }
    EXPECT_EQ(index.full_document_range(), tarnwick_lsp::full_document_range(text));
}

TEST(LineIndex, AgreesWithTheScanningConversionsOnGeneratedTexts)
{
    std::mt19937 random(20261212);
    for (std::size_t round = 0; round < 200; ++round)
    {
        const std::string text = generated_text(random, round % 40);
        SCOPED_TRACE(testing::Message() << "round " << round);
        expect_agreement(text);
        // A failed ASSERT returns only from expect_agreement, so without this check the remaining
        // rounds would still run.
        if (HasFatalFailure())
        {
            return;
        }
    }
}

TEST(LineIndex, AgreesOnHandPickedTexts)
{
    constexpr std::string_view texts[] = {"", "\n", "abc", "a\r\nb", "😀x", "x\né😀€y\nz", "\xF0\n", "é\n😀\n"};
    for (const std::string_view text : texts)
    {
        SCOPED_TRACE(text);
        expect_agreement(text);
    }
}

TEST(LineIndex, ConvertsFarIntoALongLine)
{
    std::string text(100'000, 'a');
    text += "😀b";
    const tarnwick_lsp::LineIndex index(text);
    // The emoji fills bytes 100,000 to 100,003 but counts as two UTF-16 units, so "b" is byte
    // 100,004 and character 100,002. Character 100,001 falls between the two units and has no
    // offset.
    EXPECT_EQ(index.position_at(100'004), (tarnwick_lsp::Position{0, 100'002}));
    EXPECT_EQ(index.offset_at(0, 100'003), std::optional<std::size_t>(100'005));
    EXPECT_EQ(index.offset_at(0, 100'001), std::nullopt);
}

} // namespace
