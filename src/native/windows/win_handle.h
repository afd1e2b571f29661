/*
 * Converts handles to and from plain integers and ties a handle's lifetime to an object.
 * isHandle() decides for the rest of the code what counts as a handle, so get() may return a value
 * that valid() rejects. An OwnedHandle has one owner at a time: a move empties the source.
 */
#pragma once

#include <windows.h>

#include <cstdint>

namespace quorvalis::native::windows_detail {

// Handles travel as signed pointer-sized integers; 0 and -1
// (INVALID_HANDLE_VALUE) both mean that there is none.
inline bool isHandle(HANDLE handle) noexcept
{
    return handle != nullptr && handle != INVALID_HANDLE_VALUE;
}

inline std::intptr_t toInteger(HANDLE handle) noexcept
{
    // Both empty forms collapse to 0 here, while fromInteger(-1) still yields
    // INVALID_HANDLE_VALUE, so its result has to be tested with isHandle().
    return isHandle(handle) ? reinterpret_cast<std::intptr_t>(handle) : 0;
}

inline HANDLE fromInteger(std::intptr_t value) noexcept
{
    return reinterpret_cast<HANDLE>(value);
}

// Owns one handle and closes it through the given CloseHandle, errors
// ignored.
class OwnedHandle
{
public:
    using Close = BOOL(WINAPI *)(HANDLE);

    OwnedHandle() = default;
    OwnedHandle(HANDLE handle, Close close) noexcept : m_handle(handle), m_close(close) { }
    OwnedHandle(const OwnedHandle &) = delete;
    OwnedHandle &operator=(const OwnedHandle &) = delete;
    OwnedHandle(OwnedHandle &&other) noexcept : m_handle(other.release()), m_close(other.m_close) { }
    OwnedHandle &operator=(OwnedHandle &&other) noexcept
    {
        if (this != &other) {
            // The old handle must be closed with its own close function, so reset() runs before
            // m_close is replaced.
            reset();
            m_close = other.m_close;
            m_handle = other.release();
        }
        return *this;
    }
    ~OwnedHandle() { reset(); }

    HANDLE get() const noexcept { return m_handle; }
    bool valid() const noexcept { return isHandle(m_handle); }
    HANDLE release() noexcept
    {
        HANDLE handle = m_handle;
        m_handle = nullptr;
        return handle;
    }
    void reset() noexcept
    {
        if (isHandle(m_handle) && m_close) {
            m_close(m_handle);
        }
        m_handle = nullptr;
    }

private:
    HANDLE m_handle = nullptr;
    Close m_close = nullptr;
};

} // namespace quorvalis::native::windows_detail
