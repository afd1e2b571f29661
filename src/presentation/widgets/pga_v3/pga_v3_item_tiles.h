#pragma once

// The item tile's lookups as QML sees them: `PgaV3ItemTiles.iconUrl(id,
// name)` and the rest, over PgaV3ItemTileRules.

#include <QObject>
#include <QQuickItem>
#include <QRectF>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace quorvalis {

class PgaV3ItemTiles : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    // The icon's address, or empty for the initials.
    Q_INVOKABLE static QString iconUrl(qint64 itemId, const QString &name);
    Q_INVOKABLE static QString initials(const QString &name);
    // The tooltip's time, "8:30".
    Q_INVOKABLE static QString tipTime(qint64 seconds);
    // The area a tooltip over the tile stays inside, in the tile's
    // coordinates: the window, narrowed to the nearest scroll view (a
    // Flickable) holding the tile; a null rectangle when the tile is not
    // laid out in a window.
    Q_INVOKABLE static QRectF measureBounds(QQuickItem *tile);
};

} // namespace quorvalis
