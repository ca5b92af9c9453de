/*
 * Hands the command line, the standard streams, the library's formatter and a worker count to the
 * program's run, whose result becomes the exit status.
 */
#include "vorlen/pool.hpp"
#include "vorlen/program.hpp"
#include "vorlen_lib/format.hpp"

#include <csignal>
#include <expected>
#include <span>
#include <string>
#include <utility>

int main(int argc, char** argv)
{
    // A closed output pipe shows up as a failed write, which ends the run with status 1.
    std::signal(SIGPIPE, SIG_IGN);
    const vorlen::run::Formatter formatter = [](std::string_view source, const vorlen_lib::config::Format& format
                                             ) -> std::expected<std::string, std::string>
    {
        // A library error leaves here as plain text, so the run itself handles only strings.
        auto formatted = vorlen_lib::format_source(source, format);
        if (!formatted)
        {
            return std::unexpected(vorlen_lib::to_string(formatted.error()));
        }
        // Without the move, `*formatted` would be copied whole, as it is an lvalue.
        return std::move(*formatted);
    };
    return vorlen::program::run(
        std::span<const char* const>(argv, static_cast<std::size_t>(argc)),
        vorlen::program::standard_streams(),
        formatter,
        vorlen::pool::default_workers()
    );
}
