#include "lexer_test_support.hpp"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iostream>
#include <sstream>

namespace
{

using namespace lexer_test;
namespace fs = std::filesystem;
namespace lexer = ostrel::lexer;
namespace error = ostrel::lexer::error;

std::vector<fs::path> corpus_files()
{
    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(TARNWICK_CORPUS_DIR))
    {
        const auto extension = entry.path().extension();
        if (entry.is_regular_file() && (extension == ".nut" || extension == ".gnut"))
        {
            files.push_back(entry.path());
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

std::string read_file(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

TEST(LexerCorpus, EveryFileTokenizesOrReports)
{
    ASSERT_TRUE(fs::is_directory(TARNWICK_CORPUS_DIR)) << "corpus folder missing: " << TARNWICK_CORPUS_DIR;
    const auto files = corpus_files();
    ASSERT_FALSE(files.empty());
    std::size_t lexed = 0;
    for (const fs::path& path : files)
    {
        SCOPED_TRACE(path.string());
        const std::string source = read_file(path);
        const auto result = lexer::tokenize(source, ostrel::Dialect::Extended);
        const auto partial = lexer::tokenize_partial_with_error_limit(source, ostrel::Dialect::Extended, 100);
        if (result)
        {
            ++lexed;
            expect_round_trip(source, *result);
            EXPECT_TRUE(partial.errors.empty());
            ASSERT_EQ(partial.regions.size(), result->empty() ? 0U : 1U);
            continue;
        }
        const std::string report = error::render_report_with_styling(
            result.error(), source, "Lexer error", ostrel::annotation::Styling::Plain
        );
        EXPECT_TRUE(report.starts_with("error: " + error::message(result.error().ty) + "\n --> Lexer error:"));
        EXPECT_FALSE(partial.errors.empty());
        std::cout << path.lexically_relative(TARNWICK_CORPUS_DIR).string() << ":\n" << report << "\n";
    }
    std::cout << lexed << " of " << files.size() << " corpus files tokenize\n";
}

} // namespace
