#pragma once

#include <qcorotask.h>

#include <coroutine>
#include <utility>
#include <vector>

namespace quorvalis::test {

// Where a fake holds work back ("the coach never answers", "the download
// stalls") until the test lets it go. Whatever is still parked when the lot
// goes away is let go then, so no coroutine is left suspended for good: the
// leak checker would count its frame, and with it everything it holds.
//
// Waiters are resumed directly rather than through the event loop, so they
// finish even when the lot ends with the test function. A lot declared before
// the objects its waiters touch therefore outlives them; one declared after
// lets its waiters go while those objects are still there.
class ParkingLot
{
public:
    ParkingLot() = default;
    ParkingLot(const ParkingLot &) = delete;
    ParkingLot &operator=(const ParkingLot &) = delete;
    ~ParkingLot()
    {
        // Work let go may park again; a few rounds settle any fake here.
        for (int round = 0; round < 8 && !m_waiting.empty(); ++round)
            releaseAll();
    }

    // co_await lot.park();
    auto park() { return Awaiter { *this }; }

    void releaseAll()
    {
        for (std::coroutine_handle<> waiter : std::exchange(m_waiting, {}))
            waiter.resume();
    }

private:
    struct Awaiter
    {
        ParkingLot &lot;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> waiter) { lot.m_waiting.push_back(waiter); }
        void await_resume() const noexcept { }
    };

    std::vector<std::coroutine_handle<>> m_waiting;
};

// A task that ends when `lot` lets it go: what a hanging fake returns.
inline QCoro::Task<> parkIn(ParkingLot &lot)
{
    co_await lot.park();
}

} // namespace quorvalis::test
