#pragma once

#include "vorlen/arguments.hpp"
#include "vorlen_lib/config.hpp"

#include <expected>
#include <filesystem>
#include <optional>
#include <string>

namespace vorlen::config_resolution
{

// The run's formatting options: the command line over the configuration file over the built-in defaults. The file
// is the one `--config` names, else the nearest ".tarnwick.toml" at or above `current_dir` (none when the current
// directory is unknown). On failure, the message that ends the run with status 1.
std::expected<vorlen_lib::config::Format, std::string> resolve_format(
    const arguments::Args& args, const std::optional<std::filesystem::path>& current_dir
);

} // namespace vorlen::config_resolution
