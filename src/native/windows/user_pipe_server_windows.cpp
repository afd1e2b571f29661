/*
 * Serves a named pipe on a background thread, one client at a time: it reads a line, passes it to
 * onLine, writes back a non-empty answer and disconnects. start prepares the security descriptor,
 * the events and the first pipe instance before it launches serve, so failures up to that point
 * reach the caller as null and a text. The overlapped operations share one event, which works
 * because serve has only one of them pending at a time. Each wait also watches the stop event,
 * which the destructor sets before joining the thread.
 */
#include "native/text_encoding.h"
#include "native/user_pipe_server.h"
#include "native/windows/token_user.h"
#include "native/windows/win_handle.h"

#include <sddl.h>

#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace quorvalis::native {

using windows_detail::OwnedHandle;

namespace {

// In byte mode a line may arrive in several pieces, which readLine joins. The last flag refuses
// clients from other machines.
constexpr DWORD kPipeMode = PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS;
constexpr DWORD kBufferBytes = 4096;

// "D:P(A;;GA;;;<sid>)": a protected list that grants the current user alone.
std::wstring currentUserOnlySddl()
{
    std::vector<unsigned char> sid = windows_detail::tokenUserSid(GetCurrentProcess());
    LPWSTR sidText = nullptr;
    if (sid.empty() || !ConvertSidToStringSidW(reinterpret_cast<PSID>(sid.data()), &sidText)) {
        return {};
    }
    std::wstring sddl = L"D:P(A;;GA;;;" + std::wstring(sidText) + L")";
    // ConvertSidToStringSidW allocates the text, and LocalFree is the matching release.
    LocalFree(sidText);
    return sddl;
}

// Waits for an overlapped operation or the stop event; false on a stop, a
// time-out or a failure, with the operation cancelled and finished.
bool awaitOverlapped(HANDLE pipe, OVERLAPPED &overlapped, HANDLE stop, DWORD limitMs, DWORD &transferred)
{
    const HANDLE events[2] = { overlapped.hEvent, stop };
    // When both events are signalled the lower index is reported, so an operation that has
    // finished wins over a stop.
    const DWORD woken = WaitForMultipleObjects(2, events, FALSE, limitMs);
    if (woken == WAIT_OBJECT_0) {
        return GetOverlappedResult(pipe, &overlapped, &transferred, FALSE) != 0;
    }
    CancelIoEx(pipe, &overlapped);
    // CancelIoEx only requests the cancellation. Waiting here keeps the OVERLAPPED and the data
    // buffer, which live on the callers' stacks, in place until the system has finished with them.
    GetOverlappedResult(pipe, &overlapped, &transferred, TRUE);
    return false;
}

} // namespace

// Everything the thread uses. It lives on the heap, so its address stays the same when ownership
// moves from start to the server object.
struct UserPipeServer::State
{
    Options options;
    std::wstring name;
    std::vector<unsigned char> securityDescriptor;
    // Allocated by Windows and released with LocalFree. Each new pipe instance uses it, so it has
    // to last until the thread has ended.
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    OwnedHandle stop;
    OwnedHandle event;
    // Created in start, so that a name conflict can be reported, and then taken over by serve.
    OwnedHandle first;
    std::thread thread;

    ~State()
    {
        if (descriptor) {
            LocalFree(descriptor);
        }
    }

    // With firstInstance set, creation fails if the pipe name already exists, which is how start
    // notices another owner. Later instances must leave the flag out, because the current instance
    // still holds the name.
    HANDLE createInstance(bool firstInstance) const
    {
        SECURITY_ATTRIBUTES attributes { sizeof(SECURITY_ATTRIBUTES), descriptor, FALSE };
        return CreateNamedPipeW(name.c_str(),
            PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED | (firstInstance ? FILE_FLAG_FIRST_PIPE_INSTANCE : 0), kPipeMode,
            PIPE_UNLIMITED_INSTANCES, kBufferBytes, kBufferBytes, 0, &attributes);
    }

