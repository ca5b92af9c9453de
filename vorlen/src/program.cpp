/*
 * Takes a run from its arguments to its exit status. Parsing comes first, and help, a version or a
 * usage error ends the run there; then the format is resolved, and only after that is standard
 * input read or the file list built. The first step that fails decides the status. Whether each
 * stream is styled is settled once, in the streams that are passed along.
 */
#include "vorlen/program.hpp"

#include "vorlen/config_resolution.hpp"

#include <cerrno>
#include <cstdlib>
#include <fmt/format.h>
#include <optional>
#include <system_error>
#include <unistd.h>

namespace vorlen::program
{

namespace
{

bool is_styled_terminal(std::FILE* stream)
{
    // An empty NO_COLOR counts as unset: `NO_COLOR=` still leaves a terminal styled, while
    // `NO_COLOR=0` does not.
    const char* no_color = std::getenv("NO_COLOR");
    return ::isatty(::fileno(stream)) == 1 && (no_color == nullptr || *no_color == '\0');
}

// Writes the text of a help, version or usage error and says whether that worked.
bool write_stop(const arguments::Stop& stop, const run::Streams& streams)
{
    std::FILE* stream = stop.stream == arguments::Stream::Out ? streams.out : streams.err;
    // Cleared so that an older error is not reported as the cause; if the failed write sets none,
    // EIO stands in for it.
    errno = 0;
    if (std::fwrite(stop.text.data(), 1, stop.text.size(), stream) == stop.text.size() && std::fflush(stream) == 0)
    {
        return true;
    }
    const std::error_code error(errno != 0 ? errno : EIO, std::system_category());
    if (stop.stream == arguments::Stream::Out && error != std::errc::broken_pipe)
    {
        std::fputs(fmt::format("<stdout>: {}\n", error.message()).c_str(), streams.err);
    }
    return false;
}

// None when the working directory cannot be determined, for example because it was deleted; the
// format is still resolved then.
std::optional<std::filesystem::path> current_dir()
{
    std::error_code error;
    std::filesystem::path dir = std::filesystem::current_path(error);
    if (error)
    {
        return std::nullopt;
    }
    return dir;
}

} // namespace

run::Streams standard_streams()
{
    return {stdin, stdout, stderr, is_styled_terminal(stdout), is_styled_terminal(stderr)};
}

int run(
    std::span<const char* const> argv, const run::Streams& streams, const run::Formatter& formatter, std::size_t workers
)
{
    std::expected<arguments::Args, arguments::Stop> args =
        arguments::parse(argv, {.out = streams.out_styled, .err = streams.err_styled});
    if (!args)
    {
        // Help or version that could not be written is a failure too.
        if (!write_stop(args.error(), streams) && args.error().status == 0)
        {
            return run::failure_status;
        }
        // A usage error keeps its own status even when its text could not be written.
        return args.error().status;
    }

    std::expected<vorlen_lib::config::Format, std::string> format =
        config_resolution::resolve_format(*args, current_dir());
    if (!format)
    {
        std::fputs((format.error() + "\n").c_str(), streams.err);
        return run::failure_status;
    }

    // No file named means standard input is the source, and the worker count plays no part.
    if (args->files.empty())
    {
        return run::run_stdin(*args, *format, formatter, streams);
    }
    return run::run_files(
        *args, *format, file_walk::build_file_list(args->files, args->recursive), formatter, streams, workers
    );
}

} // namespace vorlen::program
