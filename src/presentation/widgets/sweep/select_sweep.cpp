/*
 * Computes where a selection fill lies while it moves between the items of a row. SweepRelay turns
 * a jump over several items into one timed travel: select fixes its ends and timing, the animation
 * moves m_t, and spanFor and cueFor derive each item's state from that. Views re-read those on
 * changed, and SweepCueWatch narrows this to one item's cue. The free functions and
 * SelectSweepTravel serve items that sweep on their own.
 */
#include "presentation/widgets/sweep/select_sweep.h"

#include "core/theme/motion_curves.h"
#include "presentation/widgets/motion/motion_environment.h"

#include <QtMath>

namespace quorvalis {

namespace {

// Progress of t through the window a to b, held within 0 and 1: phase(0.5, 0.25, 0.75) is 0.5. An
// empty window becomes a step at b, which avoids dividing by zero.
qreal phase(qreal t, qreal a, qreal b)
{
    if (b <= a)
        return t >= b ? 1 : 0;
    return std::clamp((t - a) / (b - a), 0.0, 1.0);
}

// A destination filled from this close to its near edge keeps its fill.
constexpr qreal kLeadingEdge = 0.001;

} // namespace

QRectF sweepRect(QSizeF size, SweepDirection direction, qreal t)
{
    t = std::clamp(t, 0.0, 1.0);
    const qreal w = size.width(), h = size.height();
    // The direction names the edge the fill stays attached to. At t = 0.25 an item 100 wide is
    // filled from 0 to 25 for left and from 75 to 100 for right.
    switch (direction) {
    case SweepDirection::up:
        return QRectF(QPointF(0, 0), QPointF(w, h * t));
    case SweepDirection::right:
        return QRectF(QPointF((1 - t) * w, 0), QPointF(w, h));
    case SweepDirection::down:
        return QRectF(QPointF(0, (1 - t) * h), QPointF(w, h));
    case SweepDirection::left:
        return QRectF(QPointF(0, 0), QPointF(w * t, h));
    }
    return {};
}

SweepDirection selectSweepDirectionForSegment(int selected, int segment, std::optional<int> previous)
{
    if (!previous || *previous == selected)
        return SweepDirection::left;
    if (segment != selected && segment != *previous)
        return SweepDirection::left;
    // Going from 1 to 3, item 3 gets left and item 1 gets right, so the new fill grows rightwards
    // while the old one drains the same way. Going back, both are swapped.
    return (segment == selected) == (selected > *previous) ? SweepDirection::left : SweepDirection::right;
}

qreal SelectSweepMath::curved(qreal t, bool forward)
{
    return forward ? MotionCurves::enter().valueForProgress(t) : MotionCurves::exitReverse().valueForProgress(t);
}

SweepRelay::SweepRelay(QObject *parent) : SweepRelay(MotionEnvironment::instance(), parent)
{ }

SweepRelay::SweepRelay(MotionEnvironment &environment, QObject *parent) : QObject(parent), m_environment(&environment)
{
    // The animation keeps its default linear easing, since travelSpan applies the curves to each
    // hop separately.
    m_travel.setStartValue(0.0);
    m_travel.setEndValue(1.0);
    m_travel.setDuration(kTravelMs);
    connect(&m_travel, &QVariantAnimation::valueChanged, this, &SweepRelay::onTick);
    connect(&m_travel, &QVariantAnimation::finished, this, &SweepRelay::onFinished);
    // Nothing travels in the background: a travel under way ends where the
    // items' own sweeps stand.
    connect(m_environment, &MotionEnvironment::foregroundChanged, this, [this] {
        if (!m_environment->foreground() && travelling()) {
            clear();
        }
    });
}

void SweepRelay::select(int index)
{
    const std::optional<int> previous = m_last;
    m_last = index;
    if (index < 0) {
        clear();
        return;
    }
    // The row repeats this call on each layout, so an unchanged index must leave a running travel
    // alone. A first selection has no item to leave.
    if (!previous || *previous < 0 || *previous == index)
        return;
    // Both spans must be read before m_forward, m_source and m_destination change, because spanFor
    // uses them to describe the travel still running. An item outside it counts as fully filled
    // when it is the one being left.
    const SweepSpan from = spanFor(*previous).value_or(SweepSpan {});
    const std::optional<SweepSpan> to = spanFor(index);
    m_forward = *previous < index;
    const int distance = qAbs(index - *previous);
    const bool moving = m_environment && !m_environment->reduced() && m_environment->foreground();
    if (distance <= 1 || !moving) {
        clear();
        return;
    }
    m_sourceStart = toTravel(from);
    m_destinationStart = 0;
    if (to) {
        const SweepSpan near = toTravel(*to);
        // If an interrupted travel has left a fill at the edge where the new one enters, the
        // destination grows on from that fill instead of starting empty.
        if (near.start <= kLeadingEdge)
            m_destinationStart = near.end;
    }
    m_source = *previous;
    m_destination = index;
    // Hops start 0.6 of a share apart and the last one needs a full share, so the total is 1. For
    // a distance of 3 the share is 1 / 2.8, about 0.357, and the last hop starts at about 0.643.
    m_hopShare = 1.0 / (0.6 * distance + 1);
    ++m_epoch;
    // While quiet, ticks only store m_t and a finish is ignored, so restarting the animation can't
    // notify the views from inside the row's layout.
    m_quiet = true;
    m_travel.stop();
    m_t = 0;
    m_travel.start();
    m_quiet = false;
    notifyLater();
}

void SweepRelay::clear()
{
    if (!travelling())
        return;
    m_source = m_destination = -1;
    ++m_epoch;
    m_quiet = true;
    m_travel.stop();
    m_quiet = false;
    notifyLater();
}

// The row calls select from its own layout pass, which must not re-enter
// itself: starting and clearing tell the views on the next turn of the loop.
void SweepRelay::notifyLater()
{
    QMetaObject::invokeMethod(this, &SweepRelay::notify, Qt::QueuedConnection);
}

void SweepRelay::notify()
{
    ++m_revision;
    Q_EMIT changed();
}

void SweepRelay::onTick(const QVariant &value)
{
    m_t = value.toReal();
    if (!m_quiet)
        notify();
}

void SweepRelay::onFinished()
{
    if (m_quiet || !travelling())
        return;
    m_source = m_destination = -1;
    ++m_epoch;
    notify();
}

void SweepRelay::seek(qreal t)
{
    if (!travelling())
        return;
    // Paused first, so the animation doesn't run on from the held position.
    if (m_travel.state() == QAbstractAnimation::Running)
        m_travel.pause();
    m_travel.setCurrentTime(qRound(std::clamp(t, 0.0, 1.0) * kTravelMs));
}

std::optional<int> SweepRelay::hopOf(int index) const
{
    if (!travelling())
        return std::nullopt;
    // Hops count from the source in the direction of travel: from 5 to 2, item 4 is hop 1.
    const int hop = m_forward ? index - m_source : m_source - index;
    const int n = qAbs(m_destination - m_source);
    if (hop < 0 || hop > n)
        return std::nullopt;
    return hop;
}

SweepSpan SweepRelay::toTravel(SweepSpan span) const
{
    // Going backward the span is mirrored, so 0.2 to 0.5 becomes 0.5 to 0.8. Applying it twice
    // gives the original back.
    return m_forward ? span : SweepSpan { 1 - span.end, 1 - span.start };
}

SweepSpan SweepRelay::travelSpan(int hop, qreal t) const
{
    const qreal c = m_hopShare;
    const int n = qAbs(m_destination - m_source);
    const QEasingCurve &exit = MotionCurves::exit();
    const QEasingCurve &enter = MotionCurves::enter();
    if (hop == 0) {
        const SweepSpan s0 = m_sourceStart;
        return { s0.start + (s0.end - s0.start) * exit.valueForProgress(phase(t, 0, c)), s0.end };
    }
    if (hop == n) {
        const qreal d0 = m_destinationStart;
        return { 0, d0 + (1 - d0) * enter.valueForProgress(phase(t, 0.6 * c * n, 1)) };
    }
    // An item in between fills during one share and then empties over 0.6 of a share. With three
    // hops, hop 1 fills from about 0.214 to 0.571 and is empty at about 0.786.
    const qreal f = 0.6 * c * hop;
    return { exit.valueForProgress(phase(t, f + c, f + 1.6 * c)), enter.valueForProgress(phase(t, f, f + c)) };
}

std::optional<SweepSpan> SweepRelay::spanFor(int index) const
{
    const std::optional<int> hop = hopOf(index);
    if (!hop)
        return std::nullopt;
    // Travel terms and absolute terms convert the same way in both directions.
    return toTravel(travelSpan(*hop, m_t));
}

SweepCue SweepRelay::cueFor(int index) const
{
    const std::optional<int> hop = hopOf(index);
    if (!hop || *hop == 0)
        return {};
    // The destination reports arriving for the whole travel and is never lit.
    if (index == m_destination)
        return { false, true };
    const SweepSpan span = travelSpan(*hop, m_t);
    return { span.start < 0.5 && span.end > 0.5, false };
}

QVariant SweepRelay::fillRect(int index, QSizeF size) const
{
    const std::optional<SweepSpan> span = spanFor(index);
    if (!span)
        return {};
    return QRectF(QPointF(span->start * size.width(), 0), QPointF(span->end * size.width(), size.height()));
}

void SweepCueWatch::setRelay(SweepRelay *relay)
{
    if (m_relay == relay)
        return;
    // Dropped first, or the former relay would go on triggering refreshes.
    disconnect(m_connection);
    m_relay = relay;
    if (relay)
        m_connection = connect(relay, &SweepRelay::changed, this, &SweepCueWatch::refresh);
    Q_EMIT relayChanged();
    refresh();
}

void SweepCueWatch::setIndex(int index)
{
    if (m_index == index)
        return;
    m_index = index;
    Q_EMIT indexChanged();
    refresh();
}

void SweepCueWatch::refresh()
{
    const SweepCue cue = m_relay ? m_relay->cueFor(m_index) : SweepCue {};
    if (cue == m_cue)
        return;
    m_cue = cue;
    Q_EMIT cueChanged();
}

void SelectSweepTravel::select(int index)
{
    if (index >= 0 && m_previous && *m_previous >= 0 && index != *m_previous) {
        const bool forward = *m_previous < index;
        if (forward != m_forward) {
            m_forward = forward;
            Q_EMIT forwardChanged();
        }
    }
    // A negative index is remembered too, so the next selection after it keeps the last direction.
    m_previous = index;
}

} // namespace quorvalis
