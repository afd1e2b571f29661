#pragma once

#include <chrono>

namespace quorvalis::native {

// The time source of every bounded wait in this layer (exit polls, the quit
// sequence's step budgets). Tests substitute virtual time, so a hung step's
// cost is measured exactly; the application's adapter may pump its event loop
// in sleepFor so that work on the calling thread can still finish.
class PollClock
{
public:
    virtual ~PollClock() = default;
    virtual std::chrono::steady_clock::time_point now() const = 0;
    virtual void sleepFor(std::chrono::milliseconds duration) = 0;

    // std::chrono::steady_clock and std::this_thread::sleep_for.
    static PollClock &system();
};

} // namespace quorvalis::native
