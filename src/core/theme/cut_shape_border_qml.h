#pragma once

#include <QObject>
#include <QRectF>
#include <QSizeF>
#include <QtQml/qqmlregistration.h>

namespace quorvalis {

// The cut-corner geometry for Shapes: `PathSvg { path: CutShapeBorder.svgPath(...) }`.
// Shapes strokes are centred, so a stroke drawn inside the edge asks for the
// path inset by half its width.
class CutShapeBorderQml : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(CutShapeBorder)
    QML_SINGLETON
    Q_PROPERTY(QSizeF themeCut READ themeCut CONSTANT)
    Q_PROPERTY(QSizeF smallCut READ smallCut CONSTANT)

public:
    using QObject::QObject;

    static QSizeF themeCut();
    static QSizeF smallCut();
    Q_INVOKABLE static QSizeF fromRun(qreal run);
    Q_INVOKABLE static QString svgPath(const QRectF &rect, const QSizeF &cut, qreal inset = 0);
};

} // namespace quorvalis
