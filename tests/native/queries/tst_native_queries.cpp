// System queries and the process table: the pure rules as tables, the real
// answers of this machine where a test can know them.
#include "native/process_table.h"
#include "native/system_queries.h"
#include "native_test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#if defined(_WIN32)
#include "native/text_encoding.h"

// The socket headers must come before windows.h.
// clang-format off
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>
// clang-format on
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace quorvalis::native {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// A primary device carries the attached bit as well, so a check for attached alone matches both
// constants.
constexpr std::uint32_t attached = kDisplayAttachedToDesktop;
constexpr std::uint32_t primary = kDisplayPrimaryDevice | kDisplayAttachedToDesktop;

// One row of the table. An empty expected value means that no entry may be picked, and name
// becomes the test's suffix, so it must be unique and hold only letters, digits and underscores.
struct AdapterCase
{
    const char *name;
    std::vector<DisplayAdapterEntry> entries;
    std::optional<std::string> expected;
};

class PickDisplayAdapter : public ::testing::TestWithParam<AdapterCase>
{
};

TEST_P(PickDisplayAdapter, PrefersDiscreteThenPrimaryThenAttached)
{
    EXPECT_EQ(pickDisplayAdapter(GetParam().entries), GetParam().expected);
}

// The rows rank the rules. Being discrete beats the flags: the Intel entry is primary, yet the
// merely attached NVIDIA one wins. Among discrete entries primary beats attached, attached beats
// no flag, and list order settles the rest. The mirroring flag rules an entry out even when it is
// primary, and a blank name does the same. The picked name comes back trimmed, so "  AMD Radeon RX
// 6600  " loses its spaces.
INSTANTIATE_TEST_SUITE_P(Table, PickDisplayAdapter,
    ::testing::Values(AdapterCase { "discreteOverPrimaryIntegrated",
                          { { "Intel(R) UHD Graphics", primary }, { "NVIDIA GeForce RTX 3060", attached } },
                          "NVIDIA GeForce RTX 3060" },
        AdapterCase { "onlyIntegrated", { { "Intel(R) UHD Graphics", primary } }, "Intel(R) UHD Graphics" },
        AdapterCase { "primaryAmongDiscrete", { { "NVIDIA A", attached }, { "  AMD Radeon RX 6600  ", primary } },
            "AMD Radeon RX 6600" },
        AdapterCase { "attachedBeforeFirst", { { "NVIDIA A", 0 }, { "NVIDIA B", attached } }, "NVIDIA B" },
        AdapterCase { "firstWhenNoneAttached", { { "NVIDIA A", 0 }, { "NVIDIA B", 0 } }, "NVIDIA A" },
        AdapterCase { "mirroringSkipped", { { "Mirror Driver", primary | kDisplayMirroringDriver } }, std::nullopt },
        AdapterCase { "namelessSkipped", { { "   ", primary }, { "", attached } }, std::nullopt },
        AdapterCase { "empty", {}, std::nullopt }),
    [](const auto &info) { return std::string(info.param.name); });

// The vendor alone does not decide. Intel is integrated except for Arc, and a Radeon name without
// a model, with or without (TM), is integrated while "RX 6600" is discrete. Spaces around the name
// do not change the answer.
TEST(IsIntegratedOrBasic, Table)
{
    EXPECT_TRUE(isIntegratedOrBasic("Microsoft Basic Display Adapter"));
    EXPECT_TRUE(isIntegratedOrBasic("Intel(R) Iris(R) Xe Graphics"));
    EXPECT_FALSE(isIntegratedOrBasic("Intel(R) Arc(TM) A770 Graphics"));
    EXPECT_TRUE(isIntegratedOrBasic("AMD Radeon(TM) Graphics"));
    EXPECT_TRUE(isIntegratedOrBasic(" Radeon Graphics "));
    EXPECT_FALSE(isIntegratedOrBasic("AMD Radeon RX 6600"));
    EXPECT_FALSE(isIntegratedOrBasic("NVIDIA GeForce RTX 3060"));
}

// Both sources are passed in as functions, so the order in which they are asked can be checked
// without a display or a registry.
TEST(DisplayAdapterName, FallsThroughToTheRegistrySubkeysInOrder)
{
    std::vector<std::string> asked;
    const auto registry = [&](std::string_view path, std::string_view value) -> std::optional<std::string> {
        // Keeps only the last path component and the value name, so a path ending in \0000 is
        // noted as "0000:DriverDesc".
        asked.push_back(std::string(path.substr(path.rfind('\\') + 1)) + ":" + std::string(value));
        // Answers at the third subkey, which makes two misses come first and shows that a miss
        // moves the search on.
        if (path.ends_with("0002")) {
            return "Registry GPU";
        }
        return std::nullopt;
    };
    // This list has an entry but none that can be picked, so it must lead to the registry just as
    // a missing list would.
    const auto onlyMirror = []() -> std::optional<std::vector<DisplayAdapterEntry>> {
        return std::vector<DisplayAdapterEntry> { { "Mirror", kDisplayMirroringDriver } };
    };
    EXPECT_EQ(displayAdapterName(onlyMirror, registry), "Registry GPU");
    // The exact list also proves that the search stops at the first answer: 0003 is not asked for.
    EXPECT_EQ(asked, (std::vector<std::string> { "0000:DriverDesc", "0001:DriverDesc", "0002:DriverDesc" }));

    const auto listed = []() -> std::optional<std::vector<DisplayAdapterEntry>> {
        return std::vector<DisplayAdapterEntry> { { "NVIDIA X", attached } };
    };
    // Without this the three earlier lookups would still be in the list and the emptiness check
    // below would fail.
    asked.clear();
    EXPECT_EQ(displayAdapterName(listed, registry), "NVIDIA X");
    EXPECT_TRUE(asked.empty());

    // Here the enumeration itself gives no list. With the registry silent too, the result is no
    // value rather than an empty name.
    const auto unavailable = []() -> std::optional<std::vector<DisplayAdapterEntry>> { return std::nullopt; };
    EXPECT_EQ(displayAdapterName(unavailable, [](auto, auto) { return std::optional<std::string>(); }), std::nullopt);
}

TEST(ReadRegistryString, MalformedPathsAnswerNothing)
{
    // In turn: a hive without a subkey, an empty hive name, a real hive that is not accepted, and
    // an unknown one.
    for (const char *path : { "HKLM", "\\SOFTWARE\\x", "HKU\\S-1-5-18\\x", "XYZ\\a" }) {
        EXPECT_EQ(readRegistryString(path, "v"), std::nullopt) << path;
    }
}

#if defined(_WIN32)
// Writes under the current user's hive, which needs no raised rights, and RegSetKeyValueW creates
// the key when it is absent.
TEST(ReadRegistryString, ReadsTrimmedStringValuesOnly)
{
    const wchar_t *key = L"Software\\QuorvalisNativeTest";
    // The last argument counts bytes and includes the terminating null: nine characters plus the
    // null at two bytes each make 20. By the same sum the blank string takes 8 and "%TEMP%" takes
    // 14.
    ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, key, L"text", REG_SZ, L"  hello  ", 20), ERROR_SUCCESS);
    ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, key, L"blank", REG_SZ, L"   ", 8), ERROR_SUCCESS);
    ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, key, L"expand", REG_EXPAND_SZ, L"%TEMP%", 14), ERROR_SUCCESS);
    const DWORD number = 7;
    ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, key, L"number", REG_DWORD, &number, 4), ERROR_SUCCESS);
    EXPECT_EQ(readRegistryString("HKCU\\Software\\QuorvalisNativeTest", "text"), "hello");
    // The hive is also accepted by its long name and in lower case.
    EXPECT_EQ(readRegistryString("hkey_current_user\\Software\\QuorvalisNativeTest", "text"), "hello");
    // Three spaces trim to nothing, and that reads as no value, not as an empty string.
    EXPECT_EQ(readRegistryString("HKCU\\Software\\QuorvalisNativeTest", "blank"), std::nullopt);
    // The type decides here. An expandable string is refused outright, neither expanded nor
    // returned raw, and a number is not turned into text.
    EXPECT_EQ(readRegistryString("HKCU\\Software\\QuorvalisNativeTest", "expand"), std::nullopt);
    EXPECT_EQ(readRegistryString("HKCU\\Software\\QuorvalisNativeTest", "number"), std::nullopt);
    EXPECT_EQ(readRegistryString("HKCU\\Software\\QuorvalisNativeTest", "missing"), std::nullopt);
    RegDeleteTreeW(HKEY_CURRENT_USER, key);
}
#else
// Even a well-formed path gives no value here, so callers can ask on either platform and handle
// one kind of miss.
TEST(ReadRegistryString, IsUnavailableOnLinux)
{
    EXPECT_EQ(readRegistryString("HKLM\\SOFTWARE\\Valve\\Steam", "InstallPath"), std::nullopt);
}
#endif

