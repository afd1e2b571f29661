/*
 * Drives a value from 0 to 1 with an animation and cuts it short when the foreground is lost. A
 * foreground run listens for that loss from its start until it stops, and a run counter tells the
 * current run's stop from that of a replaced one. runEntrance continues from the current value;
 * replayEntrance goes back to 0 first.
 */
#include "presentation/widgets/motion/entrance_focus_guard.h"

#include "presentation/widgets/motion/motion_environment.h"

#include <cmath>

namespace quorvalis {

EntranceFocusGuard::EntranceFocusGuard(MotionEnvironment &environment, QObject *parent)
    : QObject(parent), m_environment(environment)
{
    m_controller.setStartValue(0.0);
    m_controller.setEndValue(1.0);
    connect(&m_controller, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        const qreal value = v.toReal();
        if (!qFuzzyCompare(1 + value, 1 + m_value)) {
            m_value = value;
            Q_EMIT valueChanged();
        }
    });
    connect(&m_controller, &QAbstractAnimation::stateChanged, this, &EntranceFocusGuard::runningChanged);
    m_environment.track(this);
}

EntranceFocusGuard::~EntranceFocusGuard()
{
    unregisterGuard();
    m_environment.untrack(this);
}

bool EntranceFocusGuard::running() const
{
    return m_controller.state() == QAbstractAnimation::Running;
}

void EntranceFocusGuard::setDuration(int ms)
{
    m_durationMs = std::max(0, ms);
}

void EntranceFocusGuard::setValue(qreal value)
{
    // A running animation would overwrite the new value on its next tick.
    if (running())
        m_controller.stop();
    if (qFuzzyCompare(1 + value, 1 + m_value))
        return;
    m_value = value;
    Q_EMIT valueChanged();
}

void EntranceFocusGuard::runEntrance()
{
    if (!m_environment.foreground()) {
        setValue(1);
        unregisterGuard();
        return;
    }
    registerGuard();
    // Raised before stop(), whose signal reaches the previous run's handler at once; that handler
    // then sees a newer counter and leaves the registration alone.
    const int token = ++m_runCounter;
    m_controller.stop();
    // The run continues from the current value at the controller's speed.
    const int remaining = int(std::lround(m_durationMs * (1 - m_value)));
    // With 600 ms and a value of 0.25, 450 ms remain. A value of 1 or a duration of 0 leaves
    // nothing to play.
    if (remaining <= 0) {
        setValue(1);
        // A listener of setValue's signal may have started another run, which then owns the
        // registration.
        if (m_runCounter == token)
            unregisterGuard();
        return;
    }
    m_controller.setStartValue(m_value);
    m_controller.setDuration(remaining);
    // Completion or cancellation ends this run's registration, unless a
    // later run owns it by now.
    disconnect(m_runConnection);
    m_runConnection = connect(
        &m_controller, &QAbstractAnimation::stateChanged, this, [this, token](QAbstractAnimation::State state) {
            if (state == QAbstractAnimation::Stopped && m_runCounter == token)
                unregisterGuard();
        });
    m_controller.start();
}

void EntranceFocusGuard::replayEntrance(bool reduced)
{
    // As in runEntrance, the stopped run must not unregister; the registration carries over to the
    // new run.
    ++m_runCounter;
    m_controller.stop();
    if (reduced) {
        setValue(1);
        unregisterGuard();
        return;
    }
    setValue(0);
    runEntrance();
}

void EntranceFocusGuard::registerGuard()
{
    if (m_registered)
        return;
    m_registered = true;
    m_foregroundConnection = connect(
        &m_environment, &MotionEnvironment::foregroundChanged, this, &EntranceFocusGuard::onForegroundChanged);
}

void EntranceFocusGuard::unregisterGuard()
{
    if (!m_registered)
        return;
    m_registered = false;
    disconnect(m_foregroundConnection);
}

void EntranceFocusGuard::onForegroundChanged()
{
    if (m_environment.foreground())
        return;
    if (running()) {
        m_controller.stop();
        setValue(1);
    }
    // Does nothing when the stop above has already unregistered through the run's handler.
    unregisterGuard();
}

} // namespace quorvalis
