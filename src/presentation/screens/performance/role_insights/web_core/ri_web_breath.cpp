/*
 * Moves a value between 0 and 1, up and down in turn, and signals each change so that the core can
 * repaint. Driver ticks call step(), which works the value out from an anchor (value and direction
 * when the run began) and the run's elapsed time, so no rounding error builds up from tick to
 * tick. The environment's signals and setActive() lead to follow(), which picks still, held or
 * animating. A stop keeps value and direction, and the next restart takes them as its anchor.
 */
#include "presentation/screens/performance/role_insights/web_core/ri_web_breath.h"

#include "presentation/screens/performance/role_insights/web_core/ri_web_kit.h"
#include "presentation/widgets/motion/foreground_gate_diagnostics.h"
#include "presentation/widgets/motion/motion_environment.h"

#include <QAbstractAnimation>

#include <algorithm>
#include <cmath>

namespace quorvalis {

namespace {

// The breath the diagnostics line reports: the last one made, until it goes.
QPointer<RiWebBreath> g_reporter;

} // namespace

// Runs until stopped; each step is one of the animation driver's ticks.
class RiWebBreath::Driver : public QAbstractAnimation
{
public:
    explicit Driver(RiWebBreath &owner) : m_owner(owner) { }
    int duration() const override { return -1; }

protected:
    void updateCurrentTime(int currentTime) override { m_owner.step(currentTime); }

private:
    RiWebBreath &m_owner;
};

RiWebBreath::RiWebBreath(QObject *parent) : RiWebBreath(MotionEnvironment::instance(), parent)
{ }

RiWebBreath::RiWebBreath(MotionEnvironment &environment, QObject *parent)
    : QObject(parent)
    , m_environment(&environment)
    , m_driver(std::make_unique<Driver>(*this))
    , m_t(riWebBreathStillT())
    , m_anchorT(m_t)
{
    // The driver starting or stopping also changes state(); comparing with m_lastState keeps one
    // change from being announced twice.
    connect(m_driver.get(), &QAbstractAnimation::stateChanged, this, [this] {
        const QString now = state();
        if (now != m_lastState) {
            m_lastState = now;
            emit stateChanged();
        }
    });
    connect(&environment, &MotionEnvironment::reducedChanged, this, &RiWebBreath::follow);
    connect(&environment, &MotionEnvironment::foregroundChanged, this, &RiWebBreath::follow);
    connect(&environment, &MotionEnvironment::tickersEnabledChanged, this, &RiWebBreath::follow);

    g_reporter = this;
    ForegroundGateDiagnostics::breathProbe() = [] { return g_reporter ? g_reporter->state() : QStringLiteral("none"); };
    // Seeded before follow(), so that a first start is announced as a change from "held" to
    // "animating".
    m_lastState = state();
    follow();
    environment.track(this);
}

RiWebBreath::~RiWebBreath()
{
    // A newer breath's reporter stays.
    if (g_reporter == this || !g_reporter) {
        g_reporter = nullptr;
        ForegroundGateDiagnostics::breathProbe() = nullptr;
    }
    m_driver->stop();
}

qreal RiWebBreath::breath() const
{
    return m_still ? kRiStillBreath : riWebBreathAt(m_t);
}

QString RiWebBreath::state() const
{
    if (m_still)
        return QStringLiteral("still");
    return ticking() ? QStringLiteral("animating") : QStringLiteral("held");
}

bool RiWebBreath::ticking() const
{
    return m_driver->state() == QAbstractAnimation::Running;
}

void RiWebBreath::setActive(bool active)
{
    if (m_active == active)
        return;
    m_active = active;
    emit activeChanged();
    follow();
}

void RiWebBreath::setControllerValue(qreal t)
{
    // Clamping alone would let NaN through, so a non-finite value becomes the still position.
    const qreal clamped = std::isfinite(t) ? std::clamp<qreal>(t, 0, 1) : riWebBreathStillT();
    const bool wasTicking = ticking();
    // The run must stop first: a restart does nothing while ticking, and the old anchor would
    // overwrite the new value at the next tick.
    if (wasTicking)
        m_driver->stop();
    m_t = clamped;
    if (wasTicking)
        restartGatedAnimations();
    if (!m_still)
        emit breathChanged();
}

void RiWebBreath::stop()
{
    m_driver->stop();
}

void RiWebBreath::restartGatedAnimations()
{
    if (m_still || ticking())
        return;
    m_anchorT = m_t;
    m_anchorForward = m_forward;
    m_driver->start();
}

void RiWebBreath::follow()
{
    const bool still = m_environment && m_environment->reduced();
    if (still != m_still) {
        // Set before the driver stops, so that the handler of its state change already reads
        // "still", not "held".
        m_still = still;
        if (still)
            m_driver->stop();
        emit stillChanged();
        emit breathChanged();
        // A breath that was held has no driver change to report the switch, so it is announced
        // here.
        const QString now = state();
        if (now != m_lastState) {
            m_lastState = now;
            emit stateChanged();
        }
    }
    if (m_still)
        return;
    const bool foreground = m_environment && m_environment->foreground() && m_environment->tickersEnabled();
    if (foreground && m_active)
        restartGatedAnimations();
    else
        stop();
}

void RiWebBreath::step(int elapsedMs)
{
    const RiBreathPhase phase = riWebBreathAdvance({ m_anchorT, m_anchorForward }, elapsedMs);
    m_forward = phase.forward;
    if (phase.t == m_t)
        return;
    m_t = phase.t;
    emit breathChanged();
}

} // namespace quorvalis
