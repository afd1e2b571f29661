#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvalis::native::linux_detail {

// The fields of /proc/<pid>/stat this layer reads.
struct ProcStat
{
    pid_t pid = 0;
    char state = '?';
    pid_t parentPid = 0;
    pid_t processGroup = 0;
    pid_t session = 0;
    long threads = 0;
    // Clock ticks after boot: with the pid, it names one process for good.
    unsigned long long startTime = 0;
};

// Parses one stat line. The command field may hold spaces and parentheses,
// so the fields are counted from its last ')'.
std::optional<ProcStat> parseProcStat(std::string_view line);
std::optional<ProcStat> readProcStat(pid_t pid);

// Every numeric entry of /proc.
std::vector<pid_t> listProcessIds();

// The executable's file name: the basename of /proc/<pid>/exe, or of argv[0]
// for another user's process, whose exe link is closed to us; empty when
// neither can be read.
std::string processImageName(pid_t pid);

std::optional<std::string> readSmallFile(const std::string &path, std::size_t limit = 1 << 20);

} // namespace quorvalis::native::linux_detail
