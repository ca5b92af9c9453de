#pragma once

#include "safe_write/replace.hpp"
#include "vorlen/arguments.hpp"
#include "vorlen/file_walk.hpp"
#include "vorlen_lib/config.hpp"

#include <chrono>
#include <cstddef>
#include <cstdio>
#include <expected>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace vorlen::run
{

// The status of a run that failed, or that found files which would change.
inline constexpr int failure_status = 1;

// How long a run with -i waits for another program's lock on a file before it leaves the file as is.
inline constexpr std::chrono::seconds lock_wait{3};

// Formats one source text: the formatted text, or the message that tells why it cannot be formatted.
using Formatter =
    std::function<std::expected<std::string, std::string>(std::string_view, const vorlen_lib::config::Format&)>;

// The streams a run reads and writes, and whether output and errors go to a terminal that takes styles.
struct Streams
{
    std::FILE* in = nullptr;
    std::FILE* out = nullptr;
    std::FILE* err = nullptr;
    bool out_styled = false;
    bool err_styled = false;
};

// The result of reading and formatting one file.
struct FileOutcome
{
    struct Formatted
    {
        std::string source;
        std::string formatted;
        // The file's stamp when it was read: writing it back needs the file to be unchanged since.
        safe_write::Stamp stamp;
    };

    // The content is not valid UTF-8.
    struct NotUtf8
    {
    };

    struct ReadFailed
    {
        std::string message;
    };

    struct FormatFailed
    {
        std::string message;
    };

    // A rewrite in place of the file did not end and left a recovery copy; the file was not read.
    struct CopyLeft
    {
        std::string message;
    };

    // With -i: another program holds a lock on the file; it was not read.
    struct Locked
    {
    };

    std::variant<Formatted, NotUtf8, ReadFailed, FormatFailed, CopyLeft, Locked> kind;
    // The folders and entries the search for a recovery copy did not trust, as messages.
    std::vector<std::string> passed_over = {};
};

// Reads the file whole and formats it with its own copy of `format`; never writes or prints.
FileOutcome format_file(
    const std::filesystem::path& path, const vorlen_lib::config::Format& format, const Formatter& formatter
);

// Formats every file of the list on `workers` threads, then handles the outcomes in list order: progress, messages,
// formatted text or diffs, in-place writing, the summary. With -i, a file that another program holds a lock on is
// tried again once the others are done, until `lock_wait` has passed since it was first found locked. Returns the exit
// status.
int run_files(
    const arguments::Args& args,
    const vorlen_lib::config::Format& format,
    const file_walk::FileList& list,
    const Formatter& formatter,
    const Streams& streams,
    std::size_t workers
);

// Formats standard input once, naming it by --stdin-filename or "<stdin>". Returns the exit status.
int run_stdin(
    const arguments::Args& args,
    const vorlen_lib::config::Format& format,
    const Formatter& formatter,
    const Streams& streams
);

} // namespace vorlen::run
