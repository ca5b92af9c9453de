#pragma once

#include <cstddef>
#include <expected>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <system_error>

namespace regular_file
{

// A file's content, with the status of the descriptor it was read through.
struct Contents
{
    std::string text;
    struct stat status = {};
};

// Why a file was not read.
struct ReadError
{
    enum class Kind
    {
        // The system refused a call; `system` tells why.
        System,
        Directory,
        // A pipe, socket or device, whose reading may wait forever or never end.
        NotRegularFile,
        // Longer than the caller's bound.
        TooLarge,
    };

    Kind kind = Kind::System;
    std::error_code system = {};
};

// The whole content of the regular file at `path` (links followed), at most `max_bytes` long. The type is known
// before the file is opened, and checked again on what was opened: the file is opened without waiting, so a pipe put
// in its place meanwhile is refused rather than waited on.
std::expected<Contents, ReadError> read(const std::filesystem::path& path, std::size_t max_bytes);

} // namespace regular_file
