#include "ostrel/ast/ast.hpp"
#include "ostrel/lexer/lexer.hpp"
#include "ostrel/parser/error_report.hpp"
#include "ostrel/parser/parse.hpp"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

namespace
{

namespace fs = std::filesystem;
namespace parser = ostrel::parser;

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

// Every script parses as a whole program, and statement by statement without a recovery; a file that does not
// would show its report here.
TEST(ParserCorpus, EveryFileParses)
{
    ASSERT_TRUE(fs::is_directory(TARNWICK_CORPUS_DIR)) << "corpus folder missing: " << TARNWICK_CORPUS_DIR;
    const auto files = corpus_files();
    ASSERT_FALSE(files.empty());
    std::size_t parsed = 0;
    for (const fs::path& path : files)
    {
        SCOPED_TRACE(path.string());
        const std::string source = read_file(path);
        const auto tokens = ostrel::lexer::tokenize(source, ostrel::Dialect::Extended);
        ASSERT_TRUE(tokens.has_value());

        const auto program = parser::parse(*tokens, ostrel::Dialect::Extended);
        if (!program)
        {
            const auto report = parser::error::render_report_with_styling(
                {program.error(), source, *tokens, "Parse error"}, ostrel::annotation::Styling::Plain
            );
            EXPECT_TRUE(report.starts_with("error: ")) << report;
            ADD_FAILURE() << report;
            continue;
        }
        ++parsed;

        const auto partial = parser::parse_partial(*tokens, ostrel::Dialect::Extended);
        EXPECT_TRUE(partial.recoveries.empty());
        EXPECT_EQ(partial.statements.size(), program->statements.size());
    }
    EXPECT_EQ(parsed, files.size());
}

} // namespace
