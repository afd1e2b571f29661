#include "presentation/widgets/pga_v3/sc_grid_qml.h"

#include "presentation/widgets/pga_v3/sc_atoms.h"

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

} // namespace quorvalis
