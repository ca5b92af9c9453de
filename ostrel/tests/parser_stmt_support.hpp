#pragma once

// Lexes and parses small sources for the statement parser tests; the text and tokens stay put while a tree uses them.

#include "ostrel/ast/ast.hpp"
#include "ostrel/lexer/lexer.hpp"
#include "ostrel/parser/context.hpp"
#include "ostrel/parser/error.hpp"
#include "ostrel/parser/parse.hpp"
#include "ostrel/parser/statement.hpp"
#include "ostrel/parser/token_list.hpp"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace parser_stmt_support
{

namespace ast = ostrel::ast;
namespace parser = ostrel::parser;

struct Source
{
    std::string text;
    std::vector<ostrel::lexer::TokenItem> tokens;

    parser::token_list::TokenList list() const
    {
        return parser::token_list::make(tokens, ostrel::Dialect::Extended);
    }

    // The source text of a token the tree refers to.
    std::string_view text_of(const ostrel::token::Token* token) const
    {
        return std::string_view(text).substr(token->range().start, token->range().end - token->range().start);
    }
};

inline std::unique_ptr<Source> lex(std::string_view text)
{
    auto source = std::make_unique<Source>(Source{std::string(text), {}});
    auto tokens = ostrel::lexer::tokenize(source->text, ostrel::Dialect::Extended);
    EXPECT_TRUE(tokens.has_value()) << text;
    if (tokens)
    {
        source->tokens = std::move(*tokens);
    }
    return source;
}

// "in this" or "for this" aside, the text the report names the context by; empty without a context.
inline std::string context_text(const parser::error::ParseError& error)
{
    return error.context ? std::string(parser::context::text(error.context->ty)) : std::string();
}

} // namespace parser_stmt_support
