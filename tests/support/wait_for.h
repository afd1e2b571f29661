#pragma once

// Runs a task to its end on a local event loop and gives its value. Unlike
// QCoro::waitFor (0.8), a task that ends with an exception rethrows it here
// instead of leaving the loop running forever.

#include <QEventLoop>
#include <qcorotask.h>

#include <exception>
#include <optional>
#include <type_traits>

namespace quorvalis::test {

template<typename T>
T waitFor(QCoro::Task<T> task)
{
    QEventLoop loop;
    bool done = false;
    std::exception_ptr error;
    std::conditional_t<std::is_void_v<T>, bool, std::optional<T>> value {};
    auto runner = [&](QCoro::Task<T> inner) -> QCoro::Task<> {
        try {
            if constexpr (std::is_void_v<T>)
                co_await inner;
            else
                value.emplace(co_await inner);
        } catch (...) {
            error = std::current_exception();
        }
        done = true;
        loop.quit();
    };
    auto running = runner(std::move(task));
    if (!done)
        loop.exec();
    if (error)
        std::rethrow_exception(error);
    if constexpr (!std::is_void_v<T>)
        return std::move(*value);
}

} // namespace quorvalis::test
