#include "tarnwick_lsp/semantic/interned_name.hpp"

#include <gtest/gtest.h>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace tarnwick_lsp::semantic
{
namespace
{

TEST(InternedName, EqualTextsShareOneString)
{
    const std::string long_name = "GetPlayerArrayOfTeam_Alive";
    const std::string_view texts[] = {"", "x", "thread", long_name};
    for (const std::string_view text : texts)
    {
        SCOPED_TRACE(text);
        const InternedName name(text);
        const InternedName again{std::string(text)};
        EXPECT_EQ(name.view(), text);
        EXPECT_EQ(name.size(), text.size());
        EXPECT_EQ(name, again);
        EXPECT_EQ(name.view().data(), again.view().data()) << "one string for equal texts";
        EXPECT_TRUE(name == text);
        EXPECT_FALSE(name == InternedName(std::string(text) + "_"));
    }
    EXPECT_EQ(InternedName(""), InternedName()) << "the empty name keeps no string";
    EXPECT_FALSE(InternedName("a") == InternedName("A"));
}

// More names than a thread keeps at hand: a name whose place another one took is found again all the same.
TEST(InternedName, ManyNamesKeepTheirTexts)
{
    constexpr int name_count = 20000;
    std::vector<InternedName> first;
    for (int n = 0; n < name_count; ++n)
    {
        first.emplace_back("many_" + std::to_string(n));
    }
    for (int n = name_count - 1; n >= 0; --n)
    {
        const std::string text = "many_" + std::to_string(n);
        const InternedName again(text);
        ASSERT_EQ(again.view(), text);
        ASSERT_EQ(again.view().data(), first[static_cast<std::size_t>(n)].view().data()) << text;
        ASSERT_EQ(std::hash<InternedName>{}(again), std::hash<InternedName>{}(first[static_cast<std::size_t>(n)]));
    }
}

// Long names fill the shared blocks and pass their size: each keeps its text and its one copy all the same.
TEST(InternedName, NamesOfAnyLengthKeepTheirTexts)
{
    const std::size_t lengths[] = {1, 15, 16, 1000, 70000, 200000};
    std::vector<std::string> texts;
    std::vector<InternedName> names;
    for (const std::size_t length : lengths)
    {
        for (char c = 'a'; c <= 'z'; ++c)
        {
            texts.push_back(std::string(length, c) + "_long");
            names.emplace_back(texts.back());
        }
    }
    for (std::size_t i = 0; i < texts.size(); ++i)
    {
        ASSERT_EQ(names[i].view(), texts[i]);
        ASSERT_EQ(InternedName(texts[i]).view().data(), names[i].view().data()) << texts[i].size();
    }
}

TEST(InternedName, OrdersByBytes)
{
    struct Case
    {
        std::string_view left;
        std::string_view right;
    };

    const Case ordered[] = {{"", "a"}, {"a", "ab"}, {"ab", "b"}, {"B", "a"}, {"x_1", "x_10"}};
    for (const auto& [left, right] : ordered)
    {
        SCOPED_TRACE(std::string(left) + " < " + std::string(right));
        EXPECT_LT(InternedName(left), InternedName(right));
        EXPECT_GT(InternedName(right), InternedName(left));
    }
}

// Files are analysed on several threads at once: each name is still kept once.
TEST(InternedName, ThreadsInterningTheSameNamesAgree)
{
    constexpr std::size_t thread_count = 4;
    // Enough for the tables to grow while the threads race; each thread starts at another name.
    constexpr std::size_t name_count = 20000;
    std::vector<std::vector<InternedName>> found(thread_count, std::vector<InternedName>(name_count));
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < thread_count; ++t)
    {
        threads.emplace_back(
            [&found, t]
            {
                for (std::size_t n = 0; n < name_count; ++n)
                {
                    const std::size_t at = (n + t * 4999) % name_count;
                    found[t][at] = InternedName("shared_name_" + std::to_string(at));
                }
            }
        );
    }
    for (std::thread& thread : threads)
    {
        thread.join();
    }
    for (std::size_t t = 1; t < thread_count; ++t)
    {
        EXPECT_EQ(found[t], found[0]);
    }
    for (std::size_t n = 0; n < name_count; ++n)
    {
        ASSERT_EQ(found[0][n].view(), "shared_name_" + std::to_string(n));
    }
}

} // namespace
} // namespace tarnwick_lsp::semantic
