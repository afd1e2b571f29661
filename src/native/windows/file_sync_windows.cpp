/*
 * Flushes an open file to disk and moves one file over another, each answering 0 or a Windows
 * error code, not an errno value.
 */
#include "native/file_sync.h"
#include "native/text_encoding.h"

#include <io.h>
#include <windows.h>

namespace quorvalis::native {

int syncToDisk(int fd) noexcept
{
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
    if (handle == INVALID_HANDLE_VALUE)
        return ERROR_INVALID_HANDLE;
    return FlushFileBuffers(handle) ? 0 : static_cast<int>(GetLastError());
}

int replaceFile(const std::string &fromUtf8, const std::string &toUtf8) noexcept
{
    const std::wstring from = toWideStrict(fromUtf8);
    const std::wstring to = toWideStrict(toUtf8);
    if (from.empty() || to.empty())
        return ERROR_INVALID_NAME;
    // Replaces an existing target, and returns only once the move has reached the disk.
    return MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)
        ? 0
        : static_cast<int>(GetLastError());
}

} // namespace quorvalis::native
