#pragma once

// What the loopback lessons suites share: the session the fake backend
// issues for them, and waiting for a lessons call with the event loop
// running.

#include "support/task_probe.h"

#include <QString>
#include <QTest>

#include <chrono>

namespace quorvalis::test {

inline const QString kLessonsToken = QStringLiteral("lessons-token-A");
inline const QString kLessonsSteamId = QStringLiteral("76561198000000042");

// The task's value; its exception is thrown on, and a task that has not
// ended within 30 s ends the test run.
template<typename T>
T awaited(QCoro::Task<T> task)
{
    auto outcome = startTask(std::move(task));
    QDeadlineTimer deadline(std::chrono::seconds(30));
    while (!outcome->done && !deadline.hasExpired())
        QTest::qWait(5);
    if (!outcome->done)
        qFatal("the task did not finish");
    if (outcome->error)
        std::rethrow_exception(outcome->error);
    return std::move(*outcome->value);
}

} // namespace quorvalis::test
