#pragma once

#include "native/native_binding.h"
#include "native/shell_execute.h"

// windows.h must come first.
// clang-format off
#include <windows.h>
#include <shellapi.h>
// clang-format on

namespace quorvalis::native::windows_detail {

// The system functions of the elevated start; the COM pair may be null
// (ole32 missing), and the start then goes on without it.
struct ShellExecuteApi
{
    BOOL(WINAPI *shellExecuteExW)(SHELLEXECUTEINFOW *) = nullptr;
    DWORD(WINAPI *getProcessId)(HANDLE) = nullptr;
    BOOL(WINAPI *closeHandle)(HANDLE) = nullptr;
    DWORD(WINAPI *getLastError)() = nullptr;
    HWND(WINAPI *getForegroundWindow)() = nullptr;
    HRESULT(WINAPI *coInitializeEx)(LPVOID, DWORD) = nullptr;
    void(WINAPI *coUninitialize)() = nullptr;
};

inline constexpr DWORD kRunAsMask = 0x540; // NOCLOSEPROCESS | NOASYNC | FLAG_NO_UI
inline constexpr DWORD kComFlags = 6; // APARTMENTTHREADED | DISABLE_OLE1DDE

// Binds shell32, kernel32, user32 and (optionally) ole32 by name; throws
// std::runtime_error naming the library or export that is missing.
ShellExecuteApi bindShellExecuteApi(const NativeLibraryOpener &opener = systemLibraryOpener());

// The blocking call over `api`: COM for this thread, the zero-filled
// SHELLEXECUTEINFOW with "runas", the call, the process id, and every native
// buffer freed on every path.
ShellExecuteNumbers shellExecuteRunAsWith(const ShellExecuteApi &api, const std::string &file,
    const std::string &parameters, const std::optional<std::string> &directory);

} // namespace quorvalis::native::windows_detail
