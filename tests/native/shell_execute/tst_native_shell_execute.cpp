// The elevated start of the installer. Under Wine the shell call is an
// injected binding that records the SHELLEXECUTEINFOW it was handed, so the
// test sees every field the real call would get.

#include "native/shell_execute.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include "native/text_encoding.h"
#include "native/windows/shell_execute_windows.h"

#include <vector>

using namespace quorvalis::native;
using namespace quorvalis::native::windows_detail;

namespace {

// The texts are owned copies, so a test can still read them once the call has returned and the
// caller's buffers are gone.
struct Seen
{
    DWORD cbSize = 0;
    ULONG fMask = 0;
    HWND hwnd = nullptr;
    std::string verb, file, parameters;
    // An optional keeps a null directory pointer apart from an empty text; for the other texts,
    // null and empty both read as "".
    std::optional<std::string> directory;
    int nShow = -1;
    bool otherFieldsZero = false;
};

// What the fakes record and answer; reset by each test.
struct Script
{
    // The defaults describe a start that succeeds but hands back no process handle, with COM
    // starting normally. Assigning {} returns to that state and also empties the counters and
    // recorded calls.
    BOOL succeed = TRUE;
    DWORD lastError = 0;
    HANDLE process = nullptr;
    HRESULT comResult = S_OK;
    DWORD comFlags = 0;
    int comStarts = 0, comEnds = 0, closed = 0;
    std::vector<Seen> calls;
} script;

// Made-up handle values that are compared but not used as real handles, so they need not refer to
// anything.
const HWND kForeground = reinterpret_cast<HWND>(0x1234);
const HANDLE kProcess = reinterpret_cast<HANDLE>(0x88);

std::string text(LPCWSTR wide)
{
    if (!wide)
        return {};
    // The cast relies on wchar_t being a 16-bit UTF-16 unit, as it is on Windows.
    return utf16ToUtf8(std::u16string(reinterpret_cast<const char16_t *>(wide)));
}

// Copies the incoming structure before writing any result into it. In the other order, hProcess
// and hInstApp would hold the fake's own answers and otherFieldsZero would no longer describe what
// the caller passed.
BOOL WINAPI fakeShellExecuteExW(SHELLEXECUTEINFOW *info)
{
    Seen seen;
    seen.cbSize = info->cbSize;
    seen.fMask = info->fMask;
    seen.hwnd = info->hwnd;
    seen.verb = text(info->lpVerb);
    seen.file = text(info->lpFile);
    seen.parameters = text(info->lpParameters);
    if (info->lpDirectory)
        seen.directory = text(info->lpDirectory);
    seen.nShow = info->nShow;
    seen.otherFieldsZero = !info->hInstApp && !info->lpIDList && !info->lpClass && !info->hkeyClass && !info->dwHotKey
        && !info->hMonitor && !info->hProcess;
    script.calls.push_back(seen);
    info->hProcess = script.succeed ? script.process : nullptr;
    // Success and failure give different values, so a test can tell that hInstApp was read back
    // after the call in both cases.
    info->hInstApp = reinterpret_cast<HINSTANCE>(script.succeed ? 42 : 5);
    return script.succeed;
}
DWORD WINAPI fakeGetProcessId(HANDLE process)
{
    // Only the scripted handle has an id, so a result of 4321 shows that the handle from the
    // structure reached this call.
    return process == kProcess ? 4321 : 0;
}
BOOL WINAPI fakeCloseHandle(HANDLE)
{
    ++script.closed;
    return TRUE;
}
DWORD WINAPI fakeGetLastError()
{
    return script.lastError;
}
HWND WINAPI fakeGetForegroundWindow()
{
    return kForeground;
}
HRESULT WINAPI fakeCoInitializeEx(LPVOID reserved, DWORD flags)
{
    // An expectation inside the fake is charged to whichever test is running.
    EXPECT_EQ(reserved, nullptr);
    script.comFlags = flags;
    ++script.comStarts;
    return script.comResult;
}
void WINAPI fakeCoUninitialize()
{
    ++script.comEnds;
}

ShellExecuteApi fakes()
{
    // The list is positional: each fake must stand in the place of the binding it replaces.
    return { fakeShellExecuteExW, fakeGetProcessId, fakeCloseHandle, fakeGetLastError, fakeGetForegroundWindow,
        fakeCoInitializeEx, fakeCoUninitialize };
}

const std::string kParameters
    = "/SILENT /SUPPRESSMSGBOXES /NORESTART /CLOSEAPPLICATIONS /LOG=\"C:\\Temp\\quorvalis-update.log\"";

} // namespace

