/*
 * Turns TOML configuration text into Format settings and reports each failure it handles as a
 * ConfigError value. A file is read whole, checked to be UTF-8 and parsed into a table; each key
 * is then looked up in the options table, whose field variant picks both the reader for the value
 * and the member that stores it. The resulting FileConfig holds optional settings, which apply
 * lays over a Format, so that an unset key leaves the earlier value alone. discover chains the
 * steps: find, read, then apply over the defaults.
 */
#include "vorlen_lib/config.hpp"

#include "regular_file/read.hpp"
#include "vorlen_lib/unicode.hpp"

#include <cstdint>
#include <fmt/format.h>
#include <toml++/toml.h>

namespace vorlen_lib::config
{

namespace
{

// The style in double quotes with quotes, backslashes and control characters escaped.
std::string debug_quoted(std::string_view text)
{
    std::string out = "\"";
    for (std::size_t offset = 0; offset < text.size();)
    {
        const unicode::Character character = unicode::decode(text, offset);
        const std::string_view bytes = text.substr(offset, character.length);
        // Advancing before the branches keeps the `continue` below from decoding the same bytes
        // again.
        offset += character.length;
        if (!character.valid)
        {
            // These bytes are U+FFFD in UTF-8, so the message stays valid text even when the input
            // is not.
            out += "\xEF\xBF\xBD";
            continue;
        }
        switch (character.code_point)
        {
        case U'"':
            out += "\\\"";
            break;
        case U'\\':
            out += "\\\\";
            break;
        case U'\n':
            out += "\\n";
            break;
        case U'\r':
            out += "\\r";
            break;
        case U'\t':
            out += "\\t";
            break;
        case U'\0':
            out += "\\0";
            break;
        default:
            if (character.code_point < 0x20 || (character.code_point >= 0x7F && character.code_point < 0xA0))
            {
                out += fmt::format("\\u{{{:x}}}", static_cast<std::uint32_t>(character.code_point));
            }
            else
            {
                out += bytes;
            }
        }
    }
    out += '"';
    return out;
}

std::string located(std::string_view message, const toml::source_region& source)
{
    return fmt::format("{} at line {}, column {}", message, source.begin.line, source.begin.column);
}

// What a value is, in the words of the type and value errors.
std::string describe(const toml::node& node)
{
    switch (node.type())
    {
    case toml::node_type::none:
        return "nothing";
    case toml::node_type::table:
        return "map";
    case toml::node_type::array:
        return "sequence";
    case toml::node_type::string:
        // The switch has already settled the node's type, so the cast to that type cannot give
        // null here or in the cases below.
        return fmt::format("string {}", debug_quoted(node.as_string()->get()));
    case toml::node_type::integer:
        return fmt::format("integer `{}`", node.as_integer()->get());
    case toml::node_type::floating_point:
        return fmt::format("floating point `{}`", node.as_floating_point()->get());
    case toml::node_type::boolean:
        return fmt::format("boolean `{}`", node.as_boolean()->get());
    case toml::node_type::date:
    case toml::node_type::time:
    case toml::node_type::date_time:
        return "a date-time";
    }
    return "a value";
}

std::string invalid_type(const toml::node& node, std::string_view expected)
{
    return located(fmt::format("invalid type: {}, expected {}", describe(node), expected), node.source());
}

// For a value of the right type but outside the accepted range: -1 gives "invalid value: integer
// `-1`, expected ..." followed by its position.
std::string invalid_value(const toml::node& node, std::string_view expected)
{
    return located(fmt::format("invalid value: {}, expected {}", describe(node), expected), node.source());
}

// The value of a key of the option's type; `expected` says what the key accepts.
std::expected<std::size_t, std::string> read_value(
    const toml::node& node, const Field<std::size_t>&, std::string_view expected
)
{
    const auto* integer = node.as_integer();
    if (integer == nullptr)
    {
        return std::unexpected(invalid_type(node, expected));
    }
    // TOML integers are signed, and casting a negative one would wrap to a huge size. Zero passes.
    if (integer->get() < 0)
    {
        return std::unexpected(invalid_value(node, expected));
    }
    return static_cast<std::size_t>(integer->get());
}

// The unnamed Field parameter is not read; its type alone selects the overload when read_key
// visits the option's variant.
std::expected<std::string, std::string> read_value(
    const toml::node& node, const Field<std::string>&, std::string_view expected
)
{
    const auto* text = node.as_string();
    if (text == nullptr)
    {
        return std::unexpected(invalid_type(node, expected));
    }
    return text->get();
}

std::expected<bool, std::string> read_value(const toml::node& node, const Field<bool>&, std::string_view expected)
{
    const auto* boolean = node.as_boolean();
    if (boolean == nullptr)
    {
        return std::unexpected(invalid_type(node, expected));
    }
    return boolean->get();
}

// Builds the list of accepted keys from the options table, so the message follows the table when
// an option is added.
std::string unknown_field(const toml::key& key)
{
    std::string expected = "one of ";
    for (const Option& option : options)
    {
        // Comparing addresses recognises the first option, which takes no comma before it: "one of
        // `a`, `b`".
        expected += fmt::format("{}`{}`", &option == options ? "" : ", ", option.key);
    }
    return located(fmt::format("unknown field `{}`, expected {}", key.str(), expected), key.source());
}

// The result points into the options table itself and is null for an unknown key; keys match
// exactly, including case.
const Option* find_option(std::string_view key)
{
    for (const Option& option : options)
    {
        if (option.key == key)
        {
            return &option;
        }
    }
    return nullptr;
}

std::expected<void, std::string> read_key(FileConfig& config, const toml::key& key, const toml::node& node)
{
    const Option* option = find_option(key.str());
    if (option == nullptr)
    {
        return std::unexpected(unknown_field(key));
    }
    // The lambda is instantiated once per field type, so read_value returns the very type that the
    // member behind field.setting takes. On an error the setting stays unset.
    return std::visit(
        [&](const auto& field) -> std::expected<void, std::string>
        {
            auto value = read_value(node, field, option->expected);
            if (!value)
            {
                return std::unexpected(value.error());
            }
            config.*field.setting = std::move(*value);
            return {};
        },
        option->field
    );
}

ConfigError io_error(const std::filesystem::path& path, std::error_code code, std::string message)
{
    return ConfigError{ConfigError::Io{path, std::move(message), code}};
}

// A configuration file beyond this size is refused rather than read: a real one holds a few lines.
constexpr std::size_t max_file_bytes = std::size_t{1} << 20;

ConfigError read_error(const std::filesystem::path& path, const regular_file::ReadError& error)
{
    switch (error.kind)
    {
    case regular_file::ReadError::Kind::System:
        return io_error(path, error.system, error.system.message());
    case regular_file::ReadError::Kind::Directory:
    {
        // The code is made here from errc, so that this case has both a code and a message, as a
        // system error has.
        const std::error_code code = std::make_error_code(std::errc::is_a_directory);
        return io_error(path, code, code.message());
    }
    case regular_file::ReadError::Kind::NotRegularFile:
        return io_error(path, std::make_error_code(std::errc::invalid_argument), "is not a regular file");
    case regular_file::ReadError::Kind::TooLarge:
        return io_error(path, std::make_error_code(std::errc::file_too_large), "too large for a configuration file");
    }
    return io_error(path, error.system, error.system.message());
}

std::expected<std::string, ConfigError> read_text(const std::filesystem::path& path)
{
    // The limit is 1048576 bytes; anything above it comes back as the TooLarge kind.
    std::expected<regular_file::Contents, regular_file::ReadError> read = regular_file::read(path, max_file_bytes);
    if (!read)
    {
        return std::unexpected(read_error(path, read.error()));
    }
    std::string text = std::move(read->text);
    // Checking before the parser runs makes bad bytes an Io error instead of a Parse error. Text
    // handed straight to FileConfig::parse does not pass this check.
    if (!unicode::is_valid_utf8(text))
    {
        return std::unexpected(
            io_error(path, std::make_error_code(std::errc::illegal_byte_sequence), "stream did not contain valid UTF-8")
        );
    }
    return text;
}

} // namespace

// std::visit needs an overload for each alternative, so a new kind of ConfigError does not compile
// until Render can print it. An unknown indent style has no path to show, as it may not come from
// a file.
std::string to_string(const ConfigError& error)
{
    struct Render
    {
        std::string operator()(const ConfigError::Io& io) const
        {
            return fmt::format("{}: {}", io.path.string(), io.message);
        }

        std::string operator()(const ConfigError::Parse& parse) const
        {
            return fmt::format("{}: invalid config: {}", parse.path.string(), parse.message);
        }

        std::string operator()(const ConfigError::UnknownIndentStyle& unknown) const
        {
            return fmt::format("unknown indent_style {} (expected \"tab\" or \"space\")", debug_quoted(unknown.style));
        }
    };

    return std::visit(Render{}, error.kind);
}

Format Format::default_()
{
    return Format{};
}

// Changes both indent and indent_width or, for an unknown style, neither. "space" with width 4
// gives four spaces and with width 0 an empty indent, while "tab" gives one tab whatever the
// width.
std::expected<void, ConfigError> Format::set_indent(std::string_view style, std::size_t width)
{
    if (style == "tab")
    {
        indent.assign(1, '\t');
    }
    else if (is_space_style(style))
    {
        indent = std::string(width, ' ');
    }
    else
    {
        return std::unexpected(ConfigError{ConfigError::UnknownIndentStyle{std::string(style)}});
    }
    // The width is stored for tabs too, where it does not shape the indent; apply falls back on it
    // when a file sets only the style.
    indent_width = width;
    return {};
}

std::string_view Format::indent_style() const
{
    // The style is derived from the indent and not stored. An empty indent, from the space style
    // with width 0, therefore still reads as "space".
    return indent.starts_with('\t') ? "tab" : "space";
}

bool is_space_style(std::string_view style)
{
    // A prefix test, so "spaces" counts as well, while "Space" does not.
    return style.starts_with("space");
}

bool fits_indent(std::string_view style, std::size_t width)
{
    // The limit binds only where the width decides how many spaces are built; max_indent_width
    // itself is still allowed.
    return !is_space_style(style) || width <= max_indent_width;
}

std::expected<FileConfig, ConfigError> FileConfig::read(const std::filesystem::path& path, const FileConfig& over_file)
{
    const auto text = read_text(path);
    if (!text)
    {
        return std::unexpected(text.error());
    }
    return parse(*text, path, over_file);
}

// over_file holds the settings that take precedence over this text. They are not merged into the
// result and only decide whether the width's limit applies.
std::expected<FileConfig, ConfigError> FileConfig::parse(
    std::string_view text, const std::filesystem::path& path, const FileConfig& over_file
)
{
    const auto fail = [&path](std::string message) {
        return std::unexpected(ConfigError{ConfigError::Parse{path, std::move(message)}});
    };
    toml::table table;
    // toml++ reports syntax errors by throwing; catching here keeps that exception from passing
    // the std::expected interface.
    try
    {
        table = toml::parse(text);
    }
    catch (const toml::parse_error& error)
    {
        return fail(located(error.description(), error.source()));
    }
    FileConfig config;
    // Stops at the first key that fails. A toml::table is ordered by key, so of several bad keys
    // the first by name is reported, not the first in the text.
    for (const auto& [key, node] : table)
    {
        const auto read = read_key(config, key, node);
        if (!read)
        {
            return fail(read.error());
        }
    }
    // The width builds the indent only when nothing holds over it and the style in effect is the space style.
    const std::string_view style = over_file.indent_style ? std::string_view(*over_file.indent_style)
                                   : config.indent_style  ? std::string_view(*config.indent_style)
                                                          : Format::default_().indent_style();
    // This waits until the loop is done because the limit depends on two keys. With style "tab" a
    // width above max_indent_width passes.
    if (config.indent_width && !over_file.indent_width && !fits_indent(style, *config.indent_width))
    {
        // Both lookups are dereferenced, which relies on the options table having an
        // `indent_width` entry that fills config.indent_width.
        return fail(invalid_value(*table.get("indent_width"), find_option("indent_width")->expected));
    }
    return config;
}

std::expected<Format, ConfigError> FileConfig::apply(Format format) const
{
    // Style and width together make one indent, so setting either rebuilds it, with the other half
    // taken from the format. A file with only a width of 2, over four spaces, gives two spaces.
    if (indent_style || indent_width)
    {
        const std::string style = indent_style ? *indent_style : std::string(format.indent_style());
        const std::size_t width = indent_width ? *indent_width : format.indent_width;
        const auto set = format.set_indent(style, width);
        if (!set)
        {
            return std::unexpected(set.error());
        }
    }
    for (const Option& option : options)
    {
        std::visit(
            [&](const auto& field)
            {
                // A null field.option means the setting has no Format member to copy into
                // directly; such options are passed over.
                if (field.option != nullptr && this->*field.setting)
                {
                    format.*field.option = *(this->*field.setting);
                }
            },
            option.field
        );
    }
    return format;
}

// Looks in dir and then in each parent, and the nearest match wins. A relative path is followed
// only until it is empty, so the working directory is searched but not its parents.
std::optional<std::filesystem::path> find(const std::filesystem::path& dir)
{
    std::filesystem::path current = dir;
    for (;;)
    {
        const std::filesystem::path candidate = current / file_name;
        // A candidate that is no regular file is still taken, so that reading it tells the user why it is not used.
        std::error_code error;
        // The error_code overload does not throw on a failed lookup; a missing candidate just
        // sends the search one level up.
        const std::filesystem::file_status status = std::filesystem::status(candidate, error);
        if (std::filesystem::exists(status) && !std::filesystem::is_directory(status))
        {
            return candidate;
        }
        // A trailing separator names the same directory: step past it before taking the parent.
        if (current.has_relative_path() && current.filename().empty())
        {
            // For "/a/b/" this gives "/a/b", so that the step below reaches "/a" instead of
            // searching "/a/b" a second time.
            current = current.parent_path();
        }
        if (!current.has_relative_path())
        {
            return std::nullopt;
        }
        current = current.parent_path();
    }
}

// Only the absence of a file yields the defaults; one that is found but cannot be read or parsed
// is an error.
std::expected<Format, ConfigError> discover(const std::filesystem::path& dir)
{
    const auto path = find(dir);
    if (!path)
    {
        return Format::default_();
    }
    const auto file = FileConfig::read(*path);
    if (!file)
    {
        return std::unexpected(file.error());
    }
    return file->apply(Format::default_());
}

} // namespace vorlen_lib::config
