/*
 * Builds tables of kernel32 function pointers looked up by name at run time, and uses one of them
 * to read a process's CPU time. Each instance() keeps its binding in a function-local static, so
 * the binding is made on the first call and later calls ask the same one. Entries fetched through
 * required must exist for a table to be built, while those fetched through optionalExport may be
 * null and have to be tested before use. One further table takes its addresses from linking and
 * needs no lookup.
 */
#include "native/windows/kernel32_tables.h"

#include <cstring>

namespace quorvalis::native::windows_detail {

namespace {

// The lookup made by systemLibraryOpener throws MissingExport for a name the DLL lacks, so with it
// the cast is reached only with a real address. One missing name therefore abandons the whole
// table being built.
template<class Fn>
Fn required(const NativeLookup &lookup, const char *name)
{
    return exportAs<Fn>(lookup(name));
}

} // namespace

const HiddenSpawnKernel32 *HiddenSpawnKernel32::instance()
{
    static LazyNativeBinding<HiddenSpawnKernel32> binding(
        "kernel32.dll", [](const NativeLookup &l) -> std::optional<HiddenSpawnKernel32> {
            // Values are matched to fields by position, so this list has to keep the order of the
            // declarations in the header.
            return HiddenSpawnKernel32 {
                required<decltype(&::CreateProcessW)>(l, "CreateProcessW"),
                required<decltype(&::CreateFileW)>(l, "CreateFileW"),
                required<decltype(&::WaitForSingleObject)>(l, "WaitForSingleObject"),
                required<decltype(&::TerminateProcess)>(l, "TerminateProcess"),
                required<decltype(&::GetExitCodeProcess)>(l, "GetExitCodeProcess"),
                required<decltype(&::ResumeThread)>(l, "ResumeThread"),
                required<decltype(&::CloseHandle)>(l, "CloseHandle"),
                required<decltype(&::InitializeProcThreadAttributeList)>(l, "InitializeProcThreadAttributeList"),
                required<decltype(&::UpdateProcThreadAttribute)>(l, "UpdateProcThreadAttribute"),
                required<decltype(&::DeleteProcThreadAttributeList)>(l, "DeleteProcThreadAttributeList"),
                required<decltype(&::GetLastError)>(l, "GetLastError"),
            };
        });
    return binding.value();
}

// Returns a reference, not a pointer, because this table cannot be absent.
const HiddenSpawnKernel32 &directHiddenSpawnKernel32()
{
    static const HiddenSpawnKernel32 table { &::CreateProcessW, &::CreateFileW, &::WaitForSingleObject,
        &::TerminateProcess, &::GetExitCodeProcess, &::ResumeThread, &::CloseHandle,
        &::InitializeProcThreadAttributeList, &::UpdateProcThreadAttribute, &::DeleteProcThreadAttributeList,
        &::GetLastError };
    return table;
}

const JobApi *JobApi::instance()
{
    static LazyNativeBinding<JobApi> binding("kernel32.dll", [](const NativeLookup &l) -> std::optional<JobApi> {
        return JobApi {
            required<decltype(&::CreateJobObjectW)>(l, "CreateJobObjectW"),
            required<decltype(&::SetInformationJobObject)>(l, "SetInformationJobObject"),
            required<decltype(&::OpenProcess)>(l, "OpenProcess"),
            required<decltype(&::AssignProcessToJobObject)>(l, "AssignProcessToJobObject"),
            required<decltype(&::TerminateJobObject)>(l, "TerminateJobObject"),
            required<decltype(&::GetExitCodeProcess)>(l, "GetExitCodeProcess"),
            required<decltype(&::CloseHandle)>(l, "CloseHandle"),
            required<decltype(&::GetLastError)>(l, "GetLastError"),
        };
    });
    return binding.value();
}

const WinKernel32 *WinKernel32::instance()
{
    static LazyNativeBinding<WinKernel32> binding(
        "kernel32.dll", [](const NativeLookup &l) -> std::optional<WinKernel32> {
            // The last two entries go through optionalExport, so a system without them still gets
            // a table; completeProcessSamples tests both pointers before calling them.
            return WinKernel32 {
                required<decltype(&::GetCurrentProcess)>(l, "GetCurrentProcess"),
                required<decltype(&::OpenProcess)>(l, "OpenProcess"),
                required<decltype(&::GetProcessTimes)>(l, "GetProcessTimes"),
                required<decltype(&::CloseHandle)>(l, "CloseHandle"),
                exportAs<decltype(WinKernel32::k32GetProcessMemoryInfo)>(optionalExport(l, "K32GetProcessMemoryInfo")),
                exportAs<decltype(WinKernel32::getProcessHandleCount)>(optionalExport(l, "GetProcessHandleCount")),
            };
        });
    return binding.value();
}

const ToolhelpKernel32 *ToolhelpKernel32::instance()
{
    static LazyNativeBinding<ToolhelpKernel32> binding(
        "kernel32.dll", [](const NativeLookup &l) -> std::optional<ToolhelpKernel32> {
            // Process32FirstW and Process32NextW have the same signature, so swapping these two
            // entries would still compile and would break the walk through the process list.
            return ToolhelpKernel32 {
                required<decltype(&::CreateToolhelp32Snapshot)>(l, "CreateToolhelp32Snapshot"),
                required<decltype(&::Process32FirstW)>(l, "Process32FirstW"),
                required<decltype(&::Process32NextW)>(l, "Process32NextW"),
                required<decltype(&::CloseHandle)>(l, "CloseHandle"),
            };
        });
    return binding.value();
}

const ProcessKillKernel32 *ProcessKillKernel32::instance()
{
    static LazyNativeBinding<ProcessKillKernel32> binding(
        "kernel32.dll", [](const NativeLookup &l) -> std::optional<ProcessKillKernel32> {
            return ProcessKillKernel32 {
                required<decltype(&::OpenProcess)>(l, "OpenProcess"),
                required<decltype(&::TerminateProcess)>(l, "TerminateProcess"),
                required<decltype(&::CloseHandle)>(l, "CloseHandle"),
            };
        });
    return binding.value();
}

std::optional<std::chrono::microseconds> readProcessTimes(const WinKernel32 &kernel32, HANDLE process, void *scratch)
{
    NativeBuffer owned;
    void *buffer = scratch;
    // Without scratch, room for four FILETIME records of 8 bytes each is allocated here. When the
    // caller supplies a buffer, owned stays empty and that buffer is not released.
    if (!buffer) {
        owned.reset(nativeMalloc(32));
        if (!owned) {
            return std::nullopt;
        }
        buffer = owned.get();
    }
    std::memset(buffer, 0, 32);
    auto *times = static_cast<FILETIME *>(buffer);
    // The call fills creation, exit, kernel and user time in that order. Only the last two are
    // durations, so only they enter the sum.
    if (!kernel32.getProcessTimes(process, &times[0], &times[1], &times[2], &times[3])) {
        return std::nullopt;
    }
    // Joins the two 32-bit halves: high 1 and low 5 give 4294967301. In the result, 30000000
    // kernel plus 20000000 user units make 50000000, and dividing by 10 gives 5000000
    // microseconds, or 5 seconds.
    const auto value
        = [](const FILETIME &t) { return (static_cast<unsigned long long>(t.dwHighDateTime) << 32) | t.dwLowDateTime; };
    // FILETIME counts 100 ns.
    return std::chrono::microseconds(static_cast<long long>((value(times[2]) + value(times[3])) / 10));
}

} // namespace quorvalis::native::windows_detail
