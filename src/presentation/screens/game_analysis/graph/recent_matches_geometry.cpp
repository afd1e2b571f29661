/*
 * Turns the history's rows into matches, the matches into points on the fixed ranges, and the
 * points into the pixel shapes, labels and texts the chart shows. matchFrom() reads fields by name
 * through a lookup that each source supplies, so a list model and a list of maps follow the same
 * rules. Grid, ticks and spots are all placed by recentGraphPosition() within the frame of
 * recentGraphFrame(), which keeps them aligned with each other and with callers that use the same
 * two functions. Nothing is kept between calls, so the geometry can be computed afresh for each
 * step of a motion.
 */
#include "recent_matches_geometry.h"

#include "row_fields.h"

#include "core/theme/app_colors.h"
#include "core/utils/date_formatter.h"
#include "core/utils/number_text.h"
#include "presentation/screens/performance/performance_profile_widget/trend_analysis_chart/trend_chart_geometry.h"
#include "presentation/widgets/charts/smooth_path.h"

#include <QAbstractItemModel>

#include <algorithm>
#include <cmath>
#include <functional>
#include <stdexcept>

namespace quorvalis {

namespace {

constexpr qreal kTickLength = 4;
constexpr qreal kLabelGap = 6;

RecentMatch matchFrom(const std::function<QVariant(const char *)> &field)
{
    RecentMatch m;
    m.matchId = rowText(field("matchId"));
    m.heroId = rowWholeNumber(field("heroId"));
    m.heroName = rowText(field("heroName"));
    m.role = rowText(field("role"));
    m.facet = rowText(field("facet"));
    m.isRadiant = rowFlag(field("isRadiant"));
    const QVariant result = field("result");
    // A text result decides alone: "Won" is a win, and other text, even empty, is not, whatever
    // isWon says. Only when the result is absent or of another type does isWon count.
    m.won = result.metaType().id() == QMetaType::QString ? result.toString().compare(u"won", Qt::CaseInsensitive) == 0
                                                         : rowFlag(field("isWon"));
    m.duration = rowText(field("duration"));
    m.kills = rowWholeNumber(field("kills"));
    m.deaths = rowWholeNumber(field("deaths"));
    m.assists = rowWholeNumber(field("assists"));
    m.score = rowReal(field("quorvalisScore"));
    m.startTime = rowWholeNumber(field("startTime"));
    m.status = rowText(field("status"));
    return m;
}

QList<RecentMatch> matchesOfModel(const QAbstractItemModel &model)
{
    QHash<QByteArray, int> roles;
    const QHash<int, QByteArray> names = model.roleNames();
    // The model maps role numbers to names; the lookup needs the reverse, built once for all rows.
    // A name the model lacks gives an invalid QVariant, as a missing key does in a map.
    for (auto it = names.begin(); it != names.end(); ++it)
        roles.insert(it.value(), it.key());
    QList<RecentMatch> out;
    const int rows = model.rowCount();
    out.reserve(rows);
    for (int row = 0; row < rows; ++row) {
        const QModelIndex index = model.index(row, 0);
        out.append(matchFrom([&](const char *name) {
            const auto role = roles.constFind(QByteArray(name));
            return role == roles.cend() ? QVariant() : model.data(index, *role);
        }));
    }
    return out;
}

QString dateText(qint64 startTime)
{
    try {
        return DateFormatter::formatUnixDate(startTime);
    } catch (const std::out_of_range &) {
        // A start time no calendar reaches: the row still shows.
        return kMissingFigure.toString();
    }
}

} // namespace

QList<RecentMatch> recentMatchesFrom(const QVariant &rows)
{
    // A pointer to an object that is not an item model, or a null one, ends here with no rows and
    // is not tried as a list.
    if (rows.metaType().flags() & QMetaType::PointerToQObject) {
        if (const auto *model = qobject_cast<const QAbstractItemModel *>(rows.value<QObject *>()))
            return matchesOfModel(*model);
        return {};
    }
    if (rows.metaType().id() != QMetaType::QVariantList)
        return {};
    QList<RecentMatch> out;
    const QVariantList list = rows.toList();
    out.reserve(list.size());
    for (const QVariant &row : list) {
        const QVariantMap map = rowMap(row);
        out.append(matchFrom([&](const char *name) { return map.value(QString::fromLatin1(name)); }));
    }
    return out;
}

QList<RecentMatch> chronologicalMatches(const QList<RecentMatch> &answerOrder)
{
    // Cut before reversing, since the newest stand first: of 25 matches, entries 0 to 19 stay and
    // entry 19 becomes the first. The minimum is needed because first() must not be asked for more
    // than the list holds.
    QList<RecentMatch> out = answerOrder.first(std::min<qsizetype>(answerOrder.size(), kRecentGraphMaxX));
    std::reverse(out.begin(), out.end());
    return out;
}

double recentGraphClampedScore(double score)
{
    // Tested first because comparisons with NaN are false, so the clamp would hand it back
    // unchanged. Infinite scores need no such test and land on 0 or 10.
    if (std::isnan(score))
        return 0;
    return std::clamp(score, 0.0, kRecentGraphMaxY);
}

bool recentGraphPendingOrFailed(const QString &status)
{
    return status.compare(u"pending", Qt::CaseInsensitive) == 0 || status.compare(u"failed", Qt::CaseInsensitive) == 0;
}

QList<RecentGraphPoint> recentGraphPoints(const QList<RecentMatch> &chronological)
{
    QList<RecentGraphPoint> out;
    out.reserve(chronological.size());
    for (qsizetype i = 0; i < chronological.size(); ++i) {
        const RecentMatch &m = chronological[i];
        // Positions count from the oldest match, so three matches stand at 1, 2 and 3 and the rest
        // of the plot stays empty. The list is not cut here: a 21st match would get x = 21, beyond
        // the right edge, so callers pass at most 20.
        out.append({ int(i) + 1, recentGraphClampedScore(m.score), m.won, recentGraphPendingOrFailed(m.status) });
    }
    return out;
}

RecentGraphFrame recentGraphFrame(QSizeF size, qreal leftReserve, qreal bottomReserve)
{
    const qreal w = std::max<qreal>(0, size.width());
    const qreal h = std::max<qreal>(0, size.height());
    // The left reserve is held within the item's width, so the plot never starts outside it. For
    // an item of 300 by 200 with reserves 40 and 30, the plot starts at (40, 8) and is 300 - 40 -
    // 8 = 252 wide and 200 - 8 - 30 = 162 high.
    const qreal left = std::clamp<qreal>(leftReserve, 0, w);
    const qreal top = std::min(kRecentGraphEdgeRoom, h);
    return { left, top, std::max<qreal>(0, w - left - kRecentGraphEdgeRoom),
        std::max<qreal>(0, h - top - std::max<qreal>(0, bottomReserve)) };
}

QPointF recentGraphPosition(const RecentGraphFrame &frame, double x, double y)
{
    // The height is subtracted because pixels run downward. In a plot at (40, 8) of 252 by 162, x
    // = 20 and y = 5 give 40 + 252 = 292 and 8 + 162 - 81 = 89.
    return { frame.left + (x - 1) / (kRecentGraphMaxX - 1) * frame.width,
        frame.top + frame.height - y / kRecentGraphMaxY * frame.height };
}

RecentGraphGeometry recentGraphGeometry(const QList<RecentGraphPoint> &points, QSizeF size, qreal leftReserve,
    qreal bottomReserve, const QList<QPointF> &from, qreal t)
{
    RecentGraphGeometry g;
    g.frame = recentGraphFrame(size, leftReserve, bottomReserve);
    const RecentGraphFrame &f = g.frame;
    const qreal right = f.right();
    const qreal bottom = f.bottom();
    g.axes = { QLineF(f.left, bottom, right, bottom), QLineF(f.left, f.top, f.left, bottom) };

    // The axes stand where y = 0 and x = 1 would be drawn; the framing
    // lines close the plot at the far ends.
    for (double y = kRecentGraphGridStep; y < kRecentGraphMaxY; y += kRecentGraphGridStep) {
        const qreal py = recentGraphPosition(f, 1, y).y();
        g.grid.append(QLineF(f.left, py, right, py));
    }
    for (int x = 2; x < kRecentGraphMaxX; ++x) {
        const qreal px = recentGraphPosition(f, x, 0).x();
        g.grid.append(QLineF(px, f.top, px, bottom));
    }
    g.grid.append(QLineF(right, f.top, right, bottom));
    g.grid.append(QLineF(f.left, f.top, right, f.top));

    // Steps of 2 are exact in a double, so the loop does reach 10 and gives six score labels, 0 to
    // 10.
    for (double y = 0; y <= kRecentGraphMaxY; y += kRecentGraphGridStep) {
        const qreal py = recentGraphPosition(f, 1, y).y();
        g.ticks.append(QLineF(f.left - kTickLength, py, f.left, py));
        // The anchor stands 4 + 6 = 10 px left of the axis, so a left reserve of 40 leaves 30 px
        // for the text.
        g.yLabels.append({ QString::number(int(y)), QPointF(f.left - kTickLength - kLabelGap, py) });
    }
    for (int x = 1; x <= kRecentGraphMaxX; ++x) {
        const qreal px = recentGraphPosition(f, x, 0).x();
        g.ticks.append(QLineF(px, bottom, px, bottom + kTickLength));
        g.xLabels.append({ QString::number(x), QPointF(px, bottom + kTickLength + kLabelGap) });
    }

    // At t = 1 the targets are taken as they are, so the points come to rest free of rounding from
    // the blend.
    const bool moving = from.size() == points.size() && t < 1;
    const qreal step = std::clamp<qreal>(t, 0, 1);
    for (qsizetype i = 0; i < points.size(); ++i) {
        const QPointF target = recentGraphPosition(f, points[i].x, points[i].y);
        // Both ends are in pixels: a spot going from 100 to 60 stands at 90 when t is 0.25.
        g.spots.append(moving ? from[i] + (target - from[i]) * step : target);
    }
    g.line = smoothPath(g.spots, kRecentGraphSmoothness, true);
    if (g.spots.size() >= 2) {
        // The fill starts as a copy of the line, so their upper edges match. It then drops from
        // the last spot to the axis, runs back below the first spot, and closing it leads up
        // again. With fewer than two spots it stays empty, which paint() checks.
        g.area = g.line;
        g.area.lineTo(g.spots.last().x(), bottom);
        g.area.lineTo(g.spots.first().x(), bottom);
        g.area.closeSubpath();
    }
    for (qsizetype i = 0; i < points.size(); ++i) {
        const RecentGraphPoint &p = points[i];
        // The list is chosen by the point's own values, not by its moving spot, so a dot does not
        // change lists during a motion. A score of 7 goes to the overlays at x = 1 and to the
        // series at x = 3; a score of 0 goes to the overlays at both.
        RecentGraphDot dot { int(i), g.spots[i], p.won ? AppColors::positive : AppColors::negative, p.ring };
        (recentGraphSeriesDraws(p.x, p.y) ? g.seriesDots : g.overlayDots).append(dot);
    }
    return g;
}

QString recentGraphTitle(const std::optional<qsizetype> &count)
{
    // The count stands between the two words, or nothing does.
    const QString shown = count && *count > 0 ? QString::number(*count) : QString();
    return QStringLiteral("Most Recent ") + shown + QStringLiteral(" Games");
}

QString recentGraphWinRateText(const std::optional<double> &winRate)
{
    // NaN and infinite rates count as absent, and the mark stands without a percent sign.
    if (!winRate || !std::isfinite(*winRate))
        return kMissingFigure.toString();
    return trendValueText(*winRate) + u'%';
}

QString recentGraphCountText(const std::optional<qint64> &count, QChar suffix)
{
    // Only an absent count gives the mark; zero is a real count and is shown with its suffix.
    if (!count)
        return kMissingFigure.toString();
    return QString::number(*count) + suffix;
}

RecentMatchTooltip recentMatchTooltip(const std::optional<RecentMatch> &match)
{
    RecentMatchTooltip t;
    t.side = match && match->isRadiant ? QStringLiteral("RADIANT") : QStringLiteral("DIRE");
    t.resultText = match && match->won ? QStringLiteral("WIN") : QStringLiteral("LOSS");
    // Without a match the side and result keep the texts chosen above, DIRE and LOSS, and the
    // other texts stay empty.
    if (!match)
        return t;
    t.heroName = match->heroName;
    t.facet = match->facet;
    t.dateText = dateText(match->startTime);
    t.durationText = DateFormatter::formatDurationString(match->duration);
    t.kills = QString::number(match->kills);
    t.deaths = QString::number(match->deaths);
    t.assists = QString::number(match->assists);
    // Made from the score as it came, not the clamped one: a 12 is drawn at the plot's top edge,
    // but its text comes from 12.
    t.scoreText = trendValueText(match->score);
    return t;
}

} // namespace quorvalis
