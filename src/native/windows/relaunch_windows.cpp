/*
 * Starts a program without waiting for it and returns its process id. Both public functions go
 * through startDetached, which looks up kernel32, builds the command line and calls
 * CreateProcessW, first asking to leave the current job and, when that is denied, once more
 * without asking. A kernel32 that cannot be opened throws std::runtime_error; a failed start
 * throws ProcessException with the Windows error code.
 */
#include "native/console_text.h"
#include "native/native_binding.h"
#include "native/process_result.h"
#include "native/relaunch.h"
#include "native/text_encoding.h"

#include <windows.h>

#include <cstring>

namespace quorvalis::native {

namespace {

constexpr DWORD kBreakawayFlags
    = 0x09000600; // BREAKAWAY_FROM_JOB | NO_WINDOW | NEW_PROCESS_GROUP | UNICODE_ENVIRONMENT
// The same set without CREATE_BREAKAWAY_FROM_JOB: 0x09000600 less 0x01000000 is 0x08000600.
constexpr DWORD kNoBreakawayFlags = 0x08000600;

struct DetachedApi
{
    decltype(&::CreateProcessW) createProcessW;
    decltype(&::CloseHandle) closeHandle;
    decltype(&::GetLastError) getLastError;
};

// Looked up on every call: the start is rare, and a failure here must reach
// the caller rather than be remembered.
DetachedApi lookUpDetachedApi()
{
    const auto lookup = systemLibraryOpener()("kernel32.dll");
    if (!lookup) {
        throw std::runtime_error("kernel32.dll cannot be opened");
    }
    return DetachedApi { exportAs<decltype(&::CreateProcessW)>((*lookup)("CreateProcessW")),
        exportAs<decltype(&::CloseHandle)>((*lookup)("CloseHandle")),
        exportAs<decltype(&::GetLastError)>((*lookup)("GetLastError")) };
}

std::uint32_t startDetached(const std::string &executable, const std::vector<std::string> &arguments, bool hidden)
{
    const DetachedApi api = lookUpDetachedApi();
    const std::wstring commandLine = toWide(buildWindowsCommandLine(executable, arguments));
    NativeBuffer application(toNativeUtf16(utf8ToUtf16(executable)));
    NativeBuffer startupBlock = makeNativeBuffer(sizeof(STARTUPINFOW));
    NativeBuffer infoBlock = makeNativeBuffer(sizeof(PROCESS_INFORMATION));
    auto *startup = static_cast<STARTUPINFOW *>(startupBlock.get());
    startup->cb = sizeof(STARTUPINFOW);
    if (hidden) {
        // wShowWindow is ignored unless this flag is set.
        startup->dwFlags = STARTF_USESHOWWINDOW;
        startup->wShowWindow = SW_HIDE;
    }
    auto *info = static_cast<PROCESS_INFORMATION *>(infoBlock.get());

    const auto attempt = [&](DWORD flags) -> long long {
        // CreateProcessW may write into its command line buffer, so each attempt gets a fresh,
        // writable copy.
        std::wstring line = commandLine;
        if (api.createProcessW(static_cast<const wchar_t *>(application.get()), line.data(), nullptr, nullptr, FALSE,
                flags, nullptr, nullptr, startup, info)) {
            return 0;
        }
        const DWORD error = api.getLastError();
        // Zero means success to the code below, so a failure that left no error code is turned
        // into -1.
        return error == 0 ? -1 : static_cast<long long>(error);
    };
    // The hidden start uses its two constants whole; plainFlags matters to the visible start
    // alone, where it is 0x600 and becomes 0x01000600 with breakaway.
    const DWORD plainFlags = hidden ? 0 : CREATE_UNICODE_ENVIRONMENT | CREATE_NEW_PROCESS_GROUP;
    long long result = attempt(hidden ? kBreakawayFlags : plainFlags | CREATE_BREAKAWAY_FROM_JOB);
    if (result == ERROR_ACCESS_DENIED) {
        // The job this application runs in forbids breakaway; the child then
        // belongs to that outer job.
        result = attempt(hidden ? kNoBreakawayFlags : plainFlags);
    }
    if (result != 0) {
        throw ProcessException(executable, arguments, "CreateProcessW failed", static_cast<int>(result));
    }
    // Closing the two handles does not end the child; it only gives up this process's hold on it.
    // The process id is a plain number in the block and stays readable afterwards.
    if (info->hThread) {
        api.closeHandle(info->hThread);
    }
    if (info->hProcess) {
        api.closeHandle(info->hProcess);
    }
    return info->dwProcessId;
}

} // namespace

std::uint32_t startDetachedHiddenWindows(const std::string &executable, const std::vector<std::string> &arguments)
{
    return startDetached(executable, arguments, true);
}

std::uint32_t startDetachedProcess(const std::string &executable, const std::vector<std::string> &arguments)
{
    return startDetached(executable, arguments, false);
}

} // namespace quorvalis::native
