/*
 * Parses the statistics once in setStats and derives the tiles, the KDA text and the icon address
 * from that result at each read. statsChanged is the one signal behind all the properties.
 */
#include "game_review_header_data.h"

#include "presentation/screens/game_analysis/graph/recent_matches_graph_data.h"

#include "core/utils/icon_helpers.h"

namespace quorvalis {

void GameReviewHeaderData::setStats(const QVariant &stats)
{
    // Unwrapping comes first because the parser takes only a map or hash; a wrapped script object
    // would count as no statistics.
    m_input = plainVariant(stats);
    m_stats = reviewHeaderStatsFrom(m_input);
    Q_EMIT statsChanged();
}

QVariantList GameReviewHeaderData::tiles() const
{
    QVariantList out;
    for (const ReviewHeaderTile &tile : reviewHeaderTiles(m_stats))
        out.append(QVariantMap {
            { QStringLiteral("title"), tile.title },
            { QStringLiteral("key"), tileKey(tile.title) },
            { QStringLiteral("value"), tile.value },
            { QStringLiteral("flexOneRow"), tile.flexOneRow },
            { QStringLiteral("flexTwoRows"), tile.flexTwoRows },
        });
    return out;
}

QString GameReviewHeaderData::kdaText() const
{
    // Taking the text from the tile keeps the KDA figure equal to it, including the missing-figure
    // mark without statistics.
    for (const ReviewHeaderTile &tile : reviewHeaderTiles(m_stats)) {
        if (tile.title == kReviewKdaTitle)
            return tile.value;
    }
    return {};
}

QString GameReviewHeaderData::heroIconUrl() const
{
    if (!m_stats)
        return {};
    const auto path = HeroIconHelper::getHeroIconPath(m_stats->mostPlayedHeroId);
    return path ? embeddedAssetUrl(*path) : QString();
}

} // namespace quorvalis
