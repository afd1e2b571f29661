#pragma once

// The breath of a role insights panel's web core. The panel makes one and
// hands it to whichever web it shows, so the breath carries on across mode
// changes; it stands still under reduced motion and is held while the app
// is in the background.
//
// The breath runs on a Qt animation (the window's animation driver, so one
// step per frame) only while it animates: held or still, nothing ticks and
// nothing repaints. The core's painter reads `breath` at paint time and
// repaints on breathChanged; no QML binding follows the value.

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace quorvalis {

class MotionEnvironment;

class RiWebBreath : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    // 0.15 .. 1.0 while breathing; 0.8 when still.
    Q_PROPERTY(qreal breath READ breath NOTIFY breathChanged)
    Q_PROPERTY(bool still READ still NOTIFY stillChanged)
    // "still", "held" or "animating", as the gate's diagnostics line prints it.
    Q_PROPERTY(QString state READ state NOTIFY stateChanged)
    // Ticking; MotionEnvironment counts the breath among its running
    // animations.
    Q_PROPERTY(bool running READ ticking NOTIFY stateChanged)
    // False holds the breath (a panel that is not shown).
    Q_PROPERTY(bool active READ active WRITE setActive NOTIFY activeChanged)

public:
    explicit RiWebBreath(QObject *parent = nullptr);
    RiWebBreath(MotionEnvironment &environment, QObject *parent = nullptr);
    ~RiWebBreath() override;

    qreal breath() const;
    bool still() const { return m_still; }
    QString state() const;
    bool active() const { return m_active; }
    void setActive(bool active);

    // The controller's value (0 .. 1) and whether it is rising.
    qreal controllerValue() const { return m_t; }
    bool rising() const { return m_forward; }
    bool ticking() const;
    // Puts the controller at `t` (a breath held for a probe or a test); the
    // run, when animating, carries on from there.
    void setControllerValue(qreal t);

    // The gate's hooks: a cancelling stop (the value stays), and the restart
    // when the app returns, which does nothing while still or ticking.
    Q_INVOKABLE void stop();
    void restartGatedAnimations();

signals:
    void breathChanged();
    void stillChanged();
    void stateChanged();
    void activeChanged();

private:
    class Driver;

    void follow();
    void step(int elapsedMs);

    QPointer<MotionEnvironment> m_environment;
    std::unique_ptr<Driver> m_driver;
    qreal m_t;
    bool m_forward = true;
    // Where the running leg started.
    qreal m_anchorT;
    bool m_anchorForward = true;
    bool m_still = false;
    bool m_active = true;
    QString m_lastState;
};

} // namespace quorvalis
