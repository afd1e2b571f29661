/*
 * Reads regular files and sets up private folders, taking the decisions about type, size, owner
 * and mode from an open descriptor rather than from the path. A path replaced between two steps
 * therefore cannot change which object is judged. A link as the last path component is refused;
 * links further up are followed. For a file, the size and a callback to readAt go to
 * readRegularFile, which applies the limit and the span.
 */
#include "native/untrusted_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

namespace quorvalis::native {

namespace {

// Sole owner of one descriptor, closed on every return path. Copying is off because two owners
// would close the same number twice; a failed open's -1 is held but not closed.
class Descriptor
{
public:
    explicit Descriptor(int fd) noexcept : m_fd(fd) { }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    ~Descriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    int get() const noexcept { return m_fd; }
    bool valid() const noexcept { return m_fd >= 0; }

private:
    int m_fd;
};

// Up to `wanted` bytes from `offset` on; a file that shrinks meanwhile simply
// gives fewer.
bool readAt(int fd, std::uint64_t offset, std::uint64_t wanted, std::string &out, int &osError)
{
    out.resize(wanted);
    std::uint64_t got = 0;
    while (got < wanted) {
        // pread takes its own offset, so the reads do not depend on the descriptor's file
        // position. A short read goes round again for the rest.
        const ssize_t n = ::pread(fd, out.data() + got, wanted - got, off_t(offset + got));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            osError = errno;
            return false;
        }
        if (n == 0)
            break;
        got += std::uint64_t(n);
    }
    out.resize(got);
    return true;
}

} // namespace

UntrustedFileRead readUntrustedFile(const std::string &utf8Path, std::uint64_t maxBytes, UntrustedFileSpan span)
{
    UntrustedFileRead result;
    // O_NONBLOCK: opening a FIFO without a writer would otherwise wait for
    // one; O_NOCTTY: a terminal never becomes ours by being read.
    const Descriptor fd(::open(utf8Path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (!fd.valid()) {
        result.osError = errno;
        // O_NOFOLLOW reports a link as ELOOP, and opening a socket gives ENXIO. Other errors, such
        // as EACCES, leave the status at its default, with osError telling the cause.
        if (result.osError == ENOENT || result.osError == ENOTDIR)
            result.status = UntrustedFileStatus::missing;
        else if (result.osError == ELOOP || result.osError == ENXIO || result.osError == EISDIR)
            result.status = UntrustedFileStatus::notRegular;
        return result;
    }
    struct stat info = {};
    if (::fstat(fd.get(), &info) != 0) {
        result.osError = errno;
        return result;
    }
    // Folders, FIFOs and many devices open without error, so the type has to be checked here,
    // before the first read.
    if (!S_ISREG(info.st_mode)) {
        result.status = UntrustedFileStatus::notRegular;
        return result;
    }
    const std::uint64_t size = info.st_size > 0 ? std::uint64_t(info.st_size) : 0;
    return untrusted_file_detail::readRegularFile(
        size, maxBytes, span, [&](std::uint64_t offset, std::uint64_t wanted, std::string &out, int &osError) {
            return readAt(fd.get(), offset, wanted, out, osError);
        });
}

PrivateDirStatus ensurePrivateDirectory(const std::string &utf8Path)
{
    if (utf8Path.empty())
        return PrivateDirStatus::failed;
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::path path(utf8Path);
    // The error is not looked at: if a parent is still missing, the mkdir below fails and reports
    // it.
    if (path.has_parent_path())
        fs::create_directories(path.parent_path(), error);
    // EEXIST goes on, since whatever stands there is examined below.
    if (::mkdir(utf8Path.c_str(), 0700) != 0 && errno != EEXIST)
        return PrivateDirStatus::failed;
    const Descriptor fd(::open(utf8Path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd.valid()) {
        // A link in its place may lead anywhere: its target keeps its mode.
        struct stat link = {};
        const bool isLink = ::lstat(utf8Path.c_str(), &link) == 0 && S_ISLNK(link.st_mode);
        return isLink ? PrivateDirStatus::foreign : PrivateDirStatus::failed;
    }
    struct stat info = {};
    if (::fstat(fd.get(), &info) != 0)
        return PrivateDirStatus::failed;
    // Checked before the mode, so that a folder of another user is reported as foreign and left
    // unchanged even when running as root.
    if (info.st_uid != ::geteuid())
        return PrivateDirStatus::foreign;
    // The mask drops the file type but keeps setuid, setgid and sticky, so 0755 is corrected and
    // so is 02700, which a setgid parent can cause.
    if ((info.st_mode & 07777) != 0700 && ::fchmod(fd.get(), 0700) != 0)
        return PrivateDirStatus::failed;
    return PrivateDirStatus::ours;
}

} // namespace quorvalis::native