TEST(NativeShellExecute, FillsTheStructureAndReadsTheProcessId)
{
    script = {};
    script.process = kProcess;
    // The bytes C3 A9 are one accented letter in UTF-8. The path goes to UTF-16 for the call and
    // text() turns it back, so a conversion through another code page would show up as a different
    // file name.
    const ShellExecuteNumbers numbers = shellExecuteRunAsWith(
        fakes(), "C:\\Temp\\quorvalis-update\\Setup \xC3\xA9.exe", kParameters, "C:\\Temp\\quorvalis-update");
    // An ASSERT, because indexing calls[0] below is undefined if nothing was recorded.
    ASSERT_EQ(script.calls.size(), 1u);
    const Seen &seen = script.calls[0];
    // 112 is the size of the structure in a 64-bit build; with 32-bit pointers it is smaller and
    // this expectation would not hold.
    EXPECT_EQ(seen.cbSize, 112u);
    EXPECT_EQ(seen.fMask, 0x540u);
    EXPECT_EQ(seen.hwnd, kForeground);
    EXPECT_EQ(seen.verb, "runas");
    EXPECT_EQ(seen.file, "C:\\Temp\\quorvalis-update\\Setup \xC3\xA9.exe");
    EXPECT_EQ(seen.parameters, kParameters);
    EXPECT_EQ(seen.directory, std::optional<std::string>("C:\\Temp\\quorvalis-update"));
    EXPECT_EQ(seen.nShow, 1);
    EXPECT_TRUE(seen.otherFieldsZero);
    EXPECT_EQ(numbers.succeeded, 1);
    EXPECT_EQ(numbers.processId, 4321u);
    EXPECT_EQ(numbers.lastError, 0u);
    EXPECT_EQ(numbers.hInstApp, 42);
    // Exactly one close for the one handle received: 0 would be a leak, 2 a double close.
    EXPECT_EQ(script.closed, 1);
    EXPECT_EQ(script.comFlags, 6u);
    EXPECT_EQ(script.comStarts, 1);
    EXPECT_EQ(script.comEnds, 1);
}

TEST(NativeShellExecute, DeclinedPromptAndMissingHandle)
{
    script = {};
    script.succeed = FALSE;
    script.lastError = 1223;
    // The absent directory must arrive as a null pointer, which the fake records as nullopt.
    ShellExecuteNumbers numbers = shellExecuteRunAsWith(fakes(), "C:\\x.exe", kParameters, std::nullopt);
    EXPECT_EQ(numbers.succeeded, 0);
    EXPECT_EQ(numbers.lastError, 1223u);
    EXPECT_EQ(numbers.processId, 0u);
    EXPECT_EQ(numbers.hInstApp, 5);
    // at() throws when no call was recorded, so the test fails cleanly without a size check first.
    EXPECT_EQ(script.calls.at(0).directory, std::nullopt);
    EXPECT_EQ(script.closed, 0);

    // Success without a process handle: no id, nothing to close.
    script = {};
    numbers = shellExecuteRunAsWith(fakes(), "C:\\x.exe", "", std::nullopt);
    EXPECT_EQ(numbers.succeeded, 1);
    EXPECT_EQ(numbers.processId, 0u);
    EXPECT_EQ(script.closed, 0);
}

TEST(NativeShellExecute, ComIsEndedOnlyWhenItStarted)
{
    script = {};
    // This result means the thread already runs COM in another mode. The failed start added no
    // reference, so ending COM here would take away one that belongs to somebody else; the shell
    // call still goes ahead.
    script.comResult = RPC_E_CHANGED_MODE;
    EXPECT_EQ(shellExecuteRunAsWith(fakes(), "C:\\x.exe", "", std::nullopt).succeeded, 1);
    EXPECT_EQ(script.comStarts, 1);
    EXPECT_EQ(script.comEnds, 0);

    // Without ole32 the start goes on.
    script = {};
    ShellExecuteApi withoutCom = fakes();
    withoutCom.coInitializeEx = nullptr;
    withoutCom.coUninitialize = nullptr;
    // Success here also shows that the null COM pointers were not called, and comStarts stays 0
    // because the fakes are out of the table.
    EXPECT_EQ(shellExecuteRunAsWith(withoutCom, "C:\\x.exe", "", std::nullopt).succeeded, 1);
    EXPECT_EQ(script.comStarts, 0);
}

TEST(NativeShellExecute, MissingLibrariesAreReported)
{
    // Two stages of failure: the first opener finds no library at all, the second finds each
    // library but throws for whatever name is looked up in it.
    const NativeLibraryOpener nothing = [](const std::string &) -> std::optional<NativeLookup> { return std::nullopt; };
    EXPECT_THROW(bindShellExecuteApi(nothing), std::runtime_error);
    const NativeLibraryOpener noExports = [](const std::string &) -> std::optional<NativeLookup> {
        return NativeLookup([](const char *name) -> void * { throw MissingExport(name); });
    };
    try {
        bindShellExecuteApi(noExports);
        FAIL() << "bound without exports";
    } catch (const std::runtime_error &error) {
        // Since no export resolves, the message names the one whose absence is reported first,
        // together with its library.
        EXPECT_STREQ(error.what(), "shell32.dll has no ShellExecuteExW");
    }
    // The real system binds every export the call needs.
    const ShellExecuteApi api = bindShellExecuteApi();
    // The pointers are only checked, not called, so no elevation prompt can appear.
    EXPECT_NE(api.shellExecuteExW, nullptr);
    EXPECT_NE(api.getForegroundWindow, nullptr);
    EXPECT_NE(api.coInitializeEx, nullptr);
}

#else

TEST(NativeShellExecute, UnavailableOutsideWindows)
{
    // The arguments are well formed, so the exception comes from the platform and not from bad
    // input.
    EXPECT_THROW(quorvalis::native::shellExecuteRunAsSync("C:\\x.exe", "", std::nullopt), std::runtime_error);
}

#endif
