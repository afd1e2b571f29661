#pragma once

// Every wait on something outside the process has a limit. withTimeout stops
// *waiting* when the limit passes; it does not cancel the work, which keeps
// running to its end and whose result is then dropped. Where the design wants
// the work cancelled, the caller does that explicitly (abort a reply, kill a
// process).
//
// The rule for `this` after co_await: a member coroutine that touches `this`
// after an await must survive the object going away meanwhile. Take a
// QPointer<Self> guard before the await and return early when it is null, or
// tie the task to an owner that outlives it.

#include "core/utils/clock.h"
#include "core/utils/detached_task.h"

#include <QObject>
#include <qcorosignal.h>
#include <qcorotask.h>

#include <chrono>
#include <exception>
#include <memory>
#include <optional>
#include <type_traits>

namespace quorvalis {

namespace detail {

class TimeoutRaceSignal : public QObject
{
    Q_OBJECT

public:
    bool settled = false;
    bool timedOut = false;
    std::exception_ptr error;

    void settle(bool byTimeout)
    {
        if (settled)
            return;
        settled = true;
        timedOut = byTimeout;
        Q_EMIT done();
    }

Q_SIGNALS:
    void done();
};

template<typename T>
struct TimeoutRace : TimeoutRaceSignal
{
    std::optional<T> value;
};

template<>
struct TimeoutRace<void> : TimeoutRaceSignal
{
};

template<typename T>
QCoro::Task<> runToCompletion(QCoro::Task<T> task, std::shared_ptr<TimeoutRace<T>> race)
{
    try {
        if constexpr (std::is_void_v<T>) {
            co_await task;
        } else {
            race->value.emplace(co_await task);
        }
    } catch (...) {
        race->error = std::current_exception();
        // Nobody waits any longer: the late failure is seen, not dropped.
        if (race->timedOut)
            reportDetachedFailure(QStringLiteral("work that outlived its time limit"), race->error);
    }
    race->settle(false);
}

} // namespace detail

template<typename T>
using TimeoutResult = std::conditional_t<std::is_void_v<T>, bool, std::optional<T>>;

// Awaits `task` for at most `limit` of `clock` time. Gives the task's value
// (or true for a void task) when it finished in time, std::nullopt (or false)
// when the limit passed first. An exception of the task in time is rethrown.
template<typename T>
QCoro::Task<TimeoutResult<T>> withTimeout(
    QCoro::Task<T> task, std::chrono::milliseconds limit, Clock &clock = Clock::system())
{
    auto race = std::make_shared<detail::TimeoutRace<T>>();
    // The detached runner owns the task; it frees itself when the work ends.
    detail::runToCompletion<T>(std::move(task), race);
    if (!race->settled) {
        auto timer = clock.singleShot(limit);
        QObject::connect(timer.get(), &ClockTimer::timeout, race.get(), [race] { race->settle(true); });
        co_await qCoro(race.get(), &detail::TimeoutRaceSignal::done);
    }
    if (race->timedOut) {
        if constexpr (std::is_void_v<T>)
            co_return false;
        else
            co_return std::nullopt;
    }
    if (race->error)
        std::rethrow_exception(race->error);
    if constexpr (std::is_void_v<T>)
        co_return true;
    else
        co_return std::move(race->value);
}

} // namespace quorvalis
