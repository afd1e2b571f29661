/*
 * Applies the size cap to a file read through a callback and puts the outcome into words for logs.
 * The size known beforehand sets the range to ask for, and a whole read is checked against the cap
 * again afterwards.
 */
#include "native/untrusted_file.h"

namespace quorvalis::native {

namespace untrusted_file_detail {

UntrustedFileRead readRegularFile(
    std::uint64_t size, std::uint64_t maxBytes, UntrustedFileSpan span, const ReadAt &readAt)
{
    UntrustedFileRead result;
    std::uint64_t offset = 0;
    std::uint64_t wanted = 0;
    if (span == UntrustedFileSpan::tail) {
        // With size 100 and cap 30, the tail is 30 bytes from offset 70.
        wanted = size < maxBytes ? size : maxBytes;
        offset = size - wanted;
    } else if (size > maxBytes) {
        result.status = UntrustedFileStatus::tooLarge;
        return result;
    } else {
        // One byte more than the size tells a file that grew since it was taken.
        wanted = size + 1;
    }
    if (!readAt(offset, wanted, result.bytes, result.osError)) {
        // Partial bytes are dropped, and the status keeps its default, failed.
        result.bytes.clear();
        return result;
    }
    // With size and cap both 10, 11 bytes are requested; receiving 11 means too large.
    if (span == UntrustedFileSpan::whole && result.bytes.size() > maxBytes) {
        result.bytes.clear();
        result.status = UntrustedFileStatus::tooLarge;
        return result;
    }
    result.status = UntrustedFileStatus::ok;
    return result;
}

} // namespace untrusted_file_detail

std::string untrustedFileProblem(const UntrustedFileRead &read)
{
    switch (read.status) {
    case UntrustedFileStatus::ok:
        return {};
    case UntrustedFileStatus::missing:
        return "no such file";
    case UntrustedFileStatus::notRegular:
        return "not a regular file";
    case UntrustedFileStatus::tooLarge:
        return "file too large";
    case UntrustedFileStatus::failed:
        break;
    }
    // Only a failed read carries an error number worth showing.
    return "read failed (error " + std::to_string(read.osError) + ")";
}

} // namespace quorvalis::native
