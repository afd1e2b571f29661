#include "native/linux/proc_stat.h"
#include "native/process_table.h"

#include <unistd.h>

#include <climits>

namespace quorvalis::native {

std::optional<std::vector<ProcessEntry>> walkProcessTable()
{
    if (::access("/proc/self/stat", R_OK) != 0) {
        return std::nullopt;
    }
    std::vector<ProcessEntry> entries;
    for (const pid_t pid : linux_detail::listProcessIds()) {
        const auto stat = linux_detail::readProcStat(pid);
        if (!stat || stat->state == 'Z') {
            continue; // gone between the listing and the read, or dead and not yet reaped
        }
        ProcessEntry entry;
        entry.pid = static_cast<std::uint32_t>(pid);
        entry.parentPid = static_cast<std::uint32_t>(stat->parentPid);
        entry.threads = static_cast<std::uint32_t>(stat->threads);
        entry.name = linux_detail::processImageName(pid);
        entries.push_back(std::move(entry));
    }
    return entries;
}

} // namespace quorvalis::native
