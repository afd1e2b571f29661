#pragma once

// Durable file replacement for logs that are rewritten whole (box compaction).

#include <string>

namespace quorvalis::native {

// Forces the data of an open file (a C runtime descriptor, as QFile::handle()
// gives it) to the disk. Returns the OS error code, 0 on success.
int syncToDisk(int fd) noexcept;

// Moves `fromUtf8` over `toUtf8`, replacing it when it exists. Returns the OS
// error code, 0 on success.
int replaceFile(const std::string &fromUtf8, const std::string &toUtf8) noexcept;

} // namespace quorvalis::native
