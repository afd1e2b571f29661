/*
 * Starts a file with the "runas" verb through ShellExecuteExW and reports the outcome as numbers:
 * success, process id, last error and hInstApp. shellExecuteRunAsSync binds the system functions
 * anew on each call and passes them to shellExecuteRunAsWith, which brackets the start with COM on
 * the calling thread. A refused start is a normal result with lastError set, while a missing
 * required library or export throws.
 */
#include "native/windows/shell_execute_windows.h"

#include "native/text_encoding.h"

#include <stdexcept>

namespace quorvalis::native {

namespace windows_detail {

namespace {

// Where pointers are not 8 bytes the first condition already holds, so the size is checked on
// 64-bit builds alone.
static_assert(sizeof(void *) != 8 || sizeof(SHELLEXECUTEINFOW) == 112, "SHELLEXECUTEINFOW is 112 bytes on 64-bit");

// Owns the UTF-16 form of a UTF-8 string. Copying is deleted because two owners would free the
// same units twice; the pointer from wide() is valid only while the object lives.
struct Utf16Buffer
{
    char16_t *units = nullptr;
    explicit Utf16Buffer(const std::string &text) : units(toNativeUtf16(utf8ToUtf16(text))) { }
    ~Utf16Buffer() { nativeFree(units); }
    Utf16Buffer(const Utf16Buffer &) = delete;
    Utf16Buffer &operator=(const Utf16Buffer &) = delete;
    LPCWSTR wide() const { return reinterpret_cast<LPCWSTR>(units); }
};

} // namespace

ShellExecuteApi bindShellExecuteApi(const NativeLibraryOpener &opener)
{
    ShellExecuteApi api;
    const NativeLookup shell32 = openLibraryOrThrow(opener, "shell32.dll");
    api.shellExecuteExW = requiredExport<decltype(api.shellExecuteExW)>(shell32, "shell32.dll", "ShellExecuteExW");
    const NativeLookup kernel32 = openLibraryOrThrow(opener, "kernel32.dll");
    api.getProcessId = requiredExport<decltype(api.getProcessId)>(kernel32, "kernel32.dll", "GetProcessId");
    api.closeHandle = requiredExport<decltype(api.closeHandle)>(kernel32, "kernel32.dll", "CloseHandle");
    api.getLastError = requiredExport<decltype(api.getLastError)>(kernel32, "kernel32.dll", "GetLastError");
    const NativeLookup user32 = openLibraryOrThrow(opener, "user32.dll");
    api.getForegroundWindow
        = requiredExport<decltype(api.getForegroundWindow)>(user32, "user32.dll", "GetForegroundWindow");
    // Without ole32 both pointers keep their null defaults, which shellExecuteRunAsWith tests
    // before each use.
    if (auto ole32 = opener("ole32.dll")) {
        api.coInitializeEx = exportAs<decltype(api.coInitializeEx)>(optionalExport(*ole32, "CoInitializeEx"));
        api.coUninitialize = exportAs<decltype(api.coUninitialize)>(optionalExport(*ole32, "CoUninitialize"));
    }
    return api;
}

ShellExecuteNumbers shellExecuteRunAsWith(const ShellExecuteApi &api, const std::string &file,
    const std::string &parameters, const std::optional<std::string> &directory)
{
    bool comStarted = false;
    // S_OK and S_FALSE both count as started and need a matching CoUninitialize. A negative
    // result, such as RPC_E_CHANGED_MODE, must not be balanced, and the start goes on regardless.
    if (api.coInitializeEx)
        comStarted = api.coInitializeEx(nullptr, kComFlags) >= 0;
    ShellExecuteNumbers numbers;
    try {
        const Utf16Buffer verb("runas");
        const Utf16Buffer wideFile(file);
        const Utf16Buffer wideParameters(parameters);
        // SHELLEXECUTEINFOW only borrows the string pointers, so these buffers have to outlive the
        // call. With no directory lpDirectory is null, which means the current directory.
        std::optional<Utf16Buffer> wideDirectory;
        if (directory)
            wideDirectory.emplace(*directory);
        NativeBuffer buffer = makeNativeBuffer(sizeof(SHELLEXECUTEINFOW));
        auto *info = static_cast<SHELLEXECUTEINFOW *>(buffer.get());
        info->cbSize = sizeof(SHELLEXECUTEINFOW);
        info->fMask = kRunAsMask;
        info->hwnd = api.getForegroundWindow();
        info->lpVerb = verb.wide();
        info->lpFile = wideFile.wide();
        info->lpParameters = wideParameters.wide();
        info->lpDirectory = wideDirectory ? wideDirectory->wide() : nullptr;
        info->nShow = SW_SHOWNORMAL;

        if (api.shellExecuteExW(info)) {
            numbers.succeeded = 1;
            // A successful start can come without a process handle; processId then keeps its
            // initial value.
            if (info->hProcess) {
                numbers.processId = api.getProcessId(info->hProcess);
                // The installer is not waited for.
                api.closeHandle(info->hProcess);
            }
        } else {
            // Read straight after the failed call, before another system call can replace the
            // code.
            numbers.lastError = api.getLastError();
        }
        numbers.hInstApp = static_cast<std::int64_t>(reinterpret_cast<INT_PTR>(info->hInstApp));
    } catch (...) {
        // The buffers of the try block are already freed here, so COM is the last thing to be
        // undone.
        if (comStarted && api.coUninitialize)
            api.coUninitialize();
        throw;
    }
    if (comStarted && api.coUninitialize)
        api.coUninitialize();
    return numbers;
}

} // namespace windows_detail

ShellExecuteNumbers shellExecuteRunAsSync(
    const std::string &file, const std::string &parameters, const std::optional<std::string> &directory)
{
    const windows_detail::ShellExecuteApi api = windows_detail::bindShellExecuteApi();
    return windows_detail::shellExecuteRunAsWith(api, file, parameters, directory);
}

} // namespace quorvalis::native
