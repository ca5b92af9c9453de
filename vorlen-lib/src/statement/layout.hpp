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

} // namespace vorlen_lib::statement
