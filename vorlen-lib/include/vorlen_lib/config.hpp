#pragma once

#include <array>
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

// The largest indent width the space style builds an indent from.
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
#define VORLEN_OPTION(key, type, value_name, help, expected) std::optional<type> key;
#define VORLEN_INDENT_OPTION VORLEN_OPTION
#include "vorlen_lib/options.def"
#undef VORLEN_INDENT_OPTION
#undef VORLEN_OPTION

    // Reads and checks one file. `over_file` holds the settings that will be laid over the file's: an indent width
    // above `max_indent_width` is refused only where it builds the indent of the space style.
    static std::expected<FileConfig, ConfigError> read(
        const std::filesystem::path& path, const FileConfig& over_file = {}
    );

    // Checks the text of a file; `path` only names it in errors.
    static std::expected<FileConfig, ConfigError> parse(
        std::string_view text, const std::filesystem::path& path, const FileConfig& over_file = {}
    );

    // Lays these settings over `format`.
    std::expected<Format, ConfigError> apply(Format format) const;

    friend bool operator==(const FileConfig&, const FileConfig&) = default;
};

// Marks the settings that replace no single option of `Format`: the indent style and width build the indent together.
struct BuildsIndent
{
};

// Where an option is kept: its setting, and the option of `Format` the setting replaces. A row names both by its key,
// so a row whose key names no option of `Format` does not compile.
template <class T> struct Field
{
    constexpr Field(std::optional<T> FileConfig::*setting_, T Format::*option_)
        : setting(setting_)
        , option(option_)
    {
    }

    constexpr Field(std::optional<T> FileConfig::*setting_, BuildsIndent)
        : setting(setting_)
    {
    }

    std::optional<T> FileConfig::*setting;
    // Null only for the settings that build the indent.
    T Format::*option = nullptr;
};

namespace detail
{

constexpr std::size_t decimal_digits(std::size_t value)
{
    std::size_t digits = 1;
    for (; value >= 10; value /= 10)
    {
        ++digits;
    }
    return digits;
}

// What the indent width accepts, "an indent width from 0 to {Bound}", built at compile time from the bound it is
// checked against.
template <std::size_t Bound> struct IndentWidthRange
{
    static constexpr std::string_view prefix = "an indent width from 0 to ";
    std::array<char, prefix.size() + decimal_digits(Bound)> chars{};

    constexpr IndentWidthRange()
    {
        std::size_t at = 0;
        for (const char c : prefix)
        {
            chars[at++] = c;
        }
        std::size_t rest = Bound;
        for (std::size_t end = chars.size(); end > at; rest /= 10)
        {
            chars[--end] = static_cast<char>('0' + rest % 10);
        }
    }

    constexpr std::string_view text() const
    {
        return {chars.data(), chars.size()};
    }
};

inline constexpr IndentWidthRange<max_indent_width> indent_width_range{};

} // namespace detail

// One formatting option, as the configuration file, the command line and its help know it.
struct Option
{
    // The configuration key; the command-line flag is "--" and the key with hyphens for underscores.
    std::string_view key;
    // The value's name in the command line's help.
    std::string_view value_name;
    std::string_view help;
    // What the key accepts, in the configuration file's type and value errors.
    std::string_view expected;
    std::variant<Field<std::size_t>, Field<std::string>, Field<bool>> field;
};

// Every formatting option, one per row of options.def. A new option is its field in `Format`, its row and the layout
// rule that reads it.
inline constexpr Option options[] = {
#define VORLEN_OPTION(key, type, value_name, help, expected)                                                           \
    {#key, value_name, help, expected, Field<type>{&FileConfig::key, &Format::key}},
#define VORLEN_INDENT_OPTION(key, type, value_name, help, expected)                                                    \
    {#key, value_name, help, expected, Field<type>{&FileConfig::key, BuildsIndent{}}},
#include "vorlen_lib/options.def"
#undef VORLEN_INDENT_OPTION
#undef VORLEN_OPTION
};

// Whether `style` builds its indent of blanks: any style beginning with "space".
bool is_space_style(std::string_view style);

// Whether the indent of `style` can be built from `width`: the space style only up to `max_indent_width`.
bool fits_indent(std::string_view style, std::size_t width);

// The nearest configuration file at or above `dir`, judged by the path's text alone: the first candidate that exists
// (links followed) and is no directory. One that is no regular file is taken, and refused when it is read.
std::optional<std::filesystem::path> find(const std::filesystem::path& dir);

// The options that hold for files in `dir`: the nearest configuration file over the defaults.
std::expected<Format, ConfigError> discover(const std::filesystem::path& dir);

} // namespace vorlen_lib::config
