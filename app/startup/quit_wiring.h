#pragma once

// The window close's quit: the same steps and log as the updaters' ends,
// with the close's own coach stop and budget.

#include <qcorotask.h>

#include <chrono>
#include <functional>

namespace quorvalis {

class StorageService;

// Ends the process; the task never finishes.
QCoro::Task<> runWindowCloseQuit(std::function<QCoro::Task<>()> stopCoach, std::chrono::milliseconds budget);

// Clears the cache but for what outlives a sign-out: the analytics id, the
// coach's volume and the tour's progress.
QCoro::Task<> clearCacheKeepingKept(StorageService &storage);

} // namespace quorvalis
