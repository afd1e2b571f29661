#pragma once

// The native quit sequence's clock: its waits pump the event loop, so that
// the steps it waits for (a coroutine stopping the coach) keep running on
// the UI thread meanwhile.

#include "native/poll_clock.h"

namespace quorvalis {

class EventPumpingPollClock final : public native::PollClock
{
public:
    std::chrono::steady_clock::time_point now() const override;
    void sleepFor(std::chrono::milliseconds duration) override;
};

} // namespace quorvalis
