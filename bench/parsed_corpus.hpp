#pragma once

#include "ostrel/ast/ast.hpp"
#include "ostrel/parser/source.hpp"
#include "tarnwick_testing/corpus.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace bench
{

// A corpus script tokenized and parsed whole, kept alive so that only the later stages are measured.
struct ParsedScript
{
    const std::string* text = nullptr;
    ostrel::parser::ParsedSource parsed;
    std::vector<const ostrel::ast::statement::Statement*> statements;
    std::vector<const ostrel::token::Token*> token_refs;
};

// Every corpus script that tokenizes and parses, parsed once.
inline const std::vector<ParsedScript>& parsed_corpus()
{
    static const std::vector<ParsedScript> scripts = []
    {
        std::vector<ParsedScript> parsed;
        for (const auto& source : tarnwick_testing::corpus())
        {
            auto read = ostrel::parser::parse_source(source.text, ostrel::Dialect::Extended);
            if (read)
            {
                parsed.push_back({&source.text, std::move(*read), {}, {}});
            }
        }
        // The tree and the tokens point into vectors that no longer move.
        for (auto& script : parsed)
        {
            for (const auto& statement : script.parsed.program.statements)
            {
                script.statements.push_back(&statement);
            }
            for (const auto& item : script.parsed.tokens)
            {
                script.token_refs.push_back(&item.token);
            }
        }
        return parsed;
    }();
    return scripts;
}

// The bytes of the parsed scripts.
inline std::int64_t parsed_corpus_bytes()
{
    std::int64_t bytes = 0;
    for (const ParsedScript& script : parsed_corpus())
    {
        bytes += static_cast<std::int64_t>(script.text->size());
    }
    return bytes;
}

} // namespace bench
