#pragma once

#include <QColor>
#include <QList>
#include <QPointF>

namespace quorvalis {

// A box shadow as the design gives it: blur is the blur radius in pixels.
struct BoxShadow
{
    QColor color;
    QPointF offset;
    qreal blurRadius = 0;
    qreal spreadRadius = 0;

    friend bool operator==(const BoxShadow &, const BoxShadow &) = default;
};

using BoxShadows = QList<BoxShadow>;

} // namespace quorvalis
