#include "vorlen/run.hpp"

#include "vorlen/diff/unified.hpp"
#include "vorlen/pool.hpp"
#include "vorlen_lib/unicode.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <fmt/format.h>
#include <malloc.h>
#include <set>
#include <span>
#include <system_error>
#include <thread>
#include <utility>

namespace vorlen::run
{

namespace
{

using file_walk::FileEntry;
using vorlen_lib::config::Format;

// One line on standard error. A failure to write it is not reported anywhere else.
void message(const Streams& streams, std::string_view text)
{
    std::string line = fmt::format("{}\n", text);
    if (std::fwrite(line.data(), 1, line.size(), streams.err) == line.size())
    {
        std::fflush(streams.err);
    }
}

// Writes `text` to standard output and flushes it, so a failed write is seen at once. A failure is reported
// as "<stdout>: {error}", except a reader that went away, which ends the run quietly.
bool emit(const Streams& streams, std::string_view text)
{
    errno = 0;
    if (std::fwrite(text.data(), 1, text.size(), streams.out) == text.size() && std::fflush(streams.out) == 0)
    {
        return true;
    }
    const std::error_code error(errno != 0 ? errno : EIO, std::system_category());
    if (error != std::errc::broken_pipe)
    {
        message(streams, fmt::format("<stdout>: {}", error.message()));
    }
    return false;
}

// Which switches are on, as the run reads them.
struct Mode
{
    bool check = false;
    bool inplace = false;
    bool diff = false;

    bool is_on() const
    {
        return check || inplace || diff;
    }

