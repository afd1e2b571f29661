#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace quorvalis {

// The one place every animation asks before it moves. The start-up sequence
// feeds it the app-wide foreground rule, the ticker switch and the
// platform's disable-animations setting; views bind to the outputs:
//   loops:     running: MotionEnvironment.tickersEnabled && ...
//   entrances: through EntranceFocusGuard (snap to the end in background)
// Every animation that should count as "running" is tracked here, so a test
// (or a diagnostic) can see that a background window animates nothing.
class MotionEnvironment : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // The app-wide foreground rule (lifecycle state and window focus).
    Q_PROPERTY(bool foreground READ foreground WRITE setForeground NOTIFY foregroundChanged)
    // True in the foreground; false at once when hidden, and half a second
    // after focus loss while the app stays resumed.
    Q_PROPERTY(bool tickersEnabled READ tickersEnabled WRITE setTickersEnabled NOTIFY tickersEnabledChanged)
    // The platform asks views to disable animations.
    Q_PROPERTY(bool reduced READ reduced WRITE setReduced NOTIFY reducedChanged)
    // Convenience for Behaviors: animate only when moving is wanted and seen.
    Q_PROPERTY(bool animate READ animate NOTIFY animateChanged)

public:
    // No default argument: Qt 6.4 would construct a second instance for QML
    // instead of calling create().
    explicit MotionEnvironment(QObject *parent);
    static MotionEnvironment &instance();
    static MotionEnvironment *create(QQmlEngine *, QJSEngine *);

    bool foreground() const { return m_foreground; }
    void setForeground(bool foreground);
    bool tickersEnabled() const { return m_tickersEnabled; }
    void setTickersEnabled(bool enabled);
    bool reduced() const { return m_reduced; }
    void setReduced(bool reduced);
    bool animate() const { return m_foreground && m_tickersEnabled && !m_reduced; }

    // Tracks an object with a boolean "running" property (a QML animation,
    // an entrance controller) until it is destroyed or untracked.
    Q_INVOKABLE void track(QObject *animation);
    Q_INVOKABLE void untrack(QObject *animation);
    Q_INVOKABLE int trackedAnimationCount() const;
    Q_INVOKABLE int runningAnimationCount() const;

Q_SIGNALS:
    void foregroundChanged();
    void tickersEnabledChanged();
    void reducedChanged();
    void animateChanged();

private:
    void setFlag(bool &field, bool value, void (MotionEnvironment::*signal)());

    bool m_foreground = true;
    bool m_tickersEnabled = true;
    bool m_reduced = false;
    QList<QPointer<QObject>> m_tracked;
};

} // namespace quorvalis
