/*
 * Tells whether the process at the other end of a local socket has this process's effective user
 * id; a failed query counts as no.
 */
#include "native/local_peer.h"

#include <sys/socket.h>
#include <unistd.h>

namespace quorvalis::native {

bool localPeerIsCurrentUser(std::intptr_t descriptor, PeerEnd) noexcept
{
    ucred peer {};
    socklen_t size = sizeof peer;
    if (descriptor < 0 || ::getsockopt(static_cast<int>(descriptor), SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0
        || size != sizeof peer) {
        return false;
    }
    return peer.uid == ::geteuid();
}

} // namespace quorvalis::native
