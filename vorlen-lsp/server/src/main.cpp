/*
 * Serves the language server over standard input and output, and exits with 1 if serving fails.
 */
#include "tarnwick_lsp/protocol/server.hpp"
#include "tarnwick_lsp/server/service.hpp"

#include <cstdio>

int main()
{
    auto served = tarnwick_lsp::protocol::serve_stdio(tarnwick_lsp::service_factory());
    if (!served)
    {
        std::fprintf(stderr, "Failed building the Runtime: %s\n", served.error().c_str());
        return 1;
    }
    return 0;
}
