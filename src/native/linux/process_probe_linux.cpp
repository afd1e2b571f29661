#include "native/linux/proc_stat.h"
#include "native/process_probe.h"

#include <dirent.h>
#include <time.h>
#include <unistd.h>

#include <charconv>
#include <cstdint>
#include <limits>

namespace quorvalis::native {

namespace {

// The kernel writes a stat line of a few hundred bytes and a statm line of
// seven numbers; anything longer is not an entry of its own.
constexpr std::size_t kStatLimit = 4096;
// A process with more descriptors than this reports no count rather than
// costing the sampling pass an unbounded directory walk.
constexpr std::uint32_t kDescriptorReadCap = 1u << 16;
constexpr double kBytesPerMb = 1024.0 * 1024.0;

std::optional<std::string> readEntry(const std::string &path)
{
    auto text = linux_detail::readSmallFile(path, kStatLimit);
    if (!text || text->size() > kStatLimit) {
        return std::nullopt;
    }
    return text;
}

long clockTicksPerSecond()
{
    static const long ticks = [] {
        const long value = ::sysconf(_SC_CLK_TCK);
        return value > 0 ? value : 100L;
    }();
    return ticks;
}

std::uint64_t pageSize()
{
    static const std::uint64_t size = [] {
        const long value = ::sysconf(_SC_PAGESIZE);
        return value > 0 ? std::uint64_t(value) : std::uint64_t(4096);
    }();
    return size;
}

// User plus kernel ticks as a duration; none when either is missing or the
// sum does not fit, as a damaged entry would otherwise read as centuries.
std::optional<std::chrono::microseconds> cpuTimeOf(const linux_detail::ProcStat &stat)
{
    if (!stat.userTicks || !stat.systemTicks) {
        return std::nullopt;
    }
    unsigned long long ticks = 0;
    if (__builtin_add_overflow(*stat.userTicks, *stat.systemTicks, &ticks)) {
        return std::nullopt;
    }
    const auto perSecond = static_cast<unsigned long long>(clockTicksPerSecond());
    const unsigned long long seconds = ticks / perSecond;
    constexpr auto kMaxSeconds
        = static_cast<unsigned long long>(std::numeric_limits<std::int64_t>::max() / 1'000'000 - 1);
    if (seconds > kMaxSeconds) {
        return std::nullopt;
    }
    const auto micros = static_cast<std::int64_t>(seconds * 1'000'000 + (ticks % perSecond) * 1'000'000 / perSecond);
    return std::chrono::microseconds(micros);
}

// The second number of statm: resident pages.
std::optional<double> residentMbOf(const std::string &text)
{
    const char *p = text.data();
    const char *end = text.data() + text.size();
    std::uint64_t size = 0;
    std::uint64_t resident = 0;
    auto parsed = std::from_chars(p, end, size);
    if (parsed.ec != std::errc() || parsed.ptr == end || *parsed.ptr != ' ') {
        return std::nullopt;
    }
    parsed = std::from_chars(parsed.ptr + 1, end, resident);
    if (parsed.ec != std::errc() || (parsed.ptr != end && *parsed.ptr != ' ' && *parsed.ptr != '\n')) {
        return std::nullopt;
    }
    std::uint64_t bytes = 0;
    if (__builtin_mul_overflow(resident, pageSize(), &bytes)) {
        return std::nullopt;
    }
    return double(bytes) / kBytesPerMb;
}

std::optional<std::uint32_t> descriptorCount(const std::string &folder)
{
    DIR *dir = ::opendir(folder.c_str());
    if (!dir) {
        return std::nullopt;
    }
    std::uint32_t count = 0;
    bool capped = false;
    while (const dirent *entry = ::readdir(dir)) {
        const std::string_view name(entry->d_name);
        if (name == "." || name == "..") {
            continue;
        }
        if (++count > kDescriptorReadCap) {
            capped = true;
            break;
        }
    }
    ::closedir(dir);
    if (capped) {
        return std::nullopt;
    }
    return count;
}

} // namespace

void ProcessProbe::complete(std::vector<ProcessInfoSample> &samples) const
{
    for (ProcessInfoSample &sample : samples) {
        try {
            const std::string folder = m_options.root + "/" + std::to_string(sample.pid);
            // The table may be seconds old; a pid whose entry is gone or
            // damaged keeps what the table said of it.
            const auto statText = readEntry(folder + "/stat");
            if (!statText) {
                continue;
            }
            const auto stat = linux_detail::parseProcStat(*statText);
            if (!stat || std::uint32_t(stat->pid) != sample.pid) {
                continue;
            }
            ProcessInfoSample done = sample;
            if (done.name.empty()) {
                // Neither exe nor argv[0] readable: the kernel's short name
                // beats none.
                done.name = stat->comm;
            }
            done.cpuTime = cpuTimeOf(*stat);
            if (const auto statm = readEntry(folder + "/statm")) {
                done.rssMb = residentMbOf(*statm);
            }
            done.handles = descriptorCount(folder + "/fd");
            sample = std::move(done);
        } catch (...) {
            // This sample stays as the table gave it.
        }
    }
}

std::optional<std::chrono::microseconds> ProcessProbe::processCpuTime() noexcept
{
    timespec now {};
    if (::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now) != 0) {
        return std::nullopt;
    }
    return std::chrono::microseconds(std::int64_t(now.tv_sec) * 1'000'000 + now.tv_nsec / 1000);
}

int ProcessProbe::logicalProcessorCount() noexcept
{
    const long count = ::sysconf(_SC_NPROCESSORS_ONLN);
    return count > 0 ? int(count) : 1;
}

std::uint32_t ProcessProbe::currentProcessId() noexcept
{
    return std::uint32_t(::getpid());
}

} // namespace quorvalis::native
