/*
 * Packs cards into rows of 12 columns and supplies the widths, item lists and texts needed to draw
 * them. modeFor turns the width into a mode, scPackRoleCards turns stat counts and that mode into
 * placements, and cardWidth turns a placement's span back into a length. Inside a card, items
 * flattens the blocks and columnRuns divides the resulting list by the placement's cols.
 * Everything is computed from the arguments alone.
 */
#include "presentation/widgets/pga_v3/sc_role_grid.h"

#include <algorithm>
#include <cmath>

namespace quorvalis {

int ScRoleCardSpec::statCount() const
{
    int count = 0;
    for (const ScRoleBlock &block : blocks)
        count += int(block.rows.size());
    return count;
}

bool ScRoleCardSpec::isSingleStat() const
{
    // A second block, even one without rows, keeps the spec a card.
    return statCount() == 1 && blocks.size() == 1 && blocks.front().title.isEmpty();
}

QString toString(ScRoleGridMode mode)
{
    switch (mode) {
    case ScRoleGridMode::thirds:
        return QStringLiteral("ScRoleGridMode.thirds");
    case ScRoleGridMode::halves:
        return QStringLiteral("ScRoleGridMode.halves");
    case ScRoleGridMode::single:
        break;
    }
    return QStringLiteral("ScRoleGridMode.single");
}

QString ScRolePlacement::toString() const
{
    return QStringLiteral("ScRolePlacement(%1, span %2, %3 col)").arg(index).arg(span).arg(cols);
}

namespace {

int spanFor(int statCount, ScRoleGridMode mode)
{
    switch (mode) {
    case ScRoleGridMode::single:
        return 12;
    case ScRoleGridMode::halves:
        return 6;
    case ScRoleGridMode::thirds:
        break;
    }
    return statCount < 5 ? 4 : 8;
}

int innerColumns(int span, int statCount, ScRoleGridMode mode)
{
    int cols = 1;
    if (mode == ScRoleGridMode::halves)
        cols = std::clamp(span / 6, 1, 2);
    else if (mode == ScRoleGridMode::thirds)
        cols = std::clamp(span / 4, 1, 3);
    // A card gets no more inner columns than it has stats: 2 stats alone in a thirds row end at
    // span 12, which would allow 3, but get 2.
    return std::min(cols, std::clamp(statCount, 1, 3));
}

// Widens a row to the full 12: in thirds a wide card takes what is left,
// otherwise the cards share it and the last takes the remainder.
void widen(std::vector<ScRolePlacement> &row, ScRoleGridMode mode)
{
    int sum = 0;
    for (const ScRolePlacement &p : row)
        sum += p.span;
    const int leftover = 12 - sum;
    if (leftover <= 0 || row.empty())
        return;
    if (mode == ScRoleGridMode::thirds) {
        // With the spans spanFor gives, a thirds row that has room left and a wide card holds just
        // that card, which grows from 8 to 12.
        const auto wide = std::find_if(row.rbegin(), row.rend(), [](const ScRolePlacement &p) { return p.span >= 8; });
        if (wide != row.rend()) {
            wide->span += leftover;
            return;
        }
    }
    const int n = int(row.size());
    // Two thirds cards of span 4 leave 4 columns, so each gains 2 and both end at 6.
    const int share = leftover / n;
    for (ScRolePlacement &p : row)
        p.span += share;
    row.back().span += leftover - n * share;
}

} // namespace

ScRoleRows scPackRoleCards(const std::vector<int> &statCounts, ScRoleGridMode mode)
{
    ScRoleRows rows;
    std::vector<ScRolePlacement> row;
    int sum = 0;
    for (int i = 0; i < int(statCounts.size()); ++i) {
        const int span = spanFor(statCounts[i], mode);
        // Cards are placed greedily and never reordered. Counts 2, 2, 6, 1 in thirds have spans 4,
        // 4, 8, 4: the third would make 16, so it opens a new row, which the fourth fills to 12.
        if (sum + span > 12 && !row.empty()) {
            rows.push_back(std::move(row));
            // A moved-from vector has no specified contents, so it is cleared before reuse.
            row.clear();
            sum = 0;
        }
        row.push_back(ScRolePlacement { i, span, 1 });
        sum += span;
    }
    if (!row.empty())
        rows.push_back(std::move(row));
    // The inner columns depend on the final span, so they are set only after widening.
    for (std::vector<ScRolePlacement> &r : rows) {
        widen(r, mode);
        for (ScRolePlacement &p : r)
            p.cols = innerColumns(p.span, statCounts[p.index], mode);
    }
    return rows;
}

ScRoleGridMode ScRoleGrid::modeFor(const std::vector<int> &, double width)
{
    if (width >= 1100.0)
        return ScRoleGridMode::thirds;
    if (width >= 640.0)
        return ScRoleGridMode::halves;
    return ScRoleGridMode::single;
}

double ScRoleGrid::cardWidth(int span, double width)
{
    // At width 1200 a column is (1200 - 132) / 12 = 89, so span 4 gives 356 + 36 = 392, and three
    // such cards with two gaps fill 1200 exactly.
    const double w = span * (width - 11.0 * gap) / 12.0 + (span - 1) * gap;
    return std::isfinite(w) ? std::max(0.0, w) : 0.0;
}

std::vector<ScRoleCardItem> ScRoleCard::items(const ScRoleCardSpec &spec)
{
    std::vector<ScRoleCardItem> out;
    for (const ScRoleBlock &block : spec.blocks) {
        // A block without rows yields no item, so its heading is dropped too.
        for (std::size_t i = 0; i < block.rows.size(); ++i)
            out.push_back(ScRoleCardItem { i == 0 ? block.title : QString(), block.rows[i] });
    }
    return out;
}

std::vector<int> ScRoleCard::columnRuns(int itemCount, int cols)
{
    itemCount = std::max(itemCount, 0);
    if (cols < 2 || itemCount < 2)
        return { itemCount };
    // Columns fill from the front rather than evenly: 4 items in 3 columns give 2, 2, 0, and the
    // list still has one entry per column.
    const int per = (itemCount + cols - 1) / cols;
    std::vector<int> runs;
    int left = itemCount;
    for (int j = 0; j < cols; ++j) {
        const int run = std::min(per, left);
        runs.push_back(run);
        left -= run;
    }
    return runs;
}

QString ScRoleTile::tip(const QString &tileTip, const ScKvData &stat)
{
    return tileTip.isEmpty() ? stat.tip : tileTip;
}

QString ScRoleTile::caption(const QString &title, const ScKvData &stat)
{
    const QString caption = scCaption(stat.scoreKey);
    if (!caption.isEmpty())
        return caption;
    if (stat.label.compare(title, Qt::CaseInsensitive) == 0)
        return QString();
    return stat.label;
}

} // namespace quorvalis
