#pragma once

// The sparkline's painted chart and the legend's swatch. The chart takes a
// card's series as one shared value, equal only to itself, so it repaints
// when it gets other series or another hovered sample and at no other time.

#include "presentation/widgets/pga_v3/benchmark/pga_v3_sparkline.h"

#include <QColor>
#include <QMetaType>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

#include <atomic>
#include <memory>

namespace quorvalis {

// One card's series as QML holds them, with the hover readings of the card.
struct PgaV3SparklineData
{
    Q_GADGET
    QML_VALUE_TYPE(pgaV3SparklineData)
    Q_PROPERTY(int count READ count CONSTANT)

public:
    std::shared_ptr<const PgaV3SparklineSeries> series;

    int count() const { return series ? int(series->series.size()) : 0; }
    Q_INVOKABLE int indexAt(qreal x, qreal width) const { return PgaV3Sparkline::hoverIndex(x, width, count()); }
    Q_INVOKABLE QString timeAt(int index, const QString &durationLabel) const
    {
        return PgaV3Sparkline::_timeForIndex(index, count(), durationLabel);
    }
    Q_INVOKABLE QString playerTextAt(int index) const;
    // Empty where the benchmark has no value.
    Q_INVOKABLE QString benchTextAt(int index) const;
    Q_INVOKABLE qreal tooltipLeft(qreal x, qreal chartWidth) const
    {
        return PgaV3Sparkline::tooltipLeft(x, chartWidth);
    }

    bool operator==(const PgaV3SparklineData &other) const { return series == other.series; }
};

// Paints its picture at the pixels it covers on screen, so the interface
// zoom (a scale above it) does not stretch a smaller picture.
class PgaV3OnScreenPainted : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ANONYMOUS

public:
    explicit PgaV3OnScreenPainted(QQuickItem *parent = nullptr);

    // Item pixels times the item's scale to the window, at least 1 x 1.
    static QSize onScreenSize(QSizeF size, qreal sceneScale);

protected:
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;
    void itemChange(ItemChange change, const ItemChangeData &value) override;
    void followScreen();
};

class PgaV3SparklineChart : public quorvalis::PgaV3OnScreenPainted
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(quorvalis::PgaV3SparklineData series READ series WRITE setSeries NOTIFY seriesChanged)
    // -1 when nothing is hovered.
    Q_PROPERTY(int hoverIndex READ hoverIndex WRITE setHoverIndex NOTIFY hoverIndexChanged)

public:
    explicit PgaV3SparklineChart(QQuickItem *parent = nullptr);

    PgaV3SparklineData series() const { return m_series; }
    void setSeries(const PgaV3SparklineData &series);
    int hoverIndex() const { return m_hoverIndex; }
    void setHoverIndex(int index);
    // How many times the chart painted, for the frame figures (painting
    // may happen on the render thread).
    Q_INVOKABLE int paintCount() const { return m_paintCount.load(); }

    void paint(QPainter *painter) override;

Q_SIGNALS:
    void seriesChanged();
    void hoverIndexChanged();

private:
    PgaV3SparklineData m_series;
    int m_hoverIndex = -1;
    std::atomic<int> m_paintCount { 0 };
};

// The legend's 14 x 2 mark: a solid bar, or the benchmark's dashes.
class PgaV3LegendSwatch : public quorvalis::PgaV3OnScreenPainted
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY swatchChanged)
    Q_PROPERTY(bool dashed READ dashed WRITE setDashed NOTIFY swatchChanged)

public:
    explicit PgaV3LegendSwatch(QQuickItem *parent = nullptr);

    QColor color() const { return m_color; }
    void setColor(const QColor &color);
    bool dashed() const { return m_dashed; }
    void setDashed(bool dashed);

    void paint(QPainter *painter) override;

Q_SIGNALS:
    void swatchChanged();

private:
    QColor m_color;
    bool m_dashed = false;
};

} // namespace quorvalis
