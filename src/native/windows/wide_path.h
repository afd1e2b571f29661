#pragma once

#include <windows.h>

#include <string>

namespace quorvalis::native::detail {

// UTF-8 path to the UTF-16 form the W functions take; empty on invalid input.
inline std::wstring widePath(const std::string &utf8)
{
    if (utf8.empty())
        return {};
    const int size
        = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    if (size <= 0)
        return {};
    std::wstring wide(static_cast<size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), static_cast<int>(utf8.size()), wide.data(), size);
    return wide;
}

} // namespace quorvalis::native::detail
