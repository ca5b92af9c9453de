/*
 * Prints a message to standard error and aborts; it never returns.
 */
#include "tarnwick_lsp/text_offset.hpp"

#include <cstdio>
#include <cstdlib>

namespace tarnwick_lsp
{

void offset_beyond_32_bits()
{
    std::fputs("text offset beyond 32 bits\n", stderr);
    std::abort();
}

} // namespace tarnwick_lsp
