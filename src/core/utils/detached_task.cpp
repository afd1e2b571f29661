/*
 * Runs coroutines that nobody awaits and makes sure their exceptions are seen. Both runDetached
 * and reportDetachedFailure end in failed, which logs first and then calls the one process-wide
 * handler if it is set and reporting is wanted.
 */
#include "core/utils/detached_task.h"

#include "core/errors/exception_text.h"

#include <QLoggingCategory>

namespace quorvalis {

namespace {
Q_LOGGING_CATEGORY(lcDetached, "quorvalis.app")

DetachedFailureHandler &handler()
{
    static DetachedFailureHandler instance;
    return instance;
}

void failed(const QString &what, const QString &error, DetachedReport report)
{
    qCWarning(lcDetached).noquote() << QStringLiteral("[App] ") + what + QStringLiteral(" failed: ") + error;
    if (report == DetachedReport::logOnly || !handler())
        return;
    try {
        handler()(what, error);
    } catch (...) {
        // A handler that throws is logged and not called again, so reporting cannot loop.
        qCWarning(lcDetached).noquote() << QStringLiteral("[App] the failure of ") + what
                + QStringLiteral(" could not be reported");
    }
}

// The parameters are taken by value so that they live in the coroutine frame: runDetached returns
// while the task may still be waiting, and references would dangle.
QCoro::Task<> awaitDetached(QCoro::Task<> task, QString what, DetachedReport report)
{
    try {
        co_await task;
    } catch (...) {
        failed(what, exceptionText(std::current_exception()), report);
    }
}
} // namespace

void setDetachedFailureHandler(DetachedFailureHandler newHandler)
{
    handler() = std::move(newHandler);
}

void reportDetachedFailure(const QString &what, const std::exception_ptr &error)
{
    failed(what, exceptionText(error), DetachedReport::report);
}

void runDetached(QCoro::Task<> task, QString what, DetachedReport report)
{
    // The wrapper catches everything, so letting it go loses nothing.
    awaitDetached(std::move(task), std::move(what), report);
}

} // namespace quorvalis
