/*
 * Turns a parse context into the words that name it in messages. The lookup is by the enumerator's
 * numeric value, so the table has to keep the order of ContextType.
 */
#include "ostrel/parser/context.hpp"

#include <array>
#include <cstddef>

namespace ostrel::parser::context
{

namespace
{

// A new enumerator needs its text at the same position and the size raised by one. Too many texts
// fail to compile, but too few leave empty views at the end with no error.
constexpr std::array<std::string_view, 49> context_texts = {
    "span",
    "expression",
    "table literal",
    "array literal",
    "vector literal",
    "function literal",
    "lambda literal",
    "class literal",
    "argument list",
    "statement",
    "block statement",
    "`if` statement",
    "`if` statement condition",
    "`while` loop",
    "`while` loop condition",
    "`do while` loop",
    "`do while` loop condition",
    "`switch` statement",
    "`switch` statement condition",
    "`for` loop",
    "`for` loop condition",
    "`foreach` loop",
    "`foreach` loop condition",
    "`try` statement",
    "`try catch` name",
    "`return` statement",
    "`yield` statement",
    "`throw` statement",
    "`thread` statement",
    "`delaythread` statement",
    "`waitthread` statement",
    "`waitthreadsolo` statement",
    "`wait` statement",
    "`global` statement",
    "`class` definition",
    "`enum` definition",
    "`function` definition",
    "`const` definition",
    "variable definition",
    "`struct` definition",
    "type definition",
    "property",
    "constructor",
    "method",
    "parameter list",
    "function environment",
    "function capture list",
    "type",
    "generic type list",
};

} // namespace

std::string_view text(ContextType type)
{
    // The index is not checked, so each enumerator needs an entry: value 0 gives "span" and value
    // 48 "generic type list".
    return context_texts[static_cast<std::size_t>(type)];
}

} // namespace ostrel::parser::context
