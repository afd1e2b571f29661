#include "native/quit_sequence.h"

#include <windows.h>

namespace quorvalis::native {

void hardExitProcess(int exitCode)
{
    // Looked up afresh: the process is ending, so nothing is worth caching,
    // and any failure here leaves the ordinary exit below.
    if (HMODULE kernel32 = GetModuleHandleW(L"kernel32.dll")) {
        using GetCurrentProcessFn = HANDLE(WINAPI *)();
        using TerminateProcessFn = BOOL(WINAPI *)(HANDLE, UINT);
        auto *current = reinterpret_cast<GetCurrentProcessFn>(
            reinterpret_cast<void (*)()>(GetProcAddress(kernel32, "GetCurrentProcess")));
        auto *terminate = reinterpret_cast<TerminateProcessFn>(
            reinterpret_cast<void (*)()>(GetProcAddress(kernel32, "TerminateProcess")));
        if (current && terminate) {
            terminate(current(), static_cast<UINT>(exitCode));
        }
    }
    ExitProcess(static_cast<UINT>(exitCode));
}

} // namespace quorvalis::native
