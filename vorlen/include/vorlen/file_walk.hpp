#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace vorlen::file_walk
{

// One file to format: the native path every read and write uses, and its text for messages and diff headers.
struct FileEntry
{
    std::filesystem::path path;
    std::string display;

    friend bool operator==(const FileEntry&, const FileEntry&) = default;
};

// The files of a run in command-line order, the messages to show before any of them is formatted, and whether
// the run has already failed (a directory given without -r).
struct FileList
{
    std::vector<FileEntry> entries;
    std::vector<std::string> messages;
    bool failed = false;
};

// The path as text, with every byte that is not part of valid UTF-8 replaced by U+FFFD.
std::string display_text(const std::filesystem::path& path);

// Appends the .nut and .gnut files under `dir` in listing order, each subdirectory's files before the entries that
// follow it (links to directories are followed, but never back into a directory being walked; pipes, sockets and
// devices are passed over). A directory that cannot be listed adds the message "{dir}: {error}" and nothing else.
void collect_files(
    const std::filesystem::path& dir, std::vector<FileEntry>& entries, std::vector<std::string>& messages
);

// Turns the file arguments into the file list: a directory is walked with `recursive` and refused without it,
// anything else is taken as written.
FileList build_file_list(const std::vector<std::string>& files, bool recursive);

} // namespace vorlen::file_walk
