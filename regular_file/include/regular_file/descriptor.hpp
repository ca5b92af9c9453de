#pragma once

#include <expected>
#include <system_error>

namespace regular_file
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
    Descriptor& operator=(Descriptor&& other) noexcept;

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

} // namespace regular_file
