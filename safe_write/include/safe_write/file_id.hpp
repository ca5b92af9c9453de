#pragma once

#include <expected>
#include <string>
#include <sys/types.h>
#include <system_error>

namespace safe_write
{

// Which file a recovery copy belongs to. The inode number alone may be handed to a new file once the file is gone:
// `birth` tells them apart, as the birth time the file system keeps ("SECONDS.NANOSECONDS", as `stat -c %.9W`
// prints it), or where it keeps none, as the file's handle (which carries the inode's generation) in hexadecimal
// after an "h". Empty where the file system tells neither.
struct FileId
{
    dev_t device = 0;
    ino_t inode = 0;
    std::string birth;

    // "DEVICE-INODE-BIRTH", as `stat -c %d-%i-%.9W FILE` prints it where the birth time is kept.
    std::string name() const;
};

// The identity of the file open as `fd`.
std::expected<FileId, std::error_code> identify(int fd);

} // namespace safe_write
