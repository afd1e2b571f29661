#pragma once

// Work that nobody awaits still has its failure seen. A QCoro task that is
// let go of keeps running, but an exception it ends with is stored in its
// frame and dropped with it; every un-awaited task goes through runDetached,
// which logs the failure and hands it to the process's failure handler (the
// composition root reports it).

#include <QString>
#include <qcorotask.h>

#include <exception>
#include <functional>

namespace quorvalis {

// `what` names the work ("StorageService.getCachedString report"), `error`
// is the exception's text.
using DetachedFailureHandler = std::function<void(const QString &what, const QString &error)>;

// The process-wide handler; none logs only.
void setDetachedFailureHandler(DetachedFailureHandler handler);

enum class DetachedReport {
    report,
    // For the reporting work itself: a failed report is logged, never
    // reported again.
    logOnly,
};

// For work whose waiter has gone (a timed-out wait): logs and reports.
void reportDetachedFailure(const QString &what, const std::exception_ptr &error);

void runDetached(QCoro::Task<> task, QString what, DetachedReport report = DetachedReport::report);

template<typename T>
void runDetached(QCoro::Task<T> task, QString what, DetachedReport report = DetachedReport::report)
{
    runDetached(
        [](QCoro::Task<T> inner) -> QCoro::Task<> { co_await inner; }(std::move(task)), std::move(what), report);
}

} // namespace quorvalis
