/*
 * Turns the statistics map into typed figures, then into tile texts, and decides how much room the
 * tiles need. Absent statistics travel as an empty optional, which the text functions show as the
 * missing-figure mark, whereas a field missing from a given map falls back to its own default. The
 * layout functions depend only on their arguments and the card width constant.
 */
#include "review_header_rules.h"

#include "presentation/screens/game_analysis/graph/row_fields.h"

#include "core/utils/number_text.h"
#include "core/utils/string_extensions.h"
#include "presentation/screens/performance/performance_profile_widget/trend_analysis_chart/trend_chart_geometry.h"

#include <algorithm>
#include <cmath>

namespace quorvalis {

std::optional<ReviewHeaderStats> reviewHeaderStatsFrom(const QVariant &stats)
{
    const int type = stats.metaType().id();
    if (type != QMetaType::QVariantMap && type != QMetaType::QVariantHash)
        return std::nullopt;
    const QVariantMap map = rowMap(stats);
    ReviewHeaderStats s;
    s.totalGames = rowWholeNumber(map.value(QStringLiteral("total_games")));
    s.gamesWithQuorvalis = rowWholeNumber(map.value(QStringLiteral("games_with_quorvalis")));
    s.winRate = rowReal(map.value(QStringLiteral("win_rate")));
    // Absent or null: the data layer's "0/0/0".
    const QVariant kda = map.value(QStringLiteral("avg_kda"));
    // The default is kept only for an absent or null value. A list or map here gives an empty text
    // instead, since rowText has no text for it.
    if (kda.isValid() && !kda.isNull())
        s.avgKda = rowText(kda);
    s.avgGpm = rowWholeNumber(map.value(QStringLiteral("avg_gpm")));
    s.avgXpm = rowWholeNumber(map.value(QStringLiteral("avg_xpm")));
    s.mostPlayedRole = rowText(map.value(QStringLiteral("most_played_role")));
    // Without a hero map this is empty, so the id becomes 0 and the name stays empty.
    const QVariantMap hero = rowMap(map.value(QStringLiteral("most_played_hero")));
    s.mostPlayedHeroId = rowWholeNumber(hero.value(QStringLiteral("hero_id")));
    s.mostPlayedHeroName = rowText(hero.value(QStringLiteral("hero_name")));
    return s;
}

QList<ReviewHeaderTile> reviewHeaderTiles(const std::optional<ReviewHeaderStats> &stats)
{
    // Every tile value passes through here, so the accessors can dereference the statistics
    // without a check of their own.
    const auto shown = [&](auto value) { return stats ? value(*stats) : kMissingFigure.toString(); };
    const auto whole = [&](qint64 ReviewHeaderStats::*field) {
        return shown([field](const ReviewHeaderStats &s) { return QString::number(s.*field); });
    };
    // The last two numbers are flexOneRow and flexTwoRows. The first add up to 78 over all six
    // tiles; the second add up to 48 for the first three tiles and again for the last three, so a
    // changed share shifts its whole row.
    return {
        { QStringLiteral("total games"), whole(&ReviewHeaderStats::totalGames), 12, 21 },
        { QStringLiteral("games w/ quorvalis"), whole(&ReviewHeaderStats::gamesWithQuorvalis), 17, 17 },
        { QStringLiteral("win rate"),
            shown([](const ReviewHeaderStats &s) {
                // A text such as "nan" can reach winRate as a non-finite number, which gets the
                // mark instead of a percentage.
                return std::isfinite(s.winRate) ? trendValueText(s.winRate) + u'%' : kMissingFigure.toString();
            }),
            10, 10 },
        { kReviewKdaTitle.toString(), shown([](const ReviewHeaderStats &s) { return s.avgKda; }), 21, 21 },
        { QStringLiteral("avg GPM"), whole(&ReviewHeaderStats::avgGpm), 9, 17 },
        { QStringLiteral("avg XPM"), whole(&ReviewHeaderStats::avgXpm), 9, 10 },
    };
}

QString tileKey(const QString &title)
{
    return QStringLiteral("ga-header-tile-") + title;
}

qreal reviewHeaderBandWidth(qreal headerWidth, bool wide, qreal gap)
{
    // A wide header of 1000 with a gap of 24 leaves 1000 - 24 - 320 = 656. One of 300 would give
    // -44, which is raised to 0.
    return std::max<qreal>(0, wide ? headerWidth - gap - kReviewScoreCardWidth : headerWidth);
}

qreal reviewHeaderOneRowWidth(qreal largeNumberPixelSize)
{
    // Only the 579 part scales with the font: size 24 needs 776, size 48 needs 1158 + 197 = 1355.
    return largeNumberPixelSize / 24 * 579 + 192 + 5;
}

bool reviewHeaderOneRow(bool isDesktop, qreal bandWidth, qreal largeNumberPixelSize)
{
    return isDesktop && bandWidth >= reviewHeaderOneRowWidth(largeNumberPixelSize);
}

KdaFigure kdaFigure(const QString &text)
{
    QStringList parts = text.split(u'/');
    // split keeps empty parts, so "//" still counts as three, while "1/2" is left whole.
    if (parts.size() != 3)
        return { {}, text };
    for (QString &part : parts)
        part = part.trimmed();
    return { parts, text };
}

QString reviewMostPlayedRole(const std::optional<ReviewHeaderStats> &stats)
{
    return stats ? capitalize(stats->mostPlayedRole) : kMissingFigure.toString();
}

QString reviewMostPlayedHero(const std::optional<ReviewHeaderStats> &stats)
{
    return stats ? capitalize(stats->mostPlayedHeroName) : kMissingFigure.toString();
}

} // namespace quorvalis
