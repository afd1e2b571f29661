/*
 * Computes and strokes outlines whose top left and bottom right corners are cut off at a slant.
 * Shapes pass from corner points through a closed path to a single pen stroke, and CutInputBorder
 * reuses the geometry of CutShapeBorder. Borders can also be scaled and blended for transitions,
 * where a missing border counts as one scaled to nothing.
 */
#include "core/theme/cut_shape_border.h"

#include <QPainter>

#include <cmath>

namespace quorvalis {
namespace {

constexpr qreal kCutAngleDegrees = 61.0;

// No points give an empty path, which lets cornerPoints() signal an unusable rectangle with an
// empty polygon.
QPainterPath closedPath(const QPolygonF &points)
{
    QPainterPath path;
    if (points.isEmpty())
        return path;
    path.addPolygon(points);
    // Closing joins the last edge to the first with a mitre; left open, the flat caps would leave
    // a notch at the starting corner.
    path.closeSubpath();
    return path;
}

void strokeAlong(QPainter &painter, const QPainterPath &path, const BorderSide &side)
{
    // The pen spreads half its width to each side of the path, so callers inset the path first.
    QPen pen(side.color, side.width, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(path);
    painter.restore();
}

// Needed before std::clamp, which passes NaN through unchanged. An infinite cut also becomes 0
// rather than the largest cut.
qreal finiteOrZero(qreal v)
{
    return std::isfinite(v) ? v : 0;
}

QColor lerpColour(const QColor &a, const QColor &b, qreal t)
{
    return QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * t),
        float(a.greenF() + (b.greenF() - a.greenF()) * t), float(a.blueF() + (b.blueF() - a.blueF()) * t),
        float(a.alphaF() + (b.alphaF() - a.alphaF()) * t));
}

} // namespace

BorderSide BorderSide::scaled(qreal t) const
{
    BorderSide s = *this;
    // A negative factor gives width 0 instead of a negative pen width.
    s.width = std::max(0.0, width * t);
    if (t <= 0)
        s.style = Style::None;
    return s;
}

QString BorderSide::toString() const
{
    if (style == Style::None)
        return QStringLiteral("BorderSide.none");
    return QStringLiteral("BorderSide(color: %1, width: %2, strokeAlign: %3)")
        .arg(color.name(QColor::HexArgb))
        .arg(width)
        .arg(strokeAlign);
}

CutShapeBorder CutShapeBorder::fromRun(qreal run)
{
    // The height follows from the angle: a run of 10 gives a cut about 18.04 high.
    return { BorderSide::none(), { run, run * std::tan(kCutAngleDegrees * M_PI / 180.0) } };
}

QPolygonF CutShapeBorder::pointsFor(const QRectF &rect, QSizeF cut, qreal d)
{
    const qreal L = rect.left(), T = rect.top(), R = rect.right(), B = rect.bottom();
    // Each cut may take at most half its side, so the two cuts cannot overlap: a cut 8 wide on a
    // rectangle 10 wide becomes 5.
    const qreal a = std::min(cut.width(), (R - L) / 2);
    const qreal c = std::min(cut.height(), (B - T) / 2);
    // Also guards the divisions below; a cut with no width or no height gives a plain rectangle.
    if (a > 0 && c > 0) {
        // The inset cut edge is parallel to the outer one at distance d.
        const qreal e = a * c + d * std::sqrt(a * a + c * c);
        // f and g are where the shifted slant meets the inset top and left edges. A 3 by 4 cut
        // with d = 1 gives e = 17, f = 3.5 and g = 13/3; with d = 0 they are the cut itself.
        const qreal f = (e - a * d) / c;
        const qreal g = (e - c * d) / a;
        return { { L + f, T + d }, { R - d, T + d }, { R - d, B - g }, { R - f, B - d }, { L + d, B - d },
            { L + d, T + g } };
    }
    return { { L + d, T + d }, { R - d, T + d }, { R - d, B - d }, { L + d, B - d } };
}

QPainterPath CutShapeBorder::pathFor(const QRectF &rect, QSizeF cut, qreal inset)
{
    return closedPath(pointsFor(rect, cut, inset));
}

void CutShapeBorder::paint(QPainter &painter, const QRectF &rect) const
{
    if (!m_side.paints())
        return;
    strokeAlong(painter, pathFor(rect, m_cut, strokeCentreInset()), m_side);
}

CutShapeBorder CutShapeBorder::lerp(const CutShapeBorder *a, const CutShapeBorder *b, qreal t)
{
    if (!a && !b)
        return {};
    // With one end missing the other grows in or fades out: at t = 0.25, a alone is scaled by
    // 0.75.
    if (!a)
        return b->scale(t);
    if (!b)
        return a->scale(1 - t);
    // A style cannot be blended, so it switches at the halfway point while width, colour and
    // alignment move gradually.
    BorderSide side = t < 0.5 ? a->m_side : b->m_side;
    side.width = a->m_side.width + (b->m_side.width - a->m_side.width) * t;
    side.color = lerpColour(a->m_side.color, b->m_side.color, t);
    side.strokeAlign = a->m_side.strokeAlign + (b->m_side.strokeAlign - a->m_side.strokeAlign) * t;
    return { side, a->m_cut + (b->m_cut - a->m_cut) * t };
}

QString CutShapeBorder::toString() const
{
    return QStringLiteral("CutShapeBorder(%1, cut: Size(%2, %3))")
        .arg(m_side.toString())
        .arg(m_cut.width())
        .arg(m_cut.height());
}

void CutInputBorder::paint(QPainter &painter, const QRectF &rect) const
{
    if (!m_side.paints())
        return;
    strokeAlong(painter, CutShapeBorder::pathFor(rect, m_cut, strokeCentreInset()), m_side);
}

QPolygonF CutCornerBorder::cornerPoints(const QRectF &rect) const
{
    const qreal L = rect.left(), T = rect.top(), R = rect.right(), B = rect.bottom();
    if (!std::isfinite(L) || !std::isfinite(T) || !std::isfinite(R) || !std::isfinite(B) || rect.width() <= 0
        || rect.height() <= 0)
        return {};
    // A cut of 80 on a width of 100 is held to 50. With zero cuts there are still six points, two
    // pairs of them coinciding.
    const qreal a = std::clamp(finiteOrZero(cutWidth), 0.0, (R - L) / 2);
    const qreal c = std::clamp(finiteOrZero(cutHeight), 0.0, (B - T) / 2);
    return { { L + a, T }, { R, T }, { R, B - c }, { R - a, B }, { L, B }, { L, T + c } };
}

QPainterPath CutCornerBorder::cornerPath(const QRectF &rect) const
{
    return closedPath(cornerPoints(rect));
}

} // namespace quorvalis
