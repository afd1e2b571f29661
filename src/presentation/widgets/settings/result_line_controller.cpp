/*
 * Shows a message and clears it from a one-shot timer that the controller owns. Showing, clearing
 * and disposing each drop the timer first, so an older message's timeout can't cut a newer one
 * short.
 */
#include "presentation/widgets/settings/result_line_controller.h"

#include "core/utils/clock.h"

namespace quorvalis {

ResultLineController::ResultLineController(QObject *parent) : ResultLineController(Clock::system(), parent)
{ }

ResultLineController::ResultLineController(Clock &clock, QObject *parent) : QObject(parent), m_clock(clock)
{ }

ResultLineController::~ResultLineController() = default;

void ResultLineController::show(const QString &text, bool error)
{
    if (m_disposed)
        return;
    m_timer.reset();
    m_text = text;
    m_color = error ? kErrorColor : kMutedColor;
    Q_EMIT changed();
    m_timer = m_clock.singleShot(kShowTime);
    connect(m_timer.get(), &ClockTimer::timeout, this, &ResultLineController::clear);
}

void ResultLineController::clear()
{
    m_timer.reset();
    m_text.clear();
    Q_EMIT changed();
}

void ResultLineController::dispose()
{
    // A text on show stays, as nothing is left to clear it.
    m_timer.reset();
    m_disposed = true;
}

} // namespace quorvalis
