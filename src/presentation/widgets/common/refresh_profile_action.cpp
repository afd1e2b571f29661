/*
 * Works out what a refresh button shows from an end time, two flags and a hint, read against a
 * replaceable clock. Each setter ignores an equal value, otherwise stores it, emits inputsChanged
 * and calls reconsider(), which starts or stops the one-second timer and emits stateChanged. The
 * texts are computed on demand from remaining(), so the timer carries no countdown of its own and
 * a late tick cannot make it drift.
 */
#include "presentation/widgets/common/refresh_profile_action.h"

namespace quorvalis {

using namespace std::chrono_literals;

RefreshProfileCooldown::RefreshProfileCooldown(QObject *parent) : QObject(parent)
{ }

RefreshProfileCooldown::~RefreshProfileCooldown() = default;

void RefreshProfileCooldown::setClock(Clock &clock)
{
    // The old timer came from the previous clock, so it goes first; reconsider() then makes one
    // from the new clock if time is left. Only the address is kept, so the clock must outlive this
    // object.
    m_timer.reset();
    m_clock = &clock;
    reconsider();
}

QString RefreshProfileCooldown::countdownLabel(std::chrono::milliseconds remaining)
{
    // Adding 999 before the integer division rounds up: 1 ms and 1000 ms both give 1, 1001 ms
    // gives 2. The label thus never reads 0s while time remains.
    const qint64 seconds = (remaining.count() + 999) / 1000;
    return QStringLiteral("Refresh in %1s").arg(seconds);
}

void RefreshProfileCooldown::setAvailableAt(const QDateTime &at)
{
    if (m_availableAt == at)
        return;
    m_availableAt = at;
    Q_EMIT inputsChanged();
    reconsider();
}

void RefreshProfileCooldown::setChecking(bool checking)
{
    if (m_checking == checking)
        return;
    m_checking = checking;
    Q_EMIT inputsChanged();
    reconsider();
}

void RefreshProfileCooldown::setFailed(bool failed)
{
    if (m_failed == failed)
        return;
    m_failed = failed;
    Q_EMIT inputsChanged();
    reconsider();
}

void RefreshProfileCooldown::setHint(const QString &hint)
{
    if (m_hint == hint)
        return;
    m_hint = hint;
    Q_EMIT inputsChanged();
    reconsider();
}

std::chrono::milliseconds RefreshProfileCooldown::remaining() const
{
    // An unset time means no cooldown; a past one is clamped to zero below.
    if (!m_availableAt.isValid())
        return 0ms;
    const qint64 left = m_clock->now().msecsTo(m_availableAt);
    return std::chrono::milliseconds(std::max<qint64>(0, left));
}

QString RefreshProfileCooldown::label() const
{
    if (m_checking)
        return QStringLiteral("Checking\u2026");
    const auto left = remaining();
    if (left.count() > 0)
        return countdownLabel(left);
    return QStringLiteral("Refresh profile");
}

QString RefreshProfileCooldown::accessibleName() const
{
    const auto left = remaining();
    if (!m_checking && left.count() > 0)
        return QStringLiteral("Refresh profile, available in %1 seconds").arg(left.count() / 1000 + 1);
    return label();
}

QString RefreshProfileCooldown::note() const
{
    if (m_checking)
        return QStringLiteral("Checking your profile\u2026");
    if (m_failed)
        return QStringLiteral("We could not check your profile. Try again when the timer ends.");
    return m_hint;
}

bool RefreshProfileCooldown::ticking() const
{
    return m_timer && m_timer->isActive();
}

void RefreshProfileCooldown::reconsider()
{
    if (remaining().count() > 0) {
        // A running timer is left alone, so changing the hint or a flag mid-cooldown does not
        // shift its beat.
        if (!ticking()) {
            m_timer = m_clock->createTimer();
            connect(m_timer.get(), &ClockTimer::timeout, this, &RefreshProfileCooldown::tick);
            m_timer->start(1s);
        }
    } else if (m_timer) {
        m_timer->stop();
    }
    Q_EMIT stateChanged();
}

void RefreshProfileCooldown::tick()
{
    // Stopped but not destroyed, because this runs inside the timer's own timeout signal.
    if (remaining().count() == 0 && m_timer)
        m_timer->stop();
    Q_EMIT stateChanged();
}

} // namespace quorvalis