    // Changes are reported as changes that would be made, and make the run fail.
    bool has_would_wording() const
    {
        return check || (diff && !inplace);
    }
};

// A file the run wrote: its stamp when read and after the writing.
struct Rewrite
{
    safe_write::Stamp read;
    safe_write::Stamp written;
};

// A file another program holds a lock on, tried again until `until`.
struct Waiting
{
    std::size_t index = 0;
    std::chrono::steady_clock::time_point until;
};

struct Tally
{
    bool failed = false;
    std::size_t changed = 0;
    std::size_t unchanged = 0;
    // So that a file listed twice is not taken for one that someone else changed after it was read.
    std::vector<Rewrite> rewrites = {};
    // What the searches for recovery copies did not trust, told once.
    std::set<std::string> passed_over = {};
    // The files to try again once the others are done.
    std::vector<Waiting> waiting = {};
    // While a file is tried again: how long it may still wait.
    std::optional<std::chrono::steady_clock::time_point> retry_until = {};
    // The files whose diff is out, so that trying one again does not show it twice.
    std::set<std::size_t> diffed = {};
};

std::string counted(std::size_t count)
{
    return fmt::format("{} {}", count, count == 1 ? "file" : "files");
}

// The summary line, or nothing when no file was counted.
std::string summary(const Tally& tally, const Mode& mode)
{
    const std::string_view verb = mode.has_would_wording() ? "would be reformatted" : "reformatted";
    if (tally.changed > 0 && tally.unchanged > 0)
    {
        return fmt::format("{} {}, {} left unchanged.", counted(tally.changed), verb, counted(tally.unchanged));
    }
    if (tally.changed > 0)
    {
        return fmt::format("{} {}.", counted(tally.changed), verb);
    }
    if (tally.unchanged > 0)
    {
        return fmt::format("{} left unchanged.", counted(tally.unchanged));
    }
    return {};
}

// Whether the file is as the run left it after writing it from the same reading: a file listed twice.
bool is_rewritten(
    const std::vector<Rewrite>& rewrites, const std::filesystem::path& path, const safe_write::Stamp& read
)
{
    const auto from_read = [&read](const Rewrite& rewrite) { return rewrite.read == read; };
    if (std::none_of(rewrites.begin(), rewrites.end(), from_read))
    {
        return false;
    }
    const std::expected<safe_write::Stamp, std::error_code> now = safe_write::read_stamp(path);
    return now && std::any_of(
                      rewrites.begin(),
                      rewrites.end(),
                      [&](const Rewrite& rewrite) { return from_read(rewrite) && rewrite.written == *now; }
                  );
}

// A file another program holds a lock on: tried again later, until the run has waited `lock_wait` for it, and then
// left as is.
void wait_for_lock(std::size_t index, const FileEntry& entry, const Streams& streams, Tally& tally)
{
    const std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now();
    if (!tally.retry_until)
    {
        message(streams, fmt::format("{}: waiting for another program's lock on it", entry.display));
        tally.waiting.push_back({index, now + lock_wait});
    }
    else if (now < *tally.retry_until)
    {
        tally.waiting.push_back({index, *tally.retry_until});
    }
    else
    {
        message(streams, fmt::format("{}: {}", entry.display, make_error_code(safe_write::Refusal::Locked).message()));
        tally.failed = true;
    }
}

// Reports a failure to write the file back.
void fail_write(
    std::size_t index,
    const FileEntry& entry,
    const safe_write::ReplaceError& error,
    const Streams& streams,
    Tally& tally
)
{
    if (error.error == safe_write::Refusal::Locked)
    {
        wait_for_lock(index, entry, streams, tally);
        return;
    }
    message(streams, fmt::format("{}: {}", entry.display, error.message()));
    tally.failed = true;
}

// Writes the formatted text back, unless the run already did for the same reading; reports a failure.
bool write_back(
    std::size_t index,
    const FileEntry& entry,
    const FileOutcome::Formatted& result,
    const Streams& streams,
    Tally& tally
)
{
    if (is_rewritten(tally.rewrites, entry.path, result.stamp))
    {
        return true;
    }
    std::expected<safe_write::Stamp, safe_write::ReplaceError> written =
        safe_write::replace_file(entry.path, result.stamp, result.source, result.formatted);
    if (!written)
    {
        fail_write(index, entry, written.error(), streams, tally);
        return false;
    }
    tally.rewrites.push_back({result.stamp, *written});
    return true;
}

// Handles a file that was formatted; false when standard output failed and the run must stop.
bool handle_formatted(
    std::size_t index,
    const FileEntry& entry,
    const FileOutcome::Formatted& result,
    const Mode& mode,
    const Streams& streams,
    Tally& tally
)
{
    if (!mode.is_on())
    {
        return emit(streams, result.formatted);
    }
    if (result.formatted == result.source)
    {
        ++tally.unchanged;
        return true;
    }
    if (mode.diff && tally.diffed.insert(index).second &&
        !emit(streams, diff::unified::render(entry.display, result.source, result.formatted, streams.out_styled)))
    {
        return false;
    }
    if (mode.check)
    {
        message(streams, fmt::format("{}: would reformat", entry.display));
    }
    else if (mode.inplace && !write_back(index, entry, result, streams, tally))
    {
        return true;
    }
    ++tally.changed;
    return true;
}

// Handles one file's outcome; false when standard output failed and the run must stop.
bool handle(
    std::size_t index,
    const FileEntry& entry,
    const FileOutcome& outcome,
    const Mode& mode,
    const Streams& streams,
    Tally& tally
)
{
    struct Visit
    {
        std::size_t index;
        const FileEntry& entry;
        const Mode& mode;
        const Streams& streams;
        Tally& tally;

        bool operator()(const FileOutcome::Formatted& result) const
        {
            return handle_formatted(index, entry, result, mode, streams, tally);
        }

        bool operator()(const FileOutcome::NotUtf8&) const
        {
            message(streams, fmt::format("{}: skipping (not valid UTF-8)", entry.display));
            return true;
        }

        bool operator()(const FileOutcome::ReadFailed& failure) const
        {
            return fail(failure.message);
        }

        bool operator()(const FileOutcome::FormatFailed& failure) const
        {
            return fail(failure.message);
        }

        bool operator()(const FileOutcome::CopyLeft& left) const
        {
            return fail(left.message);
        }

        bool operator()(const FileOutcome::Locked&) const
        {
            wait_for_lock(index, entry, streams, tally);
            return true;
        }

        bool fail(std::string_view text) const
        {
            message(streams, fmt::format("{}: {}", entry.display, text));
            tally.failed = true;
            return true;
        }
    };

    for (const std::string& text : outcome.passed_over)
    {
        if (tally.passed_over.insert(text).second)
        {
            message(streams, text);
        }
    }
    return std::visit(Visit{index, entry, mode, streams, tally}, outcome.kind);
}

// Formatting takes about 16 to 25 bytes of memory per byte of source. Formatting at most this much source at once
// (a larger file alone) keeps the formatting under about 25 MB whatever the number of workers. The results come on
// top: each file's text and formatted text are held until they are handled, which with -i is once every file has
// been read, so such a run also holds about twice the size of all its files.
constexpr std::uintmax_t source_bytes_at_once = std::uintmax_t{900} << 10;

// The free memory the allocator may hold between files. Below it, what a file freed stays for the next files,
// which take it again without a page fault each; above it (workers that each keep the peak of a large file), it goes
// back to the system. The exit frees the rest.
constexpr std::size_t held_free_bytes = std::size_t{64} << 20;

// Blocks up to this size come from the allocator's heap rather than from mappings of their own, which would go
// back to the system when freed and be faulted in again for the next file.
constexpr int mapped_block_bytes = 32 << 20;

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// A sanitizer's allocator serves the memory: the C library's has nothing to count or give back, and is not to be
// woken on worker threads.
void keep_freed_memory() {}

void bound_free_memory() {}
#else
// Before the workers start: what a file frees stays with the allocator, up to `held_free_bytes` at the top of its
// heap, for the next files.
void keep_freed_memory()
{
    ::mallopt(M_MMAP_THRESHOLD, mapped_block_bytes);
    ::mallopt(M_TRIM_THRESHOLD, static_cast<int>(held_free_bytes));
}

void bound_free_memory()
{
    if (::mallinfo2().fordblks > held_free_bytes)
    {
        ::malloc_trim(0);
    }
}
#endif

// The size of each file, to schedule by; 0 when it cannot be known (its job then reports why).
std::vector<std::uintmax_t> source_sizes(const std::vector<FileEntry>& entries)
{
    std::vector<std::uintmax_t> sizes;
    sizes.reserve(entries.size());
    for (const FileEntry& entry : entries)
    {
        std::error_code error;
        const std::uintmax_t size = std::filesystem::file_size(entry.path, error);
        sizes.push_back(error ? 0 : size);
    }
    return sizes;
}

// Standard input beyond this size, far above any real script, is refused rather than read without end.
constexpr std::size_t max_stdin_bytes = std::size_t{64} << 20;

// All of the stream's bytes, or why they could not be read.
std::expected<std::string, std::string> read_all(std::FILE* in)
{
    std::string text;
    char buffer[65536];
    for (;;)
    {
        errno = 0;
        const std::size_t count = std::fread(buffer, 1, sizeof buffer, in);
        if (count > max_stdin_bytes - text.size())
        {
            return std::unexpected(fmt::format("larger than {} MB", max_stdin_bytes >> 20));
        }
        text.append(buffer, count);
        if (count < sizeof buffer)
        {
            if (std::ferror(in))
            {
                return std::unexpected(std::error_code(errno != 0 ? errno : EIO, std::system_category()).message());
            }
            return text;
        }
    }
}

// Formats the file unless a rewrite in place of it did not end, with the messages about what the search for its
// recovery copy did not trust.
FileOutcome format_looked_up(
    const std::filesystem::path& path,
    const safe_write::Lookup& lookup,
    const Format& format,
    const Formatter& formatter
)
{
    FileOutcome outcome = lookup.refused ? FileOutcome{FileOutcome::CopyLeft{lookup.refused->message()}}
                                         : format_file(path, format, formatter);
    for (const safe_write::recovery::PassedOver& passed : lookup.passed_over)
    {
        outcome.passed_over.push_back(passed.text());
    }
    return outcome;
}

// Formats a file that is to be written back while holding it, so that no rewrite in place of it runs meanwhile. A
// file for which such a rewrite did not end is not read, whatever it holds, and neither is one that another program
// holds a lock on.
FileOutcome format_to_write_back(const std::filesystem::path& path, const Format& format, const Formatter& formatter)
{
    const safe_write::Held held = safe_write::hold_for_rewrite(path);
    if (held.locked)
    {
        return {FileOutcome::Locked{}};
    }
    return format_looked_up(path, held.lookup, format, formatter);
}

// Formats a file that is only read. One for which a rewrite in place did not end is reported instead: what it holds
// may be part old and part new text.
FileOutcome format_to_read(const std::filesystem::path& path, const Format& format, const Formatter& formatter)
{
    return format_looked_up(path, safe_write::find_copy(path), format, formatter);
}

// Tries the files that were locked again, each until the run has waited `lock_wait` for it.
bool retry_locked(
    const file_walk::FileList& list,
    const std::function<FileOutcome(std::size_t)>& format,
    const Mode& mode,
    const Streams& streams,
    Tally& tally
)
{
    while (!tally.waiting.empty())
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        for (const Waiting& waiting : std::exchange(tally.waiting, {}))
        {
            tally.retry_until = waiting.until;
            if (!handle(waiting.index, list.entries[waiting.index], format(waiting.index), mode, streams, tally))
            {
                return false;
            }
        }
    }
    return true;
}

} // namespace

