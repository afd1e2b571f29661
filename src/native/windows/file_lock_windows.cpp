#include "native/file_lock.h"
#include "native/text_encoding.h"

#include <windows.h>

namespace quorvalis::native {

namespace {

HANDLE asHandle(std::intptr_t value)
{
    return reinterpret_cast<HANDLE>(value);
}

} // namespace

FileLock::Status FileLock::tryLock(const std::string &utf8Path)
{
    unlock();
    const std::wstring path = toWideStrict(utf8Path);
    if (path.empty()) {
        m_lastError = ERROR_INVALID_NAME;
        return Status::Failed;
    }
    // Sharing stays open so that a second opener reaches LockFileEx and gets
    // the lock violation, rather than a sharing violation at open time.
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
        nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        m_lastError = static_cast<int>(GetLastError());
        return Status::Failed;
    }
    OVERLAPPED whole {};
    if (!LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD, MAXDWORD, &whole)) {
        m_lastError = static_cast<int>(GetLastError());
        CloseHandle(file);
        return isLockRefusal(m_lastError) ? Status::HeldElsewhere : Status::Failed;
    }
    // Emptied only once held, so a refused attempt never touches the holder's file.
    LARGE_INTEGER zero {};
    if (!SetFilePointerEx(file, zero, nullptr, FILE_BEGIN) || !SetEndOfFile(file)) {
        m_lastError = static_cast<int>(GetLastError());
        UnlockFileEx(file, 0, MAXDWORD, MAXDWORD, &whole);
        CloseHandle(file);
        return Status::Failed;
    }
    m_handle = reinterpret_cast<std::intptr_t>(file);
    m_lastError = 0;
    return Status::Acquired;
}

void FileLock::unlock() noexcept
{
    if (m_handle == kInvalid)
        return;
    OVERLAPPED whole {};
    UnlockFileEx(asHandle(m_handle), 0, MAXDWORD, MAXDWORD, &whole);
    CloseHandle(asHandle(m_handle));
    m_handle = kInvalid;
}

bool isLockRefusal(int osError) noexcept
{
    // Windows error codes are not errno values: ERROR_LOCK_VIOLATION (33) is
    // the refusal; 35 is kept for stores written against the POSIX answer.
    return osError == ERROR_LOCK_VIOLATION || osError == 35;
}

} // namespace quorvalis::native
