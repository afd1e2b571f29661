#pragma once

// The painting kit both role webs call: letters set along a circle, the
// sector name that fits its arc, the dashed ring, and the legend's height.

#include <QColor>
#include <QFont>
#include <QPen>
#include <QPointF>
#include <QString>

class QPainter;

namespace quorvalis {

// The height RiWebLegend takes at a width, its text scaled by `textScale`.
double riWebLegendHeight(double width, double textScale = 1.0);
// The upper-cased name to print along a sector from `startAngle` to
// `endAngle` (radians) at `radius`; empty when nothing fits.
QString riWebSectorName(
    const QString &label, const QFont &font, double letterSpacing, double startAngle, double endAngle, double radius);
// `text` along the circle of `radius` about `centre`, centred on `angle`.
void riWebArcText(QPainter &painter, const QString &text, QPointF centre, const QFont &font, double letterSpacing,
    const QColor &color, double radius, double angle);
void riWebDashedCircle(QPainter &painter, QPointF centre, const QPen &pen, double radius, double dash, double gap);

} // namespace quorvalis
