/*
 * Answers separate questions about the machine and this process: a registry string, the display
 * adapters, physical memory, the working set, free disk space and the process listening on a TCP
 * port. System functions are found by name at run time, and a missing one makes its query return
 * nullopt instead of failing the program. Queries share nothing but the cached lookups; each works
 * in buffers of its own, which are released on return.
 */
#include "native/native_binding.h"
#include "native/system_queries.h"
#include "native/text_encoding.h"
#include "native/windows/kernel32_tables.h"

// windows.h must come first.
// clang-format off
#include <windows.h>
#include <iphlpapi.h>
// clang-format on

#include <algorithm>
#include <cstring>

namespace quorvalis::native {

namespace {

// The single functions follow the bindings' once-only rule with a cached
// callable of their own.
template<class Fn>
Fn onceOnly(const char *library, const char *name)
{
    // The caching is done by the static variables of the callers, not here. A null result is
    // cached too, so a function found missing is not looked for again.
    const auto lookup = systemLibraryOpener()(library);
    if (!lookup) {
        return nullptr;
    }
    return exportAs<Fn>(optionalExport(*lookup, name));
}

constexpr ULONG kAfInet = 2; // AF_INET, without pulling in the socket headers

using RegGetValueFn = LSTATUS(WINAPI *)(HKEY, LPCWSTR, LPCWSTR, DWORD, LPDWORD, PVOID, LPDWORD);
using DiskFreeFn = BOOL(WINAPI *)(LPCWSTR, PULARGE_INTEGER, PULARGE_INTEGER, PULARGE_INTEGER);
using TcpTableFn = DWORD(WINAPI *)(PVOID, PDWORD, BOOL, ULONG, TCP_TABLE_CLASS, ULONG);

RegGetValueFn regFn()
{
    // C++ initialises a function-local static once, even when several threads arrive together, so
    // the lookup needs no lock of its own.
    static const RegGetValueFn fn = onceOnly<RegGetValueFn>("advapi32.dll", "RegGetValueW");
    return fn;
}

DiskFreeFn diskFreeFn()
{
    static const DiskFreeFn fn = onceOnly<DiskFreeFn>("kernel32.dll", "GetDiskFreeSpaceExW");
    return fn;
}

TcpTableFn tcpTableFn()
{
    static const TcpTableFn fn = onceOnly<TcpTableFn>("iphlpapi.dll", "GetExtendedTcpTable");
    return fn;
}

struct EnumDisplayTable
{
    decltype(&::EnumDisplayDevicesW) enumDisplayDevicesW;
};

LazyNativeBinding<EnumDisplayTable> &enumDisplayBinding()
{
    static LazyNativeBinding<EnumDisplayTable> binding(
        "user32.dll", [](const NativeLookup &lookup) -> std::optional<EnumDisplayTable> {
            return EnumDisplayTable { exportAs<decltype(&::EnumDisplayDevicesW)>(lookup("EnumDisplayDevicesW")) };
        });
    return binding;
}

struct MemoryTable
{
    decltype(&::GlobalMemoryStatusEx) globalMemoryStatusEx;
};

LazyNativeBinding<MemoryTable> &memBinding()
{
    static LazyNativeBinding<MemoryTable> binding(
        "kernel32.dll", [](const NativeLookup &lookup) -> std::optional<MemoryTable> {
            return MemoryTable { exportAs<decltype(&::GlobalMemoryStatusEx)>(lookup("GlobalMemoryStatusEx")) };
        });
    return binding;
}

// Accepts the short and long names of three roots in any ASCII letter case, so "hklm" and "HKLM"
// are the same; another root, such as HKU, gives nullopt.
std::optional<HKEY> rootNamed(std::string_view name)
{
    std::string upper(name);
    // The explicit a to z range keeps the result independent of the locale and leaves UTF-8 bytes
    // above 127 untouched. For example 'h' is 104, and 104 - 32 is 72, 'H'.
    std::transform(upper.begin(), upper.end(), upper.begin(),
        [](unsigned char c) { return static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c); });
    if (upper == "HKLM" || upper == "HKEY_LOCAL_MACHINE") {
        return HKEY_LOCAL_MACHINE;
    }
    if (upper == "HKCU" || upper == "HKEY_CURRENT_USER") {
        return HKEY_CURRENT_USER;
    }
    if (upper == "HKCR" || upper == "HKEY_CLASSES_ROOT") {
        return HKEY_CLASSES_ROOT;
    }
    return std::nullopt;
}

// Strips spaces and the characters from tab to carriage return (9 to 13) from both ends. Text made
// of nothing else is emptied by the first loop, and the result is then an empty string.
std::string trimmed(std::string text)
{
    const auto isSpace = [](unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    while (!text.empty() && isSpace(text.back())) {
        text.pop_back();
    }
    std::size_t start = 0;
    while (start < text.size() && isSpace(text[start])) {
        ++start;
    }
    return text.substr(start);
}

} // namespace

std::optional<std::string> readRegistryString(std::string_view path, std::string_view valueName)
{
    // The first backslash parts the root from the subkey, and later ones stay in the subkey. A
    // path with no backslash, or one that begins with it, has no root to look up.
    const auto slash = path.find('\\');
    if (slash == std::string_view::npos || slash == 0) {
        return std::nullopt;
    }
    const auto root = rootNamed(path.substr(0, slash));
    if (!root) {
        return std::nullopt;
    }
    const RegGetValueFn get = regFn();
    if (!get) {
        return std::nullopt;
    }
    try {
        const std::wstring subkey = toWide(path.substr(slash + 1));
        const std::wstring value = toWide(valueName);
        // Without RRF_NOEXPAND a REG_EXPAND_SZ value would come back expanded
        // as if it were REG_SZ; only REG_SZ is accepted.
        constexpr DWORD flags = RRF_RT_REG_SZ | RRF_NOEXPAND;
        DWORD size = 0;
        // The first call passes no buffer and only learns the size in bytes.
        if (get(*root, subkey.c_str(), value.c_str(), flags, nullptr, nullptr, &size) != ERROR_SUCCESS) {
            return std::nullopt;
        }
        // The size includes the terminator, so fewer than 2 bytes cannot hold even one UTF-16
        // unit. The upper bound limits what a registry value can make this function allocate.
        if (size < 2 || size > 65536) {
            return std::nullopt;
        }
        // Leaves room for one UTF-16 unit beyond the size given to RegGetValueW. If the value
        // grows between the two calls, the second one fails and the result is nullopt.
        NativeBuffer data = makeNativeBuffer(size + 2);
        if (get(*root, subkey.c_str(), value.c_str(), flags, nullptr, data.get(), &size) != ERROR_SUCCESS) {
            return std::nullopt;
        }
        // size counts bytes and the conversion takes units: "abc" with its terminator is 8 bytes,
        // so 4 units. A value that is blank after trimming is reported like a missing one.
        std::string text = trimmed(utf16ToUtf8(fromNativeUtf16(static_cast<const char16_t *>(data.get()), size / 2)));
        if (text.empty()) {
            return std::nullopt;
        }
        return text;
    } catch (...) {
        return std::nullopt;
    }
}

std::optional<std::vector<DisplayAdapterEntry>> enumerateDisplayAdapters()
{
    const EnumDisplayTable *api = enumDisplayBinding().value();
    if (!api) {
        return std::nullopt;
    }
    try {
        NativeBuffer block = makeNativeBuffer(sizeof(DISPLAY_DEVICEW));
        auto *device = static_cast<DISPLAY_DEVICEW *>(block.get());
        std::vector<DisplayAdapterEntry> entries;
        // The null device name asks for adapters, not monitors. The enumeration ends at the first
        // index Windows refuses, and the bound of 32 ends it in any case. A refusal at index 0
        // gives an empty list, which differs from nullopt.
        for (DWORD index = 0; index < 32; ++index) {
            // The block is reused, so the previous adapter's text is cleared first; cb has to
            // follow, because the clearing wipes it as well.
            std::memset(device, 0, sizeof(DISPLAY_DEVICEW));
            device->cb = sizeof(DISPLAY_DEVICEW);
            if (!api->enumDisplayDevicesW(nullptr, index, device, 0)) {
                break;
            }
            entries.push_back(DisplayAdapterEntry {
                utf16ToUtf8(fromNativeUtf16(
                    reinterpret_cast<const char16_t *>(device->DeviceString), std::size(device->DeviceString))),
                static_cast<std::uint32_t>(device->StateFlags) });
        }
        return entries;
    } catch (...) {
        return std::nullopt;
    }
}

std::optional<std::uint64_t> totalPhysicalMemoryBytes()
{
    const MemoryTable *api = memBinding().value();
    if (!api) {
        return std::nullopt;
    }
    try {
        NativeBuffer block = makeNativeBuffer(sizeof(MEMORYSTATUSEX));
        auto *status = static_cast<MEMORYSTATUSEX *>(block.get());
        // GlobalMemoryStatusEx fails unless dwLength holds the structure size.
        status->dwLength = sizeof(MEMORYSTATUSEX);
        if (!api->globalMemoryStatusEx(status) || status->ullTotalPhys < 1) {
            return std::nullopt;
        }
        return status->ullTotalPhys;
    } catch (...) {
        return std::nullopt;
    }
}

std::optional<std::uint64_t> currentProcessResidentBytes()
{
    const auto *kernel32 = windows_detail::WinKernel32::instance();
    // The table can exist without this function, so both are tested.
    if (!kernel32 || !kernel32->k32GetProcessMemoryInfo) {
        return std::nullopt;
    }
    PROCESS_MEMORY_COUNTERS counters {};
    counters.cb = sizeof(counters);
    // GetCurrentProcess returns a pseudo handle, which needs no closing.
    if (!kernel32->k32GetProcessMemoryInfo(kernel32->getCurrentProcess(), &counters, sizeof(counters))) {
        return std::nullopt;
    }
    return std::uint64_t(counters.WorkingSetSize);
}

std::optional<std::uint64_t> freeDiskBytes(const std::string &path)
{
    const DiskFreeFn diskFree = diskFreeFn();
    if (!diskFree) {
        return std::nullopt;
    }
    try {
        NativeBuffer widePath(toNativeUtf16(utf8ToUtf16(path)));
        // Room for three ULARGE_INTEGER values of 8 bytes each.
        NativeBuffer outputs = makeNativeBuffer(24);
        auto *values = static_cast<ULARGE_INTEGER *>(outputs.get());
        if (!diskFree(static_cast<const wchar_t *>(widePath.get()), &values[0], &values[1], &values[2])) {
            return std::nullopt;
        }
        // The first output is the space available to the calling user, which under disk quotas can
        // be less than the free space of the whole volume.
        return values[0].QuadPart;
    } catch (...) {
        return std::nullopt;
    }
}

std::optional<std::uint32_t> tcpListenerPid(std::uint16_t port)
{
    const TcpTableFn table = tcpTableFn();
    if (!table) {
        return std::nullopt;
    }
    try {
        NativeBuffer sizeBlock = makeNativeBuffer(sizeof(DWORD));
        auto *size = static_cast<DWORD *>(sizeBlock.get());
        // This call only asks for the size, so ERROR_INSUFFICIENT_BUFFER is the expected answer
        // and not a failure.
        const DWORD first = table(nullptr, size, FALSE, kAfInet, TCP_TABLE_OWNER_PID_LISTENER, 0);
        if (first != NO_ERROR && first != ERROR_INSUFFICIENT_BUFFER) {
            return std::nullopt;
        }
        // The table begins with a 4-byte row count, so a size of 4 or less has no room for a row.
        // The answer is then 0, kept apart from nullopt, which means the query failed.
        if (*size <= 4) {
            return 0;
        }
        NativeBuffer rows = makeNativeBuffer(*size);
        // The table can grow between the two calls; the buffer is then too small, and the query
        // gives nullopt without trying again.
        if (table(rows.get(), size, FALSE, kAfInet, TCP_TABLE_OWNER_PID_LISTENER, 0) != NO_ERROR) {
            return std::nullopt;
        }
        return tcpListenerPidFromTable(rows.get(), *size, port);
    } catch (...) {
        return std::nullopt;
    }
}

} // namespace quorvalis::native
