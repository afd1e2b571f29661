/*
 * Runs a program with its output sent to two temporary files and reads them back once it has
 * ended. startHiddenRun returns a run object that its owner polls and finishes, while
 * runProcessOrdinary blocks until exit or time-out. Both make a private folder, spawn the child,
 * check it with a non-blocking waitpid, then read and delete the files. The hidden run adds a
 * kill-on-close job, so that a time-out also ends what the child started, and a pidfd to wait on.
 */
#include "native/console_text.h"
#include "native/hidden_process.h"
#include "native/kill_on_close_job.h"
#include "native/linux/child_process.h"
#include "native/linux/proc_stat.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <thread>

namespace quorvalis::native {

namespace {

// Owns one descriptor; -1 stands for none. Copying is deleted because two owners would close the
// same number twice, and by then it might belong to another file.
class Descriptor
{
public:
    explicit Descriptor(int fd = -1) noexcept : m_fd(fd) { }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    ~Descriptor()
    {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
    }
    int get() const noexcept { return m_fd; }

private:
    int m_fd;
};

std::string temporaryRoot()
{
    const char *tmp = std::getenv("TMPDIR");
    std::string root = tmp && *tmp ? tmp : "/tmp";
    // Trailing slashes go, so "/var/tmp//" becomes "/var/tmp", while a bare "/" stays.
    while (root.size() > 1 && root.back() == '/') {
        root.pop_back();
    }
    return root;
}

// The output files live in a folder only this user can enter, and are
// created exclusively, so no other local user can pre-create, read or
// replace them.
class PrivateOutputFiles
{
public:
    // A failed mkdtemp is recorded rather than thrown: the paths and m_folder stay empty, which
    // readAndDelete and removeAll take as nothing to do. Callers must test failure() before
    // create().
    explicit PrivateOutputFiles(const std::string &runName)
    {
        std::string pattern = temporaryRoot() + "/quorvalis_hidden_XXXXXX";
        if (!::mkdtemp(pattern.data())) {
            m_error = errno;
            m_failure = "mkdtemp failed";
            return;
        }
        m_folder = pattern;
        stdoutPath = m_folder + "/quorvalis_hidden_" + runName + ".out";
        stderrPath = m_folder + "/quorvalis_hidden_" + runName + ".err";
    }
    PrivateOutputFiles(const PrivateOutputFiles &) = delete;
    PrivateOutputFiles &operator=(const PrivateOutputFiles &) = delete;
    ~PrivateOutputFiles() { removeAll(); }

    // Returns a descriptor the caller must close, or -1. Only the first failure is kept, so a
    // later one cannot hide the cause.
    int create(const std::string &path, const char *failure)
    {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0 && m_failure.empty()) {
            m_error = errno;
            m_failure = failure;
        }
        return fd;
    }

    // Reads, decodes and deletes one file; "" when it cannot be read.
    static std::string readAndDelete(const std::string &path)
    {
        std::string text;
        if (!path.empty()) {
            // The read stops at about 1 GiB (1 << 30 bytes). Output that fails to decode yields
            // empty text, and the file is still deleted.
            if (const auto bytes = linux_detail::readSmallFile(path, std::size_t(1) << 30)) {
                try {
                    text = decodeConsoleOutput(*bytes);
                } catch (...) {
                    text.clear();
                }
            }
            ::unlink(path.c_str());
        }
        return text;
    }

    // The files must go first, since rmdir only removes an empty folder. Clearing m_folder makes a
    // second call do nothing, so finishOnce can call this before the destructor does.
    void removeAll()
    {
        if (!m_folder.empty()) {
            ::unlink(stdoutPath.c_str());
            ::unlink(stderrPath.c_str());
            ::rmdir(m_folder.c_str());
            m_folder.clear();
        }
    }

    const std::string &failure() const noexcept { return m_failure; }
    int error() const noexcept { return m_error; }

    std::string stdoutPath;
    std::string stderrPath;

private:
    std::string m_folder;
    std::string m_failure;
    int m_error = 0;
};

using Exit = StartedHiddenRun::Exit;

// Non-blocking exit check; reaps the child when it has ended.
Exit checkChildExit(pid_t pid, int &status, int &waitError)
{
    for (;;) {
        // With WNOHANG, 0 means the child has not ended yet. An interrupted call is repeated; any
        // other error goes to waitError, for instance ECHILD when the child was already reaped.
        const pid_t got = ::waitpid(pid, &status, WNOHANG);
        if (got == pid) {
            return Exit::exited;
        }
        if (got == 0) {
            return Exit::running;
        }
        if (errno != EINTR) {
            waitError = errno;
            return Exit::failed;
        }
    }
}

void reapAfterKill(pid_t pid)
{
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) { }
}

