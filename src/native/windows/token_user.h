#pragma once

#include <windows.h>

#include <vector>

namespace quorvalis::native::windows_detail {

// The user SID of a process's token, as its bytes; empty when it cannot be
// read (another user's process does not let this one open its token).
std::vector<unsigned char> tokenUserSid(HANDLE process);

} // namespace quorvalis::native::windows_detail
