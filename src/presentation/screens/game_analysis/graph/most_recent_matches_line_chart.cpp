/*
 * Every change to the matches, the reserves or the item's size ends in relayout(), which
 * recomputes m_geometry from the points, the size, the reserves and the motion's state, then asks
 * for a repaint. relayout(true) also rebuilds the hover targets and announces them with the
 * labels; the motion's ticks pass false, as neither depends on how far the points have moved.
 * m_matches and m_points are read by the same index, so setMatches() replaces both before it lays
 * out. paint() takes its positions from m_geometry.
 */
#include "most_recent_matches_line_chart.h"

#include "recent_matches_graph_data.h"

#include "core/theme/app_colors.h"
#include "core/utils/icon_helpers.h"
#include "presentation/widgets/charts/chart_motion.h"
#include "presentation/widgets/motion/motion_environment.h"

#include <QLinearGradient>
#include <QPainter>

namespace quorvalis {

namespace {

QPen dashedPen(const QColor &colour)
{
    QPen pen(colour, 1);
    // The dash lengths count in pen widths, here 4 px drawn and 4 px open. Qt's default square cap
    // would add half a pixel to each dash end and turn that into 5 and 3.
    pen.setCapStyle(Qt::FlatCap);
    pen.setDashPattern({ 4, 4 });
    return pen;
}

// A picture without a path becomes an empty string, so the target's map still holds its key.
QString assetUrl(const std::optional<QString> &path)
{
    return path ? embeddedAssetUrl(*path) : QString();
}

QVariantList labelMaps(const QList<RecentGraphLabel> &labels)
{
    QVariantList out;
    for (const RecentGraphLabel &label : labels)
        out.append(QVariantMap { { QStringLiteral("text"), label.text }, { QStringLiteral("x"), label.centre.x() },
            { QStringLiteral("y"), label.centre.y() } });
    return out;
}

} // namespace

MostRecentMatchesLineChart::MostRecentMatchesLineChart(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
    setUpChartMotion(m_motion, kMotionMs, this, [this](qreal t) {
        m_t = t;
        relayout(false);
    });
}

void MostRecentMatchesLineChart::setMatches(const QVariant &matches)
{
    m_matchesInput = plainVariant(matches);
    QList<RecentMatch> rows = recentMatchesFrom(m_matchesInput);
    // The chart's range holds 20 positions; a longer list keeps its newest.
    if (rows.size() > kRecentGraphMaxX)
        rows = rows.last(kRecentGraphMaxX);
    // Compared after the cut to 20, so a change among the dropped rows does nothing. Equal rows
    // leave the targets and a running motion alone.
    if (rows == m_matches)
        return;
    const QList<RecentGraphPoint> points = recentGraphPoints(rows);
    // Only positions count here: a match that changes just its result or status is redrawn with
    // its new colour or ring, without a motion. The sizes are compared first because std::equal
    // reads m_points as far as the new list reaches.
    const bool samePlot = points.size() == m_points.size()
        && std::equal(points.begin(), points.end(), m_points.begin(),
            [](const RecentGraphPoint &a, const RecentGraphPoint &b) { return a.x == b.x && a.y == b.y; });
    m_matches = std::move(rows);
    m_points = points;
    if (!samePlot) {
        m_motion.stop();
        // The spots as last laid out, even halfway through a motion, so a second change goes on
        // from there instead of jumping back.
        m_from = m_geometry.spots;
        // Only points that were already drawn move; a new list of another
        // length, or a still motion setting, stands at once.
        if (m_from.size() != m_points.size() || !MotionEnvironment::instance().animate()) {
            m_t = 1;
        } else {
            // Set before the relayout below, which then still draws the points at m_from. When
            // both lists hold 20 matches, each index keeps its x and the points move only up or
            // down.
            m_t = 0;
            m_motion.start();
        }
    }
    relayout(true);
    Q_EMIT matchesChanged();
}

void MostRecentMatchesLineChart::setLeftReserve(qreal reserve)
{
    if (reserve == m_leftReserve)
        return;
    m_leftReserve = reserve;
    relayout(true);
    Q_EMIT reservesChanged();
}

void MostRecentMatchesLineChart::setBottomReserve(qreal reserve)
{
    if (reserve == m_bottomReserve)
        return;
    m_bottomReserve = reserve;
    relayout(true);
    Q_EMIT reservesChanged();
}

void MostRecentMatchesLineChart::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickPaintedItem::geometryChange(newGeometry, oldGeometry);
    // Positions are relative to the item, so moving it without a new size leaves them valid.
    if (newGeometry.size() != oldGeometry.size())
        relayout(true);
}

QVariantList MostRecentMatchesLineChart::yLabels() const
{
    return labelMaps(m_geometry.yLabels);
}

QVariantList MostRecentMatchesLineChart::xLabels() const
{
    return labelMaps(m_geometry.xLabels);
}

