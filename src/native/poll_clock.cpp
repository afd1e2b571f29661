/*
 * Provides the real-time PollClock, a single stateless instance built on the first call to
 * system() and lent by reference, so callers must not delete it.
 */
#include "native/poll_clock.h"

#include <thread>

namespace quorvalis::native {

namespace {

class SystemPollClock final : public PollClock
{
public:
    std::chrono::steady_clock::time_point now() const override { return std::chrono::steady_clock::now(); }
    void sleepFor(std::chrono::milliseconds duration) override { std::this_thread::sleep_for(duration); }
};

} // namespace

PollClock &PollClock::system()
{
    static SystemPollClock clock;
    return clock;
}

} // namespace quorvalis::native
