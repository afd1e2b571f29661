/*
 * Gives QML static access to the tile rules and the time format, adding only what needs live
 * items. For tooltip bounds it reads the tile, its window and its ancestors, converts them to
 * scene rectangles and leaves the arithmetic to the rules class.
 */
#include "presentation/widgets/pga_v3/pga_v3_item_tiles.h"

#include "presentation/widgets/pga_v3/pga_v3_format.h"
#include "presentation/widgets/pga_v3/pga_v3_item_tile_rules.h"

#include <QQuickWindow>

namespace quorvalis {

QString PgaV3ItemTiles::iconUrl(qint64 itemId, const QString &name)
{
    return PgaV3ItemTileRules::assetUrl(PgaV3ItemTileRules::_assetPath(itemId, name));
}

QString PgaV3ItemTiles::initials(const QString &name)
{
    return PgaV3ItemTileRules::_initials(name);
}

QString PgaV3ItemTiles::tipTime(qint64 seconds)
{
    return PgaV3Format::fmtTime(double(seconds));
}

QRectF PgaV3ItemTiles::measureBounds(QQuickItem *tile)
{
    if (!tile || !tile->window() || tile->width() <= 0 || tile->height() <= 0)
        return {};
    std::optional<QRectF> scrollView;
    for (QQuickItem *up = tile->parentItem(); up; up = up->parentItem()) {
        // Matching by class name also accepts types derived from Flickable, such as ListView. The
        // nearest one ends the search even when it has no size, in which case the window alone
        // limits the tooltip.
        if (up->inherits("QQuickFlickable")) {
            if (up->width() > 0 && up->height() > 0)
                scrollView = up->mapRectToScene(QRectF(0, 0, up->width(), up->height()));
            break;
        }
    }
    const std::optional<QRectF> bounds = PgaV3ItemTileRules::_measureBounds(
        tile->mapRectToScene(QRectF(0, 0, tile->width(), tile->height())), tile->window()->size(), scrollView);
    return bounds.value_or(QRectF());
}

} // namespace quorvalis
