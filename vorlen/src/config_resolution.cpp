#include "vorlen/config_resolution.hpp"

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

template <typename T> void override_with(std::optional<T>& setting, const std::optional<T>& option)
{
    if (option)
    {
        setting = option;
    }
}

void override_with_args(FileConfig& settings, const arguments::Args& args)
{
    override_with(settings.column_limit, args.column_limit);
    override_with(settings.indent_style, args.indent_style);
    override_with(settings.indent_width, args.indent_width);
    override_with(settings.spaces_in_expr_brackets, args.spaces_in_expr_brackets);
    override_with(settings.array_spaces, args.array_spaces);
    override_with(settings.array_multiline_commas, args.array_multiline_commas);
    override_with(settings.array_multiline_trailing_commas, args.array_multiline_trailing_commas);
    override_with(settings.array_singleline_trailing_commas, args.array_singleline_trailing_commas);
}

} // namespace

std::expected<vorlen_lib::config::Format, std::string> resolve_format(
    const arguments::Args& args, const std::optional<std::filesystem::path>& current_dir
)
{
    std::optional<std::filesystem::path> file;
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
        std::expected<FileConfig, ConfigError> read = FileConfig::read(*file);
        if (read)
        {
            settings = std::move(*read);
        }
        else if (!(searched && is_missing(read.error())))
        {
            return std::unexpected(vorlen_lib::config::to_string(read.error()));
        }
    }

    override_with_args(settings, args);
    std::expected<vorlen_lib::config::Format, ConfigError> format =
        settings.apply(vorlen_lib::config::Format::default_());
    if (!format)
    {
        return std::unexpected("error: " + vorlen_lib::config::to_string(format.error()));
    }
    return *format;
}

} // namespace vorlen::config_resolution
