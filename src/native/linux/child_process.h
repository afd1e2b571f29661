#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace quorvalis::native::linux_detail {

struct SpawnOptions
{
    std::string executable;
    std::vector<std::string> arguments;
    std::optional<std::string> workingDir;
    // Descriptors that become the child's 0, 1 and 2; -1 leaves the stream
    // as inherited.
    int stdinFd = -1;
    int stdoutFd = -1;
    int stderrFd = -1;
    // A new session (no controlling terminal, own process group) or only an
    // own process group.
    bool newSession = false;
    bool newProcessGroup = false;
    // SIGKILL when the thread that spawned the child ends.
    bool dieWithParent = false;
    // Double fork: the child is re-parented at once, leads a new session and
    // is never waited for. The answered pid is the grandchild's.
    bool detached = false;
};

struct SpawnOutcome
{
    pid_t pid = 0;
    int error = 0; // errno of the failed step
    std::string failure; // empty on success
};

// fork and exec, returning once exec has succeeded or failed in the child
// (reported through a close-on-exec pipe). The child inherits no descriptor
// beyond its three standard streams and starts with default signal handling.
SpawnOutcome spawnChild(const SpawnOptions &options);

// An exit status as one integer: the exit code, or 128 + signal number for a
// child ended by a signal, as shells report it.
int exitCodeFromStatus(int status);

// Whether a process of this id exists and is not a zombie.
bool processIsRunning(pid_t pid);

} // namespace quorvalis::native::linux_detail
