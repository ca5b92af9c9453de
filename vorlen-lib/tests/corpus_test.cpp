/*
 * Prints the tokens of real scripts with the token rules alone, without any layout, and checks
 * that no comment text is lost. While the tokens pass through one Writer, the comments attached to
 * them are gathered in source order. Both texts are then stripped of white space and the comments
 * must appear in the output in the same order. Scripts that the lexer refuses are left out.
 */
#include "ostrel/lexer/lexer.hpp"
#include "tarnwick_testing/required_corpus.hpp"
#include "vorlen_lib/token.hpp"

#include <filesystem>
#include <gtest/gtest.h>
#include <memory>

namespace
{

namespace fs = std::filesystem;
using ostrel::token::Comment;
using vorlen_lib::writer::Writer;

// Wrapping and trimming may change the white space of a comment, so it is left out on both sides
// of the comparison.
void append_non_blank(std::string& out, std::string_view text)
{
    for (const char c : text)
    {
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r' && c != '\v' && c != '\f')
        {
            out += c;
        }
    }
}

void append_comments(std::string& out, const std::vector<Comment>& comments)
{
    for (const Comment& comment : comments)
    {
        append_non_blank(out, comment.text);
    }
}

// Walks the haystack once and takes the first match for each needle character, which is enough to
// decide the question. "ac" is found in "abc", "ca" is not, and an empty needle always is.
bool is_subsequence(std::string_view needle, std::string_view haystack)
{
    std::size_t at = 0;
    for (const char c : haystack)
    {
        if (at < needle.size() && needle[at] == c)
        {
            ++at;
        }
    }
    return at == needle.size();
}

// Every token of every corpus file printed with the token rules, line by line as in the source: the run
// finishes, and the text of every comment comes out in order.
TEST(TokenRulesCorpus, TokenRulesKeepEveryComment)
{
    auto format = std::make_shared<const vorlen_lib::config::Format>();
    std::size_t files = 0;
    for (const auto& [path, source] : tarnwick_testing::required_corpus())
    {
        SCOPED_TRACE(path.string());
        const auto tokens = ostrel::lexer::tokenize(source, ostrel::Dialect::Extended);
        if (!tokens)
        {
            continue;
        }
        ++files;
        // Optional because a rule gives back a Writer only when it succeeds.
        std::optional<Writer> w = Writer(format, source);
        std::string comments;
        bool line_break = false;
        for (const auto& item : *tokens)
        {
            const auto& token = item.token;
            // The order matters: comments on the lines before the token, then its own, then those
            // on the line end after it. Another order would fail the check although nothing was
            // lost.
            for (const auto& line : token.before_lines())
            {
                append_comments(comments, line.comments);
            }
            append_comments(comments, token.comments());
            if (token.new_line())
            {
                append_comments(comments, token.new_line()->comments);
            }
            // A new line is opened when the previous token ended its line or when lines precede
            // this one. Otherwise a blank keeps neighbouring tokens apart.
            if (line_break || !token.before_lines().empty())
            {
                ASSERT_TRUE(w->empty_line());
            }
            else
            {
                w->write_space();
            }
            // The Writer is moved into the rule and replaced by the result, so it must be checked
            // before the next round uses it.
            w = vorlen_lib::token::token(token)(std::move(*w));
            ASSERT_TRUE(w);
            // Carried over to the next token, which opens the line.
            line_break = token.new_line() != nullptr;
        }
        std::string output;
        append_non_blank(output, w->text());
        // Only a subsequence is asked for, since the text of the tokens stands between the
        // comments.
        EXPECT_TRUE(is_subsequence(comments, output));
    }
    EXPECT_GT(files, 0U);
}

} // namespace
