/*
 * Adds CPU time, memory and handle counts to process samples, and answers a few questions about
 * the current process and machine. The kernel32 table is fetched on each call; without it, samples
 * stay unchanged and CPU time is empty. Each sample is handled on its own, so one unreadable
 * process does not stop the rest.
 */
#include "native/windows/process_probe_windows.h"

#include "native/windows/win_handle.h"

namespace quorvalis::native {

namespace windows_detail {

namespace {

constexpr DWORD kQueryLimitedInformation = 0x1000;
constexpr double kBytesPerMb = 1024.0 * 1024.0;
// All processor groups, not only the caller's.
constexpr WORD kAllProcessorGroups = 0xffff;

#if defined(_WIN64)
// The query is given this size both in cb and as an argument; the check covers 64-bit builds only.
static_assert(sizeof(PROCESS_MEMORY_COUNTERS) == 72, "the memory record the query expects");
#endif

} // namespace

void completeProcessSamples(const WinKernel32 *kernel32, std::vector<ProcessInfoSample> &samples)
{
    if (!kernel32) {
        return;
    }
    for (ProcessInfoSample &sample : samples) {
        const HANDLE process = kernel32->openProcess(kQueryLimitedInformation, FALSE, sample.pid);
        if (!isHandle(process)) {
            continue; // gone, or closed to us
        }
        const OwnedHandle owned(process, kernel32->closeHandle);
        try {
            // Work goes into a copy that replaces the sample only at the end, so an exception
            // cannot leave it half filled.
            ProcessInfoSample done = sample;
            FILETIME times[4] {};
            // Four FILETIME records make the 32 bytes readProcessTimes needs, which spares an
            // allocation per process.
            done.cpuTime = readProcessTimes(*kernel32, process, times);
            if (kernel32->k32GetProcessMemoryInfo) {
                // Caught separately, so a failure here keeps the CPU time already read and still
                // lets the handle count run.
                try {
                    PROCESS_MEMORY_COUNTERS counters {};
                    counters.cb = sizeof counters;
                    if (kernel32->k32GetProcessMemoryInfo(process, &counters, sizeof counters)) {
                        // A working set of 157286400 bytes divided by 1048576 gives 150.
                        done.rssMb = double(counters.WorkingSetSize) / kBytesPerMb;
                    }
                } catch (...) { }
            }
            if (kernel32->getProcessHandleCount) {
                try {
                    DWORD count = 0;
                    if (kernel32->getProcessHandleCount(process, &count)) {
                        done.handles = count;
                    }
                } catch (...) { }
            }
            sample = std::move(done);
        } catch (...) {
            // This sample stays as the table gave it.
        }
    }
}

} // namespace windows_detail

void ProcessProbe::complete(std::vector<ProcessInfoSample> &samples) const
{
    windows_detail::completeProcessSamples(windows_detail::WinKernel32::instance(), samples);
}

std::optional<std::chrono::microseconds> ProcessProbe::processCpuTime() noexcept
{
    try {
        const auto *kernel32 = windows_detail::WinKernel32::instance();
        if (!kernel32) {
            return std::nullopt;
        }
        FILETIME times[4] {};
        // GetCurrentProcess returns a pseudo handle, which needs no closing.
        return windows_detail::readProcessTimes(*kernel32, kernel32->getCurrentProcess(), times);
    } catch (...) {
        return std::nullopt;
    }
}

int ProcessProbe::logicalProcessorCount() noexcept
{
    const DWORD count = ::GetActiveProcessorCount(windows_detail::kAllProcessorGroups);
    // The system call returns 0 on failure, so the result is kept at 1 or more.
    return count > 0 ? int(count) : 1;
}

std::uint32_t ProcessProbe::currentProcessId() noexcept
{
    return std::uint32_t(::GetCurrentProcessId());
}

} // namespace quorvalis::native
