/*
 * Hands CutShapeBorder's cut presets to QML and writes its polygon as SVG path text, so shapes
 * drawn in QML use the same geometry as painted items.
 */
#include "core/theme/cut_shape_border_qml.h"

#include "core/theme/cut_shape_border.h"

namespace quorvalis {

QSizeF CutShapeBorderQml::themeCut()
{
    return CutShapeBorder::themeCut();
}

QSizeF CutShapeBorderQml::smallCut()
{
    return CutShapeBorder::smallCut();
}

QSizeF CutShapeBorderQml::fromRun(qreal run)
{
    return CutShapeBorder::fromRun(run).cut();
}

QString CutShapeBorderQml::svgPath(const QRectF &rect, const QSizeF &cut, qreal inset)
{
    const QPolygonF points = CutShapeBorder::pointsFor(rect, cut, inset);
    QString path;
    // The first point becomes a move and the later ones lines; the closing Z draws the last edge
    // back to the start.
    for (qsizetype i = 0; i < points.size(); ++i)
        path += QStringLiteral("%1%2 %3 ").arg(QChar(i == 0 ? u'M' : u'L')).arg(points[i].x()).arg(points[i].y());
    return path + u'Z';
}

} // namespace quorvalis
