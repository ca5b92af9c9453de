/*
 * Turns the raw argument words into either a filled Args or a Stop that carries the text, stream
 * and exit status to end with; it prints nothing itself. parse first scans the words for switches
 * given a value, then define binds the CLI11 options to the fields of a Raw, the library fills
 * them, and convert turns the option texts into typed settings. Help, version and errors leave the
 * library as exceptions, which parse maps to a Stop. The size validator and the later conversion
 * share parse_size, so a text that passes the check also converts.
 */
#include "vorlen/arguments.hpp"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <array>
#include <charconv>
#include <fmt/format.h>
#include <string_view>

namespace vorlen::arguments
{

namespace
{

constexpr std::string_view about = "Squirrel code formatter";

// Shown for --help, while -h shows the short text; the list of options below it is the same for
// both.
constexpr std::string_view long_about =
    "Squirrel code formatter.\n\nIf no files are given, reads from stdin and writes formatted code to stdout. If files "
    "are given, writes formatted output to stdout (or edits in-place with -i).";

constexpr std::string_view bold_underline = "\x1b[1m\x1b[4m";
constexpr std::string_view bold = "\x1b[1m";
constexpr std::string_view bold_red = "\x1b[1m\x1b[31m";
constexpr std::string_view reset = "\x1b[0m";

// The reset ends all active styles, so a styled piece placed inside another would cut the outer
// style short.
std::string styled(std::string_view text, std::string_view style, bool enabled)
{
    if (!enabled)
    {
        return std::string(text);
    }
    return fmt::format("{}{}{}", style, text, reset);
}

// A non-negative decimal integer that fits std::size_t, with an optional leading "+".
std::optional<std::size_t> parse_size(std::string_view text)
{
    // std::from_chars takes no plus sign, so one is removed here. "+80" becomes "80", while "++80"
    // becomes "+80" and fails the digit test below.
    if (text.starts_with('+'))
    {
        text.remove_prefix(1);
    }
    // The empty test must come first, as front() needs at least one character; a lone "+" ends
    // here too.
    if (text.empty() || text.front() < '0' || text.front() > '9')
    {
        return std::nullopt;
    }
    std::size_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops at the first non-digit without an error: "12a" yields 12 with end at the
    // "a", so the end must be compared as well. A number too large for std::size_t is reported
    // through error.
    if (error != std::errc() || end != text.data() + text.size())
    {
        return std::nullopt;
    }
    return value;
}

CLI::Validator size_validator()
{
    // CLI11 reads an empty result as valid and anything else as the error message. The validator's
    // description is left empty because CLI11 appends it to the type name, which option_label
    // prints.
    return CLI::Validator(
        [](std::string& text) -> std::string
        {
            if (!parse_size(text))
            {
                return fmt::format("invalid value '{}': expected a non-negative integer", text);
            }
            return {};
        },
        ""
    );
}

// A missing value (the option given alone) is accepted and means true.
CLI::Validator bool_validator()
{
    return CLI::Validator(
        [](std::string& text) -> std::string
        {
            if (text.empty() || text == "true" || text == "false")
            {
                return {};
            }
            return fmt::format("invalid value '{}': possible values are true and false", text);
        },
        ""
    );
}

using vorlen_lib::config::Field;
using vorlen_lib::config::options;

// Everything the parser fills before the values are converted into Args: the formatting options' values as written,
// in the order of the options.
struct Raw
{
    Args args;
    // Kept as text because the options differ in type. Index i here belongs to options[i], in
    // define as well as in convert.
    std::array<std::optional<std::string>, std::size(options)> values;
};

CLI::Option* add_switch(CLI::App& app, const char* names, bool& field, const char* help)
{
    // The Throw policy makes a repeated switch a usage error instead of letting the last one win.
    return app.add_flag(names, field, help)->multi_option_policy(CLI::MultiOptionPolicy::Throw);
}

CLI::Option* add_value(
    CLI::App& app,
    std::string_view name,
    std::optional<std::string>& field,
    std::string_view type,
    std::string_view help
)
{
    return app.add_option(std::string(name), field, std::string(help))
        ->type_name(std::string(type))
        ->multi_option_policy(CLI::MultiOptionPolicy::Throw);
}

// The flag of a configuration key: "--column-limit" for column_limit.
std::string flag_name(std::string_view key)
{
    std::string name = "--" + std::string(key);
    std::ranges::replace(name, '_', '-');
    return name;
}

// A formatting option's flag: a number, a text, or a layout switch that may take "true" or "false".
void add_option(CLI::App& app, const vorlen_lib::config::Option& option, std::optional<std::string>& value)
{
    // The alternative held by option.field selects the check; a text option gets none, so its
    // value is taken as written.
    CLI::Option* added = add_value(app, flag_name(option.key), value, option.value_name, option.help);
    if (std::holds_alternative<Field<std::size_t>>(option.field))
    {
        added->check(size_validator());
    }
    if (std::holds_alternative<Field<bool>>(option.field))
    {
        // A minimum of zero values lets the switch stand alone; option_label reads the same
        // minimum to put the value in brackets.
        added->expected(0, 1)->check(bool_validator());
    }
}

void define(CLI::App& app, Raw& raw)
{
    Args& args = raw.args;
    CLI::Option* inplace =
        add_switch(app, "-i,--inplace", args.inplace, "Edit files in-place (only valid with file arguments)");
    CLI::Option* check = add_switch(
        app,
        "-c,--check",
        args.check,
        "Check if files are formatted without writing changes. Exits with 1 if any file would change"
    );
    // The exclusion works in both directions: -i with -c is a usage error whichever comes first.
    // --diff may be combined with either.
    inplace->excludes(check);
    add_switch(app, "-d,--diff", args.diff, "Show a unified diff of changes. Exits with 1 if any file would change");
    add_switch(app, "-r,--recursive", args.recursive, "Recursively format directories");
    CLI::Option* quiet = add_switch(app, "-q,--quiet", args.quiet, "Suppress progress and summary output");
    CLI::Option* verbose =
        add_switch(app, "-v,--verbose", args.verbose, "Show per-file progress for all modes, including single files");
    quiet->excludes(verbose);

    for (std::size_t i = 0; i < std::size(options); ++i)
    {
        add_option(app, options[i], raw.values[i]);
    }

    add_value(
        app,
        "--config",
        args.config,
        "PATH",
        "Path to config file (default: .tarnwick.toml, searched from current directory upward)"
    );
    add_value(
        app,
        "--stdin-filename",
        args.stdin_filename,
        "NAME",
        "Filename to use when reading from stdin (for error messages and diffs)"
    );
    // A name without dashes makes this positional. It collects any number of words, and the vector
    // stays empty when none is given.
    app.add_option("files", args.files, "Files or directories to format")->type_name("FILES");

    // CLI11 starts an app with a help flag that owns both -h and --help. Replacing it with -h
    // alone frees --help for the next call, so these two calls must keep their order.
    app.set_help_flag("-h", "Print help (see more with '--help')");
    app.set_help_all_flag("--help", "Print help (see a summary with '-h')");
    app.set_version_flag("-V,--version", fmt::format("{} {}", program_name, program_version), "Print version");
}

// The values were checked by their validators, so every conversion succeeds.
std::size_t convert(const std::string& text, const Field<std::size_t>&)
{
    return *parse_size(text);
}

std::string convert(const std::string& text, const Field<std::string>&)
{
    return text;
}

// Given without a value, a layout switch means true.
bool convert(const std::string& text, const Field<bool>&)
{
    return text != "false";
}

Args convert(Raw raw)
{
    Args args = std::move(raw.args);
    for (std::size_t i = 0; i < std::size(options); ++i)
    {
        // An option that was not given leaves its setting unset, so the configuration file can
        // still supply it.
        if (raw.values[i])
        {
            // The type of the visited field picks the convert overload, and field.setting is the
            // member of args.settings that receives the result.
            std::visit(
                [&](const auto& field) { args.settings.*field.setting = convert(*raw.values[i], field); },
                options[i].field
            );
        }
    }
    return args;
}

std::string usage_line(bool styled_output)
{
    return fmt::format("{} {} [OPTIONS] [FILES]...\n", styled("Usage:", bold_underline, styled_output), program_name);
}

std::string option_label(const CLI::Option& option)
{
    std::vector<std::string> names;
    for (const std::string& name : option.get_snames())
    {
        names.push_back("-" + name);
    }
    for (const std::string& name : option.get_lnames())
    {
        names.push_back("--" + name);
    }
    // Four spaces take the place of "-x, ", so long names line up whether or not an option has a
    // short one.
    std::string label = option.get_snames().empty() ? "    " : "";
    for (std::size_t i = 0; i < names.size(); ++i)
    {
        label += (i == 0 ? "" : ", ") + names[i];
    }
    if (option.get_type_name().empty())
    {
        return label;
    }
    if (option.get_expected_min() == 0)
    {
        return fmt::format("{} [<{}>]", label, option.get_type_name());
    }
    return fmt::format("{} <{}>", label, option.get_type_name());
}

// The help: description, usage line, the positional files and the options in declaration order.
std::string render_help(const CLI::App& app, std::string_view description, bool styled_output)
{
    struct Row
    {
        std::string label;
        std::string help;
    };

    std::vector<Row> rows;
    std::string files_label;
    std::string files_help;
    for (const CLI::Option* option : app.get_options())
    {
        if (option->get_positional())
        {
            files_label = fmt::format("[{}]...", option->get_type_name());
            files_help = option->get_description();
            continue;
        }
        rows.push_back({option_label(*option), option->get_description()});
    }
    // Longer labels get their help text on a line of its own.
    constexpr std::size_t max_width = 30;
    // Starts from the files label so that the column also fits the Arguments section; labels over
    // the limit do not widen it.
    std::size_t width = files_label.size();
    for (const Row& row : rows)
    {
        if (row.label.size() <= max_width)
        {
            width = std::max(width, row.label.size());
        }
    }
    // The size test also keeps the unsigned subtraction from wrapping. With a width of 24, a label
    // of 20 gets 4 spaces and one of 35 gets a line break and 26 spaces; after the two-space
    // indent and gap, both help texts start at column 28, counted from zero.
    auto padding = [width](std::string_view label)
    { return label.size() <= width ? std::string(width - label.size(), ' ') : "\n" + std::string(width + 2, ' '); };

    std::string text = fmt::format("{}\n\n{}\n", description, usage_line(styled_output));
    text += styled("Arguments:", bold_underline, styled_output) + "\n";
    // Padding is measured on the plain label, since escape sequences add bytes but take no room on
    // the terminal.
    text += fmt::format("  {}{}  {}\n\n", styled(files_label, bold, styled_output), padding(files_label), files_help);
    text += styled("Options:", bold_underline, styled_output) + "\n";
    for (const Row& row : rows)
    {
        text += fmt::format("  {}{}  {}\n", styled(row.label, bold, styled_output), padding(row.label), row.help);
    }
    return text;
}

Stop usage_error(std::string_view message, bool styled_output)
{
    return Stop{
        fmt::format(
            "{} {}\n\n{}\nFor more information, try '--help'.\n",
            styled("error:", bold_red, styled_output),
            message,
            usage_line(styled_output)
        ),
        Stream::Err,
        usage_error_status,
    };
}

// The parser lets a switch take an "=value"; a switch never takes one.
std::optional<Stop> reject_switch_values(std::span<const char* const> argv, bool styled_output)
{
    // These must match the long names of the switches in define; a switch missing here would not
    // be checked for a value.
    constexpr std::string_view switches[] = {"inplace", "check", "diff", "recursive", "quiet", "verbose"};
    for (std::size_t i = 1; i < argv.size(); ++i)
    {
        std::string_view word = argv[i];
        // Words after "--" are file names, even one such as "--check=x".
        if (word == "--")
        {
            break;
        }
        if (!word.starts_with("--") || word.find('=') == std::string_view::npos)
        {
            continue;
        }
        // For "--check=no" the equals sign is at 7, so 5 characters from position 2 give "check".
        // Names outside the list, such as "config", may take a value and pass.
        std::string_view name = word.substr(2, word.find('=') - 2);
        if (std::find(std::begin(switches), std::end(switches), name) != std::end(switches))
        {
            return usage_error(
                fmt::format(
                    "unexpected value '{}' for '--{}': it takes no value", word.substr(word.find('=') + 1), name
                ),
                styled_output
            );
        }
    }
    return std::nullopt;
}

} // namespace

std::expected<Args, Stop> parse(std::span<const char* const> argv, Styling styling)
{
    // Runs before the library sees the words, so "--help --check=no" ends as a usage error rather
    // than as help.
    if (std::optional<Stop> stop = reject_switch_values(argv, styling.err))
    {
        return std::unexpected(std::move(*stop));
    }

    CLI::App app{std::string(about), std::string(program_name)};
    // define hands the app references to the fields of raw, so raw must stay in place until
    // parsing has ended.
    Raw raw;
    define(app, raw);
    // The help and version exceptions derive from CLI::ParseError, so its handler must come last
    // or it would turn them into usage errors.
    try
    {
        app.parse(static_cast<int>(argv.size()), argv.data());
    }
    catch (const CLI::CallForHelp&)
    {
        return std::unexpected(Stop{render_help(app, about, styling.out), Stream::Out, 0});
    }
    catch (const CLI::CallForAllHelp&)
    {
        return std::unexpected(Stop{render_help(app, long_about, styling.out), Stream::Out, 0});
    }
    catch (const CLI::CallForVersion& version)
    {
        // The exception's message is the version text given to set_version_flag.
        return std::unexpected(Stop{std::string(version.what()) + "\n", Stream::Out, 0});
    }
    catch (const CLI::ParseError& error)
    {
        return std::unexpected(usage_error(error.what(), styling.err));
    }
    // Reached only when parsing succeeded and the validators accepted the values, which convert
    // relies on when it dereferences the result of parse_size.
    return convert(std::move(raw));
}

} // namespace vorlen::arguments
