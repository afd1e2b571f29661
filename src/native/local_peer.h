#pragma once

#include <cstdint>

namespace quorvalis::native {

// Which end of a connected local channel the other process holds.
enum class PeerEnd { server, client };

// Whether the process at the other end of a connected local channel runs as
// this process's user: on Linux a Unix-domain socket (its peer credentials),
// on Windows a named pipe (the token user of the pipe's server or client
// process). False whenever it cannot be told, so a caller refuses to trust
// what it cannot check.
bool localPeerIsCurrentUser(std::intptr_t descriptor, PeerEnd otherEnd) noexcept;

} // namespace quorvalis::native
