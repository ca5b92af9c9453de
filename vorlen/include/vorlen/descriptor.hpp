#pragma once

#include <cstddef>
#include <expected>
#include <string_view>
#include <system_error>

namespace vorlen::descriptor
{

// The error the last system call left in errno.
std::error_code last_error();

// Closes the descriptor when it goes out of scope, unless closed explicitly first.
class Descriptor
{
public:
    explicit Descriptor(int fd)
        : fd_(fd)
    {
    }

    Descriptor(Descriptor&& other) noexcept
        : fd_(other.fd_)
    {
        other.fd_ = -1;
    }

    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    ~Descriptor();

    int get() const
    {
        return fd_;
    }

    // Closing can report a write that failed late.
    std::expected<void, std::error_code> close();

private:
    int fd_;
};

// Writes all of `content` at `offset`.
std::expected<void, std::error_code> write_all(int fd, std::string_view content, std::size_t offset);

// Whether the file behind `fd` holds exactly `text`, read from its start.
std::expected<bool, std::error_code> holds(int fd, std::string_view text);

} // namespace vorlen::descriptor
