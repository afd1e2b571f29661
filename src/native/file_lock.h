#pragma once

// A whole-file exclusive lock that never waits: the single-instance lock and
// the per-box lock files. The lock is tied to the open file, so it lasts until
// release() or the end of the process, and the OS drops it when a process
// dies, so there is no stale-lock detection to get wrong.

#include <cstdint>
#include <string>

namespace quorvalis::native {

class FileLock
{
public:
    enum class Status {
        Acquired,
        // Another open file (this process or another) holds the lock.
        HeldElsewhere,
        // The file could not be opened or locked for another reason.
        Failed,
    };

    FileLock() = default;
    ~FileLock();
    FileLock(FileLock &&other) noexcept;
    FileLock &operator=(FileLock &&other) noexcept;
    FileLock(const FileLock &) = delete;
    FileLock &operator=(const FileLock &) = delete;

    // Opens `utf8Path` for writing (created when missing), takes the lock
    // without waiting and, once it is held, empties the file: only the lock
    // matters, never the content. On refusal or failure the file is closed
    // again and lastError() holds the OS error code.
    Status tryLock(const std::string &utf8Path);
    void unlock() noexcept;

    bool isLocked() const noexcept { return m_handle != kInvalid; }
    // errno on Linux, GetLastError() on Windows; 0 when the last attempt succeeded.
    int lastError() const noexcept { return m_lastError; }

private:
    static constexpr std::intptr_t kInvalid = -1;
    std::intptr_t m_handle = kInvalid;
    int m_lastError = 0;
};

// Whether an OS error code of a non-waiting lock attempt means "another holder
// has it": 33 (Windows' lock violation) and 35 (the would-block answer) on
// every platform, and EWOULDBLOCK/EAGAIN where POSIX reports them.
bool isLockRefusal(int osError) noexcept;

} // namespace quorvalis::native
