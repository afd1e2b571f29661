#pragma once

// The role-specific cards of the scorecard and the 12-column grid they are
// packed into: thirds, halves or full width by the width at hand, a card of
// many stats taking two thirds, each row widened to the full 12 columns. A
// card of one stat shows as a tile. Pure; the QML only places what this
// gives.

#include "presentation/widgets/pga_v3/sc_atoms.h"

#include <QString>

#include <vector>

namespace quorvalis {

struct ScRoleBlock
{
    // Empty for a block without a heading.
    QString title;
    std::vector<ScKvData> rows;

    bool operator==(const ScRoleBlock &) const = default;
};

struct ScRoleCardSpec
{
    QString title;
    QString tip;
    std::vector<ScRoleBlock> blocks;

    int statCount() const;
    // One stat in one block without a heading: drawn as a tile.
    bool isSingleStat() const;

    bool operator==(const ScRoleCardSpec &) const = default;
};

enum class ScRoleGridMode { thirds, halves, single };

QString toString(ScRoleGridMode mode);

struct ScRolePlacement
{
    // The card's position in the grid's cards.
    int index = 0;
    // Columns of the 12, 1..12.
    int span = 12;
    // Inner columns of the card's rows, 1..3.
    int cols = 1;

    QString toString() const;
    bool operator==(const ScRolePlacement &) const = default;
};

using ScRoleRows = std::vector<std::vector<ScRolePlacement>>;

// The rows of placements for the cards' stat counts, in card order.
ScRoleRows scPackRoleCards(const std::vector<int> &statCounts, ScRoleGridMode mode);

class ScRoleGrid
{
public:
    ScRoleGrid() = delete;

    static constexpr double gap = 12.0;

    // By the width alone; the counts do not change the mode.
    static ScRoleGridMode modeFor(const std::vector<int> &statCounts, double width);
    // span of 12 equal columns with 11 gutters of 12 between them; never
    // below 0, which a narrow or non-finite width would otherwise give.
    static double cardWidth(int span, double width);
};

// One entry of a card's column: a row, and the heading of its block when it
// is the block's first row (a heading never stands apart from its row).
struct ScRoleCardItem
{
    QString heading;
    ScKvData row;

    bool operator==(const ScRoleCardItem &) const = default;
};

class ScRoleCard
{
public:
    ScRoleCard() = delete;

    static std::vector<ScRoleCardItem> items(const ScRoleCardSpec &spec);
    // How many items each of the card's columns holds, in order: one column
    // below two columns or two items, else runs of ceil(items / cols), the
    // columns past the last run empty.
    static std::vector<int> columnRuns(int itemCount, int cols);
};

class ScRoleTile
{
public:
    ScRoleTile() = delete;

    // The tile's own tip, else the stat's.
    static QString tip(const QString &tileTip, const ScKvData &stat);
    // The stat's caption; without one its label, unless that only repeats
    // the title.
    static QString caption(const QString &title, const ScKvData &stat);
};

} // namespace quorvalis