FileOutcome format_file(const std::filesystem::path& path, const Format& format, const Formatter& formatter)
{
    std::expected<safe_write::Snapshot, std::error_code> source = safe_write::read_file(path);
    if (!source)
    {
        const std::error_code& error = source.error();
        return {FileOutcome::ReadFailed{
            error.category() == std::system_category() ? fmt::format("cannot read it: {}", error.message())
                                                       : error.message()}};
    }
    if (!vorlen_lib::unicode::is_valid_utf8(source->text))
    {
        return {FileOutcome::NotUtf8{}};
    }
    std::expected<std::string, std::string> formatted = formatter(source->text, format);
    if (!formatted)
    {
        return {FileOutcome::FormatFailed{std::move(formatted.error())}};
    }
    return {FileOutcome::Formatted{std::move(source->text), std::move(*formatted), source->stamp}};
}

int run_files(
    const arguments::Args& args,
    const Format& format,
    const file_walk::FileList& list,
    const Formatter& formatter,
    const Streams& streams,
    std::size_t workers
)
{
    const Mode mode{args.check, args.inplace, args.diff};
    for (const std::string& text : list.messages)
    {
        message(streams, text);
    }
    const std::size_t count = list.entries.size();
    const bool progress = !args.quiet && (args.verbose || (mode.is_on() && count >= 2));

    const pool::Limits limits{
        .workers = workers,
        .budget = source_bytes_at_once,
        // Files written back must all have been read first, so that a file listed twice reads the same both times. No
        // reading waits for a lock: a file another program holds one on is tried again at the end.
        .handover = mode.inplace ? pool::Handover::AfterAll : pool::Handover::InOrder,
    };
    const std::vector<std::uintmax_t> sizes = source_sizes(list.entries);

    const std::function<FileOutcome(std::size_t)> format_entry = [&](std::size_t i)
    {
        FileOutcome outcome = mode.inplace ? format_to_write_back(list.entries[i].path, format, formatter)
                                           : format_to_read(list.entries[i].path, format, formatter);
        bound_free_memory();
        return outcome;
    };

    keep_freed_memory();
    Tally tally{.failed = list.failed};
    bool output_failed = false;
    pool::run_ordered(
        std::span<const std::uintmax_t>(sizes),
        format_entry,
        [&](std::size_t i, FileOutcome outcome)
        {
            if (progress)
            {
                message(streams, fmt::format("[{}/{}] {}", i + 1, count, list.entries[i].display));
            }
            output_failed = !handle(i, list.entries[i], outcome, mode, streams, tally);
            return !output_failed;
        },
        limits
    );
    if (output_failed || !retry_locked(list, format_entry, mode, streams, tally))
    {
        return failure_status;
    }

    if (mode.is_on() && !args.quiet)
    {
        if (std::string line = summary(tally, mode); !line.empty())
        {
            message(streams, line);
        }
    }
    return tally.failed || (mode.has_would_wording() && tally.changed > 0) ? failure_status : 0;
}

int run_stdin(const arguments::Args& args, const Format& format, const Formatter& formatter, const Streams& streams)
{
    const std::string name = args.stdin_filename.value_or("<stdin>");
    std::expected<std::string, std::string> source = read_all(streams.in);
    if (!source)
    {
        message(streams, fmt::format("Failed to read stdin: {}", source.error()));
        return failure_status;
    }
    if (!vorlen_lib::unicode::is_valid_utf8(*source))
    {
        message(streams, "Failed to read stdin: stream did not contain valid UTF-8");
        return failure_status;
    }
    std::expected<std::string, std::string> formatted = formatter(*source, format);
    if (!formatted)
    {
        message(streams, fmt::format("{}: {}", name, formatted.error()));
        return failure_status;
    }

    const bool changed = *formatted != *source;
    if (args.diff)
    {
        if (!changed)
        {
            return 0;
        }
        emit(streams, diff::unified::render(name, *source, *formatted, streams.out_styled));
        return failure_status;
    }
    if (args.check)
    {
        if (!changed)
        {
            return 0;
        }
        message(streams, fmt::format("{}: would reformat", name));
        return failure_status;
    }
    return emit(streams, *formatted) ? 0 : failure_status;
}

} // namespace vorlen::run
