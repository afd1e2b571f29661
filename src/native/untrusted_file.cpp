#include "native/untrusted_file.h"

namespace quorvalis::native {

namespace untrusted_file_detail {

ReadPlan planRead(std::uint64_t size, std::uint64_t maxBytes, UntrustedFileSpan span) noexcept
{
    ReadPlan plan;
    if (span == UntrustedFileSpan::tail) {
        plan.wanted = size < maxBytes ? size : maxBytes;
        plan.offset = size - plan.wanted;
        return plan;
    }
    if (size > maxBytes) {
        plan.tooLarge = true;
        return plan;
    }
    // One byte more than the size tells a file that grew since it was taken.
    plan.wanted = size + 1;
    return plan;
}

void finishRead(UntrustedFileRead &read, std::uint64_t maxBytes, UntrustedFileSpan span)
{
    if (span == UntrustedFileSpan::whole && read.bytes.size() > maxBytes) {
        read.bytes.clear();
        read.status = UntrustedFileStatus::tooLarge;
        return;
    }
    read.status = UntrustedFileStatus::ok;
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
    return "read failed (error " + std::to_string(read.osError) + ")";
}

} // namespace quorvalis::native
