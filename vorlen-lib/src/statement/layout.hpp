#pragma once

#include "vorlen_lib/combinators/writer.hpp"

namespace vorlen_lib::statement
{

// One blank inside brackets when `spaces_in_expr_brackets` is on.
inline auto bracket_space()
{
    return combinators::writer::format(
        [](const config::Format& format) { return format.spaces_in_expr_brackets; }, combinators::writer::space
    );
}

// The last part of a statement or member. A comment after its last token ends the line, just as the comment of the
// `;` or `,` dropped after it does (which becomes that token's comment when the output is read again), so the
// single-line forms inside may keep it.
template <class F> auto statement_end(F f)
{
    return combinators::writer::allow_trailing(std::move(f));
}

} // namespace vorlen_lib::statement
