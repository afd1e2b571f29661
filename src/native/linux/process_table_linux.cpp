#include "native/linux/proc_stat.h"
#include "native/process_table.h"

#include <unistd.h>

#include <climits>

namespace quorvalis::native {

namespace {

std::string baseName(std::string path)
{
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string imageName(pid_t pid)
{
    const std::string folder = "/proc/" + std::to_string(pid);
    char target[PATH_MAX];
    const ssize_t n = ::readlink((folder + "/exe").c_str(), target, sizeof target - 1);
    if (n > 0) {
        std::string path(target, std::size_t(n));
        constexpr std::string_view deleted = " (deleted)";
        if (path.size() > deleted.size() && path.ends_with(deleted)) {
            path.resize(path.size() - deleted.size());
        }
        return baseName(path);
    }
    // Another user's process: the exe link is closed to us, argv[0] is not.
    if (const auto cmdline = linux_detail::readSmallFile(folder + "/cmdline", 1 << 16)) {
        return baseName(cmdline->substr(0, cmdline->find('\0')));
    }
    return {};
}

} // namespace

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
        entry.name = imageName(pid);
        entries.push_back(std::move(entry));
    }
    return entries;
}

} // namespace quorvalis::native
