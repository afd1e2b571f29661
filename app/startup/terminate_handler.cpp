/*
 * Hooks std::terminate so that a dying process still leaves a log line, an error-log entry and a
 * report for the next start. Installing and removing share file-level globals with the handler,
 * since std::terminate passes it no arguments. Installing saves the handler found in place; the
 * new one calls it last, and removing puts it back.
 */
#include "startup/terminate_handler.h"

#include "core/errors/exception_text.h"
#include "core/services/telemetry/sentry_service.h"
#include "core/utils/logging.h"
#include "startup/app_error_log.h"

#include <QLoggingCategory>

#include <atomic>
#include <cstdlib>

namespace quorvalis {

namespace {
Q_LOGGING_CATEGORY(lcTerminate, "quorvalis.main")

const AppErrorLog *g_errorLog = nullptr;
SentryService *g_sentry = nullptr;
std::terminate_handler g_previous = nullptr;
bool g_installed = false;
std::atomic_bool g_entered { false };

[[noreturn]] void onTerminate()
{
    // A second terminate (from inside this handler or another thread) must
    // not write twice or recurse.
    if (!g_entered.exchange(true)) {
        // Nothing may escape a terminate handler; a step that throws skips the later ones and the
        // process still ends.
        try {
            const QString reason = QStringLiteral("std::terminate: ") + terminateReason(std::current_exception());
            qCCritical(lcTerminate).noquote() << QStringLiteral("[main] ") + reason;
            if (g_errorLog)
                g_errorLog->write(reason);
            if (g_sentry)
                g_sentry->recordFatalForNextStart(logging::filtered(reason), QString());
        } catch (...) { }
    }
    if (g_previous)
        g_previous();
    std::abort();
}
} // namespace

QString terminateReason(const std::exception_ptr &inFlight)
{
    if (!inFlight)
        return QStringLiteral("called without an exception in flight");
    return QStringLiteral("uncaught exception: ") + exceptionText(inFlight);
}

void installTerminateHandler(const AppErrorLog *errorLog, SentryService *sentry)
{
    g_errorLog = errorLog;
    g_sentry = sentry;
    // A repeated call just swaps the targets: setting the handler again would save onTerminate as
    // its own predecessor, and it would then call itself.
    if (g_installed)
        return;
    g_previous = std::set_terminate(onTerminate);
    g_installed = true;
}

void removeTerminateHandler()
{
    g_errorLog = nullptr;
    g_sentry = nullptr;
    if (!g_installed)
        return;
    std::set_terminate(g_previous);
    g_previous = nullptr;
    g_installed = false;
}

} // namespace quorvalis
