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
    constexpr int thread_count = 4;
    constexpr int name_count = 500;
    std::vector<std::vector<InternedName>> found(thread_count);
    std::vector<std::thread> threads;
    for (int t = 0; t < thread_count; ++t)
    {
        threads.emplace_back(
            [&found, t]
            {
                for (int n = 0; n < name_count; ++n)
                {
                    found[static_cast<std::size_t>(t)].emplace_back("shared_name_" + std::to_string(n));
                }
            }
        );
    }
    for (std::thread& thread : threads)
    {
        thread.join();
    }
    for (int t = 1; t < thread_count; ++t)
    {
        EXPECT_EQ(found[static_cast<std::size_t>(t)], found[0]);
    }
}

} // namespace
} // namespace tarnwick_lsp::semantic
