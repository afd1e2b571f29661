#include "presentation/screens/performance/role_insights/web_core/ri_web_kit.h"

#include <QPainter>

namespace quorvalis {

double riWebLegendHeight(double, double)
{
    return 40.0;
}

QString riWebSectorName(const QString &label, const QFont &, double, double, double, double)
{
    return label.toUpper();
}

void riWebArcText(QPainter &, const QString &, QPointF, const QFont &, double, const QColor &, double, double)
{ }

void riWebDashedCircle(QPainter &painter, QPointF centre, const QPen &pen, double radius, double, double)
{
    painter.setPen(pen);
    painter.drawEllipse(centre, radius, radius);
}

} // namespace quorvalis
