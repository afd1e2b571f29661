/*
 * Exercises an exclusive file lock, and the calls that sync and replace files, on real files in a
 * folder made for each test and removed after it. Contention is played out between FileLock
 * objects in one process, so a lock has to belong to its object and not to the process. A refusal
 * and a failure are told apart by the status and by the error code in lastError().
 */
#include "native/file_lock.h"
#include "native/file_sync.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#ifdef _WIN32
#include <io.h>
#define fileno _fileno
#endif

namespace fs = std::filesystem;
using quorvalis::native::FileLock;

namespace {

class FileLockTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
        m_dir = fs::temp_directory_path() / ("quorvalis-file-lock-" + std::to_string(stamp));
        fs::create_directories(m_dir);
    }
    void TearDown() override { fs::remove_all(m_dir); }

    std::string path(const char *name) const { return (m_dir / name).string(); }

    static void write(const std::string &file, const std::string &content)
    {
        std::ofstream(file, std::ios::binary) << content;
    }
    static std::string read(const std::string &file)
    {
        std::ifstream in(file, std::ios::binary);
        return { std::istreambuf_iterator<char>(in), {} };
    }

    fs::path m_dir;
};

TEST_F(FileLockTest, SecondOpenerIsRefusedAtOnceUntilRelease)
{
    const std::string lockPath = path("quorvalis.lock");
    write(lockPath, "left by an older version");

    FileLock first;
    ASSERT_EQ(first.tryLock(lockPath), FileLock::Status::Acquired);
    EXPECT_TRUE(first.isLocked());
    // Only the lock matters: the file is emptied once held.
    EXPECT_EQ(read(lockPath), "");

    FileLock second;
    EXPECT_EQ(second.tryLock(lockPath), FileLock::Status::HeldElsewhere);
    EXPECT_FALSE(second.isLocked());
    EXPECT_TRUE(quorvalis::native::isLockRefusal(second.lastError()));

    // Moving hands the held lock over without releasing it: the source reads as unlocked while the
    // second opener is still refused. Once the new owner unlocks, success also resets the error
    // left by the refusals.
    FileLock moved = std::move(first);
    EXPECT_FALSE(first.isLocked());
    EXPECT_EQ(second.tryLock(lockPath), FileLock::Status::HeldElsewhere);

    moved.unlock();
    EXPECT_EQ(second.tryLock(lockPath), FileLock::Status::Acquired);
    EXPECT_EQ(second.lastError(), 0);
}

TEST_F(FileLockTest, UnopenableFileIsAFailureNotARefusal)
{
    FileLock lock;
    // The parent folder does not exist and is not created, so the file cannot be opened and no
    // lock is contested.
    EXPECT_EQ(lock.tryLock(path("missing-folder/quorvalis.lock")), FileLock::Status::Failed);
    EXPECT_NE(lock.lastError(), 0);
    EXPECT_FALSE(quorvalis::native::isLockRefusal(lock.lastError()));
}

#ifdef _WIN32
// Windows paths are UTF-16: a malformed UTF-8 path must be refused, not
// repaired into the name of some other file.
TEST_F(FileLockTest, MalformedUtf8PathNamesNoFile)
{
    constexpr int kInvalidName = 123;
    // C3 announces a two-byte UTF-8 sequence whose second byte is missing, so the name has no
    // valid UTF-16 form.
    const std::string malformed = path("caf") + "\xC3";
    FileLock lock;
    EXPECT_EQ(lock.tryLock(malformed), FileLock::Status::Failed);
    EXPECT_EQ(lock.lastError(), kInvalidName);

    const std::string from = path("box.qvboxc");
    write(from, "compacted");
    EXPECT_EQ(quorvalis::native::replaceFile(from, malformed), kInvalidName);
    EXPECT_EQ(read(from), "compacted");
    // Only the source remains; a target created under a repaired name would make it two.
    EXPECT_EQ(std::distance(fs::directory_iterator(m_dir), fs::directory_iterator()), 1);
}
#endif

TEST(LockRefusal, KnowsTheRefusalCodes)
{
    EXPECT_TRUE(quorvalis::native::isLockRefusal(33));
    EXPECT_TRUE(quorvalis::native::isLockRefusal(35));
#ifndef _WIN32
    // POSIX lets these two codes be equal or distinct, so both are checked.
    EXPECT_TRUE(quorvalis::native::isLockRefusal(EWOULDBLOCK));
    EXPECT_TRUE(quorvalis::native::isLockRefusal(EAGAIN));
#endif
    EXPECT_FALSE(quorvalis::native::isLockRefusal(0));
    EXPECT_FALSE(quorvalis::native::isLockRefusal(2));
}

TEST_F(FileLockTest, ReplaceFileMovesOverAnExistingTarget)
{
    const std::string from = path("box.qvboxc");
    const std::string to = path("box.qvbox");
    write(from, "compacted");
    write(to, "old log");
    {
        // Append mode opens for writing without cutting the content. The file is closed before the
        // replace, since Windows can refuse to rename an open one.
        std::FILE *file = std::fopen(from.c_str(), "ab");
        ASSERT_NE(file, nullptr);
        EXPECT_EQ(quorvalis::native::syncToDisk(fileno(file)), 0);
        std::fclose(file);
    }
    EXPECT_EQ(quorvalis::native::replaceFile(from, to), 0);
    EXPECT_FALSE(fs::exists(from));
    EXPECT_EQ(read(to), "compacted");
    // The first replace used up the source, so a repeat must report an error.
    EXPECT_NE(quorvalis::native::replaceFile(from, to), 0);
}

} // namespace
