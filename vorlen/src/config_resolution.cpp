/*
 * Works out the format settings for a run from three layers: the built-in defaults, an optional
 * config file, and the command line, which wins over both. The file is either named on the command
 * line or searched for from the current directory, and having neither is fine. Failures come back
 * as message text instead of being thrown.
 */
#include "vorlen/config_resolution.hpp"

#include <fmt/format.h>
#include <system_error>
#include <variant>

namespace vorlen::config_resolution
{

namespace
{

using vorlen_lib::config::ConfigError;
using vorlen_lib::config::FileConfig;

// A file found by the search that is gone before it is read counts as no file.
bool is_missing(const ConfigError& error)
{
    const auto* io = std::get_if<ConfigError::Io>(&error.kind);
    return io != nullptr && io->code == std::errc::no_such_file_or_directory;
}

// The command line's settings laid over the file's.
void override_with(FileConfig& settings, const FileConfig& given)
{
    // Walks the library's option table, so an option takes part in the overlay only if it is
    // listed there. The visit is needed because options differ in value type. One that was not
    // given leaves the file's value alone.
    for (const vorlen_lib::config::Option& option : vorlen_lib::config::options)
    {
        std::visit(
            [&](const auto& field)
            {
                if (given.*field.setting)
                {
                    settings.*field.setting = given.*field.setting;
                }
            },
            option.field
        );
    }
}

// The style the indent is built with once the settings are laid over the defaults.
std::string_view style_in_effect(const FileConfig& settings)
{
    return settings.indent_style ? std::string_view(*settings.indent_style)
                                 : vorlen_lib::config::Format::default_().indent_style();
}

} // namespace

std::expected<vorlen_lib::config::Format, std::string> resolve_format(
    const arguments::Args& args, const std::optional<std::filesystem::path>& current_dir
)
{
    std::optional<std::filesystem::path> file;
    // Remembered because a missing file is forgiven only when the search found it; a path given
    // explicitly must exist.
    const bool searched = !args.config;
    if (args.config)
    {
        file = std::filesystem::path(*args.config);
    }
    else if (current_dir)
    {
        file = vorlen_lib::config::find(*current_dir);
    }

    FileConfig settings;
    if (file)
    {
        std::expected<FileConfig, ConfigError> read = FileConfig::read(*file, args.settings);
        if (read)
        {
            settings = std::move(*read);
        }
        else if (!(searched && is_missing(read.error())))
        {
            return std::unexpected(vorlen_lib::config::to_string(read.error()));
        }
    }

    override_with(settings, args.settings);
    const std::optional<std::size_t>& width = args.settings.indent_width;
    // Must run after the overlay: whether a width fits depends on the indent style, which may come
    // from the command line, the file or the defaults. Only a width given on the command line is
    // checked here, so the message can name that flag.
    if (width && !vorlen_lib::config::fits_indent(style_in_effect(settings), *width))
    {
        return std::unexpected(fmt::format(
            "error: --indent-width: invalid value '{}': expected at most {}",
            *width,
            vorlen_lib::config::max_indent_width
        ));
    }
    std::expected<vorlen_lib::config::Format, ConfigError> format =
        settings.apply(vorlen_lib::config::Format::default_());
    if (!format)
    {
        return std::unexpected("error: " + vorlen_lib::config::to_string(format.error()));
    }
    return *format;
}

} // namespace vorlen::config_resolution
