/*
 * Answers questions about the machine from sysfs, procfs and libc calls: display adapters, memory,
 * disk space and the owner of a listening TCP port. The adapter list takes each card's PCI ids
 * from sysfs and looks their names up in the ids file, with a built-in maker name as the last
 * resort. The port query goes from port to socket inodes, then to a process holding a descriptor
 * on one of them. Nothing is kept between calls, so each answer is a fresh reading.
 */
#include "native/linux/proc_stat.h"
#include "native/system_queries.h"

#include <dirent.h>
#include <sys/statvfs.h>
#include <sys/sysinfo.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <fstream>

namespace quorvalis::native {

namespace {

namespace fs = std::filesystem;

// A file that is missing or cannot be read gives an empty string, just as an empty one does;
// callers take that as an absent attribute.
std::string firstLine(const fs::path &path)
{
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) {
        line.pop_back();
    }
    return line;
}

// "0x10de" -> "10de".
std::string hexId(std::string text)
{
    if (text.rfind("0x", 0) == 0) {
        text = text.substr(2);
    }
    // The unsigned char parameter matters: tolower is undefined for the negative values a plain
    // char may hold.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// One pass over the ids file. Vendor lines start in the first column, their devices follow with
// one tab, and subsystems with two. Both ids must come as hexId leaves them, lower case and
// without "0x", or nothing matches.
std::optional<std::string> pciIdsName(const std::string &pciIds, const std::string &vendor, const std::string &device)
{
    std::ifstream in(pciIds);
    if (!in) {
        return std::nullopt;
    }
    std::string line;
    std::string vendorName;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') {
            continue;
        }
        if (line[0] != '\t') {
            if (!vendorName.empty()) {
                break; // the vendor's devices are over
            }
            // Four id digits and two spaces come before the name, which therefore starts at index
            // 6.
            if (line.size() > 6 && hexId(line.substr(0, 4)) == vendor) {
                vendorName = line.substr(6);
            }
            continue;
        }
        // The tab shifts everything by one: id at 1 to 4, name from 7. A second tab marks a
        // subsystem line, whose id must not be taken for a device's. The size test comes first, so
        // line[1] exists.
        if (!vendorName.empty() && line.size() > 7 && line[1] != '\t' && hexId(line.substr(1, 4)) == device) {
            return vendorName + " " + line.substr(7);
        }
    }
    // A known vendor with an unlisted device still gets its name, followed by the ids, as in
    // "[10de:ffff]".
    if (!vendorName.empty()) {
        return vendorName + " [" + vendor + ":" + device + "]";
    }
    return std::nullopt;
}

std::string fallbackName(const std::string &vendor, const std::string &device)
{
    std::string maker = "PCI display";
    if (vendor == "8086") {
        maker = "Intel Graphics";
    } else if (vendor == "10de") {
        maker = "NVIDIA Graphics";
    } else if (vendor == "1002") {
        maker = "AMD Graphics";
    }
    return maker + " [" + vendor + ":" + device + "]";
}

// "card0" gives 0 and "card10" gives 10. A connector such as "card0-HDMI-A-1" is refused because
// parsing stops at the '-', short of the end.
std::optional<int> cardNumber(const std::string &name)
{
    if (name.rfind("card", 0) != 0 || name.size() == 4) {
        return std::nullopt;
    }
    int number = 0;
    const auto *end = name.data() + name.size();
    if (std::from_chars(name.data() + 4, end, number).ptr != end) {
        return std::nullopt;
    }
    return number;
}

} // namespace

// There is no registry to ask, so every lookup reads as an absent value.
std::optional<std::string> readRegistryString(std::string_view, std::string_view)
{
    return std::nullopt;
}

