/*
 * Filters reported dot centres in two stages: report drops moves under half a pixel and keeps the
 * rest as pending, then commit compares those with the committed map and hands the changed ones to
 * the callback. Two single-shot timers both end in commit. Once something has settled, each
 * accepted move restarts the commit timer, unless the hold timer is running for an expected
 * animation. A commit also records the box size it belongs to, so positionsFor can rescale the
 * map. After dispose, report and expectAnimation do nothing.
 */
#include "dot_position_settler.h"

#include "core/utils/clock.h"

#include <QLineF>

#include <cmath>

namespace quorvalis {

namespace {

// None when a coordinate is not a number.
std::optional<qreal> distance(QPointF a, QPointF b)
{
    const qreal d = QLineF(a, b).length();
    return std::isfinite(d) ? std::optional<qreal>(d) : std::nullopt;
}

} // namespace

DotPositionSettler::DotPositionSettler(Clock &clock, Settled onSettled)
    : m_onSettled(std::move(onSettled)), m_commitTimer(clock.createTimer()), m_holdTimer(clock.createTimer())
{
    m_commitTimer->setSingleShot(true);
    m_holdTimer->setSingleShot(true);
    QObject::connect(m_commitTimer.get(), &ClockTimer::timeout, m_commitTimer.get(), [this] { commit(); });
    // The hold's end commits whatever the animation left pending.
    QObject::connect(m_holdTimer.get(), &ClockTimer::timeout, m_holdTimer.get(), [this] { commit(); });
}

// Defined here because the header only forward-declares ClockTimer, and unique_ptr needs the
// complete type to delete it.
DotPositionSettler::~DotPositionSettler() = default;

// The pointer refers into m_pending and is valid only until the vector grows; report appends only
// when it got null here.
QPointF *DotPositionSettler::pendingAt(int index)
{
    for (auto &[key, position] : m_pending) {
        if (key == index)
            return &position;
    }
    return nullptr;
}

bool DotPositionSettler::holding() const
{
    return m_holdTimer->isActive();
}

void DotPositionSettler::report(int index, QPointF position)
{
    if (m_disposed)
        return;
    QPointF *pending = pendingAt(index);
    const auto committed = m_committed.constFind(index);
    const std::optional<QPointF> previous = pending ? std::optional<QPointF>(*pending)
        : committed != m_committed.cend()           ? std::optional<QPointF>(*committed)
                                                    : std::nullopt;
    // Jitter returns before the timer is touched, so it cannot put off a commit that is due. The
    // newest pending position is the yardstick, ahead of the committed one.
    if (previous) {
        const std::optional<qreal> moved = distance(*previous, position);
        if (moved && *moved < kEpsilon)
            return;
    }
    if (pending)
        *pending = position;
    else
        m_pending.emplace_back(index, position);

    if (!m_committed.isEmpty()) {
        // While a hold runs its end commits.
        if (!holding())
            scheduleCommit(kDebounce);
        return;
    }
    // Nothing has settled yet: the first batch goes out as soon as this
    // frame's reports are in, even during a hold.
    if (!m_commitTimer->isActive())
        scheduleCommit(std::chrono::milliseconds(0));
}

void DotPositionSettler::scheduleCommit(std::chrono::milliseconds delay)
{
    m_commitTimer->start(delay);
}

void DotPositionSettler::cancelCommit()
{
    m_commitTimer->stop();
}

void DotPositionSettler::commit()
{
    // The hold's end can get here while the commit timer still runs; stopping it avoids a second
    // run.
    cancelCommit();
    if (m_pending.empty())
        return;
    Positions changed;
    for (const auto &[index, position] : m_pending) {
        const auto committed = m_committed.constFind(index);
        if (committed == m_committed.cend()) {
            changed.insert(index, position);
            continue;
        }
        // A dot that moved and came back, say 100 to 104 to 100.2, is within 0.5 of its committed
        // place and is left out.
        const std::optional<qreal> moved = distance(*committed, position);
        if (moved && *moved >= kEpsilon)
            changed.insert(index, position);
    }
    m_pending.clear();
    // Taken over even when no dot changed: the pending reports confirmed the committed positions
    // for the current size.
    m_committedSize = m_currentSize;
    if (changed.isEmpty())
        return;
    // Merged before the callback, which may read the new map through positionsFor.
    for (auto it = changed.cbegin(); it != changed.cend(); ++it)
        m_committed.insert(it.key(), it.value());
    if (m_onSettled)
        m_onSettled(changed);
}

void DotPositionSettler::expectAnimation()
{
    if (m_disposed)
        return;
    // Starting again restarts the hold.
    m_holdTimer->start(kHold);
}

DotPositionSettler::Positions DotPositionSettler::positionsFor(QSizeF size) const
{
    if (size == m_committedSize)
        return m_committed;
    // Written as !(x > 0) so that a NaN side is caught along with zero and negative ones; no ratio
    // can be formed then.
    if (!(m_committedSize.width() > 0) || !(m_committedSize.height() > 0) || !(size.width() > 0)
        || !(size.height() > 0))
        return m_committed;
    // A dot committed at x = 100 in a box 400 wide is placed at x = 50 when asked for a width of
    // 200.
    const qreal sx = size.width() / m_committedSize.width();
    const qreal sy = size.height() / m_committedSize.height();
    Positions scaled;
    for (auto it = m_committed.cbegin(); it != m_committed.cend(); ++it)
        scaled.insert(it.key(), QPointF(it.value().x() * sx, it.value().y() * sy));
    return scaled;
}

void DotPositionSettler::dispose()
{
    // The flag keeps later reports from starting the stopped timers again.
    m_disposed = true;
    m_commitTimer->stop();
    m_holdTimer->stop();
}

} // namespace quorvalis
