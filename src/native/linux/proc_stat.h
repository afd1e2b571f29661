#pragma once

#include "native/process_table.h"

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
    // CPU time in clock ticks, user and kernel; empty when the field is not
    // a number, so that a damaged entry costs only its CPU figure.
    std::optional<unsigned long long> userTicks;
    std::optional<unsigned long long> systemTicks;
    // The kernel's name of the program: at most 15 bytes, any bytes but NUL.
    std::string comm;
};

// Parses one stat line. The command field may hold spaces and parentheses,
// so the fields are counted from its last ')'.
std::optional<ProcStat> parseProcStat(std::string_view line);
// root is the proc file system's mount point; tests give a folder of their own.
std::optional<ProcStat> readProcStat(pid_t pid, const std::string &root = "/proc");

// Every numeric entry of root.
std::vector<pid_t> listProcessIds(const std::string &root = "/proc");

// The executable's file name: the basename of <root>/<pid>/exe, or of argv[0]
// for another user's process, whose exe link is closed to us; empty when
// neither can be read.
std::string processImageName(pid_t pid, const std::string &root = "/proc");

// The process table read from root, zombies left out.
std::optional<std::vector<ProcessEntry>> walkProcessTableAt(const std::string &root);

std::optional<std::string> readSmallFile(const std::string &path, std::size_t limit = 1 << 20);

} // namespace quorvalis::native::linux_detail
