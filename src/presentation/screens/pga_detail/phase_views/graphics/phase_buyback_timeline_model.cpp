/*
 * Holds the inputs of the buyback timeline and turns them into marker and label places on demand.
 * A setter that sees a real change drops the cached layout and signals; the next read of a place
 * or height rebuilds it once through PhaseGraphics::buybackTrack, and later reads share that
 * result. Hover is kept apart from the layout, as an index and a rectangle that enter and exit
 * update.
 */
#include "presentation/screens/pga_detail/phase_views/graphics/phase_buyback_timeline_model.h"

#include "core/utils/number_text.h"

#include <cmath>

namespace quorvalis {

using PhaseGraphics::sameReal;

// The cache is dropped and the revision raised before the signal, so a binding that rereads inside
// the signal gets the new layout. The hovered index is kept, but cardShown also depends on the
// death count: with index 4 hovered and the list cut to 3, the card must hide, hence the second
// signal.
void PhaseBuybackTimelineModel::invalidate()
{
    m_layout.reset();
    ++m_revision;
    Q_EMIT inputChanged();
    if (m_hovered >= 0)
        Q_EMIT hoveredChanged();
}

void PhaseBuybackTimelineModel::setDeaths(const QVariantList &deaths)
{
    if (deaths == m_deaths)
        return;
    m_deaths = deaths;
    invalidate();
}

void PhaseBuybackTimelineModel::setStartSeconds(qreal seconds)
{
    if (sameReal(seconds, m_start))
        return;
    m_start = seconds;
    invalidate();
}

void PhaseBuybackTimelineModel::setEndSeconds(qreal seconds)
{
    if (sameReal(seconds, m_end))
        return;
    m_end = seconds;
    invalidate();
}

void PhaseBuybackTimelineModel::setTrackWidth(qreal width)
{
    if (sameReal(width, m_width))
        return;
    m_width = width;
    invalidate();
}

void PhaseBuybackTimelineModel::setLabelWidths(const QVariantList &widths)
{
    if (widths == m_labelWidths)
        return;
    m_labelWidths = widths;
    invalidate();
}

void PhaseBuybackTimelineModel::setLabelHeight(qreal height)
{
    if (sameReal(height, m_labelHeight))
        return;
    m_labelHeight = height;
    invalidate();
}

// The returned reference, and the pointers label() takes from it, last only until the next
// invalidate().
const PhaseGraphics::TimelineLayout &PhaseBuybackTimelineModel::layout() const
{
    if (!m_layout) {
        QList<qint64> times;
        times.reserve(m_deaths.size());
        for (const QVariant &death : m_deaths)
            times.append(death.toMap().value(QStringLiteral("deathTime")).toLongLong());
        QList<qreal> widths;
        widths.reserve(m_labelWidths.size());
        for (const QVariant &width : m_labelWidths)
            widths.append(width.toDouble());
        m_layout = PhaseGraphics::buybackTrack(
            times, truncateSaturated(m_start), truncateSaturated(m_end), m_width, widths, m_labelHeight);
    }
    return *m_layout;
}

// Gives null for an index outside the layout, which the readers below turn into 0, or -1 for the
// lane.
const PhaseGraphics::TimelineLabel *PhaseBuybackTimelineModel::label(int index) const
{
    const PhaseGraphics::TimelineLayout &l = layout();
    return index >= 0 && index < l.labels.size() ? &l.labels.at(index) : nullptr;
}

qreal PhaseBuybackTimelineModel::markerX(int index) const
{
    const PhaseGraphics::TimelineLabel *l = label(index);
    return l ? l->markerX : 0;
}

int PhaseBuybackTimelineModel::lane(int index) const
{
    const PhaseGraphics::TimelineLabel *l = label(index);
    return l && l->lane ? *l->lane : -1;
}

qreal PhaseBuybackTimelineModel::labelLeft(int index) const
{
    const PhaseGraphics::TimelineLabel *l = label(index);
    return l ? l->labelLeft : 0;
}

qreal PhaseBuybackTimelineModel::labelTop(int index) const
{
    const PhaseGraphics::TimelineLabel *l = label(index);
    return l ? l->labelTop : 0;
}

void PhaseBuybackTimelineModel::enter(int index, const QRectF &bounds)
{
    if (index == m_hovered && bounds == m_tipBounds)
        return;
    m_hovered = index;
    m_tipBounds = bounds;
    Q_EMIT hoveredChanged();
}

void PhaseBuybackTimelineModel::exit(int index)
{
    // When marker 2 is entered before marker 1 is left, the late exit(1) must not close the card
    // of 2.
    if (index != m_hovered)
        return;
    m_hovered = -1;
    Q_EMIT hoveredChanged();
}

} // namespace quorvalis
