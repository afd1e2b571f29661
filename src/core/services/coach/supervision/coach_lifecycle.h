#pragma once

// The coach's lifecycle as the rest of the application sees it, the cause
// of a recovery under way, and the one observable holder of both. The health
// chip and the title-bar icon switch on the lifecycle.

#include <QObject>
#include <QString>

#include <optional>

namespace quorvalis {

enum class CoachLifecycle {
    // Spawned, not yet ready, no recovery under way.
    starting,
    ready,
    // A recovery is under way; carries a cause.
    reconnecting,
    // Automatic restart paused or the coach could not be launched; carries a
    // cause. Only a user retry or a new start leaves it.
    degraded,
    // No coach is wanted.
    stopped,
};
QString coachLifecycleName(CoachLifecycle lifecycle);

enum class CoachRecoveryCause {
    // The process exited by itself.
    crashed,
    // Alive but not answering, or its heartbeat froze during a live match.
    hung,
    // Alive but never became ready.
    wontStart,
    // The process could not be created.
    wontLaunch,
    // Repeated update exits.
    pluginLoop,
};
QString coachRecoveryCauseName(CoachRecoveryCause cause);

class CoachLifecycleNotifier : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString lifecycle READ lifecycleName NOTIFY changed)
    Q_PROPERTY(QString cause READ causeName NOTIFY changed)

public:
    using QObject::QObject;

    CoachLifecycle value() const { return m_value; }
    std::optional<CoachRecoveryCause> cause() const { return m_cause; }
    QString lifecycleName() const { return coachLifecycleName(m_value); }
    // Empty when there is no cause.
    QString causeName() const { return m_cause ? coachRecoveryCauseName(*m_cause) : QString(); }

    // A cause is kept only with reconnecting or degraded. Listeners hear one
    // change per call that changed anything, none otherwise.
    void set(CoachLifecycle lifecycle, std::optional<CoachRecoveryCause> cause = std::nullopt);

Q_SIGNALS:
    void changed();

private:
    CoachLifecycle m_value = CoachLifecycle::stopped;
    std::optional<CoachRecoveryCause> m_cause;
};

} // namespace quorvalis
