/*
 * Reads process facts from a proc file system: it lists the numeric folders, parses their stat
 * lines and finds program names, and walkProcessTableAt joins these steps into one table.
 * Processes come and go meanwhile, so a stat file that cannot be read or parsed yields an empty
 * optional and the walk skips that process.
 */
#include "native/linux/proc_stat.h"

#include "native/window_foreground.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <climits>

namespace quorvalis::native::linux_detail {

std::optional<ProcStat> parseProcStat(std::string_view line)
{
    const auto open = line.find('(');
    // The command may itself contain blanks and parentheses, so it ends at the last one: "7 (a) b)
    // S 1" gives the command "a) b".
    const auto close = line.rfind(')');
    if (open == std::string_view::npos || close == std::string_view::npos || close < open) {
        return std::nullopt;
    }
    ProcStat stat;
    if (std::from_chars(line.data(), line.data() + open, stat.pid).ec != std::errc()) {
        // A leading space is not accepted by from_chars; the kernel writes none.
        return std::nullopt;
    }
    stat.comm = std::string(line.substr(open + 1, close - open - 1));
    // Fields after the command, numbered from 3 (state) as in proc(5). A line
    // break separates like a blank: a short line ending in one must not stall.
    const auto separator = [](char c) { return c == ' ' || c == '\n'; };
    std::vector<std::string_view> fields;
    std::size_t i = close + 1;
    // Twenty fields reach field 22, the start time, which is the last one needed.
    while (i < line.size() && fields.size() < 20) {
        while (i < line.size() && separator(line[i])) {
            ++i;
        }
        const auto start = i;
        while (i < line.size() && !separator(line[i])) {
            ++i;
        }
        if (i > start) {
            fields.push_back(line.substr(start, i - start));
        }
    }
    if (fields.size() < 20) {
        return std::nullopt;
    }
    auto number = [](std::string_view text, auto &out) {
        return std::from_chars(text.data(), text.data() + text.size(), out).ec == std::errc();
    };
    stat.state = fields[0].empty() ? '?' : fields[0][0];
    // Field n of proc(5) is fields[n - 3]: the parent is field 4, so fields[1], and the start time
    // is field 22, so fields[19].
    if (!number(fields[1], stat.parentPid) || !number(fields[2], stat.processGroup) || !number(fields[3], stat.session)
        || !number(fields[17], stat.threads) || !number(fields[19], stat.startTime)) {
        return std::nullopt;
    }
    // The CPU times are optional: if one does not parse, its member keeps its default and the line
    // still counts.
    unsigned long long ticks = 0;
    if (number(fields[11], ticks)) {
        stat.userTicks = ticks;
    }
    if (number(fields[12], ticks)) {
        stat.systemTicks = ticks;
    }
    return stat;
}

std::optional<std::string> readSmallFile(const std::string &path, std::size_t limit)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return std::nullopt;
    }
    std::string text;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0) {
            break;
        }
        text.append(buffer, static_cast<std::size_t>(n));
        // The limit is tested after each chunk, so the text can pass it by up to 4096 bytes; the
        // rest is dropped without an error.
        if (text.size() > limit) {
            break;
        }
    }
    ::close(fd);
    return text;
}

std::optional<ProcStat> readProcStat(pid_t pid, const std::string &root)
{
    const auto text = readSmallFile(root + "/" + std::to_string(pid) + "/stat");
    if (!text) {
        return std::nullopt;
    }
    return parseProcStat(*text);
}

std::vector<pid_t> listProcessIds(const std::string &root)
{
    std::vector<pid_t> pids;
    DIR *dir = ::opendir(root.c_str());
    if (!dir) {
        return pids;
    }
    while (const dirent *entry = ::readdir(dir)) {
        pid_t pid = 0;
        const std::string_view name(entry->d_name);
        // The whole name must be a number: "self" does not parse, and "12a" stops before its end.
        if (std::from_chars(name.data(), name.data() + name.size(), pid).ptr == name.data() + name.size() && pid > 0) {
            pids.push_back(pid);
        }
    }
    ::closedir(dir);
    return pids;
}

std::string processImageName(pid_t pid, const std::string &root)
{
    const std::string folder = root + "/" + std::to_string(pid);
    char target[PATH_MAX];
    const ssize_t n = ::readlink((folder + "/exe").c_str(), target, sizeof target - 1);
    if (n > 0) {
        std::string_view path(target, std::size_t(n));
        // The kernel adds this suffix when the program file was removed, for example by an upgrade
        // while it runs.
        constexpr std::string_view deleted = " (deleted)";
        if (path.size() > deleted.size() && path.ends_with(deleted)) {
            path.remove_suffix(deleted.size());
        }
        return std::string(imageBaseName(path));
    }
    // The exe link can be unreadable, as for another user's process. The first argument then
    // serves as the name: arguments are separated by null bytes, so it ends at the first one.
    if (const auto cmdline = readSmallFile(folder + "/cmdline", 1 << 16)) {
        return std::string(imageBaseName(std::string_view(*cmdline).substr(0, cmdline->find('\0'))));
    }
    return {};
}

} // namespace quorvalis::native::linux_detail

namespace quorvalis::native::linux_detail {

// No value means the process table itself cannot be read, which differs from an empty list.
std::optional<std::vector<ProcessEntry>> walkProcessTableAt(const std::string &root)
{
    if (::access((root + "/self/stat").c_str(), R_OK) != 0) {
        return std::nullopt;
    }
    std::vector<ProcessEntry> entries;
    for (const pid_t pid : listProcessIds(root)) {
        const auto stat = readProcStat(pid, root);
        if (!stat || stat->state == 'Z') {
            continue; // gone between the listing and the read, or dead and not yet reaped
        }
        ProcessEntry entry;
        entry.pid = static_cast<std::uint32_t>(pid);
        entry.parentPid = static_cast<std::uint32_t>(stat->parentPid);
        // Clamped because a negative count would turn into a huge unsigned number.
        entry.threads = static_cast<std::uint32_t>(std::max(stat->threads, 0L));
        entry.name = processImageName(pid, root);
        entries.push_back(std::move(entry));
    }
    return entries;
}

} // namespace quorvalis::native::linux_detail
