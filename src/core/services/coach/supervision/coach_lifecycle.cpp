/*
 * Gives the lifecycle and recovery-cause values their text names, and changes the held pair of
 * both with a single notification.
 */
#include "core/services/coach/supervision/coach_lifecycle.h"

namespace quorvalis {

QString coachLifecycleName(CoachLifecycle lifecycle)
{
    switch (lifecycle) {
    case CoachLifecycle::starting:
        return QStringLiteral("starting");
    case CoachLifecycle::ready:
        return QStringLiteral("ready");
    case CoachLifecycle::reconnecting:
        return QStringLiteral("reconnecting");
    case CoachLifecycle::degraded:
        return QStringLiteral("degraded");
    case CoachLifecycle::stopped:
        break;
    }
    return QStringLiteral("stopped");
}

QString coachRecoveryCauseName(CoachRecoveryCause cause)
{
    switch (cause) {
    case CoachRecoveryCause::crashed:
        return QStringLiteral("crashed");
    case CoachRecoveryCause::hung:
        return QStringLiteral("hung");
    case CoachRecoveryCause::wontStart:
        return QStringLiteral("wontStart");
    case CoachRecoveryCause::wontLaunch:
        return QStringLiteral("wontLaunch");
    case CoachRecoveryCause::pluginLoop:
        break;
    }
    return QStringLiteral("pluginLoop");
}

void CoachLifecycleNotifier::set(CoachLifecycle lifecycle, std::optional<CoachRecoveryCause> cause)
{
    // Dropping the cause comes before the comparison, so set(ready, hung) on a holder already at
    // ready counts as no change and emits nothing.
    if (lifecycle != CoachLifecycle::reconnecting && lifecycle != CoachLifecycle::degraded)
        cause.reset();
    if (lifecycle == m_value && cause == m_cause)
        return;
    // Both fields are stored before the signal, because a directly connected listener reads them
    // during the emit and would otherwise see a new lifecycle with an old cause.
    m_cause = cause;
    m_value = lifecycle;
    Q_EMIT changed();
}

} // namespace quorvalis
