#pragma once

#include <QObject>
#include <QVariantAnimation>

namespace quorvalis {

class MotionEnvironment;

// The one-shot entrance controller of a view (0 to 1, linear in time) and
// the guard that lets it run only in the foreground. An entrance that cannot
// play is shown finished, never postponed; losing the foreground mid-run
// jumps to the end and does not resume.
class EntranceFocusGuard : public QObject
{
    Q_OBJECT
    Q_PROPERTY(qreal value READ value NOTIFY valueChanged)
    Q_PROPERTY(bool running READ running NOTIFY runningChanged)

public:
    explicit EntranceFocusGuard(MotionEnvironment &environment, QObject *parent = nullptr);
    ~EntranceFocusGuard() override;

    qreal value() const { return m_value; }
    bool running() const;
    // Whether it is listening for foreground changes (between the start of a
    // foreground run and its end).
    bool isRegistered() const { return m_registered; }

    void setDuration(int ms);
    int duration() const { return m_durationMs; }
    // Sets the value without animating (the end state, or 0 before a replay).
    void setValue(qreal value);

    // Plays from the current value, or snaps to 1 outside the foreground.
    void runEntrance();
    // Restarts from 0, or snaps to 1 under reduced motion.
    void replayEntrance(bool reduced);

Q_SIGNALS:
    void valueChanged();
    void runningChanged();

private:
    void registerGuard();
    void unregisterGuard();
    void onForegroundChanged();

    MotionEnvironment &m_environment;
    QVariantAnimation m_controller;
    qreal m_value = 0;
    int m_durationMs = 0;
    bool m_registered = false;
    int m_runCounter = 0;
    QMetaObject::Connection m_foregroundConnection;
    QMetaObject::Connection m_runConnection;
};

} // namespace quorvalis
