/*
 * Runs a child process with no console window and collects its output through two temporary files,
 * or runs one the ordinary way. startHiddenRun builds a WindowsHiddenRun, whose start goes through
 * spawnHidden: ChildStreams opens the handles, then the child is created suspended, put in a
 * kill-on-close job and resumed. checkExit looks for the exit, and finishOnce kills the child or
 * reads its code, collects the files and releases job and process. runProcessOrdinary shares
 * ChildStreams and the file helpers, but blocks, uses no job and throws on failure.
 */
#include "native/console_text.h"
#include "native/hidden_process.h"
#include "native/kill_on_close_job.h"
#include "native/native_binding.h"
#include "native/text_encoding.h"
#include "native/windows/kernel32_tables.h"
#include "native/windows/win_handle.h"

#include <filesystem>
#include <fstream>
#include <iterator>

namespace quorvalis::native {

using windows_detail::HiddenSpawnKernel32;
using windows_detail::OwnedHandle;

namespace {

// CREATE_NO_WINDOW | EXTENDED_STARTUPINFO_PRESENT | CREATE_SUSPENDED
constexpr DWORD kHiddenCreationFlags = 0x08080004;
// Lets the output files be reopened, or marked for deletion, while a child still has them open for
// writing.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
constexpr int kCreateAttempts = 3;

// What spawnHidden hands back. With failure set there is no child to look after; jobFailure alone
// means the child runs, but without a job. win32Error stays empty when the failure was a thrown
// exception.
struct SpawnOutcome
{
    std::optional<std::string> failure;
    std::optional<DWORD> win32Error;
    std::optional<KillOnCloseJob> job;
    std::optional<std::string> jobFailure;
    DWORD pid = 0;
    OwnedHandle process;
};

std::wstring temporaryFolder()
{
    wchar_t buffer[MAX_PATH + 2] = {};
    const DWORD n = GetTempPathW(static_cast<DWORD>(std::size(buffer)), buffer);
    // GetTempPathW returns 0 on failure and the length it would need when the buffer is too short,
    // so both fall back to the current folder.
    std::wstring folder = n > 0 && n < std::size(buffer) ? std::wstring(buffer, n) : std::wstring(L".");
    // Callers append their own separator, so "C:\Temp\" becomes "C:\Temp".
    while (folder.size() > 1 && (folder.back() == L'\\' || folder.back() == L'/')) {
        folder.pop_back();
    }
    return folder;
}

// Gives empty text when the file cannot be opened or decoded. The deletion runs either way, so
// callers with nothing to read also use it as plain clean-up.
std::string readAndDelete(const std::wstring &path)
{
    std::string text;
    try {
        std::ifstream in(std::filesystem::path(path), std::ios::binary);
        if (in) {
            const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            in.close();
            text = decodeConsoleOutput(bytes);
        }
    } catch (...) {
        text.clear();
    }
    DeleteFileW(path.c_str());
    return text;
}

// The three handles a child gets as its standard streams (NUL, the output
// file, the error file), and the attribute list that makes them the only
// handles it inherits, whatever else this process holds as inheritable.
// Everything is released when the object goes; the child keeps its copies.
class ChildStreams
{
public:
    explicit ChildStreams(const HiddenSpawnKernel32 &k) : m_k(k) { }
    ChildStreams(const ChildStreams &) = delete;
    ChildStreams &operator=(const ChildStreams &) = delete;
    ~ChildStreams()
    {
        // Set only after the list was initialised, so a prepare that failed earlier deletes
        // nothing. The block behind the list is still alive here, as members are destroyed after
        // this body.
        if (m_list) {
            m_k.deleteProcThreadAttributeList(m_list);
        }
    }

