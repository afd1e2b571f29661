/*
 * Passes QML's layout questions on to the plain grid functions and turns their vectors and enums
 * into variant lists and ints, keeping no state. The role grid is asked in steps: roleMode gives
 * the mode that packRoleCards needs, and each placement's span and cols then feed roleCardWidth
 * and roleColumnRuns.
 */
#include "presentation/widgets/pga_v3/sc_grid_qml.h"

#include "presentation/widgets/pga_v3/sc_atoms.h"
#include "presentation/widgets/pga_v3/sc_role_grid.h"

#include <QVariantMap>

#include <algorithm>

namespace quorvalis {

qreal ScGrid::gap() const
{
    return kScGridGap;
}

int ScGrid::columns(qreal width, int maxColumns, qreal minTileWidth)
{
    return scGridColumns(width, maxColumns, minTileWidth);
}

QVariantList ScGrid::rowSizes(int tiles, int capacity)
{
    QVariantList sizes;
    for (int size : scGridRowSizes(tiles, capacity))
        sizes.append(size);
    return sizes;
}

int ScGrid::roleMode(qreal width)
{
    return int(ScRoleGrid::modeFor({}, width));
}

QVariantList ScGrid::packRoleCards(const QVariantList &statCounts, int mode)
{
    std::vector<int> counts;
    counts.reserve(statCounts.size());
    for (const QVariant &count : statCounts)
        counts.push_back(count.toInt());
    // Clamping keeps the cast inside the enum: 7 becomes single and -1 becomes thirds.
    const auto gridMode = static_cast<ScRoleGridMode>(std::clamp(mode, 0, int(ScRoleGridMode::single)));
    QVariantList rows;
    for (const std::vector<ScRolePlacement> &row : scPackRoleCards(counts, gridMode)) {
        QVariantList placements;
        for (const ScRolePlacement &p : row) {
            placements.append(QVariantMap { { QStringLiteral("index"), p.index }, { QStringLiteral("span"), p.span },
                { QStringLiteral("cols"), p.cols } });
        }
        // The QVariant wrapper keeps each row nested; a bare list would be appended element by
        // element and the rows would run together.
        rows.append(QVariant(placements));
    }
    return rows;
}

qreal ScGrid::roleCardWidth(int span, qreal width)
{
    return ScRoleGrid::cardWidth(span, width);
}

QVariantList ScGrid::roleColumnRuns(int items, int cols)
{
    QVariantList runs;
    for (int run : ScRoleCard::columnRuns(items, cols))
        runs.append(run);
    return runs;
}

} // namespace quorvalis
