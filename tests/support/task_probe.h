#pragma once

// Starts a coroutine and records how it ended, so a test can drive the
// event loop (or a ManualClock) and then look at the outcome.

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <qcorotask.h>

#include <chrono>
#include <exception>
#include <memory>
#include <optional>
#include <type_traits>

namespace quorvalis::test {

template<typename T>
struct TaskOutcome
{
    bool done = false;
    std::conditional_t<std::is_void_v<T>, bool, std::optional<T>> value {};
    std::exception_ptr error;

    // The exception the task ended with, as E; nothing when it succeeded or
    // threw something else.
    template<typename E>
    std::optional<E> errorAs() const
    {
        if (!error)
            return std::nullopt;
        try {
            std::rethrow_exception(error);
        } catch (const E &e) {
            return e;
        } catch (...) {
            return std::nullopt;
        }
    }
};

namespace detail {
template<typename T>
QCoro::Task<> runProbe(QCoro::Task<T> task, std::shared_ptr<TaskOutcome<T>> outcome)
{
    try {
        if constexpr (std::is_void_v<T>) {
            co_await task;
            outcome->value = true;
        } else {
            outcome->value.emplace(co_await task);
        }
    } catch (...) {
        outcome->error = std::current_exception();
    }
    outcome->done = true;
}
} // namespace detail

template<typename T>
std::shared_ptr<TaskOutcome<T>> startTask(QCoro::Task<T> task)
{
    auto outcome = std::make_shared<TaskOutcome<T>>();
    detail::runProbe<T>(std::move(task), outcome);
    return outcome;
}

// Starts `task` and runs the event loop until it ends (or `limit` passes).
template<typename T>
std::shared_ptr<TaskOutcome<T>> runUntilDone(
    QCoro::Task<T> task, std::chrono::milliseconds limit = std::chrono::seconds(5))
{
    auto outcome = startTask(std::move(task));
    QDeadlineTimer deadline(limit);
    while (!outcome->done && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return outcome;
}

} // namespace quorvalis::test
