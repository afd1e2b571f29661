/*
 * Picks answers about the machine out of data that was fetched elsewhere: a display adapter's
 * name, the process that owns a TCP port, and the socket inodes listening on one.
 * displayAdapterName reaches the system only through the two functions it is given, trying the
 * adapter list before the registry. The two TCP parsers work on a caller's buffer or text and pass
 * over rows that are cut short. Finding nothing gives an empty optional, 0 or an empty list.
 */
#include "native/system_queries.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <regex>

namespace quorvalis::native {

namespace {

// Narrows the view from both ends and copies once; text of blanks alone gives an empty string.
std::string trimmed(std::string_view text)
{
    const auto isSpace
        = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; };
    while (!text.empty() && isSpace(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && isSpace(text.back())) {
        text.remove_suffix(1);
    }
    return std::string(text);
}

std::string lowered(std::string_view text)
{
    // Only A to Z change, so the bytes of non-ASCII UTF-8 characters stay intact.
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
        [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
    return out;
}

constexpr const char *kDisplayClassKey
    = "HKLM\\SYSTEM\\CurrentControlSet\\Control\\Class\\{4d36e968-e325-11ce-bfc1-08002be10318}";

} // namespace

std::optional<std::string> regQueryStringValue(std::string_view output)
{
    constexpr std::string_view type = "REG_SZ";
    const auto at = output.find(type);
    if (at == std::string_view::npos) {
        return std::nullopt;
    }
    // "DriverDesc    REG_SZ    Some Adapter\r\n" gives "Some Adapter". REG_EXPAND_SZ does not
    // contain the searched text, so such a value gives none.
    std::string value = trimmed(output.substr(at + type.size()));
    if (value.empty()) {
        return std::nullopt;
    }
    return value;
}

bool isIntegratedOrBasic(std::string_view name)
{
    const std::string lower = lowered(name);
    if (lower.find("microsoft basic") != std::string::npos) {
        return true;
    }
    // "Intel(R) UHD Graphics 630" counts as integrated, while a name that also contains "arc" does
    // not.
    if (lower.find("intel") != std::string::npos && lower.find("graphics") != std::string::npos
        && lower.find("arc") == std::string::npos) {
        return true;
    }
    // The whole name must match: "AMD Radeon(TM) Graphics" does, but a name with a model, such as
    // "AMD Radeon RX 6800", does not. The pattern is lower case because it is matched against the
    // lowered name.
    static const std::regex radeonGraphics(R"(^(amd )?radeon(\(tm\))? graphics$)");
    return std::regex_match(trimmed(lower), radeonGraphics);
}

std::optional<std::string> pickDisplayAdapter(const std::vector<DisplayAdapterEntry> &entries)
{
    // These pointers refer into entries, which must stay unchanged while they are used.
    std::vector<const DisplayAdapterEntry *> candidates;
    for (const auto &entry : entries) {
        if (!trimmed(entry.name).empty() && (entry.stateFlags & kDisplayMirroringDriver) == 0) {
            candidates.push_back(&entry);
        }
    }
    if (candidates.empty()) {
        return std::nullopt;
    }
    std::vector<const DisplayAdapterEntry *> preferred;
    for (const auto *entry : candidates) {
        if (!isIntegratedOrBasic(entry->name)) {
            preferred.push_back(entry);
        }
    }
    // A machine with integrated adapters alone still gets an answer. Otherwise a discrete adapter
    // wins even when it is detached and an integrated one is attached.
    const auto &pool = preferred.empty() ? candidates : preferred;
    const auto has
        = [](const DisplayAdapterEntry *entry, std::uint32_t flags) { return (entry->stateFlags & flags) == flags; };
    // Every requested bit must be set: flags 0x1 fail the test for 0x5, so an attached adapter
    // that is not primary waits for the next pass.
    for (const auto *entry : pool) {
        if (has(entry, kDisplayPrimaryDevice | kDisplayAttachedToDesktop)) {
            return trimmed(entry->name);
        }
    }
    for (const auto *entry : pool) {
        if (has(entry, kDisplayAttachedToDesktop)) {
            return trimmed(entry->name);
        }
    }
    // The pool cannot be empty here, since candidates was checked above.
    return trimmed(pool.front()->name);
}

std::optional<std::string> displayAdapterName(
    const EnumerateDisplayAdapters &enumerate, const ReadRegistryString &readRegistry)
{
    // A missing function, an empty answer and a list with no usable name all lead on to the
    // registry.
    if (enumerate) {
        if (const auto entries = enumerate()) {
            if (auto name = pickDisplayAdapter(*entries)) {
                return name;
            }
        }
    }
    if (!readRegistry) {
        return std::nullopt;
    }
    // The first subkey with a value wins; integrated adapters are not put behind others here.
    for (const char *subkey : { "0000", "0001", "0002", "0003" }) {
        if (auto value = readRegistry(std::string(kDisplayClassKey) + "\\" + subkey, "DriverDesc")) {
            return value;
        }
    }
    return std::nullopt;
}

// The state column is not looked at, so the table must hold listeners only. The first row with the
// port decides.
std::uint32_t tcpListenerPidFromTable(const void *table, std::size_t size, std::uint16_t port)
{
    // MIB_TCPTABLE_OWNER_PID: a DWORD count, then rows of six DWORDs (state,
    // local address, local port, remote address, remote port, owning pid).
    constexpr std::size_t header = 4;
    constexpr std::size_t rowSize = 24;
    if (!table || size < header) {
        return 0;
    }
    const auto *bytes = static_cast<const unsigned char *>(table);
    std::uint32_t count = 0;
    std::memcpy(&count, bytes, 4);
    // The claimed count is not enough by itself: with a count of 5 but 52 bytes, only rows 0 and 1
    // are read, as 4 + 2 * 24 = 52.
    for (std::uint32_t row = 0; row < count && header + (std::size_t(row) + 1) * rowSize <= size; ++row) {
        const unsigned char *r = bytes + header + std::size_t(row) * rowSize;
        std::uint32_t localPort = 0;
        std::uint32_t owner = 0;
        std::memcpy(&localPort, r + 8, 4);
        std::memcpy(&owner, r + 20, 4);
        // The port sits in network byte order in the low 16 bits.
        const auto swapped = static_cast<std::uint16_t>(((localPort & 0xFF) << 8) | ((localPort >> 8) & 0xFF));
        // Port 8080 is 0x1F90, stored as 1F 90 and read on a little-endian machine as 0x901F; the
        // swap restores 0x1F90.
        if (swapped == port) {
            return owner;
        }
    }
    return 0;
}

std::vector<std::uint64_t> listenerInodesFromProcNetTcp(std::string_view text, std::uint16_t port)
{
    std::vector<std::uint64_t> inodes;
    std::size_t lineStart = 0;
    bool header = true;
    while (lineStart < text.size()) {
        auto lineEnd = text.find('\n', lineStart);
        if (lineEnd == std::string_view::npos) {
            // The last line may lack its newline.
            lineEnd = text.size();
        }
        const std::string_view line = text.substr(lineStart, lineEnd - lineStart);
        lineStart = lineEnd + 1;
        // The first line holds the column titles.
        if (header) {
            header = false;
            continue;
        }
        // sl local_address rem_address st tx_queue:rx_queue tr:tm->when retrnsmt uid timeout inode
        std::vector<std::string_view> fields;
        std::size_t i = 0;
        // The inode is the tenth field, so splitting stops there.
        while (i < line.size() && fields.size() < 10) {
            while (i < line.size() && line[i] == ' ') {
                ++i;
            }
            const auto start = i;
            while (i < line.size() && line[i] != ' ') {
                ++i;
            }
            if (i > start) {
                fields.push_back(line.substr(start, i - start));
            }
        }
        if (fields.size() < 10 || fields[3] != "0A") {
            continue;
        }
        const auto colon = fields[1].rfind(':');
        if (colon == std::string_view::npos) {
            continue;
        }
        unsigned localPort = 0;
        const auto portText = fields[1].substr(colon + 1);
        // The port is hexadecimal and needs no byte swap here: "0100007F:1F90" gives 0x1F90, which
        // is 8080.
        if (std::from_chars(portText.data(), portText.data() + portText.size(), localPort, 16).ec != std::errc()
            || localPort != port) {
            continue;
        }
        std::uint64_t inode = 0;
        // Inode 0 names no socket, and an unreadable number skips the row. Several listeners on
        // one port are all returned.
        if (std::from_chars(fields[9].data(), fields[9].data() + fields[9].size(), inode).ec == std::errc()
            && inode != 0) {
            inodes.push_back(inode);
        }
    }
    return inodes;
}

} // namespace quorvalis::native
