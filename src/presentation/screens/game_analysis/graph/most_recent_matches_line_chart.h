#pragma once

// The recent matches chart's painted box: axes, the dashed grid and its
// framing lines, ticks, the smoothed score line over its faint fill, and
// the dots, the series' and the overlays' alike (so they always line up).
// The labels and the hover targets are QML items placed from the
// positions published here. A new data set moves the points over 150 ms,
// linearly; the geometry is computed on the GUI thread and paint() only
// draws the last one.

#include "recent_matches_geometry.h"

#include <QQuickPaintedItem>
#include <QVariantAnimation>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <atomic>

namespace quorvalis {

class MostRecentMatchesLineChart : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    // Oldest first, in the rows' forms (a list of maps or a list model).
    Q_PROPERTY(QVariant matches READ matches WRITE setMatches NOTIFY matchesChanged)
    Q_PROPERTY(qreal leftReserve READ leftReserve WRITE setLeftReserve NOTIFY reservesChanged)
    Q_PROPERTY(qreal bottomReserve READ bottomReserve WRITE setBottomReserve NOTIFY reservesChanged)
    // One map per match: index, x and y (the point, at rest), matchId and
    // the tooltip's texts and pictures.
    Q_PROPERTY(QVariantList targets READ targets NOTIFY layoutChanged)
    // Maps of text, x and y: score labels by their right end's middle,
    // match numbers by their top's middle.
    Q_PROPERTY(QVariantList yLabels READ yLabels NOTIFY layoutChanged)
    Q_PROPERTY(QVariantList xLabels READ xLabels NOTIFY layoutChanged)

public:
    static constexpr int kMotionMs = 150;
    static constexpr qreal kDotRadius = 4.5;

    explicit MostRecentMatchesLineChart(QQuickItem *parent = nullptr);

    QVariant matches() const { return m_matchesInput; }
    void setMatches(const QVariant &matches);
    qreal leftReserve() const { return m_leftReserve; }
    void setLeftReserve(qreal reserve);
    qreal bottomReserve() const { return m_bottomReserve; }
    void setBottomReserve(qreal reserve);

    QVariantList targets() const { return m_targets; }
    QVariantList yLabels() const;
    QVariantList xLabels() const;

    // The geometry drawn at the next paint (tests, probes).
    const RecentGraphGeometry &geometry() const { return m_geometry; }
    const QList<RecentMatch> &shownMatches() const { return m_matches; }
    bool moving() const { return m_motion.state() == QAbstractAnimation::Running; }
    Q_INVOKABLE int paintCount() const { return m_paintCount.load(); }

    void paint(QPainter *painter) override;

Q_SIGNALS:
    void matchesChanged();
    void reservesChanged();
    void layoutChanged();

protected:
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;

private:
    void relayout(bool targetsToo);
    void rebuildTargets();

    QVariant m_matchesInput;
    QList<RecentMatch> m_matches;
    QList<RecentGraphPoint> m_points;
    qreal m_leftReserve = 40;
    qreal m_bottomReserve = 30;
    QVariantAnimation m_motion;
    QList<QPointF> m_from;
    qreal m_t = 1;
    RecentGraphGeometry m_geometry;
    QVariantList m_targets;
    std::atomic<int> m_paintCount { 0 };
};

} // namespace quorvalis
