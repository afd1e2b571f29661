/*
 * Reads regular disk files and creates directories, with links told apart from the real thing in
 * both cases. readUntrustedFile opens the path once and makes its checks on that handle, so
 * renaming or replacing the path in between cannot change which file is read. It then passes the
 * size and a callback over readAt to readRegularFile, which produces the result.
 */
#include "native/text_encoding.h"
#include "native/untrusted_file.h"
#include "native/utf8_path.h"
#include "native/windows/win_handle.h"

#include <windows.h>

#include <filesystem>
#include <system_error>

namespace quorvalis::native {

namespace {

using windows_detail::OwnedHandle;

// Returns false only on a Windows error, with its code in osError. Reaching the end early is a
// success with a shorter out: if 100 bytes are wanted and 60 remain, out ends up with 60.
bool readAt(HANDLE file, std::uint64_t offset, std::uint64_t wanted, std::string &out, int &osError)
{
    LARGE_INTEGER position {};
    position.QuadPart = LONGLONG(offset);
    if (!SetFilePointerEx(file, position, nullptr, FILE_BEGIN)) {
        osError = int(GetLastError());
        return false;
    }
    out.resize(wanted);
    std::uint64_t got = 0;
    while (got < wanted) {
        const std::uint64_t left = wanted - got;
        // ReadFile takes a 32-bit count, so a large read goes in pieces of at most 1 GiB: 2.5 GiB
        // becomes 1, 1 and 0.5.
        const DWORD chunk = left > 0x4000'0000u ? 0x4000'0000u : DWORD(left);
        DWORD n = 0;
        if (!ReadFile(file, out.data() + got, chunk, &n, nullptr)) {
            osError = int(GetLastError());
            return false;
        }
        // A successful read of zero bytes means the end of the file; without this the loop would
        // never finish.
        if (n == 0)
            break;
        got += n;
    }
    out.resize(got);
    return true;
}

} // namespace

UntrustedFileRead readUntrustedFile(const std::string &utf8Path, std::uint64_t maxBytes, UntrustedFileSpan span)
{
    UntrustedFileRead result;
    const std::wstring path = toWideStrict(utf8Path);
    if (path.empty()) {
        result.osError = ERROR_INVALID_NAME;
        return result;
    }
    // FILE_FLAG_OPEN_REPARSE_POINT opens a link or junction itself rather
    // than its target, so the checks below refuse it; without
    // FILE_FLAG_BACKUP_SEMANTICS a folder cannot be opened at all.
    const OwnedHandle file(
        CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
            OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr),
        CloseHandle);
    if (!file.valid()) {
        result.osError = int(GetLastError());
        // Only these two codes count as missing. Other failures, a sharing violation for instance,
        // keep the default status and are told apart by osError.
        if (result.osError == ERROR_FILE_NOT_FOUND || result.osError == ERROR_PATH_NOT_FOUND)
            result.status = UntrustedFileStatus::missing;
        return result;
    }
    // Pipes and character devices (a console, NUL) are not disk files.
    if (GetFileType(file.get()) != FILE_TYPE_DISK) {
        result.status = UntrustedFileStatus::notRegular;
        return result;
    }
    BY_HANDLE_FILE_INFORMATION info {};
    if (!GetFileInformationByHandle(file.get(), &info)) {
        result.osError = int(GetLastError());
        return result;
    }
    if (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE)) {
        result.status = UntrustedFileStatus::notRegular;
        return result;
    }
    // Windows gives the size in two 32-bit halves: high 1 and low 5 make 4294967301.
    const std::uint64_t size = (std::uint64_t(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    return untrusted_file_detail::readRegularFile(
        size, maxBytes, span, [&](std::uint64_t offset, std::uint64_t wanted, std::string &out, int &osError) {
            return readAt(file.get(), offset, wanted, out, osError);
        });
}

PrivateDirStatus ensurePrivateDirectory(const std::string &utf8Path)
{
    const std::filesystem::path path = pathFromUtf8(utf8Path);
    if (path.empty())
        return PrivateDirStatus::failed;
    std::error_code error;
    std::filesystem::create_directories(path, error);
    // This call overwrites the error of create_directories, so what decides is what stands at the
    // path afterwards, and a directory that already existed passes. The link itself is examined,
    // not its target, so a symbolic link to a directory is reported as foreign.
    const std::filesystem::file_status status = std::filesystem::symlink_status(path, error);
    if (error || !std::filesystem::is_directory(status))
        return std::filesystem::is_symlink(status) ? PrivateDirStatus::foreign : PrivateDirStatus::failed;
    return PrivateDirStatus::ours;
}

} // namespace quorvalis::native
