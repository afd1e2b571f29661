#pragma once

// The recent matches graph's numbers and shapes as pure functions of the
// matches: their chronological order, the points on the fixed 1..20 by
// 0..10 ranges, which dots the series draws and which the overlays draw,
// the summary and tooltip texts, and the geometry the painted chart draws.
// Everything is in the chart item's pixels, y downward; the plot area is
// the item less a reserve on the left (score labels) and at the bottom
// (match numbers), and a little room above and to the right.

#include <QColor>
#include <QLineF>
#include <QList>
#include <QPainterPath>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QVariant>

#include <optional>

namespace quorvalis {

// One match as the graph reads it from the history's rows.
struct RecentMatch
{
    QString matchId;
    qint64 heroId = 0;
    QString heroName;
    QString role;
    QString facet;
    bool isRadiant = false;
    bool won = false;
    QString duration;
    qint64 kills = 0;
    qint64 deaths = 0;
    qint64 assists = 0;
    double score = 0;
    qint64 startTime = 0;
    QString status;
    bool operator==(const RecentMatch &) const = default;
};

inline constexpr int kRecentGraphMaxX = 20;
inline constexpr double kRecentGraphMaxY = 10;
inline constexpr double kRecentGraphGridStep = 2;
inline constexpr qreal kRecentGraphSmoothness = 0.25;

// The rows as given: a list model with the match list model's role names
// (matchId, heroId, heroName, role, facet, isRadiant, result or isWon,
// duration, kills, deaths, assists, quorvalisScore, startTime, status) or a
// list of maps with the same keys. Anything else gives no rows; a missing
// or mistyped field takes its empty value.
QList<RecentMatch> recentMatchesFrom(const QVariant &rows);

// The answer lists the newest first and the chart runs oldest to newest:
// the list reversed. Only the newest 20 fit the fixed range.
QList<RecentMatch> chronologicalMatches(const QList<RecentMatch> &answerOrder);

// Scores outside 0..10 sit on the nearest edge of the plot; a NaN at 0.
double recentGraphClampedScore(double score);
// "pending" or "failed" in any letter case (blanks around it count as not).
bool recentGraphPendingOrFailed(const QString &status);
// The series draws the dots above the bottom axis and right of the first
// position; the others are the overlays' (a curve end and zero scores
// would otherwise be hidden by the axes).
inline bool recentGraphSeriesDraws(int x, double y)
{
    return y > 0 && x > 1;
}

struct RecentGraphPoint
{
    // 1 for the oldest match.
    int x = 1;
    // The clamped score.
    double y = 0;
    bool won = false;
    bool ring = false;
    bool operator==(const RecentGraphPoint &) const = default;
};
QList<RecentGraphPoint> recentGraphPoints(const QList<RecentMatch> &chronological);

struct RecentGraphFrame
{
    // The plot's top left corner and size.
    qreal left = 0;
    qreal top = 0;
    qreal width = 0;
    qreal height = 0;
    qreal right() const { return left + width; }
    qreal bottom() const { return top + height; }
};
// Room above and right of the plot, so the dots at y = 10 and x = 20 are
// drawn whole inside the item.
inline constexpr qreal kRecentGraphEdgeRoom = 8;
// The plot of an item of `size` with the two reserves and the edge room;
// never negative.
RecentGraphFrame recentGraphFrame(QSizeF size, qreal leftReserve, qreal bottomReserve);
// px = left + (x - 1) / 19 * W, py = top + H - y / 10 * H.
QPointF recentGraphPosition(const RecentGraphFrame &frame, double x, double y);

struct RecentGraphDot
{
    int index = 0;
    QPointF centre;
    QColor colour;
    bool ring = false;
    bool operator==(const RecentGraphDot &) const = default;
};

struct RecentGraphLabel
{
    QString text;
    QPointF centre;
    bool operator==(const RecentGraphLabel &) const = default;
};

struct RecentGraphGeometry
{
    RecentGraphFrame frame;
    // Bottom, then left.
    QList<QLineF> axes;
    // Dashed: horizontal every 2 score units, vertical at every position,
    // then the two framing lines at x = 20 and y = 10.
    QList<QLineF> grid;
    QList<QLineF> ticks;
    QList<RecentGraphLabel> yLabels;
    QList<RecentGraphLabel> xLabels;
    QList<QPointF> spots;
    QPainterPath line;
    // The line closed along the bottom axis.
    QPainterPath area;
    QList<RecentGraphDot> seriesDots;
    QList<RecentGraphDot> overlayDots;
};

// `from`: the spots a data change moves from (same count, else ignored),
// `t` how far it has gone.
RecentGraphGeometry recentGraphGeometry(const QList<RecentGraphPoint> &points, QSizeF size, qreal leftReserve,
    qreal bottomReserve, const QList<QPointF> &from = {}, qreal t = 1);

// Summary texts. Absent inputs (the locked view's backdrop) show the
// missing-figure mark.
QString recentGraphTitle(const std::optional<qsizetype> &count);
QString recentGraphWinRateText(const std::optional<double> &winRate);
QString recentGraphCountText(const std::optional<qint64> &count, QChar suffix);

// What a point's tooltip shows.
struct RecentMatchTooltip
{
    QString heroName;
    QString side;
    QString facet;
    QString resultText;
    QString dateText;
    QString durationText;
    QString kills;
    QString deaths;
    QString assists;
    QString scoreText;
    bool operator==(const RecentMatchTooltip &) const = default;
};
RecentMatchTooltip recentMatchTooltip(const std::optional<RecentMatch> &match);

} // namespace quorvalis