    // nullptr when ready; otherwise the failed step, with GetLastError
    // still holding its code.
    const char *prepare(const std::wstring &outPath, const std::wstring &errPath)
    {
        SECURITY_ATTRIBUTES inheritable { sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE };
        // A child that reads its standard input gets end of file at once instead of waiting for
        // input.
        m_nul = OwnedHandle(m_k.createFileW(L"NUL", GENERIC_READ, kShareAll, &inheritable, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr),
            m_k.closeHandle);
        if (!m_nul.valid()) {
            return "CreateFileW(NUL) failed";
        }
        m_out = OwnedHandle(m_k.createFileW(outPath.c_str(), GENERIC_WRITE, kShareAll, &inheritable, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_TEMPORARY, nullptr),
            m_k.closeHandle);
        if (!m_out.valid()) {
            return "CreateFileW(stdout temp file) failed";
        }
        m_err = OwnedHandle(m_k.createFileW(errPath.c_str(), GENERIC_WRITE, kShareAll, &inheritable, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_TEMPORARY, nullptr),
            m_k.closeHandle);
        if (!m_err.valid()) {
            return "CreateFileW(stderr temp file) failed";
        }
        m_inherited[0] = m_nul.get();
        m_inherited[1] = m_out.get();
        m_inherited[2] = m_err.get();

        SIZE_T size = 0;
        // The sizing call: with a null list it reports failure by design and only fills in size,
        // so size is checked and not the return value.
        m_k.initializeProcThreadAttributeList(nullptr, 1, 0, &size);
        if (size < 1) {
            return "InitializeProcThreadAttributeList (size) failed";
        }
        m_listBlock = makeNativeBuffer(size);
        auto *list = static_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(m_listBlock.get());
        if (!m_k.initializeProcThreadAttributeList(list, 1, 0, &size)) {
            return "InitializeProcThreadAttributeList failed";
        }
        m_list = list;
        // The list keeps a pointer to m_inherited rather than a copy, which is why the array is a
        // member. Its size goes in bytes: three handles of 8 bytes make 24 on 64-bit Windows.
        if (!m_k.updateProcThreadAttribute(
                list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, m_inherited, sizeof m_inherited, nullptr, nullptr)) {
            return "UpdateProcThreadAttribute failed";
        }
        m_startupBlock = makeNativeBuffer(sizeof(STARTUPINFOEXW));
        auto *startup = static_cast<STARTUPINFOEXW *>(m_startupBlock.get());
        startup->StartupInfo.cb = sizeof(STARTUPINFOEXW);
        startup->StartupInfo.dwFlags = STARTF_USESTDHANDLES;
        startup->StartupInfo.hStdInput = m_nul.get();
        startup->StartupInfo.hStdOutput = m_out.get();
        startup->StartupInfo.hStdError = m_err.get();
        startup->lpAttributeList = list;
        return nullptr;
    }

    // For CreateProcessW with bInheritHandles TRUE and
    // EXTENDED_STARTUPINFO_PRESENT; valid after a successful prepare.
    STARTUPINFOW *startupInfo() const { return &static_cast<STARTUPINFOEXW *>(m_startupBlock.get())->StartupInfo; }

