/*
 * Owns a file descriptor so that it is closed once: an object that gives its descriptor up holds
 * -1, which the destructor and move assignment skip.
 */
#include "regular_file/descriptor.hpp"

#include <cerrno>
#include <unistd.h>

namespace regular_file
{

std::error_code last_error()
{
    return {errno, std::system_category()};
}

Descriptor::~Descriptor()
{
    if (fd_ >= 0)
    {
        ::close(fd_);
    }
}

Descriptor& Descriptor::operator=(Descriptor&& other) noexcept
{
    if (this != &other)
    {
        if (fd_ >= 0)
        {
            ::close(fd_);
        }
        fd_ = other.fd_;
        other.fd_ = -1;
    }
    return *this;
}

std::expected<void, std::error_code> Descriptor::close()
{
    const int fd = fd_;
    // Cleared before closing, so the destructor does not close the number again even if this
    // fails.
    fd_ = -1;
    if (::close(fd) != 0)
    {
        return std::unexpected(last_error());
    }
    return {};
}

} // namespace regular_file
