#pragma once

// The review header's figures and layout as pure functions: the six tiles'
// titles, values and shares of their row, whether they fit in one row, the
// KDA figure's parts and the most played row's texts. Widths are in the
// header's logical pixels.

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

namespace quorvalis {

// The statistics the header shows, read from the answer's "stats" object.
struct ReviewHeaderStats
{
    qint64 totalGames = 0;
    qint64 gamesWithQuorvalis = 0;
    double winRate = 0;
    QString avgKda = QStringLiteral("0/0/0");
    qint64 avgGpm = 0;
    qint64 avgXpm = 0;
    QString mostPlayedRole;
    qint64 mostPlayedHeroId = 0;
    QString mostPlayedHeroName;
    bool operator==(const ReviewHeaderStats &) const = default;
};

// A map with the answer's keys (total_games, games_with_quorvalis,
// win_rate, avg_kda, avg_gpm, avg_xpm, most_played_role, most_played_hero
// with hero_id and hero_name); none for anything that is not a map.
std::optional<ReviewHeaderStats> reviewHeaderStatsFrom(const QVariant &stats);

struct ReviewHeaderTile
{
    QString title;
    QString value;
    int flexOneRow = 1;
    int flexTwoRows = 1;
    bool operator==(const ReviewHeaderTile &) const = default;
};
// Title of the KDA tile, the one drawn by the KDA figure.
inline constexpr QStringView kReviewKdaTitle = u"avg KDA";
QList<ReviewHeaderTile> reviewHeaderTiles(const std::optional<ReviewHeaderStats> &stats);
// "ga-header-tile-" and the title.
QString tileKey(const QString &title);

inline constexpr qreal kReviewHeaderGap = 24;
inline constexpr qreal kReviewScoreCardWidth = 320;

// The band's width: the header less the gap and the card when they stand
// beside it, all of it otherwise.
qreal reviewHeaderBandWidth(qreal headerWidth, bool wide, qreal gap);
// One row needs a desktop window and F x 579 + 192 + 5, with F the large
// number style's size over 24.
qreal reviewHeaderOneRowWidth(qreal largeNumberPixelSize);
bool reviewHeaderOneRow(bool isDesktop, qreal bandWidth, qreal largeNumberPixelSize);

// The KDA text split at every "/" and trimmed: three parts are drawn with
// muted slashes between them, anything else as it came (parts empty).
struct KdaFigure
{
    QStringList parts;
    QString whole;
    bool operator==(const KdaFigure &) const = default;
};
KdaFigure kdaFigure(const QString &text);

// The most played role and hero name with their first character upper
// case; the missing-figure mark without statistics.
QString reviewMostPlayedRole(const std::optional<ReviewHeaderStats> &stats);
QString reviewMostPlayedHero(const std::optional<ReviewHeaderStats> &stats);

} // namespace quorvalis