    // This process's copies, once the child holds its own.
    void closeOwnCopies()
    {
        // The attribute list and the start-up block stay allocated but still name the closed
        // handles, so no further child may be started with them.
        m_nul.reset();
        m_out.reset();
        m_err.reset();
    }

private:
    const HiddenSpawnKernel32 &m_k;
    OwnedHandle m_nul;
    OwnedHandle m_out;
    OwnedHandle m_err;
    HANDLE m_inherited[3] = {};
    NativeBuffer m_listBlock;
    LPPROC_THREAD_ATTRIBUTE_LIST m_list = nullptr;
    NativeBuffer m_startupBlock;
};

// Everything that blocks in process creation. Every native allocation and
// every handle of a failed step is released before it returns.
SpawnOutcome spawnHidden(const HiddenSpawnKernel32 &k, const std::wstring &commandLine,
    const std::optional<std::wstring> &workingDir, const std::wstring &outPath, const std::wstring &errPath)
{
    SpawnOutcome outcome;
    ChildStreams streams(k);
    OwnedHandle thread;
    try {
        if (const char *failed = streams.prepare(outPath, errPath)) {
            outcome.failure = failed;
            outcome.win32Error = k.getLastError();
            return outcome;
        }
        NativeBuffer infoBlock = makeNativeBuffer(sizeof(PROCESS_INFORMATION));
        auto *info = static_cast<PROCESS_INFORMATION *>(infoBlock.get());

        BOOL created = FALSE;
        DWORD lastError = 0;
        for (int attempt = 0; attempt < kCreateAttempts; ++attempt) {
            // CreateProcessW may write into the command line: a fresh copy each time.
            std::wstring line = commandLine;
            created = k.createProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, kHiddenCreationFlags, nullptr,
                workingDir ? workingDir->c_str() : nullptr, streams.startupInfo(), info);
            if (created) {
                break;
            }
            lastError = k.getLastError();
            // A failure with error 0 says nothing about its cause and is tried again, up to three
            // times in all; a real code such as 2 (file not found) ends the loop at once.
            if (lastError != 0) {
                break;
            }
        }
        if (!created) {
            outcome.failure = "CreateProcessW failed";
            outcome.win32Error = lastError;
            return outcome;
        }
        outcome.process = OwnedHandle(info->hProcess, k.closeHandle);
        thread = OwnedHandle(info->hThread, k.closeHandle);
        outcome.pid = info->dwProcessId;

        // Assigned while the child is still suspended, so everything it
        // starts is in the job too.
        auto job = KillOnCloseJob::create();
        // A missing job does not stop the run: the reason is kept for start to report, and the
        // child is resumed without one.
        if (!job.job) {
            outcome.jobFailure = job.result.toString();
        } else {
            // The open process handle keeps the system from giving this id to another process
            // before the job takes it.
            const JobResult assigned = job.job->assign(outcome.pid);
            if (assigned.ok) {
                outcome.job = std::move(job.job);
            } else {
                outcome.jobFailure = assigned.toString();
            }
        }

        // ResumeThread returns the previous suspend count, or 0xFFFFFFFF on failure. The child
        // would then stay suspended, so it is terminated, after the error code is saved from being
        // overwritten by that call.
        if (k.resumeThread(thread.get()) == 0xFFFFFFFF) {
            const DWORD error = k.getLastError();
            k.terminateProcess(outcome.process.get(), 1);
            outcome.job.reset();
            // A fresh outcome, so the caller sees no pid, job or handle of the child just ended;
            // the old one closes its process handle on return.
            SpawnOutcome failed;
            failed.failure = "ResumeThread failed";
            failed.win32Error = error;
            return failed;
        }
        return outcome;
    } catch (const std::exception &error) {
        if (outcome.process.valid()) {
            k.terminateProcess(outcome.process.get(), 1);
        }
        SpawnOutcome failed;
        failed.failure = std::string("spawn threw: ") + error.what();
        return failed;
    }
}

using Exit = StartedHiddenRun::Exit;

// Looks at the process without waiting: signalled means exited, a time-out of 0 means still
// running, and other results count as failed. The raw result goes out through waitResult for the
// error text; a throwing call is stored as 0xFFFFFFFF, the same value as WAIT_FAILED.
Exit checkExit(const HiddenSpawnKernel32 &k, HANDLE process, DWORD &waitResult)
{
    try {
        waitResult = k.waitForSingleObject(process, 0);
    } catch (...) {
        waitResult = static_cast<DWORD>(-1);
    }
    if (waitResult == WAIT_OBJECT_0) {
        return Exit::exited;
    }
    return waitResult == WAIT_TIMEOUT ? Exit::running : Exit::failed;
}

// The exit code as a signed number, with -1 also standing for a failed query. For example,
// 0xC0000005 comes out as -1073741819.
int exitCodeOf(const HiddenSpawnKernel32 &k, HANDLE process)
{
    NativeBuffer code = makeNativeBuffer(4);
    if (!k.getExitCodeProcess(process, static_cast<LPDWORD>(code.get()))) {
        return -1;
    }
    // A status such as 0xC0000005 reads as a negative number.
    return static_cast<int>(*static_cast<const std::uint32_t *>(code.get()));
}

class WindowsHiddenRun final : public StartedHiddenRun
{
public:
    WindowsHiddenRun(const HiddenSpawnKernel32 &k, std::string executable) : m_k(k), m_executable(std::move(executable))
    {
        const std::wstring runName = toWide(detail::nextHiddenRunName());
        const std::wstring folder = temporaryFolder();
        m_outPath = folder + L"\\quorvalis_hidden_" + runName + L".out";
        m_errPath = folder + L"\\quorvalis_hidden_" + runName + L".err";
    }

    ~WindowsHiddenRun() override
    {
        if (!finished()) {
            // An owner that went away mid-run: end it like a time-out, so
            // nothing it started is left behind.
            finish(Exit::running, PollClock::system());
        }
    }

