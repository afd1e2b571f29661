#pragma once

#include "native/native_binding.h"

// windows.h must come first.
// clang-format off
#include <windows.h>
#include <psapi.h>
#include <tlhelp32.h>
// clang-format on

#include <chrono>
#include <optional>

namespace quorvalis::native::windows_detail {

// The function tables of this layer, each resolved by name on first use. A
// missing export makes its table unavailable (nullptr), never a load failure.

struct HiddenSpawnKernel32
{
    decltype(&::CreateProcessW) createProcessW;
    decltype(&::CreateFileW) createFileW;
    decltype(&::WaitForSingleObject) waitForSingleObject;
    decltype(&::TerminateProcess) terminateProcess;
    decltype(&::GetExitCodeProcess) getExitCodeProcess;
    decltype(&::ResumeThread) resumeThread;
    decltype(&::CloseHandle) closeHandle;
    decltype(&::InitializeProcThreadAttributeList) initializeProcThreadAttributeList;
    decltype(&::UpdateProcThreadAttribute) updateProcThreadAttribute;
    decltype(&::DeleteProcThreadAttributeList) deleteProcThreadAttributeList;
    decltype(&::GetLastError) getLastError;

    static const HiddenSpawnKernel32 *instance();
};

// The same functions through the import table, for the ordinary run that
// has to work where the lookup by name failed.
const HiddenSpawnKernel32 &directHiddenSpawnKernel32();

struct JobApi
{
    decltype(&::CreateJobObjectW) createJobObjectW;
    decltype(&::SetInformationJobObject) setInformationJobObject;
    decltype(&::OpenProcess) openProcess;
    decltype(&::AssignProcessToJobObject) assignProcessToJobObject;
    decltype(&::TerminateJobObject) terminateJobObject;
    decltype(&::GetExitCodeProcess) getExitCodeProcess;
    decltype(&::CloseHandle) closeHandle;
    decltype(&::GetLastError) getLastError;

    static const JobApi *instance();
};

// Process statistics for the performance monitor; the last two entries may
// be empty on systems that lack them.
struct WinKernel32
{
    decltype(&::GetCurrentProcess) getCurrentProcess;
    decltype(&::OpenProcess) openProcess;
    decltype(&::GetProcessTimes) getProcessTimes;
    decltype(&::CloseHandle) closeHandle;
    BOOL(WINAPI *k32GetProcessMemoryInfo)(HANDLE, PPROCESS_MEMORY_COUNTERS, DWORD);
    BOOL(WINAPI *getProcessHandleCount)(HANDLE, PDWORD);

    static const WinKernel32 *instance();
};

struct ToolhelpKernel32
{
    decltype(&::CreateToolhelp32Snapshot) createToolhelp32Snapshot;
    decltype(&::Process32FirstW) process32FirstW;
    decltype(&::Process32NextW) process32NextW;
    decltype(&::CloseHandle) closeHandle;

    static const ToolhelpKernel32 *instance();
};

struct ProcessKillKernel32
{
    decltype(&::OpenProcess) openProcess;
    decltype(&::TerminateProcess) terminateProcess;
    decltype(&::CloseHandle) closeHandle;

    static const ProcessKillKernel32 *instance();
};

// CPU time used by a process (kernel + user), or empty when it cannot be read.
// scratch, when given, is a caller-owned buffer of at least 32 bytes reused
// across many processes.
std::optional<std::chrono::microseconds> readProcessTimes(
    const WinKernel32 &kernel32, HANDLE process, void *scratch = nullptr);

} // namespace quorvalis::native::windows_detail