    // Reads up to the first newline within the line limit; empty when the
    // client sent no whole line in time or sent too much.
    std::optional<std::string> readLine(HANDLE pipe) const
    {
        // One deadline covers all the reads, so a client that sends a byte at a time cannot
        // stretch the limit.
        const auto deadline = std::chrono::steady_clock::now() + options.lineLimit;
        std::string buffer;
        char chunk[512];
        for (;;) {
            const auto left
                = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) {
                return std::nullopt;
            }
            OVERLAPPED overlapped {};
            overlapped.hEvent = event.get();
            // The shared event is manual-reset and may still be signalled from the previous
            // operation.
            ResetEvent(event.get());
            DWORD got = 0;
            if (!ReadFile(pipe, chunk, sizeof chunk, &got, &overlapped)) {
                if (GetLastError() != ERROR_IO_PENDING
                    || !awaitOverlapped(pipe, overlapped, stop.get(), static_cast<DWORD>(left.count()), got)) {
                    return std::nullopt;
                }
            }
            if (got == 0) {
                return std::nullopt;
            }
            buffer.append(chunk, got);
            const auto newline = buffer.find('\n');
            if (newline != std::string::npos) {
                // The index of the newline is the length of the line: with a limit of 4, "abcd"
                // passes and "abcde" is refused. Bytes after the newline are dropped with the
                // buffer.
                return newline <= options.maxLineBytes ? std::optional(buffer.substr(0, newline)) : std::nullopt;
            }
            // Checked after each chunk, so the buffer exceeds the limit by at most one chunk of
            // 512 bytes before the client is given up.
            if (buffer.size() > options.maxLineBytes) {
                return std::nullopt;
            }
        }
    }

    // The write and the wait for the client have a line limit each, so a slow client can hold the
    // server for about twice that time. A failed write is not reported.
    void writeAnswer(HANDLE pipe, const std::string &answer) const
    {
        OVERLAPPED overlapped {};
        overlapped.hEvent = event.get();
        ResetEvent(event.get());
        DWORD written = 0;
        if (!WriteFile(pipe, answer.data(), static_cast<DWORD>(answer.size()), &written, &overlapped)
            && GetLastError() == ERROR_IO_PENDING) {
            awaitOverlapped(pipe, overlapped, stop.get(), static_cast<DWORD>(options.lineLimit.count()), written);
        }
        // Disconnecting drops what the client has not read yet: give it the
        // line limit to read the answer and close its end.
        char spare[16];
        OVERLAPPED closing {};
        closing.hEvent = event.get();
        ResetEvent(event.get());
        DWORD got = 0;
        // This read normally ends when the client closes its end; whatever it sends instead is
        // discarded.
        if (!ReadFile(pipe, spare, sizeof spare, &got, &closing) && GetLastError() == ERROR_IO_PENDING) {
            awaitOverlapped(pipe, closing, stop.get(), static_cast<DWORD>(options.lineLimit.count()), got);
        }
    }

    void serve()
    {
        OwnedHandle current = std::move(first);
        for (;;) {
            OVERLAPPED overlapped {};
            overlapped.hEvent = event.get();
            ResetEvent(event.get());
            // An overlapped ConnectNamedPipe returns zero even when all is well.
            // ERROR_PIPE_CONNECTED means a client arrived before the call; ERROR_IO_PENDING means
            // none has yet, and the wait then lasts until a client or a stop comes.
            bool connected = ConnectNamedPipe(current.get(), &overlapped) != 0;
            if (!connected) {
                const DWORD error = GetLastError();
                DWORD unused = 0;
                connected = error == ERROR_PIPE_CONNECTED
                    || (error == ERROR_IO_PENDING
                        && awaitOverlapped(current.get(), overlapped, stop.get(), INFINITE, unused));
            }
            // Tested even after a successful connection, so a client that arrives together with
            // the stop is not served.
            if (WaitForSingleObject(stop.get(), 0) == WAIT_OBJECT_0) {
                return;
            }
            // The next instance exists before this one goes, so the name is
            // never free for another process to take.
            OwnedHandle next(createInstance(false), &CloseHandle);
            if (connected) {
                if (const auto line = readLine(current.get())) {
                    std::string answer;
                    // An exception leaving the thread function would end the whole process, so a
                    // throwing handler counts as one with no answer. The client then just sees the
                    // pipe close.
                    try {
                        answer = options.onLine ? options.onLine(*line) : std::string();
                    } catch (...) {
                        answer.clear();
                    }
                    if (!answer.empty()) {
                        writeAnswer(current.get(), answer);
                    }
                }
                DisconnectNamedPipe(current.get());
            }
            // If the next instance could not be created, the present client has still been served,
            // but the server ends here because it has nothing left to listen on.
            if (!next.valid()) {
                return;
            }
            current = std::move(next);
        }
    }
};

UserPipeServer::UserPipeServer(std::unique_ptr<State> state) : m_state(std::move(state))
{ }

UserPipeServer::~UserPipeServer()
{
    if (m_state->thread.joinable()) {
        // The stop has to be set before the join, or the thread could wait for a client forever. A
        // running onLine call is not interrupted and the join waits for it, so the server must not
        // be destroyed from inside onLine.
        SetEvent(m_state->stop.get());
        m_state->thread.join();
    }
}

std::unique_ptr<UserPipeServer> UserPipeServer::start(Options options, std::string &failure)
{
    auto state = std::make_unique<State>();
    state->options = std::move(options);
    state->name = toWide(state->options.name);
    const std::wstring sddl = currentUserOnlySddl();
    if (sddl.empty()
        || !ConvertStringSecurityDescriptorToSecurityDescriptorW(
            sddl.c_str(), SDDL_REVISION_1, &state->descriptor, nullptr)) {
        failure = "cannot build the current user's security descriptor (win32 error " + std::to_string(GetLastError())
            + ")";
        return nullptr;
    }
    // Manual reset keeps the stop signalled once it is set, so later waits see it too.
    state->stop = OwnedHandle(CreateEventW(nullptr, TRUE, FALSE, nullptr), &CloseHandle);
    state->event = OwnedHandle(CreateEventW(nullptr, TRUE, FALSE, nullptr), &CloseHandle);
    if (!state->stop.valid() || !state->event.valid()) {
        failure = "CreateEventW failed (win32 error " + std::to_string(GetLastError()) + ")";
        return nullptr;
    }
    state->first = OwnedHandle(state->createInstance(true), &CloseHandle);
    if (!state->first.valid()) {
        const DWORD error = GetLastError();
        failure = error == ERROR_ACCESS_DENIED || error == ERROR_PIPE_BUSY
            ? "the pipe name is already taken by another process"
            : "CreateNamedPipeW failed (win32 error " + std::to_string(error) + ")";
        return nullptr;
    }
    // The thread starts last, when all the members it reads are set. The raw pointer stays valid
    // because the destructor joins the thread before the State is released.
    State *raw = state.get();
    state->thread = std::thread([raw] { raw->serve(); });
    return std::unique_ptr<UserPipeServer>(new UserPipeServer(std::move(state)));
}

} // namespace quorvalis::native