// Builds the bytes of an owner-pid TCP table: a 4-byte row count, then 24-byte rows with the state
// at offset 0, the local port at 8 and the pid at 20. The claimed count is separate from the rows
// so that a test can make the two disagree.
std::string tcpTable(std::uint32_t claimedRows, const std::vector<std::pair<std::uint16_t, std::uint32_t>> &rows)
{
    // The zero fill stands for the addresses and the remote port, which are not set below.
    std::string table(4 + 24 * rows.size(), '\0');
    std::memcpy(table.data(), &claimedRows, 4);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const std::uint32_t state = 2; // LISTEN
        // The table holds the port in network byte order within the low 16 bits. Port 39144 is
        // 0x98E8, so the field becomes 0xE898, or 59544; a reader that forgets to swap would not
        // find it.
        const std::uint32_t port = static_cast<std::uint32_t>(((rows[i].first & 0xFF) << 8) | (rows[i].first >> 8));
        char *row = table.data() + 4 + 24 * i;
        // Fields are copied with memcpy because a char buffer gives no promise of alignment for
        // 32-bit access.
        std::memcpy(row, &state, 4);
        std::memcpy(row + 8, &port, 4);
        std::memcpy(row + 20, &rows[i].second, 4);
    }
    return table;
}

TEST(TcpListenerPidFromTable, MatchesTheByteSwappedPortWithinTheReturnedSize)
{
    const std::string table = tcpTable(2, { { 19151, 10 }, { 39144, 4321 } });
    EXPECT_EQ(tcpListenerPidFromTable(table.data(), table.size(), 39144), 4321u);
    EXPECT_EQ(tcpListenerPidFromTable(table.data(), table.size(), 19151), 10u);
    // A pid of 0 is the answer for a port that no row lists.
    EXPECT_EQ(tcpListenerPidFromTable(table.data(), table.size(), 1234), 0u);
    // The table claims five rows but holds two; a cut third row is not read.
    const std::string overclaimed = tcpTable(5, { { 19151, 10 }, { 39144, 4321 } }) + std::string(12, '\0');
    // The buffer has 4 + 48 + 12 = 64 bytes, and a third row would need 76. The row count must
    // therefore come from the size, (64 - 4) / 24 = 2 whole rows, and not from the claimed five.
    EXPECT_EQ(tcpListenerPidFromTable(overclaimed.data(), overclaimed.size(), 39144), 4321u);
    // The spare zero bytes cover the place where a third row's port would be, so asking for port 0
    // aims straight at the cut row.
    EXPECT_EQ(tcpListenerPidFromTable(overclaimed.data(), overclaimed.size(), 0), 0u);
    // Three bytes cannot even hold the row count, so nothing may be read.
    EXPECT_EQ(tcpListenerPidFromTable(table.data(), 3, 39144), 0u);
}

