#include "native/linux/child_process.h"
#include "native/process_result.h"
#include "native/relaunch.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstring>

namespace quorvalis::native {

namespace {

std::uint32_t startDetached(const std::string &executable, const std::vector<std::string> &arguments)
{
    const int nullDevice = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    linux_detail::SpawnOptions options;
    options.executable = executable;
    options.arguments = arguments;
    options.stdinFd = nullDevice;
    options.stdoutFd = nullDevice;
    options.stderrFd = nullDevice;
    options.detached = true;
    const auto spawned = linux_detail::spawnChild(options);
    if (nullDevice >= 0) {
        ::close(nullDevice);
    }
    if (spawned.pid <= 0) {
        throw ProcessException(
            executable, arguments, spawned.failure + ": " + std::strerror(spawned.error), spawned.error);
    }
    return static_cast<std::uint32_t>(spawned.pid);
}

} // namespace

// Out of every process group and session of the application and never given
// a parent-death signal, so neither a job closing nor the application ending
// reaches it.
std::uint32_t startDetachedHiddenWindows(const std::string &executable, const std::vector<std::string> &arguments)
{
    return startDetached(executable, arguments);
}

std::uint32_t startDetachedProcess(const std::string &executable, const std::vector<std::string> &arguments)
{
    return startDetached(executable, arguments);
}

} // namespace quorvalis::native
