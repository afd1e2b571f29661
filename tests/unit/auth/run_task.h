#pragma once

#include "support/task_probe.h"

namespace quorvalis::test {

// Runs `task` to its end on the event loop; a task that never ends is a
// hang, not a result.
template<typename T>
auto run(QCoro::Task<T> task)
{
    auto outcome = runUntilDone(std::move(task), std::chrono::seconds(10));
    if (!outcome->done)
        qFatal("task did not finish");
    return outcome;
}

} // namespace quorvalis::test
