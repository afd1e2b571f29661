/*
 * Holds an exclusive flock through an open descriptor, kept in m_handle until unlock releases it.
 * An attempt does not wait for another holder, and the errno of a failed one stays in m_lastError.
 */
#include "native/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

namespace quorvalis::native {

FileLock::Status FileLock::tryLock(const std::string &utf8Path)
{
    // Gives up a lock this object already holds, so a failed attempt leaves it holding none.
    unlock();
    const int fd = ::open(utf8Path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        m_lastError = errno;
        return Status::Failed;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        m_lastError = errno;
        ::close(fd);
        return isLockRefusal(m_lastError) ? Status::HeldElsewhere : Status::Failed;
    }
    // Emptied only once held, so a refused attempt never touches the holder's file.
    if (::ftruncate(fd, 0) != 0) {
        m_lastError = errno;
        ::close(fd);
        return Status::Failed;
    }
    m_handle = fd;
    m_lastError = 0;
    return Status::Acquired;
}

void FileLock::unlock() noexcept
{
    if (m_handle == kInvalid)
        return;
    const int fd = static_cast<int>(m_handle);
    ::flock(fd, LOCK_UN);
    ::close(fd);
    m_handle = kInvalid;
}

bool isLockRefusal(int osError) noexcept
{
    // EWOULDBLOCK is what flock with LOCK_NB reports while another descriptor holds the lock.
    return osError == 33 || osError == 35 || osError == EWOULDBLOCK || osError == EAGAIN;
}

} // namespace quorvalis::native