void MostRecentMatchesLineChart::relayout(bool targetsToo)
{
    m_geometry = recentGraphGeometry(m_points, size(), m_leftReserve, m_bottomReserve, m_from, m_t);
    if (targetsToo)
        rebuildTargets();
    update();
}

void MostRecentMatchesLineChart::rebuildTargets()
{
    // The targets stand where the points come to rest.
    const RecentGraphFrame frame = recentGraphFrame(size(), m_leftReserve, m_bottomReserve);
    m_targets.clear();
    // The index is also the one the geometry's dots carry, so a target can be matched to its dot.
    for (qsizetype i = 0; i < m_matches.size(); ++i) {
        const RecentMatch &m = m_matches[i];
        const QPointF at = recentGraphPosition(frame, m_points[i].x, m_points[i].y);
        const RecentMatchTooltip tip = recentMatchTooltip(m);
        QVariantMap target {
            { QStringLiteral("index"), int(i) },
            { QStringLiteral("x"), at.x() },
            { QStringLiteral("y"), at.y() },
            { QStringLiteral("matchId"), m.matchId },
            { QStringLiteral("won"), m.won },
            { QStringLiteral("heroName"), tip.heroName },
            { QStringLiteral("side"), tip.side },
            { QStringLiteral("facet"), tip.facet },
            { QStringLiteral("resultText"), tip.resultText },
            { QStringLiteral("dateText"), tip.dateText },
            { QStringLiteral("durationText"), tip.durationText },
            { QStringLiteral("kills"), tip.kills },
            { QStringLiteral("deaths"), tip.deaths },
            { QStringLiteral("assists"), tip.assists },
            { QStringLiteral("scoreText"), tip.scoreText },
            { QStringLiteral("heroIconUrl"), assetUrl(HeroIconHelper::getHeroIconPath(m.heroId)) },
            { QStringLiteral("roleIconUrl"), assetUrl(RoleIconHelper::getRoleIconPath(m.role)) },
            { QStringLiteral("facetIconUrl"),
                m.facet.isEmpty() ? QString() : assetUrl(FacetIconHelper::getFacetIconPath(m.facet)) },
        };
        m_targets.append(target);
    }
    // Sent even when there are no matches, because the labels are announced by this signal too and
    // they change with the size and the reserves.
    Q_EMIT layoutChanged();
}

void MostRecentMatchesLineChart::paint(QPainter *painter)
{
    // Atomic because Qt Quick may paint on its render thread while paintCount() is read from the
    // GUI thread.
    m_paintCount.fetch_add(1);
    const RecentGraphGeometry &g = m_geometry;
    painter->setRenderHint(QPainter::Antialiasing, true);

    painter->setBrush(Qt::NoBrush);
    painter->setPen(dashedPen(AppColors::hairline));
    for (const QLineF &line : g.grid)
        painter->drawLine(line);

    QPen solid(AppColors::textMuted, 1);
    solid.setCapStyle(Qt::FlatCap);
    painter->setPen(solid);
    for (const QLineF &tick : g.ticks)
        painter->drawLine(tick);
    QColor axis = AppColors::textMuted;
    axis.setAlphaF(0.6);
    painter->setPen(QPen(axis, 1));
    for (const QLineF &line : g.axes)
        painter->drawLine(line);

    if (!g.area.isEmpty()) {
        // The gradient spans the whole plot rather than the line's own height, so a given score
        // has the same tint whatever the other scores are.
        QLinearGradient fill(0, g.frame.top, 0, g.frame.bottom());
        QColor top = AppColors::accent;
        top.setAlphaF(0.22);
        fill.setColorAt(0, top);
        fill.setColorAt(1, AppColors::mostRecentGraphGradientEnd());
        painter->setPen(Qt::NoPen);
        painter->setBrush(fill);
        painter->drawPath(g.area);
    }
    if (g.spots.size() >= 2) {
        QPen line(AppColors::textMuted, 2);
        line.setJoinStyle(Qt::RoundJoin);
        line.setCapStyle(Qt::RoundCap);
        painter->setPen(line);
        painter->setBrush(Qt::NoBrush);
        painter->drawPath(g.line);
    }

    const auto drawDot = [&](const RecentGraphDot &dot) {
        painter->setPen(Qt::NoPen);
        painter->setBrush(dot.colour);
        painter->drawEllipse(dot.centre, kDotRadius, kDotRadius);
        if (dot.ring) {
            painter->setBrush(Qt::NoBrush);
            painter->setPen(QPen(Qt::white, 1.5));
            // The 1.5 px pen is centred on a radius of 6 and covers 5.25 to 6.75, which leaves a
            // 0.75 px gap around the 4.5 px dot and stays within the 8 px edge room.
            painter->drawEllipse(dot.centre, kDotRadius + 1.5, kDotRadius + 1.5);
        }
    };
    // Dots come after the axes, the fill and the line, so none of these covers them.
    for (const RecentGraphDot &dot : g.seriesDots)
        drawDot(dot);
    for (const RecentGraphDot &dot : g.overlayDots)
        drawDot(dot);
}

} // namespace quorvalis
