// The capped reader of files another program can write, on both systems:
// only a regular file is read, a whole read refuses a file above its cap, a
// tail read keeps the last bytes, and a link, folder, FIFO or device is
// refused without waiting.

#include "native/untrusted_file.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace fs = std::filesystem;
using namespace quorvalis::native;

namespace {

class UntrustedFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The clock's tick count goes into the folder name, so that tests run one after another do
        // not share files.
        const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
        m_dir = fs::temp_directory_path() / ("quorvalis-untrusted-" + std::to_string(stamp));
        fs::create_directories(m_dir);
    }
    void TearDown() override
    {
        // The overload with an error code does not throw, so a failed removal cannot fail a test
        // that has passed.
        std::error_code ignored;
        fs::remove_all(m_dir, ignored);
    }

    std::string path(const char *name) const { return (m_dir / name).string(); }
    // Binary mode keeps the byte count equal to content's length on Windows too. The temporary
    // stream closes at the end of its statement, so the data is in the file before the path is
    // handed back.
    std::string write(const char *name, const std::string &content) const
    {
        std::ofstream(path(name), std::ios::binary) << content;
        return path(name);
    }

    fs::path m_dir;
};

TEST_F(UntrustedFileTest, RegularFilesAreReadUpToTheirCap)
{
    const std::string file = write("heartbeat.json", "0123456789");
    // Ten bytes under a cap of ten: the cap itself is allowed.
    const UntrustedFileRead whole = readUntrustedFile(file, 10);
    EXPECT_EQ(whole.status, UntrustedFileStatus::ok);
    EXPECT_EQ(whole.bytes, "0123456789");

    const UntrustedFileRead over = readUntrustedFile(file, 9);
    EXPECT_EQ(over.status, UntrustedFileStatus::tooLarge);
    // A file over the cap yields nothing, not its first nine bytes.
    EXPECT_TRUE(over.bytes.empty());

    // For a tail the cap is a length to keep, not a limit to refuse: 4 of the 10 bytes remain. A
    // cap of 40 keeps them all.
    const UntrustedFileRead tail = readUntrustedFile(file, 4, UntrustedFileSpan::tail);
    EXPECT_EQ(tail.status, UntrustedFileStatus::ok);
    EXPECT_EQ(tail.bytes, "6789");
    EXPECT_EQ(readUntrustedFile(file, 40, UntrustedFileSpan::tail).bytes, "0123456789");

    const UntrustedFileRead empty = readUntrustedFile(write("empty", ""), 10);
    // An empty file is a successful read, distinct from a missing one.
    EXPECT_EQ(empty.status, UntrustedFileStatus::ok);
    EXPECT_TRUE(empty.bytes.empty());
}

TEST_F(UntrustedFileTest, AnythingButARegularFileIsRefused)
{
    EXPECT_EQ(readUntrustedFile(path("missing.json"), 10).status, UntrustedFileStatus::missing);
    // An absent parent folder counts as missing too.
    EXPECT_EQ(readUntrustedFile(path("no/such/folder.json"), 10).status, UntrustedFileStatus::missing);

    fs::create_directories(m_dir / "folder.json");
    // Only the refusal is fixed here, not which status reports it.
    EXPECT_NE(readUntrustedFile(path("folder.json"), 10).status, UntrustedFileStatus::ok);

    const std::string victim = write("victim", "secret");
    std::error_code error;
    // Creating a link can need a privilege on Windows, so a failure skips this part.
    fs::create_symlink(victim, m_dir / "link.json", error);
    if (!error) {
        // The cap of 100 is well above the six bytes of the target, so size cannot be the reason
        // for the refusal.
        const UntrustedFileRead link = readUntrustedFile(path("link.json"), 100);
        EXPECT_EQ(link.status, UntrustedFileStatus::notRegular);
        EXPECT_TRUE(link.bytes.empty());
    }
#ifdef _WIN32
    EXPECT_EQ(readUntrustedFile("NUL", 100).status, UntrustedFileStatus::notRegular);
#else
    ASSERT_EQ(::mkfifo(path("fifo.json").c_str(), 0600), 0);
    // Without a writer, a blocking open would never come back.
    EXPECT_EQ(readUntrustedFile(path("fifo.json"), 100).status, UntrustedFileStatus::notRegular);
    // A device that supplies zeros without end, so it has to be refused by its type and not by
    // reading up to the cap.
    EXPECT_EQ(readUntrustedFile("/dev/zero", 100).status, UntrustedFileStatus::notRegular);
#endif
}

TEST_F(UntrustedFileTest, PrivateDirectoriesAreCreatedAndTightened)
{
    // The parents a and b do not exist either and have to be created on the way.
    const std::string fresh = (m_dir / "a" / "b" / "runtime").string();
    EXPECT_EQ(ensurePrivateDirectory(fresh), PrivateDirStatus::ours);
    EXPECT_TRUE(fs::is_directory(fresh));
#ifndef _WIN32
    const auto mode = [](const std::string &folder) {
        struct stat info = {};
        ::stat(folder.c_str(), &info);
        // Drops the file type but keeps the setuid, setgid and sticky bits, so a stray one would
        // fail the comparison.
        return info.st_mode & 07777;
    };
    EXPECT_EQ(mode(fresh), 0700u);
    const std::string open = path("open");
    // The mode is set in a separate step because the umask limits what creation grants.
    fs::create_directories(open);
    ::chmod(open.c_str(), 0777);
    EXPECT_EQ(ensurePrivateDirectory(open), PrivateDirStatus::ours);
    EXPECT_EQ(mode(open), 0700u);
    fs::create_directory_symlink(open, m_dir / "linked");
    // The target passed just above, so it is the link itself that makes this foreign.
    EXPECT_EQ(ensurePrivateDirectory(path("linked")), PrivateDirStatus::foreign);
#endif
    EXPECT_EQ(ensurePrivateDirectory(""), PrivateDirStatus::failed);
}

} // namespace
