/*
 * Links a C signal handler to the Qt event loop through a process-wide, non-blocking pipe. The
 * constructor makes the pipe and its notifier before it installs the handlers, and the destructor
 * goes the other way. An open descriptor in s_pipe also marks that an instance is live, so a
 * second one installs nothing.
 */
#include "runner/termination_signals.h"

#if !defined(_WIN32)
#include <QSocketNotifier>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#endif

namespace quorvalis {

namespace {

#if !defined(_WIN32)
constexpr int kSignals[] = { SIGTERM, SIGINT, SIGHUP };

int s_pipe[2] = { -1, -1 };

extern "C" void onTerminationSignal(int signal)
{
    // The handler can interrupt code between a failed call and its look at errno, so write() must
    // not leave its own value there.
    const int savedErrno = errno;
    const auto number = static_cast<unsigned char>(signal);
    // A full pipe already holds a wake-up; losing this one loses nothing.
    [[maybe_unused]] const ssize_t written = ::write(s_pipe[1], &number, 1);
    errno = savedErrno;
}
#endif

} // namespace

TerminationSignals::TerminationSignals(QObject *parent) : QObject(parent)
{
#if !defined(_WIN32)
    // On either condition m_installed stays false, and the destructor then leaves the pipe and the
    // handlers alone.
    if (s_pipe[0] >= 0 || ::pipe2(s_pipe, O_NONBLOCK | O_CLOEXEC) != 0)
        return;
    auto *notifier = new QSocketNotifier(s_pipe[0], QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, &TerminationSignals::drain);
    struct sigaction action
    {
    };
    action.sa_handler = &onTerminationSignal;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    // Each of the three is held back while the handler runs for another, so the handler does not
    // nest.
    for (const int signal : kSignals)
        sigaddset(&action.sa_mask, signal);
    for (const int signal : kSignals)
        ::sigaction(signal, &action, nullptr);
    m_installed = true;
#endif
}

TerminationSignals::~TerminationSignals()
{
#if !defined(_WIN32)
    if (!m_installed)
        return;
    // The default actions come back before the pipe closes; a signal in between would otherwise
    // write to a closed or reused descriptor.
    for (const int signal : kSignals)
        ::signal(signal, SIG_DFL);
    ::close(s_pipe[0]);
    ::close(s_pipe[1]);
    s_pipe[0] = s_pipe[1] = -1;
#endif
}

QString TerminationSignals::name(int signal)
{
#if !defined(_WIN32)
    switch (signal) {
    case SIGTERM:
        return QStringLiteral("SIGTERM");
    case SIGINT:
        return QStringLiteral("SIGINT");
    case SIGHUP:
        return QStringLiteral("SIGHUP");
    default:
        break;
    }
#endif
    return QStringLiteral("signal %1").arg(signal);
}

void TerminationSignals::drain()
{
#if !defined(_WIN32)
    unsigned char numbers[16];
    for (;;) {
        // Reads until the pipe is empty: 20 waiting bytes come as 16, then 4, and the third read
        // fails with EAGAIN, which ends the loop.
        const ssize_t got = ::read(s_pipe[0], numbers, sizeof numbers);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return;
        for (ssize_t i = 0; i < got; ++i)
            Q_EMIT received(numbers[i]);
    }
#endif
}

} // namespace quorvalis
