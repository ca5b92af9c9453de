/*
 * Prints an array literal either on one line or with one element per line. The public functions
 * only pair a layout function with the array's address; printing happens when such a rule is
 * called with a writer, which passes by value from step to step and comes back empty when a layout
 * fails. The general rule offers the one-line layout first and the multi-line one second. Both
 * share the code that prints an element with its comma kept or dropped, and both keep a comma
 * before a closing ellipsis.
 */
#include "vorlen_lib/array.hpp"

#include "vorlen_lib/expression.hpp"
#include "vorlen_lib/expression/edges.hpp"
#include "vorlen_lib/expression/layout.hpp"

namespace vorlen_lib::array
{

namespace
{

using combinators::base::alt;
using combinators::base::pair;
using combinators::writer::empty_line;
using combinators::writer::indented;
using expression::expression;
using expression::layout::CommaOrText;
using ostrel::token::TerminalToken;
using ostrel::token::Token;
using writer::Writer;

using Result = std::optional<Writer>;

// On the next line, an element starting with one of these would continue the element before it (a call, an
// index, a subtraction, a comparison), so the comma between them must stay. A `--` on a new line is never a postfix.
bool continues_previous(const ostrel::ast::expression::Expression& next)
{
    // Only the first token matters: with the comma dropped, `a` followed by a line `-b` would read
    // as `a - b`. `--` is taken out of the minus test, so it does not force a comma.
    const Token& first = expression::edges::first_token(next);
    return ostrel::token::is_terminal(first, TerminalToken::OpenBracket) ||
           ostrel::token::is_terminal(first, TerminalToken::OpenSquare) ||
           ostrel::token::is_terminal(first, TerminalToken::Less) ||
           (expression::edges::starts_with_minus(first) && !ostrel::token::is_terminal(first, TerminalToken::Decrement)
           );
}

// An element with its comma, printed or dropped. `before_another`: laid out one per line, another element follows.
auto element(const ostrel::ast::table::ArrayValue& item, bool print_comma, bool before_another)
{
    // The rule refers to `item`, so the array node must outlive it; the two flags are copied.
    return [&item, print_comma, before_another](Writer w) -> Result
    {
        if (print_comma && before_another)
        {
            return expression::layout::entry_before_another(
                expression(*item.value), expression::edges::last_token(*item.value), item.comma_token
            )(std::move(w));
        }
        if (print_comma)
        {
            return combinators::base::pair(expression(*item.value), CommaOrText{item.comma_token})(std::move(w));
        }
        // The element's last token goes along with the dropped comma, so that comments attached to
        // the comma can still be printed after that token.
        return expression::layout::then_dropped(
            expression(*item.value), expression::edges::last_token(*item.value), item.comma_token, before_another
        )(std::move(w));
    };
}

Result run_array(Writer w, const ArrayExpression& array)
{
    // An array holding just an ellipsis is not empty and goes on to the two layouts. A truly empty
    // one prints as its two brackets, whatever `array_spaces` says.
    if (array.values.empty() && array.ellipsis_token == nullptr)
    {
        return pair(token::token(*array.open_token), token::token(*array.close_token))(std::move(w));
    }
    return alt(array_expression_single_line(array), array_expression_multi_line(array))(std::move(w));
}

Result run_array_elements_single_line(Writer w, const ArrayExpression& array)
{
    // Fetched before `w` is moved from, since a moved-from writer holds no store to read the
    // format from.
    const config::Format& format = w.format();
    // An ellipsis needs a comma before it, so it forces one after the last element even when
    // trailing commas are switched off.
    const bool trailing = array.ellipsis_token != nullptr || format.array_singleline_trailing_commas;
    Result out = std::move(w);
    if (format.array_spaces)
    {
        out->write_space();
    }
    // A failed element leaves `out` empty, which ends the loop; each later step tests `out` again
    // before using it.
    for (std::size_t i = 0; i < array.values.size() && out; ++i)
    {
        const ostrel::ast::table::ArrayValue& item = array.values[i];
        const bool last = i + 1 == array.values.size();
        // For `[a, b]` without trailing commas, `a` gets its comma and a blank, while `b` gets
        // neither. `before_another` stays false even for `a`, because it concerns the layout with
        // one element per line.
        out = element(item, !last || trailing, false)(std::move(*out));
        if (out && !last)
        {
            out->write_space();
        }
    }
    if (out && array.ellipsis_token != nullptr)
    {
        out->write_space();
        out = token::token(*array.ellipsis_token)(std::move(*out));
    }
    if (out && format.array_spaces)
    {
        // After an ellipsis or the last element this adds the inner blank.
        out->write_space();
    }
    return out;
}

Result run_array_single_line(Writer w, const ArrayExpression& array)
{
    const ArrayExpression& node = array;
    return expression::layout::bracketed_single_line(
        pair(
            token::token(*array.open_token),
            [&node](Writer at) { return run_array_elements_single_line(std::move(at), node); }
        ),
        *array.close_token
    )(std::move(w));
}

Result run_array_elements_multi_line(Writer w, const ArrayExpression& array)
{
    const config::Format& format = w.format();
    // Asking for trailing commas also turns on the commas between elements; a comma after the last
    // element alone is not a possible result.
    const bool between = format.array_multiline_commas || format.array_multiline_trailing_commas;
    const bool after_last = array.ellipsis_token != nullptr || format.array_multiline_trailing_commas;
    Result out = std::move(w);
    for (std::size_t i = 0; i < array.values.size(); ++i)
    {
        const ostrel::ast::table::ArrayValue& item = array.values[i];
        const bool last = i + 1 == array.values.size();
        // The next element is read only when there is one, as `last` is tested first. With both
        // comma settings off, `[a, -b, c]` keeps the comma after `a` because of the minus, and
        // drops those after `b` and `c`.
        const bool print = last ? after_last : between || continues_previous(*array.values[i + 1].value);
        // An ellipsis counts as a following entry, so the last element before it is laid out like
        // one in the middle.
        const bool before_another = !last || array.ellipsis_token != nullptr;
        // True just for the final entry with its comma dropped: an ellipsis would have made
        // `print` true.
        if (!print && !before_another)
        {
            out = pair(
                empty_line,
                expression::layout::last_entry_then_dropped(
                    expression(*item.value), expression::edges::last_token(*item.value), item.comma_token
                )
            )(std::move(*out));
        }
        else
        {
            out = pair(empty_line, element(item, print, before_another))(std::move(*out));
        }
        // The next round dereferences `out`, so a failure has to leave here.
        if (!out)
        {
            return std::nullopt;
        }
    }
    if (array.ellipsis_token != nullptr)
    {
        out = pair(empty_line, token::token(*array.ellipsis_token))(std::move(*out));
    }
    return out;
}

Result run_array_multi_line(Writer w, const ArrayExpression& array)
{
    const ArrayExpression& node = array;
    // Only the elements are indented. The second `empty_line` runs after the level is put back,
    // which places the closing bracket at the level of the line that opened the array.
    return combinators::base::tuple(
        token::token(*array.open_token),
        indented([&node](Writer at) { return run_array_elements_multi_line(std::move(at), node); }),
        empty_line,
        token::token(*array.close_token)
    )(std::move(w));
}

} // namespace

// The rule keeps a pointer to `array`, so the node must live until the rule has run.
NodeRule<ArrayExpression> array_expression(const ArrayExpression& array)
{
    return {&run_array, &array};
}

// Unlike the general rule, this one has no second layout: if the array does not fit on the line,
// the caller gets the failure.
NodeRule<ArrayExpression> array_expression_single_line(const ArrayExpression& array)
{
    return {&run_array_single_line, &array};
}

NodeRule<ArrayExpression> array_expression_multi_line(const ArrayExpression& array)
{
    return {&run_array_multi_line, &array};
}

} // namespace vorlen_lib::array
