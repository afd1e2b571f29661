/*
 * Replaces a whole file by writing a new sibling, syncing it and renaming it over the target. The
 * sibling shares the target's folder because rename does not work across filesystems. The first
 * failure becomes the returned text and skips the steps after it, and the temporary file is then
 * removed.
 */
#include "native/linux/exclusive_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>

namespace quorvalis::native::linux_detail {

namespace {

// Enough for leftovers of interrupted runs; a folder where this many fresh
// random names are all taken is under attack, not unlucky.
constexpr int kNameAttempts = 32;

std::string describe(const std::string &what, const std::string &path, int error)
{
    return what + " " + path + ": " + std::strerror(error);
}

bool writeAll(int fd, std::string_view content)
{
    // write may take just a part, so the rest is offered again: after 4 of 10 bytes, 6 remain.
    while (!content.empty()) {
        const ssize_t written = ::write(fd, content.data(), content.size());
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        content.remove_prefix(size_t(written));
    }
    return true;
}

} // namespace

std::string randomFileSuffix()
{
    std::random_device source;
    std::uniform_int_distribution<unsigned long long> digits;
    // Sixteen digits and the terminating zero.
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", digits(source));
    return text;
}

std::string replaceThroughNewFile(
    const std::string &target, std::string_view content, mode_t mode, const std::function<std::string()> &nextSuffix)
{
    std::string temporary;
    int fd = -1;
    for (int attempt = 0; attempt < kNameAttempts && fd < 0; ++attempt) {
        temporary = target + ".tmp-" + nextSuffix();
        // An interrupted open is repeated under the same name and uses up no attempt.
        do {
            fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        } while (fd < 0 && errno == EINTR);
        // Whatever holds the name (a leftover, a planted link) stays as it is.
        if (fd < 0 && errno != EEXIST)
            return describe("cannot create", temporary, errno);
    }
    // Reached when each attempt met an existing name, since other errors have already returned.
    if (fd < 0)
        return describe("cannot create a temporary file beside", target, EEXIST);
    std::string failure;
    if (!writeAll(fd, content))
        failure = describe("cannot write", temporary, errno);
    else if (::fsync(fd) != 0)
        failure = describe("cannot sync", temporary, errno);
    if (::close(fd) != 0 && failure.empty())
        failure = describe("cannot write", temporary, errno);
    // Renaming after the sync keeps a crash from leaving the target's name on content that never
    // reached the disk.
    if (failure.empty() && std::rename(temporary.c_str(), target.c_str()) != 0)
        failure = describe("cannot replace", target, errno);
    if (!failure.empty())
        ::unlink(temporary.c_str());
    return failure;
}

} // namespace quorvalis::native::linux_detail