TEST(ListenerInodesFromProcNetTcp, TakesListenersOfThePortOnly)
{
    // Ports are hexadecimal here: 98E8 is 39144 and 4ACF is 19151. State 0A is listening and 01 is
    // an established connection, so row 1 shares the port of row 0 but its inode 5555 must stay
    // out. Row 2 listens on all addresses and still counts.
    const std::string text
        = "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode\n"
          "   0: 0100007F:98E8 00000000:0000 0A 00000000:00000000 00:00000000 00000000  1000        0 4242 1 0 100 0 0 "
          "10 0\n"
          "   1: 0100007F:98E8 0100007F:D431 01 00000000:00000000 00:00000000 00000000  1000        0 5555 1 0 20 4 30 "
          "10 -1\n"
          "   2: 00000000:4ACF 00000000:0000 0A 00000000:00000000 00:00000000 00000000     0        0 777 1 0 100 0 0 "
          "10 0\n";
    EXPECT_EQ(listenerInodesFromProcNetTcp(text, 39144), std::vector<std::uint64_t> { 4242 });
    EXPECT_EQ(listenerInodesFromProcNetTcp(text, 19151), std::vector<std::uint64_t> { 777 });
    EXPECT_TRUE(listenerInodesFromProcNetTcp(text, 80).empty());
    // Text without even the header line gives an empty list.
    EXPECT_TRUE(listenerInodesFromProcNetTcp("", 80).empty());
}

