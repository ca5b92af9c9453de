#pragma once

#include <cstddef>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <variant>

namespace vorlen_lib::config
{

// The name of the configuration file searched for from a directory upward.
inline constexpr std::string_view file_name = ".tarnwick.toml";

// The largest indent width a configuration file may give.
inline constexpr std::size_t max_indent_width = 1024;

// What reading or applying a configuration can fail with; renders its own message with to_string.
struct ConfigError
{
    // The file could not be read (missing, unreadable, not UTF-8).
    struct Io
    {
        std::filesystem::path path;
        std::string message;
        // The failure's kind, so a caller can tell a missing file from an unreadable one.
        std::error_code code;
    };

    // The file is not valid TOML or holds a key, type or value the options do not accept.
    struct Parse
    {
        std::filesystem::path path;
        std::string message;
    };

    struct UnknownIndentStyle
    {
        std::string style;
    };

    std::variant<Io, Parse, UnknownIndentStyle> kind;
};

// "{path}: {message}", "{path}: invalid config: {message}" or the unknown indent style message.
std::string to_string(const ConfigError& error);

// The resolved formatting options, a plain value copied freely.
struct Format
{
    std::string indent = "\t";
    std::size_t column_limit = 160;
    std::size_t indent_width = 4;
    bool spaces_in_expr_brackets = true;
    bool array_spaces = true;
    bool array_multiline_commas = true;
    bool array_multiline_trailing_commas = false;
    bool array_singleline_trailing_commas = false;

    // The built-in options.
    static Format default_();

    // "tab" builds a tab indent, any style beginning with "space" builds `width` blanks; anything else is refused
    // and leaves the record unchanged.
    std::expected<void, ConfigError> set_indent(std::string_view style, std::size_t width);

    // "tab" when the indent begins with a tab, otherwise "space".
    std::string_view indent_style() const;

    friend bool operator==(const Format&, const Format&) = default;
};

// The settings of one configuration file; an absent key leaves its option as it was.
struct FileConfig
{
    std::optional<std::size_t> column_limit;
    std::optional<std::string> indent_style;
    std::optional<std::size_t> indent_width;
    std::optional<bool> spaces_in_expr_brackets;
    std::optional<bool> array_spaces;
    std::optional<bool> array_multiline_commas;
    std::optional<bool> array_multiline_trailing_commas;
    std::optional<bool> array_singleline_trailing_commas;

    // Reads and checks one file.
    static std::expected<FileConfig, ConfigError> read(const std::filesystem::path& path);

    // Checks the text of a file; `path` only names it in errors.
    static std::expected<FileConfig, ConfigError> parse(std::string_view text, const std::filesystem::path& path);

    // Lays these settings over `format`.
    std::expected<Format, ConfigError> apply(Format format) const;

    friend bool operator==(const FileConfig&, const FileConfig&) = default;
};

// The nearest configuration file at or above `dir`, judged by the path's text alone.
std::optional<std::filesystem::path> find(const std::filesystem::path& dir);

// The options that hold for files in `dir`: the nearest configuration file over the defaults.
std::expected<Format, ConfigError> discover(const std::filesystem::path& dir);

} // namespace vorlen_lib::config
