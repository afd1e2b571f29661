#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvalis::native {

// Questions about the machine answered without starting another program.
// Each answers empty when it cannot tell (the caller then falls back to a
// hidden command) and none throws.

inline constexpr std::uint32_t kDisplayAttachedToDesktop = 0x1;
inline constexpr std::uint32_t kDisplayPrimaryDevice = 0x4;
inline constexpr std::uint32_t kDisplayMirroringDriver = 0x8;

struct DisplayAdapterEntry
{
    std::string name;
    std::uint32_t stateFlags = 0;
};

// A REG_SZ value under "HKLM\...", "HKCU\..." or "HKCR\..." (or the long
// root names), trimmed; empty for any other type, a blank value, or on Linux.
std::optional<std::string> readRegistryString(std::string_view path, std::string_view valueName);

// What `reg query <key> /v <name>` printed for a string value: the text after
// the first "REG_SZ", trimmed; none without one or when it is blank.
std::optional<std::string> regQueryStringValue(std::string_view output);

// Windows: EnumDisplayDevicesW. Linux: the cards under /sys/class/drm.
std::optional<std::vector<DisplayAdapterEntry>> enumerateDisplayAdapters();

// Discrete before integrated or basic adapters; among them the primary
// attached one, then an attached one, then the first.
std::optional<std::string> pickDisplayAdapter(const std::vector<DisplayAdapterEntry> &entries);
bool isIntegratedOrBasic(std::string_view name);

using EnumerateDisplayAdapters = std::function<std::optional<std::vector<DisplayAdapterEntry>>()>;
using ReadRegistryString = std::function<std::optional<std::string>(std::string_view path, std::string_view value)>;

// The adapter list first, then the DriverDesc of the display class's first
// four registry subkeys.
std::optional<std::string> displayAdapterName(const EnumerateDisplayAdapters &enumerate = enumerateDisplayAdapters,
    const ReadRegistryString &readRegistry = readRegistryString);

std::optional<std::uint64_t> totalPhysicalMemoryBytes();

// This process's resident memory (Windows: the working set).
std::optional<std::uint64_t> currentProcessResidentBytes();

// The bytes available to this user at path (quotas honoured).
std::optional<std::uint64_t> freeDiskBytes(const std::string &path);

// The process listening on a local TCP port: empty when it cannot tell, 0
// when no listener is found, otherwise its process id.
std::optional<std::uint32_t> tcpListenerPid(std::uint16_t port);

// The owner of port in a MIB_TCPTABLE_OWNER_PID as GetExtendedTcpTable fills
// it: rows are read while their index is below the claimed count and they lie
// wholly within size bytes. 0 when no row matches.
std::uint32_t tcpListenerPidFromTable(const void *table, std::size_t size, std::uint16_t port);

// The socket inodes of the listeners (state 0A) on port in the text of
// /proc/net/tcp or /proc/net/tcp6.
std::vector<std::uint64_t> listenerInodesFromProcNetTcp(std::string_view text, std::uint16_t port);

#if !defined(_WIN32)
// The adapters of the DRM cards under sysfsDrm (normally "/sys/class/drm"),
// named from pciIds (a pci.ids file) when it knows them: attached when a
// connector is connected, primary when it is the boot VGA device.
std::vector<DisplayAdapterEntry> drmDisplayAdapters(const std::string &sysfsDrm, const std::string &pciIds);
#endif

} // namespace quorvalis::native
