/*
 * Turns logical sizes into values that land on whole physical pixels, and builds the vector path
 * of each title-bar glyph. Each public function puts its ratio through the same check first, so a
 * zero, negative, infinite or NaN ratio never reaches a division. glyphDrawing uses the others:
 * strokePixels picks the width, snap aligns straight strokes to suit that width, and the path
 * comes back in logical units for a painter that is scaled by the ratio.
 */
#include "title_bar_geometry.h"

#include <QPolygonF>

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace quorvalis::title_bar {

namespace {

bool usable(qreal ratio)
{
    return std::isfinite(ratio) && ratio > 0;
}

void polyline(QPainterPath &path, std::initializer_list<QPointF> points)
{
    // The list must hold at least one point, since the first is read before the end is tested.
    auto it = points.begin();
    path.moveTo(*it);
    for (++it; it != points.end(); ++it)
        path.lineTo(*it);
}

} // namespace

qreal heightFor(qreal ratio)
{
    if (!usable(ratio))
        return kBarHeight;
    // Rounding happens in physical pixels and the result is converted back: ratio 1.3 gives 41.6,
    // so 42 pixels, or about 32.31 logical.
    return std::round(kBarHeight * ratio) / ratio;
}

int strokePixels(qreal ratio)
{
    const qreal r = usableRatio(ratio);
    // Ratio 1 gives 1 pixel, 1.5 gives 2 and 2 gives 3. The lower bound keeps a stroke visible at
    // small ratios, where 0.3 would round to 0.
    return std::clamp(static_cast<int>(std::lround(r * 1.3)), 1, 16);
}

qreal snap(qreal value, qreal ratio, int pixels)
{
    const qreal r = usableRatio(ratio);
    // A stroke is centred on its path, so an odd width needs a pixel centre to fill whole pixels.
    // At ratio 1, 8 becomes 8.5 and a 1-pixel stroke covers 8 to 9.
    if (pixels % 2 == 1)
        return (std::floor(value * r) + 0.5) / r;
    return std::round(value * r) / r;
}

qreal wholePixels(qreal logical, qreal ratio)
{
    const qreal r = usableRatio(ratio);
    // The minimum applies before dividing, so even a zero length yields one physical pixel.
    return std::max<qreal>(1, std::round(logical * r)) / r;
}

qreal usableRatio(qreal ratio)
{
    return usable(ratio) ? ratio : 1;
}

GlyphDrawing glyphDrawing(TitleBarGlyph glyph, qreal side, qreal ratio)
{
    const qreal r = usableRatio(ratio);
    const int pixels = strokePixels(r);
    const qreal u = side / 16;
    // p keeps exact grid positions for diagonals and curves; sp snaps both axes for horizontal and
    // vertical strokes.
    auto p = [u](qreal x, qreal y) { return QPointF(x * u, y * u); };
    auto s = [u, r, pixels](qreal v) { return snap(v * u, r, pixels); };
    auto sp = [&s](qreal x, qreal y) { return QPointF(s(x), s(y)); };

    GlyphDrawing d;
    d.strokeWidth = pixels / r;
    QPainterPath &path = d.path;
    switch (glyph) {
    case TitleBarGlyph::back:
        polyline(path, { p(10, 3.5), p(5.5, 8), p(10, 12.5) });
        d.round = true;
        break;
    case TitleBarGlyph::forward:
        polyline(path, { p(6, 3.5), p(10.5, 8), p(6, 12.5) });
        d.round = true;
        break;
    case TitleBarGlyph::minimize:
        polyline(path, { sp(3, 8), sp(13, 8) });
        break;
    case TitleBarGlyph::maximize:
        path.addPolygon(QPolygonF({ sp(3, 3), sp(13, 3), sp(13, 13), sp(3, 13), sp(3, 3) }));
        path.closeSubpath();
        break;
    case TitleBarGlyph::restore:
        path.addPolygon(QPolygonF({ sp(3, 5), sp(11, 5), sp(11, 13), sp(3, 13), sp(3, 5) }));
        path.closeSubpath();
        // The rear window is an open line that starts and ends on the front square's outline, so
        // its covered part is not drawn.
        polyline(path, { sp(5, 5), sp(5, 3), sp(13, 3), sp(13, 11), sp(11, 11) });
        break;
    case TitleBarGlyph::close:
        polyline(path, { p(3.5, 3.5), p(12.5, 12.5) });
        polyline(path, { p(12.5, 3.5), p(3.5, 12.5) });
        break;
    case TitleBarGlyph::update: {
        // The shaft and the arrow's tip share this one snapped x, so they meet exactly.
        const qreal x = s(8);
        polyline(path, { QPointF(x, 2.5 * u), QPointF(x, 10 * u) });
        polyline(path, { p(4.5, 6.5), QPointF(x, 10 * u), p(11.5, 6.5) });
        polyline(path, { sp(2.5, 10), sp(2.5, 13.5), sp(13.5, 13.5), sp(13.5, 10) });
        d.round = true;
        break;
    }
    case TitleBarGlyph::coach: {
        const QRectF circle(p(8 - 5.5, 9 - 5.5), p(8 + 5.5, 9 + 5.5));
        path.arcMoveTo(circle, 180);
        // Qt's angles run counter-clockwise: from the left point over the top.
        path.arcTo(circle, 180, -180);
        path.addRoundedRect(QRectF(p(2.5, 9), p(5, 13.5)), u, u);
        path.addRoundedRect(QRectF(p(11, 9), p(13.5, 13.5)), u, u);
        d.round = true;
        break;
    }
    case TitleBarGlyph::clock:
        path.addEllipse(p(8, 8), 5.5 * u, 5.5 * u);
        polyline(path, { p(8, 5), p(8, 8), p(10.5, 9.5) });
        d.round = true;
        break;
    }
    return d;
}

} // namespace quorvalis::title_bar
