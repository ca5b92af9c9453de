#pragma once

#include "vorlen_lib/config.hpp"

#include <cstddef>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace vorlen::arguments
{

inline constexpr std::string_view program_name = "tarnwick";
inline constexpr std::string_view program_version = "1.2.1";

// The status of every usage error.
inline constexpr int usage_error_status = 2;

// The parsed command line. An absent optional is distinct from false: it falls through to the configuration file.
struct Args
{
    bool inplace = false;
    bool check = false;
    bool diff = false;
    bool recursive = false;
    bool quiet = false;
    bool verbose = false;
    // The formatting options given, as a configuration file gives them.
    vorlen_lib::config::FileConfig settings;
    std::optional<std::string> config;
    std::optional<std::string> stdin_filename;
    std::vector<std::string> files;

    friend bool operator==(const Args&, const Args&) = default;
};

enum class Stream
{
    Out,
    Err,
};

// The end of the process instead of a run: help, version or a usage error, with what to print where.
struct Stop
{
    std::string text;
    Stream stream = Stream::Out;
    int status = 0;
};

// Which of the parser's streams are terminals and so get styled output.
struct Styling
{
    bool out = false;
    bool err = false;
};

// Parses the process arguments (the first being the program path).
std::expected<Args, Stop> parse(std::span<const char* const> argv, Styling styling);

} // namespace vorlen::arguments
