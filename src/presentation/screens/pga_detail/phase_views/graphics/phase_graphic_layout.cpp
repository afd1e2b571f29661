/*
 * Adapts the PhaseGraphics geometry to types QML can read: variant lists become numbers on the way
 * in, and spans become maps on the way out. It keeps no state, so each call computes afresh from
 * its arguments.
 */
#include "presentation/screens/pga_detail/phase_views/graphics/phase_graphic_layout.h"

#include "presentation/screens/pga_detail/phase_views/graphics/phase_graphics.h"

namespace quorvalis {

namespace {

QVariantMap spanMap(const PhaseGraphics::Span &span)
{
    return { { QStringLiteral("x"), span.x }, { QStringLiteral("width"), span.width } };
}

} // namespace

QVariantList PhaseGraphicLayout::visionSegments(const QVariantList &shares, qreal width)
{
    // A share that does not convert to a number becomes weight 0 instead of being dropped, so
    // later weights keep their index.
    QList<qreal> weights;
    weights.reserve(shares.size());
    for (const QVariant &share : shares)
        weights.append(share.toDouble());
    QVariantList segments;
    for (const PhaseGraphics::Span &span : PhaseGraphics::visionSegments(weights, width))
        segments.append(spanMap(span));
    return segments;
}

QVariantMap PhaseGraphicLayout::diffFill(qreal width, qreal fraction)
{
    return spanMap(PhaseGraphics::diffFill(width, fraction));
}

qreal PhaseGraphicLayout::diffCentreLine(qreal width)
{
    return PhaseGraphics::diffCentreLine(width);
}

qreal PhaseGraphicLayout::markerExtent(const QString &state, qreal size, bool outlined)
{
    // The state arrives as text; a name that is neither used nor exposed, an empty one included,
    // is measured as ready.
    const BuybackDeathState parsed = state == buybackDeathStateName(BuybackDeathState::used) ? BuybackDeathState::used
        : state == buybackDeathStateName(BuybackDeathState::exposed) ? BuybackDeathState::exposed
                                                                     : BuybackDeathState::ready;
    return PhaseGraphics::markerExtent(parsed, size, outlined);
}

} // namespace quorvalis
