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

using detail::PollOutcome;
using windows_detail::HiddenSpawnKernel32;
using windows_detail::OwnedHandle;

namespace {

// CREATE_NO_WINDOW | EXTENDED_STARTUPINFO_PRESENT | CREATE_SUSPENDED
constexpr DWORD kHiddenCreationFlags = 0x08080004;
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
constexpr int kCreateAttempts = 3;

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
    std::wstring folder = n > 0 && n < std::size(buffer) ? std::wstring(buffer, n) : std::wstring(L".");
    while (folder.size() > 1 && (folder.back() == L'\\' || folder.back() == L'/')) {
        folder.pop_back();
    }
    return folder;
}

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

// Everything that blocks in process creation. Every native allocation and
// every handle of a failed step is released before it returns.
SpawnOutcome spawnHidden(const HiddenSpawnKernel32 &k, const std::wstring &commandLine,
    const std::optional<std::wstring> &workingDir, const std::wstring &outPath, const std::wstring &errPath)
{
    SpawnOutcome outcome;
    const auto fail = [&](const char *text, bool withError = true) {
        outcome.failure = text;
        if (withError) {
            outcome.win32Error = k.getLastError();
        }
        return std::move(outcome);
    };
    // Deletes the attribute list, if initialised, before its buffer is freed.
    struct ListGuard
    {
        const HiddenSpawnKernel32 &k;
        LPPROC_THREAD_ATTRIBUTE_LIST list = nullptr;
        ~ListGuard()
        {
            if (list) {
                k.deleteProcThreadAttributeList(list);
            }
        }
    };
    NativeBuffer attributeList;
    ListGuard listGuard { k };
    OwnedHandle thread;
    try {
        SECURITY_ATTRIBUTES inheritable { sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE };
        OwnedHandle nul(
            k.createFileW(L"NUL", GENERIC_READ, kShareAll, &inheritable, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr),
            k.closeHandle);
        if (!nul.valid()) {
            return fail("CreateFileW(NUL) failed");
        }
        OwnedHandle out(k.createFileW(outPath.c_str(), GENERIC_WRITE, kShareAll, &inheritable, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_TEMPORARY, nullptr),
            k.closeHandle);
        if (!out.valid()) {
            return fail("CreateFileW(stdout temp file) failed");
        }
        OwnedHandle err(k.createFileW(errPath.c_str(), GENERIC_WRITE, kShareAll, &inheritable, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_TEMPORARY, nullptr),
            k.closeHandle);
        if (!err.valid()) {
            return fail("CreateFileW(stderr temp file) failed");
        }
        HANDLE inherited[3] = { nul.get(), out.get(), err.get() };

        SIZE_T size = 0;
        k.initializeProcThreadAttributeList(nullptr, 1, 0, &size);
        if (size < 1) {
            return fail("InitializeProcThreadAttributeList (size) failed");
        }
        attributeList = makeNativeBuffer(size);
        auto *list = static_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(attributeList.get());
        if (!k.initializeProcThreadAttributeList(list, 1, 0, &size)) {
            return fail("InitializeProcThreadAttributeList failed");
        }
        listGuard.list = list;
        // Only these three handles reach the child, whatever else this
        // process holds as inheritable.
        if (!k.updateProcThreadAttribute(
                list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherited, sizeof inherited, nullptr, nullptr)) {
            return fail("UpdateProcThreadAttribute failed");
        }

        NativeBuffer startupBlock = makeNativeBuffer(sizeof(STARTUPINFOEXW));
        auto *startup = static_cast<STARTUPINFOEXW *>(startupBlock.get());
        startup->StartupInfo.cb = sizeof(STARTUPINFOEXW);
        startup->StartupInfo.dwFlags = STARTF_USESTDHANDLES;
        startup->StartupInfo.hStdInput = nul.get();
        startup->StartupInfo.hStdOutput = out.get();
        startup->StartupInfo.hStdError = err.get();
        startup->lpAttributeList = list;
        NativeBuffer infoBlock = makeNativeBuffer(sizeof(PROCESS_INFORMATION));
        auto *info = static_cast<PROCESS_INFORMATION *>(infoBlock.get());

        BOOL created = FALSE;
        DWORD lastError = 0;
        for (int attempt = 0; attempt < kCreateAttempts; ++attempt) {
            // CreateProcessW may write into the command line: a fresh copy each time.
            std::wstring line = commandLine;
            created = k.createProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, kHiddenCreationFlags, nullptr,
                workingDir ? workingDir->c_str() : nullptr, &startup->StartupInfo, info);
            if (created) {
                break;
            }
            lastError = k.getLastError();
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
        if (!job.job) {
            outcome.jobFailure = job.result.toString();
        } else {
            const JobResult assigned = job.job->assign(outcome.pid);
            if (assigned.ok) {
                outcome.job = std::move(job.job);
            } else {
                outcome.jobFailure = assigned.toString();
            }
        }

        if (k.resumeThread(thread.get()) == 0xFFFFFFFF) {
            const DWORD error = k.getLastError();
            k.terminateProcess(outcome.process.get(), 1);
            outcome.job.reset();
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

PollOutcome checkExit(const HiddenSpawnKernel32 &k, HANDLE process, DWORD &waitResult)
{
    try {
        waitResult = k.waitForSingleObject(process, 0);
    } catch (...) {
        waitResult = static_cast<DWORD>(-1);
    }
    if (waitResult == WAIT_OBJECT_0) {
        return PollOutcome::exited;
    }
    return waitResult == WAIT_TIMEOUT ? PollOutcome::timedOut : PollOutcome::failed;
}

int exitCodeOf(const HiddenSpawnKernel32 &k, HANDLE process)
{
    NativeBuffer code = makeNativeBuffer(4);
    if (!k.getExitCodeProcess(process, static_cast<LPDWORD>(code.get()))) {
        return -1;
    }
    // A status such as 0xC0000005 reads as a negative number.
    return static_cast<int>(*static_cast<const std::uint32_t *>(code.get()));
}

} // namespace

std::optional<HiddenProcessResult> runHiddenWindows(const std::string &executable,
    const std::vector<std::string> &arguments, std::chrono::milliseconds timeout,
    const std::optional<std::string> &workingDir, PollClock &clock)
{
    const HiddenSpawnKernel32 *k = HiddenSpawnKernel32::instance();
    if (!k) {
        detail::reportHiddenFailure("kernel32 binding unresolved", executable, detail::kFallbackConsequence);
        return std::nullopt;
    }
    const std::wstring runName = toWide(detail::nextHiddenRunName());
    const std::wstring folder = temporaryFolder();
    const std::wstring outPath = folder + L"\\quorvalis_hidden_" + runName + L".out";
    const std::wstring errPath = folder + L"\\quorvalis_hidden_" + runName + L".err";
    const std::wstring commandLine = toWide(buildWindowsCommandLine(executable, arguments));
    std::optional<std::wstring> wideDir;
    if (workingDir) {
        wideDir = toWide(*workingDir);
    }

    SpawnOutcome spawned = spawnHidden(*k, commandLine, wideDir, outPath, errPath);
    if (spawned.failure || !spawned.process.valid()) {
        detail::reportHiddenFailure(spawned.failure.value_or("spawn failed"), executable, detail::kFallbackConsequence,
            std::nullopt, spawned.win32Error ? std::optional<std::int64_t>(*spawned.win32Error) : std::nullopt);
        readAndDelete(outPath);
        readAndDelete(errPath);
        return std::nullopt;
    }
    if (spawned.jobFailure) {
        detail::reportHiddenFailure("no kill-on-close job", executable,
            "running hidden; a timeout kills the direct child only", spawned.jobFailure);
    }
    const HANDLE process = spawned.process.get();
    std::optional<KillOnCloseJob> &job = spawned.job;

    HiddenProcessResult result;
    bool killed = false;
    try {
        DWORD waitResult = 0;
        const auto outcome = detail::pollUntil([&] { return checkExit(*k, process, waitResult); }, timeout, clock);
        if (outcome == PollOutcome::timedOut) {
            killed = true;
            bool terminated = false;
            try {
                terminated = job && job->terminate().ok;
            } catch (...) {
                terminated = false;
            }
            if (!terminated) {
                k->terminateProcess(process, 1);
            }
            detail::pollUntil([&] { return checkExit(*k, process, waitResult); }, kHiddenRunKillGrace, clock);
            result.timedOut = true;
        } else if (outcome == PollOutcome::failed) {
            const long long value = waitResult == static_cast<DWORD>(-1) ? -1LL : static_cast<long long>(waitResult);
            result.error = "WaitForSingleObject failed (" + std::to_string(value) + ")";
            detail::reportHiddenFailure(
                "wait failed", executable, "child left running; result is an error", result.error);
        } else {
            result.exitCode = exitCodeOf(*k, process);
        }
        result.stdoutText = readAndDelete(outPath);
        result.stderrText = readAndDelete(errPath);
    } catch (const std::exception &error) {
        detail::reportHiddenFailure(
            "failed after start", executable, "result is an error; the command is not re-run", error.what());
        result = HiddenProcessResult {};
        result.stdoutText = readAndDelete(outPath);
        result.stderrText = readAndDelete(errPath);
        result.error = std::string("hidden run failed after the child started: ") + error.what();
    }
    if (job) {
        if (killed) {
            job->close();
        } else {
            job->detach();
        }
    }
    return result;
}

ProcessResult runProcessOrdinary(const std::string &executable, const std::vector<std::string> &arguments,
    bool runInShell, std::chrono::milliseconds timeout, const std::optional<std::string> &workingDir)
{
    const std::wstring runName = toWide(detail::nextHiddenRunName());
    const std::wstring folder = temporaryFolder();
    const std::wstring outPath = folder + L"\\quorvalis_run_" + runName + L".out";
    const std::wstring errPath = folder + L"\\quorvalis_run_" + runName + L".err";
    SECURITY_ATTRIBUTES inheritable { sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE };
    OwnedHandle out(CreateFileW(outPath.c_str(), GENERIC_WRITE, kShareAll, &inheritable, CREATE_ALWAYS,
                        FILE_ATTRIBUTE_TEMPORARY, nullptr),
        &CloseHandle);
    OwnedHandle err(CreateFileW(errPath.c_str(), GENERIC_WRITE, kShareAll, &inheritable, CREATE_ALWAYS,
                        FILE_ATTRIBUTE_TEMPORARY, nullptr),
        &CloseHandle);
    const auto cleanUp = [&] {
        out.reset();
        err.reset();
        DeleteFileW(outPath.c_str());
        DeleteFileW(errPath.c_str());
    };
    if (!out.valid() || !err.valid()) {
        const DWORD error = GetLastError();
        cleanUp();
        throw ProcessException(executable, arguments, "CreateFileW(temp file) failed", static_cast<int>(error));
    }

    std::wstring line = toWide(buildWindowsCommandLine(executable, arguments));
    std::wstring application;
    if (runInShell) {
        wchar_t comspec[MAX_PATH] = {};
        const DWORD n = GetEnvironmentVariableW(L"ComSpec", comspec, MAX_PATH);
        application = n > 0 && n < MAX_PATH ? std::wstring(comspec, n) : std::wstring(L"cmd.exe");
        // /s: cmd strips exactly the outer quotes and keeps the rest verbatim.
        line = L"cmd.exe /d /s /c \"" + line + L"\"";
    }
    STARTUPINFOW startup {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = out.get();
    startup.hStdError = err.get();
    PROCESS_INFORMATION info {};
    const std::wstring wideDir = workingDir ? toWide(*workingDir) : std::wstring();
    if (!CreateProcessW(application.empty() ? nullptr : application.c_str(), line.data(), nullptr, nullptr, TRUE,
            CREATE_UNICODE_ENVIRONMENT, nullptr, workingDir ? wideDir.c_str() : nullptr, &startup, &info)) {
        const DWORD error = GetLastError();
        cleanUp();
        throw ProcessException(executable, arguments, "CreateProcessW failed", static_cast<int>(error));
    }
    CloseHandle(info.hThread);
    OwnedHandle process(info.hProcess, &CloseHandle);
    out.reset();
    err.reset();

    const DWORD waited = WaitForSingleObject(process.get(), static_cast<DWORD>(timeout.count()));
    if (waited != WAIT_OBJECT_0) {
        // Leaving it running would leak a hung command for the life of the
        // machine's session.
        TerminateProcess(process.get(), 1);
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
    result.stdoutText = readAndDelete(outPath);
    result.stderrText = readAndDelete(errPath);
    return result;
}

} // namespace quorvalis::native
