#pragma once

// The elevated start of a program through the Windows shell
// (ShellExecuteExW with the "runas" verb). Blocking: callers run it on a
// worker thread of its own.

#include <cstdint>
#include <optional>
#include <string>

namespace quorvalis::native {

struct ShellExecuteNumbers
{
    int succeeded = 0; // 1 when ShellExecuteExW reported success
    std::uint32_t processId = 0; // 0 when the shell gave no process handle
    std::uint32_t lastError = 0; // GetLastError after a failure, else 0
    std::int64_t hInstApp = 0;
};

// UTF-8 texts in. Throws std::runtime_error when the system functions cannot
// be bound (always, outside Windows).
ShellExecuteNumbers shellExecuteRunAsSync(
    const std::string &file, const std::string &parameters, const std::optional<std::string> &directory);

} // namespace quorvalis::native
