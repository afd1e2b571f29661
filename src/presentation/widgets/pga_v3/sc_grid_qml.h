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

    // The role grid: its mode (ScRoleGridMode as an int) by width, the rows
    // of { index, span, cols } for the cards' stat counts, a card's width,
    // and how many of a card's items each of its columns holds.
    Q_INVOKABLE static int roleMode(qreal width);
    Q_INVOKABLE static QVariantList packRoleCards(const QVariantList &statCounts, int mode);
    Q_INVOKABLE static qreal roleCardWidth(int span, qreal width);
    Q_INVOKABLE static QVariantList roleColumnRuns(int items, int cols);
};

} // namespace quorvalis
