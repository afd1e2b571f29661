/*
 * Starts a program with fork and exec and tells the caller whether exec worked. The candidate
 * paths and argv are built before fork; the child then sets itself up step by step and sends a
 * failing step with its errno through a close-on-exec pipe. The parent reads that pipe until it
 * closes and takes the absence of a failure message as a successful exec. Two further functions
 * decode a wait status and probe whether a pid is still running.
 */
#include "native/linux/child_process.h"

#include "native/linux/proc_stat.h"

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

namespace quorvalis::native::linux_detail {

namespace {

// Candidates in the order execvp would try them, worked out before fork so
// that the child only calls async-signal-safe functions.
std::vector<std::string> executableCandidates(const std::string &executable)
{
    if (executable.find('/') != std::string::npos) {
        return { executable };
    }
    const char *path = std::getenv("PATH");
    // An unset or empty PATH falls back to the usual system folders.
    const std::string search = path && *path ? path : "/usr/local/bin:/usr/bin:/bin";
    std::vector<std::string> candidates;
    std::size_t start = 0;
    for (;;) {
        const auto end = search.find(':', start);
        std::string folder = search.substr(start, end == std::string::npos ? std::string::npos : end - start);
        // An empty PATH entry means the current folder: "/bin::/opt" with "tool" gives
        // "/bin/tool", "./tool" and "/opt/tool". Relative candidates are resolved after the
        // child's chdir.
        candidates.push_back((folder.empty() ? std::string(".") : folder) + "/" + executable);
        if (end == std::string::npos) {
            break;
        }
        start = end + 1;
    }
    return candidates;
}

// Messages on the report pipe: {kind, value}.
constexpr int kReportPid = 0;

void sendReport(int pipeFd, int kind, int value)
{
    // Two ints are far below PIPE_BUF, so the write is atomic and reports from the child and the
    // grandchild cannot mix.
    const int report[2] = { kind, value };
    [[maybe_unused]] const auto written = ::write(pipeFd, report, sizeof report);
}

[[noreturn]] void failInChild(int pipeFd, int step)
{
    sendReport(pipeFd, step, errno);
    ::_exit(127);
}

void markDescriptorsCloseOnExec(int keepBelow)
{
#if defined(SYS_close_range) && defined(CLOSE_RANGE_CLOEXEC)
    // Marks the descriptors instead of closing them, because the report pipe must still work if
    // exec fails.
    if (::syscall(SYS_close_range, keepBelow, ~0U, CLOSE_RANGE_CLOEXEC) == 0) {
        return;
    }
#endif
    const long limit = ::sysconf(_SC_OPEN_MAX);
    for (int fd = keepBelow; fd < (limit > 0 && limit < 65536 ? limit : 65536); ++fd) {
        ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    }
}

// Starts at 1 because 0 on the pipe is kReportPid.
enum Step { stepSession = 1, stepDeathSignal, stepStreams, stepDirectory, stepExec, stepFork };

const char *stepFailure(int step)
{
    switch (step) {
    case stepSession:
        return "setsid failed";
    case stepDeathSignal:
        return "prctl(PR_SET_PDEATHSIG) failed";
    case stepStreams:
        return "dup2 of the standard streams failed";
    case stepDirectory:
        return "chdir to the working directory failed";
    case stepFork:
        return "fork failed";
    default:
        return "exec failed";
    }
}

} // namespace

SpawnOutcome spawnChild(const SpawnOptions &options)
{
    const std::vector<std::string> candidates = executableCandidates(options.executable);
    std::vector<char *> argv;
    argv.push_back(const_cast<char *>(options.executable.c_str()));
    for (const auto &argument : options.arguments) {
        argv.push_back(const_cast<char *>(argument.c_str()));
    }
    argv.push_back(nullptr);

    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0) {
        return { 0, errno, "pipe2 failed" };
    }
    // Taken before fork so that the child can compare it with getppid.
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid < 0) {
        const int error = errno;
        ::close(report[0]);
        ::close(report[1]);
        return { 0, error, "fork failed" };
    }
    if (pid == 0) {
        ::close(report[0]);
        if ((options.newSession || options.detached) && ::setsid() < 0) {
            failInChild(report[1], stepSession);
        }
        if (options.detached) {
            const pid_t grandchild = ::fork();
            if (grandchild < 0) {
                failInChild(report[1], stepFork);
            }
            // The parent knows just the intermediate child's pid, so the grandchild's travels
            // through the pipe; the grandchild carries on with the setup below.
            if (grandchild > 0) {
                sendReport(report[1], kReportPid, grandchild);
                ::_exit(0);
            }
        }
        // Not needed after setsid, which already puts the caller into a process group of its own.
        if (!options.newSession && !options.detached && options.newProcessGroup && ::setpgid(0, 0) < 0) {
            failInChild(report[1], stepSession);
        }
        if (options.dieWithParent) {
            if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0) {
                failInChild(report[1], stepDeathSignal);
            }
            // The parent may have gone before the signal was armed.
            if (::getppid() != parent) {
                ::_exit(127);
            }
        }
        // The signal mask and ignored signals survive exec, so both are reset here; otherwise the
        // new program would start with the application's settings.
        sigset_t all;
        sigemptyset(&all);
        ::sigprocmask(SIG_SETMASK, &all, nullptr);
        for (int sig = 1; sig < NSIG; ++sig) {
            if (sig != SIGKILL && sig != SIGSTOP) {
                ::signal(sig, SIG_DFL);
            }
        }
        const int streams[3] = { options.stdinFd, options.stdoutFd, options.stderrFd };
        for (int target = 0; target < 3; ++target) {
            // The copy dup2 makes does not carry close-on-exec, so it stays open in the new
            // program.
            if (streams[target] >= 0 && ::dup2(streams[target], target) < 0) {
                failInChild(report[1], stepStreams);
            }
        }
        if (options.workingDir && ::chdir(options.workingDir->c_str()) != 0) {
            failInChild(report[1], stepDirectory);
        }
        markDescriptorsCloseOnExec(3);
        int lastError = ENOENT;
        for (const auto &candidate : candidates) {
            ::execv(candidate.c_str(), argv.data());
            // A missing candidate does not hide a more telling error: EACCES in one folder and
            // ENOENT in the others reports EACCES.
            if (errno != ENOENT && errno != ENOTDIR) {
                lastError = errno;
            }
        }
        errno = lastError;
        failInChild(report[1], stepExec);
    }

    ::close(report[1]);
    // Reads until every writer has exec'd or exited: exec closes the pipe.
    pid_t started = options.detached ? 0 : pid;
    int failedStep = 0;
    int failedError = 0;
    for (;;) {
        int message[2] = { 0, 0 };
        const ssize_t got = ::read(report[0], message, sizeof message);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        // End of file comes once no write end is left, which is why the parent closed its own
        // before reading.
        if (got != static_cast<ssize_t>(sizeof message)) {
            break;
        }
        // A detached start can send two messages, the grandchild's pid and a failed step, in
        // either order, so both are kept until the loop ends.
        if (message[0] == kReportPid) {
            started = message[1];
        } else {
            failedStep = message[0];
            failedError = message[1];
        }
    }
    ::close(report[0]);
    // A direct child that started is not waited for here; reaping it is left to the caller.
    if (options.detached || failedStep != 0) {
        // The intermediate child of a detached start, or a child that failed.
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) { }
    }
    // A detached start that reported neither a pid nor a step ends here with ECHILD.
    if (failedStep != 0 || started <= 0) {
        return { 0, failedStep != 0 ? failedError : ECHILD, failedStep != 0 ? stepFailure(failedStep) : "fork failed" };
    }
    return { started, 0, {} };
}

int exitCodeFromStatus(int status)
{
    if (WIFEXITED(status)) {
        return WEXITSTATUS(status);
    }
    if (WIFSIGNALED(status)) {
        // A child ended by SIGKILL (9) gives 137.
        return 128 + WTERMSIG(status);
    }
    return -1;
}

bool processIsRunning(pid_t pid)
{
    // Signal 0 checks for existence without sending anything. EPERM means the process exists but
    // may not be signalled, so ESRCH alone counts as gone. Ids of 0 and below would address
    // process groups.
    if (pid <= 0 || (::kill(pid, 0) != 0 && errno == ESRCH)) {
        return false;
    }
    const auto stat = readProcStat(pid);
    // When the stat entry cannot be read, the process counts as running.
    return !stat || stat->state != 'Z';
}

} // namespace quorvalis::native::linux_detail
