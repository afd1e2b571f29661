/*
 * Keeps the app-wide motion switches in one process-wide object that C++ and QML share. The
 * setters all go through setFlag, which stores the value, emits that switch's signal and then
 * announces animate() if the combined result flipped. Apart from the switches, a list of weak
 * pointers lets the counting methods inspect the animations registered through track().
 */
#include "presentation/widgets/motion/motion_environment.h"

#include <QQmlEngine>

namespace quorvalis {

MotionEnvironment::MotionEnvironment(QObject *parent) : QObject(parent)
{ }

MotionEnvironment &MotionEnvironment::instance()
{
    static MotionEnvironment environment(nullptr);
    return environment;
}

MotionEnvironment *MotionEnvironment::create(QQmlEngine *, QJSEngine *)
{
    // The object is a function-local static, so the QML engine must not take ownership and try to
    // delete it.
    QJSEngine::setObjectOwnership(&instance(), QJSEngine::CppOwnership);
    return &instance();
}

void MotionEnvironment::setFlag(bool &field, bool value, void (MotionEnvironment::*signal)())
{
    if (field == value)
        return;
    // Taken before the write. With m_reduced already true, clearing the foreground leaves
    // animate() false before and after, so only foregroundChanged goes out.
    const bool animated = animate();
    field = value;
    Q_EMIT(this->*signal)();
    if (animate() != animated)
        Q_EMIT animateChanged();
}

void MotionEnvironment::setForeground(bool foreground)
{
    setFlag(m_foreground, foreground, &MotionEnvironment::foregroundChanged);
}

void MotionEnvironment::setTickersEnabled(bool enabled)
{
    setFlag(m_tickersEnabled, enabled, &MotionEnvironment::tickersEnabledChanged);
}

void MotionEnvironment::setReduced(bool reduced)
{
    setFlag(m_reduced, reduced, &MotionEnvironment::reducedChanged);
}

void MotionEnvironment::track(QObject *animation)
{
    if (!animation || m_tracked.contains(animation))
        return;
    m_tracked.append(animation);
}

void MotionEnvironment::untrack(QObject *animation)
{
    m_tracked.removeAll(animation);
}

int MotionEnvironment::trackedAnimationCount() const
{
    // A destroyed animation leaves a null entry in the list, so the list's size would count too
    // many.
    return int(
        std::count_if(m_tracked.begin(), m_tracked.end(), [](const QPointer<QObject> &o) { return !o.isNull(); }));
}

int MotionEnvironment::runningAnimationCount() const
{
    int running = 0;
    for (const QPointer<QObject> &o : m_tracked) {
        if (o && o->property("running").toBool())
            ++running;
    }
    return running;
}

} // namespace quorvalis
