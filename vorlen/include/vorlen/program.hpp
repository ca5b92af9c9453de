#pragma once

#include "vorlen/run.hpp"

#include <cstddef>
#include <span>

namespace vorlen::program
{

// The process's standard streams; output and errors are styled only on a terminal and without NO_COLOR set.
run::Streams standard_streams();

// The whole program after start-up: parses the arguments (argv[0] being the program path), resolves the options,
// then formats standard input or the files. Returns the exit status.
int run(
    std::span<const char* const> argv, const run::Streams& streams, const run::Formatter& formatter, std::size_t workers
);

} // namespace vorlen::program
