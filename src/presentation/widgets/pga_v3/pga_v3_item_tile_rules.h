#pragma once

// What an item tile shows of its item and where its tooltip may go: the
// icon looked up by id and then by name, the initials that stand in without
// one, and the visible area the tooltip stays inside.

#include <QRectF>
#include <QSizeF>
#include <QString>

#include <optional>

namespace quorvalis {

class PgaV3ItemTileRules
{
public:
    PgaV3ItemTileRules() = delete;

    // The key-item table's icon of the id, else of the name (any letter
    // case); none when neither has one. An empty entry counts as none.
    static std::optional<QString> _assetPath(qint64 itemId, const QString &name);
    // The address an asset path loads from; empty for none.
    static QString assetUrl(const std::optional<QString> &assetPath);
    // The first letters of the first two words, upper-cased.
    static QString _initials(const QString &name);
    // The visible area in the tile's coordinates: the window, narrowed to
    // the scroll view holding the tile when they overlap; none without a
    // laid-out tile. Rectangles are in window coordinates.
    static std::optional<QRectF> _measureBounds(
        const std::optional<QRectF> &tileInWindow, QSizeF windowSize, const std::optional<QRectF> &scrollViewInWindow);
};

} // namespace quorvalis
