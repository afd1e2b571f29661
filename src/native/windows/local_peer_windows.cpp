/*
 * Decides whether the process at the other end of a named pipe runs as the same user as this one.
 * The pipe gives the peer's process id, the id gives a process handle, and the user SID from its
 * token is compared byte by byte with our own. Any step that fails counts as no match.
 */
#include "native/local_peer.h"
#include "native/windows/token_user.h"
#include "native/windows/win_handle.h"

#include <memory>
#include <vector>

namespace quorvalis::native {

namespace windows_detail {

std::vector<unsigned char> tokenUserSid(HANDLE process)
{
    HANDLE rawToken = nullptr;
    if (!OpenProcessToken(process, TOKEN_QUERY, &rawToken)) {
        return {};
    }
    const OwnedHandle token(rawToken, &CloseHandle);
    DWORD size = 0;
    // This call passes no buffer and is expected to fail; it only reports the size needed.
    GetTokenInformation(token.get(), TokenUser, nullptr, 0, &size);
    if (size < sizeof(TOKEN_USER) || size > 4096) {
        return {};
    }
    std::vector<unsigned char> buffer(size);
    if (!GetTokenInformation(token.get(), TokenUser, buffer.data(), size, &size)) {
        return {};
    }
    const auto *user = reinterpret_cast<const TOKEN_USER *>(buffer.data());
    if (!IsValidSid(user->User.Sid)) {
        return {};
    }
    const DWORD length = GetLengthSid(user->User.Sid);
    const auto *sid = static_cast<const unsigned char *>(user->User.Sid);
    // The SID pointer leads into the local buffer, so the bytes are copied out before that buffer
    // goes away.
    return std::vector<unsigned char>(sid, sid + length);
}

} // namespace windows_detail

using windows_detail::OwnedHandle;

bool localPeerIsCurrentUser(std::intptr_t descriptor, PeerEnd otherEnd) noexcept
{
    try {
        const HANDLE pipe = windows_detail::fromInteger(descriptor);
        if (!windows_detail::isHandle(pipe)) {
            return false;
        }
        ULONG peerId = 0;
        // otherEnd names the peer's role, so a server peer is asked for with the server query.
        const BOOL known = otherEnd == PeerEnd::server ? GetNamedPipeServerProcessId(pipe, &peerId)
                                                       : GetNamedPipeClientProcessId(pipe, &peerId);
        if (!known || peerId == 0) {
            return false;
        }
        const OwnedHandle peer(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, peerId), &CloseHandle);
        if (!peer.valid()) {
            // Another user's process does not let this one read its token.
            return false;
        }
        const std::vector<unsigned char> theirs = windows_detail::tokenUserSid(peer.get());
        const std::vector<unsigned char> ours = windows_detail::tokenUserSid(GetCurrentProcess());
        // An empty result means the SID could not be read. Without the first test, two failed
        // reads would compare as equal.
        return !theirs.empty() && theirs == ours;
    } catch (...) {
        return false;
    }
}

} // namespace quorvalis::native
