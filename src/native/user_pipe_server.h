#pragma once

#if defined(_WIN32)

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

namespace quorvalis::native {

// A named-pipe server that only this user on this machine can reach: every
// instance carries a security descriptor that grants the current user alone
// and refuses remote clients, and the first one is created as the name's
// first instance, so a pipe that another process made under the name first
// makes the start fail instead of sharing the name with it.
//
// Clients are served one at a time on the server's own thread: one line of at
// most maxLineBytes (without its newline) must arrive within lineLimit, or the
// connection is closed; the line goes to onLine on that thread, whose answer
// (nothing when empty) is written back before the pipe is disconnected.
class UserPipeServer
{
public:
    struct Options
    {
        // The full name, "\\.\pipe\..." (UTF-8).
        std::string name;
        std::size_t maxLineBytes = 8192;
        std::chrono::milliseconds lineLimit { 2000 };
        std::function<std::string(const std::string &line)> onLine;
    };

    // Empty, with the reason in failure, when the pipe cannot be created.
    static std::unique_ptr<UserPipeServer> start(Options options, std::string &failure);

    // Stops serving and waits for the server's thread.
    ~UserPipeServer();

    UserPipeServer(const UserPipeServer &) = delete;
    UserPipeServer &operator=(const UserPipeServer &) = delete;

    struct State;

private:
    explicit UserPipeServer(std::unique_ptr<State> state);
    std::unique_ptr<State> m_state;
};

} // namespace quorvalis::native

#endif
