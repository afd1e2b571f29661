#pragma once

// Files another program can write (the coach's runtime directory, its
// bundles): a planted link, FIFO or device must neither redirect the read,
// nor block it, nor make it endless, so such a file is opened without
// following a final link and without waiting, checked on the opened handle
// to be a regular file, and read up to a cap.

#include <cstdint>
#include <functional>
#include <string>

namespace quorvalis::native {

enum class UntrustedFileStatus {
    ok,
    missing,
    // A link, FIFO, device, socket or folder: never read.
    notRegular,
    // Only for a whole read: the file holds more than the cap.
    tooLarge,
    failed,
};

enum class UntrustedFileSpan {
    // The whole file, refused when it is larger than the cap.
    whole,
    // The file's last bytes up to the cap (a dump's tail).
    tail,
};

struct UntrustedFileRead
{
    UntrustedFileStatus status = UntrustedFileStatus::failed;
    std::string bytes;
    // errno on Linux, GetLastError() on Windows; 0 unless an OS call failed.
    int osError = 0;

    bool ok() const noexcept { return status == UntrustedFileStatus::ok; }
};

UntrustedFileRead readUntrustedFile(
    const std::string &utf8Path, std::uint64_t maxBytes, UntrustedFileSpan span = UntrustedFileSpan::whole);

namespace untrusted_file_detail {
// Reads `wanted` bytes from `offset` on into `out` (fewer at the end of the
// file); false with the OS error code on failure.
using ReadAt = std::function<bool(std::uint64_t offset, std::uint64_t wanted, std::string &out, int &osError)>;
// What both implementations do once the file is known to be a regular file
// of `size` bytes: the span within the cap, or tooLarge, also for a file
// that grew past the cap since its size was taken.
UntrustedFileRead readRegularFile(
    std::uint64_t size, std::uint64_t maxBytes, UntrustedFileSpan span, const ReadAt &readAt);
} // namespace untrusted_file_detail

// A short English reason for a refused or failed read, for log lines.
std::string untrustedFileProblem(const UntrustedFileRead &read);

enum class PrivateDirStatus {
    // The folder exists, belongs to this user and only this user can enter it.
    ours,
    // The folder exists but belongs to another account or is a link; its
    // mode is left alone.
    foreign,
    failed,
};

// Creates the folder (and its missing parents) for files only this user may
// see; an existing folder of this user gets its group and other rights
// removed. On Windows the per-user profile folder already limits access, so
// the folder is only created.
PrivateDirStatus ensurePrivateDirectory(const std::string &utf8Path);

} // namespace quorvalis::native
