/*
 * Settles an item tile's icon, its fallback initials and the area open to its tooltip. An icon
 * path is looked up first and turned into an address separately, with an empty path treated as
 * absent on the way. The tooltip area is worked out in window coordinates and shifted into the
 * tile's own at the end. Nothing is kept between calls.
 */
#include "presentation/widgets/pga_v3/pga_v3_item_tile_rules.h"

#include "core/utils/icon_helpers.h"
#include "presentation/widgets/pga_v3/pga_v3_finite.h"

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>

namespace quorvalis {

namespace {

// Without this an entry with an empty path would stop the fallback from id to name.
std::optional<QString> nonEmpty(std::optional<QString> path)
{
    if (path && path->isEmpty())
        return std::nullopt;
    return path;
}

} // namespace

std::optional<QString> PgaV3ItemTileRules::_assetPath(qint64 itemId, const QString &name)
{
    if (std::optional<QString> byId = nonEmpty(KeyItemHelper::getItemIconPath(itemId)))
        return byId;
    return nonEmpty(KeyItemHelper::getIconPathByName(name));
}

QString PgaV3ItemTileRules::assetUrl(const std::optional<QString> &assetPath)
{
    return assetPath ? embeddedAssetUrl(*assetPath) : QString();
}

QString PgaV3ItemTileRules::_initials(const QString &name)
{
    // Skipping empty parts means each word has a first character for at(0) to read; a blank name
    // yields no words and empty initials.
    const QStringList words = name.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    QString initials;
    for (qsizetype i = 0; i < std::min<qsizetype>(2, words.size()); ++i) {
        // A letter outside the basic plane is two code units; keep both.
        const QString &word = words[i];
        initials += word.at(0).isHighSurrogate() && word.size() > 1 ? word.left(2) : word.left(1);
    }
    return initials.toUpper();
}

std::optional<QRectF> PgaV3ItemTileRules::_measureBounds(
    const std::optional<QRectF> &tileInWindow, QSizeF windowSize, const std::optional<QRectF> &scrollViewInWindow)
{
    if (!tileInWindow)
        return std::nullopt;
    const QRectF window(0, 0, finiteOrZero(windowSize.width()), finiteOrZero(windowSize.height()));
    QRectF area = window;
    if (scrollViewInWindow) {
        const QRectF view = finiteOrZero(*scrollViewInWindow);
        const qreal left = std::max(view.left(), window.left());
        const qreal top = std::max(view.top(), window.top());
        const qreal right = std::min(view.right(), window.right());
        const qreal bottom = std::min(view.bottom(), window.bottom());
        // A view that misses the window or only touches its edge has no usable overlap, so the
        // whole window stays.
        if (left < right && top < bottom)
            area = QRectF(QPointF(left, top), QPointF(right, bottom));
    }
    const QRectF tile = finiteOrZero(*tileInWindow);
    // With the area starting at (100, 50) and the tile at (120, 60), the result starts at (-20,
    // -10), its size unchanged.
    return area.translated(-tile.topLeft());
}

} // namespace quorvalis
