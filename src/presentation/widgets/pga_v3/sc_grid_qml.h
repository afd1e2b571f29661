#pragma once

// The responsive grid's arithmetic as the scorecard's QML sees it.

#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace quorvalis {

class ScGrid : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(qreal gap READ gap CONSTANT)

public:
    using QObject::QObject;

    qreal gap() const;
    Q_INVOKABLE static int columns(qreal width, int maxColumns, qreal minTileWidth);
    // The row lengths; each entry a whole number.
    Q_INVOKABLE static QVariantList rowSizes(int tiles, int capacity);
};

} // namespace quorvalis
