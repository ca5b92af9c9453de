#pragma once

// A canonical text of a syntax tree for comparing the trees of a text and of its formatted output: layout, the `;`
// after statements and class members, lone `;` statements, optional commas (call arguments, table slots, array
// values, struct properties) and doubled parentheses are left out; literals are written by value and base.

#include "ostrel/ast/program.hpp"

#include <string>
#include <string_view>

namespace vorlen_lib::test_support
{

// The canonical text of a program's tree.
std::string tree_dump(const ostrel::ast::Program& program);

// The tree of a text as its canonical text, or the lexer or parse error message prefixed by "error: ".
std::string tree_dump_of(std::string_view text);

// Every word of every comment in order, each tagged with its comment's kind: line comments may be re-flowed, block
// comments lose trailing blanks, but no word may appear, vanish or move.
std::string comment_words(std::string_view text);

} // namespace vorlen_lib::test_support
