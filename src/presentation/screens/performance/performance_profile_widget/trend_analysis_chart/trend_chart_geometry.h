#pragma once

// The trend chart's numbers and shapes, as pure functions of its points: the
// axis plan, the coached and uncoached stretches, the tooltip's texts, and
// the geometry the painted chart draws (spots, series, dots, grid, ticks,
// labels, frame). Everything is in the chart box's pixels, y downward.

#include <QColor>
#include <QLineF>
#include <QList>
#include <QPainterPath>
#include <QPointF>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

namespace quorvalis {

struct TrendMetricInfo
{
    QString label;
    // The point's key of its value.
    QString key;
    QString tooltipLabel;
    // The score's fixed step; none lets the axis find one.
    std::optional<double> step;
};

// In tab order: "Quorvalis Score", "GPM", "XPM".
const QList<TrendMetricInfo> &trendMetrics();
// -1 for a label that is none of them.
int trendMetricIndex(const QString &label);

// "Last 10 Games", "Last 20 Games", "Last 50 Games".
QStringList trendRangeLabels();
inline constexpr int kTrendDefaultWindow = 20;
// The label's digits read as one number; none when there are none or they
// do not fit.
std::optional<int> trendWindowNumber(const QString &label);
inline int trendWindowFor(const QString &label)
{
    return trendWindowNumber(label).value_or(kTrendDefaultWindow);
}
// Every label, tick and vertical grid line in a 50-game window, every
// second one from there.
inline int trendLabelStride(int window)
{
    return window < 50 ? 1 : 2;
}

// A number as a double; anything else, and a number that is not finite, 0.
double trendNumericValue(const QVariant &value);
// Every point's "match_id" as text, the empty ones left out.
QStringList trendMatchIds(const QVariantList &points);
// 10 for the score and for no values; else the largest value plus a tenth,
// rounded up to a hundred; 100 when that gives nothing above 0.
double trendDynamicMaxY(const QList<double> &values, bool scoreMetric);

struct TrendAxisPlan
{
    double maxY = 100;
    double step = 20;
    QList<double> ticks;
    bool operator==(const TrendAxisPlan &) const = default;
};
TrendAxisPlan trendYAxis(std::optional<double> step, double top);

struct TrendSegment
{
    bool coached = false;
    // Joins the last point of one run to the first of the next.
    bool connector = false;
    int start = 0;
    int end = 0;
    bool operator==(const TrendSegment &) const = default;
};
// Connectors first, then the runs, so that runs are drawn over them.
QList<TrendSegment> trendSegments(const QList<bool> &coached);

// What the post-game analysis says of one match.
struct TrendMatchStatus
{
    bool pendingOrFailed = false;
    std::optional<bool> won;
};
// "Failed", "Pending", "Win" or "Loss".
QString trendStatusText(bool scoreMissing, const std::optional<TrendMatchStatus> &status, const QString &result);
QColor trendStatusColor(const QString &statusText);
// The shortest decimal that reads back as the value, always with a
// fraction: 512 gives "512.0", 6.8 gives "6.8".
QString trendValueText(double value);

// One drawn point of the chart's window.
struct TrendChartPoint
{
    double value = 0;
    bool coached = false;
    // The match's analysis is pending or failed.
    bool ring = false;
    bool operator==(const TrendChartPoint &) const = default;
};

struct TrendChartInput
{
    // The window's points, oldest first (at most `window` of them).
    QList<TrendChartPoint> points;
    bool scoreMetric = true;
    int window = kTrendDefaultWindow;
    bool operator==(const TrendChartInput &) const = default;
    // The same spots: only rings differ.
    bool samePlot(const TrendChartInput &other) const;
};

// Where the dots start from while the chart moves to a new data set, and
// how far it has gone (0 at the start, 1 at the end).
struct TrendInterpolation
{
    QList<QPointF> from;
    qreal t = 1;
};

struct TrendSeries
{
    QList<QPointF> spots;
    QColor colour;
    qreal width = 3;
    bool dashed = false;
    QPainterPath path;
};

struct TrendDot
{
    int index = 0;
    QPointF centre;
    QColor fill;
    // Invalid: no glow.
    QColor glow;
    qreal radius = 4;
    bool ring = false;
};

struct TrendTickLabel
{
    QString text;
    // The label's centre along its axis.
    qreal position = 0;
    bool operator==(const TrendTickLabel &) const = default;
};

struct TrendChartGeometry
{
    TrendAxisPlan axis;
    int stride = 1;
    QList<QPointF> spots;
    QList<TrendSeries> series;
    QList<TrendDot> dots;
    // Dashed grid lines: y of the horizontal ones, x of the vertical ones.
    QList<qreal> gridY;
    QList<qreal> gridX;
    // Tick marks beside the box: y on the left axis, x under the box.
    QList<qreal> yTicks;
    QList<qreal> xTicks;
    QList<TrendTickLabel> yLabels;
    QList<TrendTickLabel> xLabels;
    // Times the label style's size: smaller as the labels crowd.
    qreal xFontFactor = 1;
    QList<QLineF> frame;
};

inline constexpr qreal kTrendCurveSmoothness = 0.05;

// Tick marks and labels of each axis, shared with the axis views beside the
// box (which have the box's height and the column's width).
QList<qreal> trendYTickOffsets(const TrendAxisPlan &axis, qreal height);
QList<TrendTickLabel> trendYLabels(const TrendAxisPlan &axis, qreal height);
QList<qreal> trendXTickOffsets(int count, int stride, qreal width);
QList<TrendTickLabel> trendXLabels(int count, int stride, qreal width);
qreal trendXFontFactor(int count, qreal width);
QList<QLineF> trendFrameDashes(QSizeF size);

TrendChartGeometry trendChartGeometry(
    const TrendChartInput &input, QSizeF size, const TrendInterpolation &interpolation = {});

} // namespace quorvalis
