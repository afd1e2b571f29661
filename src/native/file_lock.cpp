/*
 * Moving hands the handle over and leaves kInvalid behind, so each lock keeps a single owner.
 */
#include "native/file_lock.h"

namespace quorvalis::native {

FileLock::~FileLock()
{
    unlock();
}

FileLock::FileLock(FileLock &&other) noexcept : m_handle(other.m_handle), m_lastError(other.m_lastError)
{
    other.m_handle = kInvalid;
}

FileLock &FileLock::operator=(FileLock &&other) noexcept
{
    if (this != &other) {
        // Released before the handle is overwritten, which would lose it.
        unlock();
        m_handle = other.m_handle;
        m_lastError = other.m_lastError;
        other.m_handle = kInvalid;
    }
    return *this;
}

} // namespace quorvalis::native
