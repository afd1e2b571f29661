#pragma once

#include <QObject>
#include <QPointF>
#include <QtQml/qqmlregistration.h>

class QQuickItem;

namespace quorvalis {

// Where a menu, tooltip or popover opens, for QML:
//   x: PopupPlacement.offsetFor(parent, width, height, ...).x
// The answer is relative to the anchor (a popup's coordinates are its
// parent's), and keeps the box inside the anchor's window.
class PopupPlacementQml : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(PopupPlacement)
    QML_SINGLETON

public:
    enum Side { Below, Above };
    Q_ENUM(Side)
    enum Align { Start, Centre, End };
    Q_ENUM(Align)

    using QObject::QObject;

    Q_INVOKABLE QPointF offsetFor(
        QQuickItem *anchor, qreal width, qreal height, int side = Below, int align = Start, qreal gap = 4) const;
};

} // namespace quorvalis