// Wraps the text in single quotes, within which the shell expands nothing. A quote inside closes
// the string, adds an escaped quote and opens it again: it's becomes 'it'\''s'.
std::string shellQuote(const std::string &text)
{
    std::string quoted = "'";
    for (const char c : text) {
        if (c == '\'') {
            quoted += "'\\''";
        } else {
            quoted.push_back(c);
        }
    }
    return quoted + "'";
}

// A descriptor that becomes readable when the process ends, without reaping
// it; -1 on kernels before 5.3.
int openPidfd(pid_t pid)
{
#if defined(SYS_pidfd_open)
    const long fd = ::syscall(SYS_pidfd_open, pid, 0);
    if (fd >= 0) {
        ::fcntl(static_cast<int>(fd), F_SETFD, FD_CLOEXEC);
        return static_cast<int>(fd);
    }
#else
    (void)pid;
#endif
    return -1;
}

// One hidden child from spawn to result. start must succeed before checkExit or finishOnce, as
// both use the pid it stores.
class LinuxHiddenRun final : public StartedHiddenRun
{
public:
    explicit LinuxHiddenRun(std::string executable)
        : m_executable(std::move(executable)), m_files(detail::nextHiddenRunName())
    { }

    ~LinuxHiddenRun() override
    {
        if (!finished()) {
            // An owner that went away mid-run: end it like a time-out, so
            // nothing it started is left behind.
            finish(Exit::running, PollClock::system());
        }
    }

    bool start(const std::vector<std::string> &arguments, const std::optional<std::string> &workingDir)
    {
        const Descriptor nullInput(::open("/dev/null", O_RDONLY | O_CLOEXEC));
        const Descriptor output(
            m_files.failure().empty() ? m_files.create(m_files.stdoutPath, "open(stdout temp file) failed") : -1);
        const Descriptor errors(
            m_files.failure().empty() ? m_files.create(m_files.stderrPath, "open(stderr temp file) failed") : -1);
        std::string failure = m_files.failure();
        int failureError = m_files.error();
        if (failure.empty() && nullInput.get() < 0) {
            failure = "open(/dev/null) failed";
            failureError = ENOENT;
        }

        linux_detail::SpawnOutcome spawned;
        if (failure.empty()) {
            linux_detail::SpawnOptions options;
            options.executable = m_executable;
            options.arguments = arguments;
            options.workingDir = workingDir;
            options.stdinFd = nullInput.get();
            options.stdoutFd = output.get();
            options.stderrFd = errors.get();
            options.newSession = true;
            options.dieWithParent = true;
            spawned = linux_detail::spawnChild(options);
            failure = spawned.failure;
            failureError = spawned.error;
        }
        if (!failure.empty() || spawned.pid <= 0) {
            detail::reportHiddenFailure(failure.empty() ? "spawn failed" : failure, m_executable,
                detail::kFallbackConsequence, std::nullopt, failureError);
            // The destructor skips a finished run. Otherwise it would go through finish with m_pid
            // still 0, and kill(0, SIGKILL) signals the caller's own process group.
            markFinished();
            return false;
        }
        m_pid = spawned.pid;
        m_pidfd = openPidfd(m_pid);

        // The child leads a new session before exec, so its group exists by
        // now and everything it starts lands in it.
        auto created = KillOnCloseJob::create();
        JobResult jobResult = created.result;
        if (created.job) {
            jobResult = created.job->assign(m_pid);
            if (jobResult.ok) {
                m_job = std::move(created.job);
            } else {
                // assign can fail after it has recorded the group. Detaching empties the job, so
                // its destructor does not kill a child that is to go on running.
                created.job->detach();
            }
        }
        if (!jobResult.ok) {
            detail::reportHiddenFailure("no kill-on-close job", m_executable,
                "running hidden; a timeout kills the direct child only", jobResult.toString());
        }
        return true;
    }

    std::intptr_t exitWaitPrimitive() const noexcept override { return m_pidfd; }

    Exit checkExit() override
    {
        // Once reaped, the pid is free for reuse and waitpid would fail, so the answer is kept.
        if (m_reaped) {
            return Exit::exited;
        }
        const Exit outcome = checkChildExit(m_pid, m_status, m_waitError);
        m_reaped = outcome == Exit::exited;
        return outcome;
    }

