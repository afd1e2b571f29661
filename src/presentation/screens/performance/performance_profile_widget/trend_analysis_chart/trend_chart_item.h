#pragma once

// The trend chart's painted box: dashed grid and frame, the coached and
// uncoached series, the dots with their glows and rings. A new data set
// moves the dots over 150 ms; every step of that motion is computed here on
// the GUI thread and reported to the controller, so the hover targets settle
// from the geometry, never from paint() (which may run on the render
// thread and only draws the last geometry).

#include "trend_analysis_chart_controller.h"
#include "trend_chart_geometry.h"

#include <QHash>
#include <QImage>
#include <QPointer>
#include <QQuickPaintedItem>
#include <QVariantAnimation>
#include <QtQml/qqmlregistration.h>

#include <atomic>

namespace quorvalis {

class TrendChartItem : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(quorvalis::TrendChartData chart READ chart WRITE setChart NOTIFY chartChanged)
    Q_PROPERTY(quorvalis::TrendAnalysisChartController *controller READ controller WRITE setController NOTIFY
            controllerChanged)
    // Room around the box for the dots and glows at its edges; the box is
    // the item less this margin on every side.
    Q_PROPERTY(qreal margin READ margin WRITE setMargin NOTIFY marginChanged)

public:
    static constexpr int kMotionMs = 150;

    explicit TrendChartItem(QQuickItem *parent = nullptr);

    TrendChartData chart() const { return m_chart; }
    void setChart(const TrendChartData &chart);
    TrendAnalysisChartController *controller() const { return m_controller; }
    void setController(TrendAnalysisChartController *controller);
    qreal margin() const { return m_margin; }
    void setMargin(qreal margin);

    // The geometry drawn at the next paint (tests, probes).
    const TrendChartGeometry &geometry() const { return m_geometry; }
    bool moving() const { return m_motion.state() == QAbstractAnimation::Running; }
    Q_INVOKABLE int paintCount() const { return m_paintCount.load(); }

    void paint(QPainter *painter) override;

Q_SIGNALS:
    void chartChanged();
    void controllerChanged();
    void marginChanged();

protected:
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;

private:
    struct Sprite
    {
        QImage image;
        QPointF origin;
    };

    void relayout();
    const Sprite &glowSprite(const QColor &glow, qreal radius);

    TrendChartData m_chart;
    QPointer<TrendAnalysisChartController> m_controller;
    qreal m_margin = 24;
    QVariantAnimation m_motion;
    QList<QPointF> m_from;
    qreal m_t = 1;
    TrendChartGeometry m_geometry;
    // Used only by paint().
    QHash<quint64, Sprite> m_sprites;
    std::atomic<int> m_paintCount { 0 };
};

} // namespace quorvalis
