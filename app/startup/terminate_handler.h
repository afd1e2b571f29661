#pragma once

// The last word of a process that is about to die: std::terminate (an
// exception that escaped, a throwing noexcept function, an abandoned
// coroutine frame) writes an entry to app_errors.log and keeps an error
// report for the next start, then lets the process end as it would have.

#include <QString>

#include <exception>

namespace quorvalis {

class AppErrorLog;
class SentryService;

// Both may be null; the handler does what it can with the rest.
void installTerminateHandler(const AppErrorLog *errorLog, SentryService *sentry);
void removeTerminateHandler();

// The text of the exception in flight, or a note that there was none.
QString terminateReason(const std::exception_ptr &inFlight);

} // namespace quorvalis