    // lastCheck decides the path: running kills the child and marks a time-out, failed records the
    // waitpid error and kills nothing, exited turns m_status into an exit code. All three then
    // collect the output and clean up.
    HiddenProcessResult finishOnce(Exit lastCheck, PollClock &clock) override
    {
        HiddenProcessResult result;
        bool killed = false;
        try {
            if (lastCheck == Exit::running) {
                killed = true;
                // terminate kills the whole group but leaves the assigned child for this object to
                // reap. Without a job, or when it fails, only the direct child is signalled.
                if (!m_job || !m_job->terminate().ok) {
                    ::kill(m_pid, SIGKILL);
                }
                detail::pollUntil([this] { return checkExit(); }, kHiddenRunKillGrace, clock);
                result.timedOut = true;
            } else if (lastCheck == Exit::failed) {
                result.error = "waitpid failed (" + std::to_string(m_waitError) + ")";
                detail::reportHiddenFailure(
                    "wait failed", m_executable, "child left running; result is an error", result.error);
            } else {
                result.exitCode = linux_detail::exitCodeFromStatus(m_status);
            }
            result.stdoutText = PrivateOutputFiles::readAndDelete(m_files.stdoutPath);
            result.stderrText = PrivateOutputFiles::readAndDelete(m_files.stderrPath);
        } catch (const std::exception &error) {
            result = detail::failedAfterStart(m_executable, error.what());
            result.stdoutText = PrivateOutputFiles::readAndDelete(m_files.stdoutPath);
            result.stderrText = PrivateOutputFiles::readAndDelete(m_files.stderrPath);
        }
        m_files.removeAll();
        if (m_job) {
            // After a kill, close() signals the group once more, for members that may remain.
            // Otherwise detach() empties the job first, so background processes the program left
            // behind live on.
            if (killed) {
                m_job->close();
            } else {
                m_job->detach();
            }
        }
        if (killed && !m_reaped) {
            // SIGKILL cannot be refused, so this wait ends; without it the
            // child would stay a zombie for the life of the application.
            reapAfterKill(m_pid);
            m_reaped = true;
        }
        if (m_pidfd >= 0) {
            ::close(m_pidfd);
            m_pidfd = -1;
        }
        return result;
    }

private:
    std::string m_executable;
    PrivateOutputFiles m_files;
    std::optional<KillOnCloseJob> m_job;
    pid_t m_pid = 0;
    int m_pidfd = -1;
    int m_status = 0;
    int m_waitError = 0;
    bool m_reaped = false;
};

} // namespace

// Returns null when the start failed; by then the failure has been reported, and destroying the
// run removes its files.
std::unique_ptr<StartedHiddenRun> startHiddenRun(const std::string &executable,
    const std::vector<std::string> &arguments, const std::optional<std::string> &workingDir)
{
    auto run = std::make_unique<LinuxHiddenRun>(executable);
    if (!run->start(arguments, workingDir)) {
        return nullptr;
    }
    return run;
}

// Failures are thrown here, not reported; the files object removes the folder on each way out,
// exceptions included.
ProcessResult runProcessOrdinary(const std::string &executable, const std::vector<std::string> &arguments,
    bool runInShell, std::chrono::milliseconds timeout, const std::optional<std::string> &workingDir)
{
    const detail::BlockingScope blocking("runProcessOrdinary");
    PrivateOutputFiles files(detail::nextHiddenRunName());
    const Descriptor output(
        files.failure().empty() ? files.create(files.stdoutPath, "open(stdout temp file) failed") : -1);
    const Descriptor errors(
        files.failure().empty() ? files.create(files.stderrPath, "open(stderr temp file) failed") : -1);
    if (!files.failure().empty()) {
        throw ProcessException(executable, arguments, files.failure(), files.error());
    }

    linux_detail::SpawnOptions options;
    if (runInShell) {
        std::string line = shellQuote(executable);
        for (const auto &argument : arguments) {
            line += " " + shellQuote(argument);
        }
        options.executable = "/bin/sh";
        options.arguments = { "-c", line };
    } else {
        options.executable = executable;
        options.arguments = arguments;
    }
    options.workingDir = workingDir;
    options.stdoutFd = output.get();
    options.stderrFd = errors.get();
    // Its own group, so that a time-out can end what it started too.
    options.newProcessGroup = true;
    const auto spawned = linux_detail::spawnChild(options);
    if (spawned.pid <= 0) {
        throw ProcessException(executable, arguments, spawned.failure, spawned.error);
    }

    int status = 0;
    int waitError = 0;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        // The exit check comes before the deadline, so a child that has ended counts as finished
        // even when time is up. With a 25 ms timeout the checks fall at about 0, 10, 20 and 30 ms,
        // and the last one leads to the exception.
        const auto outcome = checkChildExit(spawned.pid, status, waitError);
        if (outcome == Exit::exited) {
            break;
        }
        if (outcome == Exit::failed) {
            throw ProcessException(executable, arguments, "waitpid failed", waitError);
        }
        // A negative pid signals the child's whole group. Only the child itself is reaped, as its
        // descendants are not this process's children.
        if (std::chrono::steady_clock::now() >= deadline) {
            ::kill(-spawned.pid, SIGKILL);
            reapAfterKill(spawned.pid);
            throw ProcessTimeoutException(executable + " timed out", timeout);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ProcessResult result;
    result.exitCode = linux_detail::exitCodeFromStatus(status);
    result.stdoutText = PrivateOutputFiles::readAndDelete(files.stdoutPath);
    result.stderrText = PrivateOutputFiles::readAndDelete(files.stderrPath);
    return result;
}

} // namespace quorvalis::native