class LoopbackListener
{
public:
    LoopbackListener()
    {
#if defined(_WIN32)
        // Winsock refuses socket calls until it has been started in the process.
        WSADATA data;
        WSAStartup(MAKEWORD(2, 2), &data);
#endif
        m_socket = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Port 0 lets the system choose a free port, so test runs side by side do not collide.
        address.sin_port = 0;
        if (::bind(m_socket, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0
            || ::listen(m_socket, 1) != 0) {
            throw std::runtime_error("cannot listen on loopback");
        }
        // Only the bound socket knows which port was chosen, so it is asked after bind, and the
        // answer is turned into host byte order.
        socklen_t length = sizeof address;
        ::getsockname(m_socket, reinterpret_cast<sockaddr *>(&address), &length);
        port = ntohs(address.sin_port);
    }
    ~LoopbackListener()
    {
        close();
    }
    // Resets the handle after closing it, because the destructor calls this again after an
    // explicit close and the system may have given the same number to another socket by then.
    void close()
    {
#if defined(_WIN32)
        if (m_socket != INVALID_SOCKET) {
            ::closesocket(m_socket);
            m_socket = INVALID_SOCKET;
        }
#else
        if (m_socket >= 0) {
            ::close(m_socket);
            m_socket = -1;
        }
#endif
    }
    // In host byte order, and left unchanged by close().
    std::uint16_t port = 0;

private:
#if defined(_WIN32)
    SOCKET m_socket = INVALID_SOCKET;
#else
    int m_socket = -1;
#endif
};

TEST(TcpListenerPid, FindsTheOwnerOfALoopbackListener)
{
    if (test::runningUnderWine()) {
        GTEST_SKIP() << "Wine's GetExtendedTcpTable lists the listener with an owning pid of 0";
    }
    LoopbackListener listener;
    EXPECT_EQ(tcpListenerPid(listener.port), test::currentPid());
    const std::uint16_t port = listener.port;
    // With the socket closed the same port must have no owner, which shows that the lookup reads
    // the current state.
    listener.close();
    EXPECT_EQ(tcpListenerPid(port), 0u);
}

TEST(MachineFacts, MemoryAndDiskAreKnown)
{
    const auto memory = totalPhysicalMemoryBytes();
    ASSERT_TRUE(memory.has_value());
    // The bound is 64 MiB, 67108864 bytes. It also catches a wrong unit: 8 GiB given in kilobytes
    // would be 8388608 and fail.
    EXPECT_GT(*memory, 64ull << 20);
    test::TempFolder folder;
    const auto free = freeDiskBytes(folder.path().string());
    ASSERT_TRUE(free.has_value());
    EXPECT_GT(*free, 0u);
    // A missing folder gives no value, which keeps it apart from a full disk with 0 bytes free.
    EXPECT_EQ(freeDiskBytes((folder.path() / "no" / "such" / "folder").string()), std::nullopt);
    // Only success is checked, since a machine without a display may rightly list nothing.
    EXPECT_TRUE(enumerateDisplayAdapters().has_value());
}

#if !defined(_WIN32)
// Lays out a small copy of the kernel's DRM folder tree in a temporary folder, so the result does
// not depend on the graphics cards of this machine.
TEST(DrmDisplayAdapters, ReadsCardsConnectorsAndNames)
{
    test::TempFolder root;
    // Ends each file with a newline, as the kernel's files do, so the reader has to strip it
    // before it compares values.
    const auto write = [&](const std::string &relative, const std::string &text) {
        const fs::path path = root.path() / relative;
        fs::create_directories(path.parent_path());
        std::ofstream(path) << text << "\n";
    };
    write("drm/card0/device/vendor", "0x8086");
    write("drm/card0/device/device", "0x9a49");
    // This is what makes card0 primary. card1 has no such file and ends up attached only, through
    // its connected connector.
    write("drm/card0/device/boot_vga", "1");
    write("drm/card0/card0-eDP-1/status", "connected");
    write("drm/card1/device/vendor", "0x10de");
    write("drm/card1/device/device", "0x2503");
    write("drm/card1/card1-HDMI-A-1/status", "connected");
    write("drm/card1-DP-2/status", "connected"); // a connector link, not a card
    write("drm/card2/device/uevent", "DRIVER=simpledrm"); // no PCI vendor
    // Vendors start at the first column and their devices follow on lines indented by a tab, so a
    // device id has meaning only under its vendor.
    write("pci.ids",
        "# comment\n10de  NVIDIA Corporation\n\t2503  GA106 [GeForce RTX 3060]\n"
        "8086  Intel Corporation\n\t9a49  TigerLake-LP GT2 [Iris Xe Graphics]");

    const auto adapters = drmDisplayAdapters((root.path() / "drm").string(), (root.path() / "pci.ids").string());
    ASSERT_EQ(adapters.size(), 2u);
    EXPECT_EQ(adapters[0].name, "Intel Corporation TigerLake-LP GT2 [Iris Xe Graphics]");
    EXPECT_EQ(adapters[0].stateFlags, primary);
    EXPECT_EQ(adapters[1].name, "NVIDIA Corporation GA106 [GeForce RTX 3060]");
    EXPECT_EQ(adapters[1].stateFlags, attached);
    // The list fits straight into the picking rule: card1 wins as the discrete one although card0
    // is primary.
    EXPECT_EQ(pickDisplayAdapter(adapters), "NVIDIA Corporation GA106 [GeForce RTX 3060]");

    // Without the id file both cards are still listed. Their names fall back to a short vendor
    // name and the two ids without the 0x prefix.
    const auto unnamed = drmDisplayAdapters((root.path() / "drm").string(), (root.path() / "none").string());
    ASSERT_EQ(unnamed.size(), 2u);
    EXPECT_EQ(unnamed[0].name, "Intel Graphics [8086:9a49]");
    EXPECT_EQ(unnamed[1].name, "NVIDIA Graphics [10de:2503]");
}
#endif

TEST(ProcessTableCache, AnswersFromMemoryWithinItsAge)
{
    int walks = 0;
    bool failing = false;
    // The cache reads this through the second lambda, so assigning to it moves time without
    // waiting.
    std::chrono::milliseconds now { 0 };
    ProcessTableCache cache(
        [&]() -> std::optional<std::vector<ProcessEntry>> {
            ++walks;
            if (failing) {
                return std::nullopt;
            }
            // The third field is the pid, as the lookups of 100 and 200 below show.
            return std::vector<ProcessEntry> { { "dota2.exe", 1, 100, 4 }, { "steam.exe", 1, 200, 9 } };
        },
        [&] { return now; });

    const auto first = cache.get();
    ASSERT_TRUE(first);
    now = 4900ms;
    EXPECT_EQ(cache.get(), first);
    EXPECT_EQ(cache.isProcessRunning("DOTA2.EXE", 5s), true);
    // The whole file name has to match. Case is ignored, but a missing ".exe" is not forgiven.
    EXPECT_EQ(cache.isProcessRunning("dota2", 5s), false);
    EXPECT_EQ(walks, 1);
    // At exactly 5000 ms the list is too old: its age must be below the limit, and 4900 ms was.
    now = 5000ms;
    const auto second = cache.get();
    // Both walks return equal entries, so this holds only because the comparison is by identity
    // and not by content.
    EXPECT_NE(second, first);
    EXPECT_EQ(walks, 2);

    // Fresh walks ignore the cache and refresh it.
    const auto byPid = cache.snapshotProcesses();
    ASSERT_TRUE(byPid.has_value());
    EXPECT_EQ(byPid->at(200), "steam.exe");
    EXPECT_EQ(walks, 3);
    // The list dates from 5000 ms and is now 4000 ms old, so no walk is due.
    now = 9000ms;
    cache.get();
    EXPECT_EQ(walks, 3) << "the fresh walk at 5 s refreshed the cache";
    // A pid check walks afresh instead of trusting the stored list, which is why the same question
    // has no answer once walks fail below.
    EXPECT_EQ(cache.isPidAlive(100), true);
    EXPECT_EQ(cache.isPidAlive(101), false);

    // A failed walk answers nothing and keeps the earlier list.
    failing = true;
    // An hour of allowed age takes the stored list without a walk, even though walks now fail.
    const auto kept = cache.get(1h);
    EXPECT_EQ(cache.isPidAlive(100), std::nullopt);
    // An allowed age of 0 forces a walk. Its failure is passed on as no value, since false would
    // claim that the process is not running.
    EXPECT_EQ(cache.isProcessRunning("steam.exe", 0ms), std::nullopt);
    EXPECT_EQ(cache.get(1h), kept);
    EXPECT_TRUE(kept);
}

TEST(ProcessTable, FindsAChildByItsExecutableNameInAnyCase)
{
    test::TempFolder folder;
#if defined(_WIN32)
    const std::string name = "Quorvalis Test Child.exe";
#else
    const std::string name = "Quorvalis Test Child.exe"; // longer than comm's 15 bytes
#endif
    // A copy under a name of its own keeps other running test children from matching.
    const fs::path copy = folder.path() / name;
    fs::copy_file(test::testChildPath(), copy);
    // The owner needs the execute right for the copy to start.
    fs::permissions(copy, fs::perms::owner_all);
    // Declared outside the block because the pid is still needed after the child object is
    // destroyed.
    std::uint32_t pid = 0;
    {
        test::TestProcess child(copy.string(), { "sleep", "60000" });
        pid = child.pid();
        // The image name is visible once exec has happened.
        std::optional<bool> running;
        // Up to 200 tries with 10 ms pauses, about two seconds. Both "not running" and "no answer"
        // lead to another try.
        for (int i = 0; i < 200 && running != true; ++i) {
            running = isProcessRunning("QUORVALIS TEST CHILD.EXE", 0ms);
            std::this_thread::sleep_for(10ms);
        }
        EXPECT_EQ(running, true);
        EXPECT_EQ(isProcessRunning("quorvalis test child", 0ms), false);
        const auto entries = snapshotProcessEntries();
        ASSERT_TRUE(entries);
        const auto entry = std::find_if(entries->begin(), entries->end(), [&](const auto &e) { return e.pid == pid; });
        ASSERT_NE(entry, entries->end());
        // The full 24 characters must come back in their own case. A name cut at 15 bytes would
        // read "Quorvalis Test " and fail.
        EXPECT_EQ(entry->name, name);
        EXPECT_EQ(entry->parentPid, test::currentPid());
        EXPECT_GE(entry->threads, 1u);
        EXPECT_EQ(isPidAlive(pid), true);
    }
    // Ending a process takes a moment, so the pid is checked only after it is known to be gone.
    EXPECT_TRUE(test::waitUntilGone(pid));
    EXPECT_EQ(isPidAlive(pid), false);
}

} // namespace
} // namespace quorvalis::native

TEST(CurrentProcessResidentBytes, GrowsWhenMemoryIsTouched)
{
    const auto before = quorvalis::native::currentProcessResidentBytes();
    ASSERT_TRUE(before.has_value());
    constexpr std::size_t kBlock = 64u << 20;
    std::vector<unsigned char> block(kBlock);
    // Writing to every page makes the system back it with real memory; reserved but untouched
    // pages need not count as resident.
    std::memset(block.data(), 0x5a, block.size());
    const auto after = quorvalis::native::currentProcessResidentBytes();
    ASSERT_TRUE(after.has_value());
    // Asks for 32 of the 64 MiB, because other pages of the process may leave memory between the
    // two readings.
    EXPECT_GE(*after, *before + kBlock / 2) << "touched 64 MiB, resident grew by " << (*after - *before);
    // Reading a byte after the second measurement keeps the block in use until then, so the writes
    // cannot be dropped as pointless.
    EXPECT_EQ(block[kBlock - 1], 0x5a);
}
