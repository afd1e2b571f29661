/*
 * Turns the coach's lifecycle and voice warm-up into what the user reads. coachHealthView is a
 * plain function from lifecycle, cause and two flags to a chip, and the indicator model calls it
 * on each lifecycle change, keeps the result and signals only when it differs. The warm-up
 * progress stands apart from this: it is parsed from JSON, checked, and then formats its own
 * texts.
 */
#include "core/services/coach/supervision/coach_health.h"

namespace quorvalis {

namespace {

// A number with a fraction part is not accepted, even when it is written as 3.0.
std::optional<qint64> wholeNumber(const Json &value)
{
    if (value.is_number_integer())
        return value.get<qint64>();
    if (value.is_number_unsigned()) {
        const auto number = value.get<std::uint64_t>();
        if (number <= std::uint64_t(std::numeric_limits<qint64>::max()))
            return qint64(number);
    }
    return std::nullopt;
}

} // namespace

// All or nothing: if one field is missing or of the wrong kind, no progress is returned rather
// than a partly filled one.
std::optional<VoiceWarmupProgress> VoiceWarmupProgress::fromJson(const Json &value)
{
    if (!value.is_object())
        return std::nullopt;
    const std::optional<QString> state = asString(jsonAt(value, "state"));
    const std::optional<qint64> done = wholeNumber(jsonAt(value, "done"));
    const std::optional<qint64> total = wholeNumber(jsonAt(value, "total"));
    if (!state || !done || !total || *done < 0 || *total < 0)
        return std::nullopt;
    // A done of 12 with a total of 10 becomes 10 of 10, which reads as finished instead of as more
    // than everything.
    return VoiceWarmupProgress { *state, std::min(*done, *total), *total };
}

// Both the counts and the state must agree: 3 of 10 while "loading" is active, 10 of 10 is not,
// nor is 0 of 0. A state outside these three counts as inactive.
bool VoiceWarmupProgress::isActive() const
{
    return total >= 1 && done < total
        && (state == QLatin1String("loading") || state == QLatin1String("waiting")
            || state == QLatin1String("synthesising"));
}

QString VoiceWarmupProgress::label() const
{
    return QStringLiteral("Preparing voice lines %1/%2").arg(done).arg(total);
}

QString VoiceWarmupProgress::tooltip() const
{
    return QStringLiteral("Coach connected. Preparing voice lines in the background (%1 of %2). Coaching works now; "
                          "any line that is not ready yet is prepared when it is needed.")
        .arg(done)
        .arg(total);
}

QString VoiceWarmupProgress::toString() const
{
    return QStringLiteral("VoiceWarmupProgress(%1, %2/%3)").arg(state).arg(done).arg(total);
}

// An unknown cause is worded as a crash; causes other than crashed and hung get the neutral text
// at the end.
QString coachReconnectingLabel(std::optional<CoachRecoveryCause> cause)
{
    if (!cause || *cause == CoachRecoveryCause::crashed)
        return QStringLiteral("Coach stopped — restarting…");
    if (*cause == CoachRecoveryCause::hung)
        return QStringLiteral("Coach not responding — restarting…");
    return QStringLiteral("Coach restarting…");
}

// canRetry matters only when degraded. Reconnecting with showReconnecting off fails the first test
// and then leaves at the second with an empty view, so no chip is shown.
CoachHealthView coachHealthView(
    CoachLifecycle lifecycle, std::optional<CoachRecoveryCause> cause, bool canRetry, bool showReconnecting)
{
    if (lifecycle == CoachLifecycle::reconnecting && showReconnecting)
        return { CoachHealthChip::reconnecting, coachReconnectingLabel(cause),
            QStringLiteral("The in-game coach stopped unexpectedly. Quorvalis is restarting it automatically; your "
                           "settings are re-applied."),
            false };
    if (lifecycle != CoachLifecycle::degraded)
        return {};
    if (canRetry)
        return { CoachHealthChip::unavailable, QStringLiteral("Coach unavailable"),
            QStringLiteral("The coach kept stopping, so automatic restart is paused. Click Retry, or restart "
                           "Quorvalis."),
            true };
    return { CoachHealthChip::unavailable, QStringLiteral("Coach unavailable"),
        QStringLiteral("The coach could not be started. Restart Quorvalis to try again."), false };
}

CoachHealthIndicatorModel::CoachHealthIndicatorModel(CoachLifecycleNotifier &notifier, std::function<bool()> canRetry,
    std::function<void()> retry, bool showReconnecting, QObject *parent)
    : QObject(parent)
    , m_notifier(notifier)
    , m_canRetry(std::move(canRetry))
    , m_retry(std::move(retry))
    , m_showReconnecting(showReconnecting)
{
    connect(&m_notifier, &CoachLifecycleNotifier::changed, this, &CoachHealthIndicatorModel::rebuild);
    // Builds the first view at once; otherwise the chip would stay at none until the next
    // lifecycle change. The notifier is held by reference and must outlive the model.
    rebuild();
}

QString CoachHealthIndicatorModel::chipName() const
{
    switch (m_view.chip) {
    case CoachHealthChip::reconnecting:
        return QStringLiteral("reconnecting");
    case CoachHealthChip::unavailable:
        return QStringLiteral("unavailable");
    case CoachHealthChip::none:
        break;
    }
    return QStringLiteral("none");
}

// Checks the view as it stands now, so a click that arrives after the offer was withdrawn does
// nothing.
void CoachHealthIndicatorModel::retry()
{
    if (m_view.retryOffered && m_retry)
        m_retry();
}

void CoachHealthIndicatorModel::rebuild()
{
    // canRetry is asked again on each rebuild, and a missing callback counts as no. A change in
    // its answer alone shows only at the next lifecycle change.
    CoachHealthView next
        = coachHealthView(m_notifier.value(), m_notifier.cause(), m_canRetry && m_canRetry(), m_showReconnecting);
    // Different lifecycle states can give the same view, and then nothing is signalled.
    if (next.chip == m_view.chip && next.label == m_view.label && next.tooltip == m_view.tooltip
        && next.retryOffered == m_view.retryOffered)
        return;
    // Stored before the signal, because the slots read the properties back from m_view.
    m_view = std::move(next);
    Q_EMIT changed();
}

} // namespace quorvalis
