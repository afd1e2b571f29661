#pragma once

// Painter geometry takes NaN, the infinities and the like as 0, so no
// coordinate derived from them is ever turned into pixels.

#include <QRectF>

#include <cmath>

namespace quorvalis {

inline qreal finiteOrZero(qreal value)
{
    return std::isfinite(value) ? value : 0.0;
}

inline QRectF finiteOrZero(const QRectF &r)
{
    return { finiteOrZero(r.x()), finiteOrZero(r.y()), finiteOrZero(r.width()), finiteOrZero(r.height()) };
}

} // namespace quorvalis