    // Starts the child and returns whether it runs. On failure the cause has been reported,
    // deletion of both files has been tried and the object is marked finished, so the destructor
    // has no process to end.
    bool start(const std::vector<std::string> &arguments, const std::optional<std::string> &workingDir)
    {
        const std::wstring commandLine = toWide(buildWindowsCommandLine(m_executable, arguments));
        std::optional<std::wstring> wideDir;
        if (workingDir) {
            wideDir = toWide(*workingDir);
        }
        m_spawned = spawnHidden(m_k, commandLine, wideDir, m_outPath, m_errPath);
        if (m_spawned.failure || !m_spawned.process.valid()) {
            detail::reportHiddenFailure(m_spawned.failure.value_or("spawn failed"), m_executable,
                detail::kFallbackConsequence, std::nullopt,
                m_spawned.win32Error ? std::optional<std::int64_t>(*m_spawned.win32Error) : std::nullopt);
            readAndDelete(m_outPath);
            readAndDelete(m_errPath);
            markFinished();
            return false;
        }
        if (m_spawned.jobFailure) {
            detail::reportHiddenFailure("no kill-on-close job", m_executable,
                "running hidden; a timeout kills the direct child only", m_spawned.jobFailure);
        }
        return true;
    }

    // The process handle, lent for waiting: the receiver must not close it, and it is no longer
    // valid once finishOnce has reset it.
    std::intptr_t exitWaitPrimitive() const noexcept override
    {
        return windows_detail::toInteger(m_spawned.process.get());
    }

    // Qualified, since the bare name would find this member instead of the free function. The wait
    // result is kept because finishOnce quotes it.
    Exit checkExit() override { return ::quorvalis::native::checkExit(m_k, m_spawned.process.get(), m_waitResult); }

    // Turns the last check into the result: running means the run is killed as timed out, failed
    // gives an error and leaves the child alone, exited yields the exit code. The files are
    // collected in each case before job and process are released.
    HiddenProcessResult finishOnce(Exit lastCheck, PollClock &clock) override
    {
        HiddenProcessResult result;
        const HANDLE process = m_spawned.process.get();
        std::optional<KillOnCloseJob> &job = m_spawned.job;
        bool killed = false;
        try {
            if (lastCheck == Exit::running) {
                killed = true;
                bool terminated = false;
                try {
                    // The job ends the child together with what it started. Without a job, or when
                    // that fails, TerminateProcess reaches the direct child only.
                    terminated = job && job->terminate().ok;
                } catch (...) {
                    terminated = false;
                }
                if (!terminated) {
                    m_k.terminateProcess(process, 1);
                }
                // Termination is asynchronous, so the exit is awaited for a limited time before
                // the output files are read. These checks overwrite m_waitResult, which this
                // branch does not use.
                detail::pollUntil([&] { return checkExit(); }, kHiddenRunKillGrace, clock);
                result.timedOut = true;
            } else if (lastCheck == Exit::failed) {
                // A direct widening would print 0xFFFFFFFF as 4294967295; this shows it as -1.
                const long long value
                    = m_waitResult == static_cast<DWORD>(-1) ? -1LL : static_cast<long long>(m_waitResult);
                result.error = "WaitForSingleObject failed (" + std::to_string(value) + ")";
                detail::reportHiddenFailure(
                    "wait failed", m_executable, "child left running; result is an error", result.error);
            } else {
                result.exitCode = exitCodeOf(m_k, process);
            }
            result.stdoutText = readAndDelete(m_outPath);
            result.stderrText = readAndDelete(m_errPath);
        } catch (const std::exception &error) {
            result = detail::failedAfterStart(m_executable, error.what());
            result.stdoutText = readAndDelete(m_outPath);
            result.stderrText = readAndDelete(m_errPath);
        }
        // Closing a kill-on-close job ends what is still in it, which fits only a run that was
        // killed. The other cases detach, one of them having reported the child as left running.
        if (job) {
            if (killed) {
                job->close();
            } else {
                job->detach();
            }
        }
        m_spawned.process.reset();
        return result;
    }

private:
    const HiddenSpawnKernel32 &m_k;
    std::string m_executable;
    std::wstring m_outPath;
    std::wstring m_errPath;
    SpawnOutcome m_spawned;
    DWORD m_waitResult = 0;
};

} // namespace

// Returns a started run, or nullptr when the kernel32 table is missing or the start failed. Either
// cause has been reported by then.
std::unique_ptr<StartedHiddenRun> startHiddenRun(const std::string &executable,
    const std::vector<std::string> &arguments, const std::optional<std::string> &workingDir)
{
    const HiddenSpawnKernel32 *k = HiddenSpawnKernel32::instance();
    if (!k) {
        detail::reportHiddenFailure("kernel32 binding unresolved", executable, detail::kFallbackConsequence);
        return nullptr;
    }
    auto run = std::make_unique<WindowsHiddenRun>(*k, executable);
    if (!run->start(arguments, workingDir)) {
        return nullptr;
    }
    return run;
}