std::vector<DisplayAdapterEntry> drmDisplayAdapters(const std::string &sysfsDrm, const std::string &pciIds)
{
    std::vector<std::pair<int, DisplayAdapterEntry>> cards;
    std::error_code error;
    // With the error code passed in, a folder that cannot be opened gives an empty list instead of
    // an exception. A later step of the walk can still throw.
    for (const auto &entry : fs::directory_iterator(sysfsDrm, error)) {
        const std::string name = entry.path().filename().string();
        const auto number = cardNumber(name);
        if (!number) {
            continue;
        }
        const fs::path device = entry.path() / "device";
        const std::string vendor = hexId(firstLine(device / "vendor"));
        const std::string product = hexId(firstLine(device / "device"));
        if (vendor.empty()) {
            continue; // not a PCI adapter (a firmware frame buffer)
        }
        DisplayAdapterEntry adapter;
        adapter.name = pciIdsName(pciIds, vendor, product).value_or(fallbackName(vendor, product));
        // The kernel puts 1 here for the adapter the firmware used as boot display.
        if (firstLine(device / "boot_vga") == "1") {
            adapter.stateFlags |= kDisplayPrimaryDevice;
        }
        std::error_code inner;
        for (const auto &connector : fs::directory_iterator(entry.path(), inner)) {
            // Connectors are subfolders named after their card, such as card0/card0-HDMI-A-1. One
            // with a monitor plugged in is enough; setting the flag again changes nothing.
            if (connector.path().filename().string().rfind(name + "-", 0) == 0
                && firstLine(connector.path() / "status") == "connected") {
                adapter.stateFlags |= kDisplayAttachedToDesktop;
            }
        }
        cards.emplace_back(*number, std::move(adapter));
    }
    // Directory order is unspecified. Sorting by number, not by name, puts card2 before card10.
    std::sort(cards.begin(), cards.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    std::vector<DisplayAdapterEntry> adapters;
    for (auto &card : cards) {
        adapters.push_back(std::move(card.second));
    }
    return adapters;
}

std::optional<std::vector<DisplayAdapterEntry>> enumerateDisplayAdapters()
{
    try {
        return drmDisplayAdapters("/sys/class/drm", "/usr/share/misc/pci.ids");
    } catch (...) {
        // Empty here means the walk failed, unlike an empty list, which means no adapter was
        // found.
        return std::nullopt;
    }
}

std::optional<std::uint64_t> totalPhysicalMemoryBytes()
{
    struct sysinfo info
    {
    };
    if (::sysinfo(&info) != 0) {
        return std::nullopt;
    }
    // totalram counts units of mem_unit bytes. Widening before the multiplication keeps large
    // totals from wrapping where long has 32 bits; a unit of 0 is taken as 1.
    const std::uint64_t total = std::uint64_t(info.totalram) * std::max<std::uint64_t>(info.mem_unit, 1);
    if (total < 1) {
        return std::nullopt;
    }
    return total;
}

std::optional<std::uint64_t> currentProcessResidentBytes()
{
    // statm's second field is the resident set, in pages.
    std::FILE *statm = std::fopen("/proc/self/statm", "r");
    if (!statm) {
        return std::nullopt;
    }
    unsigned long long sizePages = 0;
    unsigned long long residentPages = 0;
    const int read = std::fscanf(statm, "%llu %llu", &sizePages, &residentPages);
    std::fclose(statm);
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    // Both numbers must have been read: with only the first, residentPages would still be 0 and
    // pass for a real figure.
    if (read != 2 || pageSize <= 0) {
        return std::nullopt;
    }
    return std::uint64_t(residentPages) * std::uint64_t(pageSize);
}

std::optional<std::uint64_t> freeDiskBytes(const std::string &path)
{
    struct statvfs info
    {
    };
    if (::statvfs(path.c_str(), &info) != 0) {
        return std::nullopt;
    }
    // f_bavail leaves out the blocks reserved for root, and counts in f_frsize units, not f_bsize:
    // 1000 blocks of 4096 bytes give 4096000.
    return std::uint64_t(info.f_bavail) * std::uint64_t(info.f_frsize);
}

// Three answers: a pid, 0 when nobody listens on the port, and empty when that cannot be told.
std::optional<std::uint32_t> tcpListenerPid(std::uint16_t port)
{
    try {
        std::vector<std::uint64_t> inodes;
        bool readAny = false;
        // Both tables are needed: a socket bound to the IPv6 wildcard can serve IPv4 too, yet is
        // listed only in tcp6. One readable table is enough to go on.
        for (const char *table : { "/proc/net/tcp", "/proc/net/tcp6" }) {
            if (const auto text = linux_detail::readSmallFile(table, std::size_t(64) << 20)) {
                readAny = true;
                const auto found = listenerInodesFromProcNetTcp(*text, port);
                inodes.insert(inodes.end(), found.begin(), found.end());
            }
        }
        if (!readAny) {
            return std::nullopt;
        }
        if (inodes.empty()) {
            return 0;
        }
        std::vector<std::string> targets;
        for (const auto inode : inodes) {
            // This is the text a socket's descriptor link reads as, for example "socket:[12345]".
            targets.push_back("socket:[" + std::to_string(inode) + "]");
        }
        for (const pid_t pid : linux_detail::listProcessIds()) {
            const std::string folder = "/proc/" + std::to_string(pid) + "/fd";
            DIR *dir = ::opendir(folder.c_str());
            if (!dir) {
                continue; // another user's process
            }
            bool owns = false;
            while (const dirent *fd = ::readdir(dir)) {
                char link[64];
                const std::string path = folder + "/" + fd->d_name;
                const ssize_t n = ::readlink(path.c_str(), link, sizeof link);
                // readlink adds no terminator, so the length comes from n. The longest target is
                // 29 characters, so a link cut off at 64 cannot match by accident. The "." and
                // ".." entries are no links and fail with -1.
                if (n > 0
                    && std::find(targets.begin(), targets.end(), std::string(link, std::size_t(n))) != targets.end()) {
                    owns = true;
                    break;
                }
            }
            ::closedir(dir);
            if (owns) {
                // When several processes share the socket, as after a fork, the first one listed
                // is the answer.
                return static_cast<std::uint32_t>(pid);
            }
        }
        // A listener whose owner this user cannot see.
        return std::nullopt;
    } catch (...) {
        return std::nullopt;
    }
}

} // namespace quorvalis::native
