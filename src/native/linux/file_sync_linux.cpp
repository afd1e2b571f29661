/*
 * Wraps fsync and rename so that both answer 0 on success and the errno of the failure otherwise.
 */
#include "native/file_sync.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace quorvalis::native {

int syncToDisk(int fd) noexcept
{
    return ::fsync(fd) == 0 ? 0 : errno;
}

int replaceFile(const std::string &fromUtf8, const std::string &toUtf8) noexcept
{
    return std::rename(fromUtf8.c_str(), toUtf8.c_str()) == 0 ? 0 : errno;
}

} // namespace quorvalis::native