// Blocks until the command ends or the timeout passes, then returns its exit code and output. A
// failed start, a failed wait and a time-out are thrown; a non-zero exit code is an ordinary
// result.
ProcessResult runProcessOrdinary(const std::string &executable, const std::vector<std::string> &arguments,
    bool runInShell, std::chrono::milliseconds timeout, const std::optional<std::string> &workingDir)
{
    const detail::BlockingScope blocking("runProcessOrdinary");
    // The hidden path's table when it resolved, direct imports otherwise: the
    // fallback must run where the lookup failed.
    const HiddenSpawnKernel32 *bound = HiddenSpawnKernel32::instance();
    const HiddenSpawnKernel32 &k = bound ? *bound : windows_detail::directHiddenSpawnKernel32();
    const std::wstring runName = toWide(detail::nextHiddenRunName());
    const std::wstring folder = temporaryFolder();
    const std::wstring outPath = folder + L"\\quorvalis_run_" + runName + L".out";
    const std::wstring errPath = folder + L"\\quorvalis_run_" + runName + L".err";
    // Held by pointer so that cleanUp can close the handles before it deletes the files.
    auto streams = std::make_unique<ChildStreams>(k);
    const auto cleanUp = [&] {
        streams.reset();
        DeleteFileW(outPath.c_str());
        DeleteFileW(errPath.c_str());
    };
    // The same three handles as the hidden run, and no other: an inheritable
    // handle elsewhere in the application (a socket, a pipe) must not reach
    // a command started the ordinary way either.
    if (const char *failed = streams->prepare(outPath, errPath)) {
        const DWORD error = GetLastError();
        cleanUp();
        throw ProcessException(executable, arguments, failed, static_cast<int>(error));
    }

    // Through the shell, a line such as tool.exe a becomes cmd.exe /d /s /c "tool.exe a". Without
    // it application stays empty, so CreateProcessW gets null and takes the program from the line.
    std::wstring line = toWide(buildWindowsCommandLine(executable, arguments));
    std::wstring application;
    if (runInShell) {
        wchar_t comspec[MAX_PATH] = {};
        const DWORD n = GetEnvironmentVariableW(L"ComSpec", comspec, MAX_PATH);
        application = n > 0 && n < MAX_PATH ? std::wstring(comspec, n) : std::wstring(L"cmd.exe");
        // /s: cmd strips exactly the outer quotes and keeps the rest verbatim.
        line = L"cmd.exe /d /s /c \"" + line + L"\"";
    }
    PROCESS_INFORMATION info {};
    const std::wstring wideDir = workingDir ? toWide(*workingDir) : std::wstring();
    if (!k.createProcessW(application.empty() ? nullptr : application.c_str(), line.data(), nullptr, nullptr, TRUE,
            CREATE_UNICODE_ENVIRONMENT | EXTENDED_STARTUPINFO_PRESENT, nullptr, workingDir ? wideDir.c_str() : nullptr,
            streams->startupInfo(), &info)) {
        const DWORD error = GetLastError();
        cleanUp();
        throw ProcessException(executable, arguments, "CreateProcessW failed", static_cast<int>(error));
    }
    CloseHandle(info.hThread);
    OwnedHandle process(info.hProcess, &CloseHandle);
    streams->closeOwnCopies();

    // The count is cut to 32 bits, so -1 becomes 0xFFFFFFFF, which is INFINITE and waits without a
    // limit.
    const DWORD waited = WaitForSingleObject(process.get(), static_cast<DWORD>(timeout.count()));
    if (waited != WAIT_OBJECT_0) {
        // Leaving it running would leak a hung command for the life of the
        // machine's session.
        TerminateProcess(process.get(), 1);
        // Gives the terminated process a limited time to let go of its files before cleanUp
        // deletes them.
        WaitForSingleObject(process.get(), static_cast<DWORD>(kHiddenRunKillGrace.count()));
        cleanUp();
        if (waited == WAIT_TIMEOUT) {
            throw ProcessTimeoutException(executable + " timed out", timeout);
        }
        throw ProcessException(executable, arguments, "WaitForSingleObject failed", static_cast<int>(GetLastError()));
    }
    DWORD code = 0;
    ProcessResult result;
    result.exitCode = GetExitCodeProcess(process.get(), &code) ? static_cast<int>(code) : -1;
    streams.reset();
    result.stdoutText = readAndDelete(outPath);
    result.stderrText = readAndDelete(errPath);
    return result;
}

} // namespace quorvalis::native
