#pragma once

#include <QDateTime>
#include <QObject>
#include <qcorotask.h>

#include <chrono>
#include <memory>

namespace quorvalis {

// A timer made by a Clock. Services never create a QTimer directly: they ask
// their Clock, so tests can drive every time-out and budget in virtual time.
class ClockTimer : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;
    ~ClockTimer() override = default;

    virtual void start(std::chrono::milliseconds interval) = 0;
    virtual void stop() = 0;
    virtual bool isActive() const = 0;
    virtual void setSingleShot(bool singleShot) = 0;
    virtual bool isSingleShot() const = 0;
    virtual std::chrono::milliseconds interval() const = 0;

Q_SIGNALS:
    void timeout();
};

// Time as the application's rules see it.
//  - wall time: what the user's clock says (dates, ISO-8601 stamps);
//  - monotonic time: never jumps, stops while the machine sleeps;
//  - boot time: never jumps, keeps running across suspend (sleep-gap checks).
class Clock
{
public:
    virtual ~Clock() = default;

    virtual QDateTime now() const = 0;
    virtual std::chrono::milliseconds monotonic() const = 0;
    virtual std::chrono::milliseconds bootTime() const = 0;
    virtual std::unique_ptr<ClockTimer> createTimer() = 0;

    qint64 nowMsSinceEpoch() const { return now().toMSecsSinceEpoch(); }

    // A single-shot timer that is already running.
    std::unique_ptr<ClockTimer> singleShot(std::chrono::milliseconds delay);

    // Resumes after `delay` of this clock's time.
    QCoro::Task<> sleep(std::chrono::milliseconds delay);

    // The production clock on QTimer and the system clocks.
    static Clock &system();
};

// The system's boot clock in microseconds (CLOCK_BOOTTIME where there is
// one): the time base of frame timestamps, which are taken on the render
// thread as well as the UI thread. Thread-safe.
std::chrono::microseconds bootClockMicros();

class SystemClock final : public Clock
{
public:
    QDateTime now() const override;
    std::chrono::milliseconds monotonic() const override;
    std::chrono::milliseconds bootTime() const override;
    std::unique_ptr<ClockTimer> createTimer() override;
};

} // namespace quorvalis
