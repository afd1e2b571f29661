/*
 * Computes the trend chart's figures without keeping state between calls: metric and range tables,
 * value parsing, axis, labels, tooltip texts, and the lines and dots to paint. trendChartGeometry
 * ties these together: it cuts the input to the window, fits the axis, places a spot for each
 * point, splits the spots into coloured series and adds grid, labels and frame. Vertical places
 * come from yFor and horizontal ones from spacingFor, so dots, ticks, grid lines and texts share
 * one scale.
 */
#include "trend_chart_geometry.h"

#include "core/utils/number_text.h"
#include "core/utils/string_extensions.h"
#include "presentation/widgets/charts/smooth_path.h"

#include <QLocale>
#include <QVariantMap>

#include <algorithm>
#include <cmath>

namespace quorvalis {

namespace {

constexpr QRgb kCoachedColour = 0xFF3D8BFF;
constexpr QRgb kUncoachedColour = 0xFF7088A8;
// The coached blue with an alpha of 0x8C, about 55 %.
constexpr QRgb kCoachedGlow = 0x8C3D8BFF;
constexpr qreal kFrameDash = 4;
constexpr qreal kFrameDashPeriod = 8;

// Slots reach from edge to edge, so 10 slots over a width of 450 lie 50 apart. Fewer than two have
// no gap, and 0 avoids dividing by zero.
qreal spacingFor(int count, qreal width)
{
    return count < 2 ? 0 : width / (count - 1);
}

// With a stride of 5, slots 0, 4 and 9 pass, which are numbered 1, 5 and 10. The stride must not
// be zero.
bool labelled(int i, int stride)
{
    return i == 0 || (i + 1) % stride == 0;
}

// The y axis points down: 7.5 on an axis to 10 in a height of 200 lies at 50. maxY must be above
// zero, both for the clamp and for the division.
qreal yFor(double value, double maxY, qreal height)
{
    // Values below the axis or beyond its top stay on the box's edges.
    const double clamped = std::clamp(std::isfinite(value) ? value : 0.0, 0.0, maxY);
    return height - clamped / maxY * height;
}

} // namespace

// The order is part of the contract: the controller picks a row's figure by index, starts on the
// first entry and treats index 0 as the score. A metric without a step gets one from the axis top.
const QList<TrendMetricInfo> &trendMetrics()
{
    static const QList<TrendMetricInfo> metrics {
        { capitalizeWords(QStringLiteral("Quorvalis score")), QStringLiteral("quorvalis_score"),
            QStringLiteral("score"), 2.0 },
        { QStringLiteral("gpm").toUpper(), QStringLiteral("gpm"), QStringLiteral("GPM"), std::nullopt },
        { QStringLiteral("xpm").toUpper(), QStringLiteral("xpm"), QStringLiteral("XPM"), std::nullopt },
    };
    return metrics;
}

int trendMetricIndex(const QString &label)
{
    const QList<TrendMetricInfo> &metrics = trendMetrics();
    for (qsizetype i = 0; i < metrics.size(); ++i) {
        if (metrics[i].label == label)
            return int(i);
    }
    return -1;
}

// The controller starts on the second entry, and trendWindowNumber reads the match count out of
// the text, so wording and order both matter.
QStringList trendRangeLabels()
{
    return { QStringLiteral("Last 10 Games"), QStringLiteral("Last 20 Games"), QStringLiteral("Last 50 Games") };
}

// Joins all ASCII digits of the label, wherever they stand, so "Last 20 Games" gives 20. No
// digits, or a number too large for int, gives none.
std::optional<int> trendWindowNumber(const QString &label)
{
    QString digits;
    for (const QChar c : label) {
        if (c >= u'0' && c <= u'9')
            digits.append(c);
    }
    bool ok = false;
    const int number = digits.toInt(&ok);
    return ok ? std::optional<int>(number) : std::nullopt;
}

// Only true number types count. A text such as "12" would convert too, but falls to the default
// and gives 0, as do booleans and missing values.
double trendNumericValue(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort: {
        const double number = value.toDouble();
        return std::isfinite(number) ? number : 0.0;
    }
    default:
        return 0.0;
    }
}

// Keeps order and duplicates. Points without an id are skipped, so an index in this list need not
// match the point's.
QStringList trendMatchIds(const QVariantList &points)
{
    QStringList ids;
    for (const QVariant &point : points) {
        const QString id = point.toMap().value(QStringLiteral("match_id")).toString();
        if (!id.isEmpty())
            ids.append(id);
    }
    return ids;
}

double trendDynamicMaxY(const QList<double> &values, bool scoreMetric)
{
    if (values.isEmpty() || scoreMetric)
        return 10;
    double largest = -std::numeric_limits<double>::infinity();
    for (const double value : values) {
        if (std::isfinite(value))
            largest = std::max(largest, value);
    }
    if (largest > 0) {
        // Leaves a tenth of headroom and rounds up to a full hundred: 612 becomes 673.2 and then
        // 700. A product that overflows is not finite and falls through to 100.
        const double top = std::ceil(largest * 1.1 / 100) * 100;
        if (std::isfinite(top) && top > 0)
            return top;
    }
    return 100;
}

// A top of 700 without a step gives steps of 140 and six ticks from 0 to 700. When the step does
// not divide the top, the last tick stays below it.
TrendAxisPlan trendYAxis(std::optional<double> step, double top)
{
    TrendAxisPlan plan;
    plan.maxY = std::isfinite(top) && top > 0 ? top : 100;
    const double fifth = plan.maxY / 5;
    plan.step = step.value_or(std::ceil(fifth));
    // A step that would make more than 50 intervals is replaced by a fifth of the top: for a top
    // of 200, a step of 2 becomes 40.
    if (!std::isfinite(plan.step) || plan.step <= 0 || plan.maxY / plan.step > 50)
        plan.step = fifth;
    // The small addend keeps a quotient that rounding left just under a whole number from losing
    // its last tick; the 1 counts the tick at zero.
    const auto count = truncateSaturated(plan.maxY / plan.step + 0.000000001) + 1;
    for (qint64 i = 0; i < count; ++i)
        plan.ticks.append(double(i) * plan.step);
    return plan;
}

// Splits the points into runs of equal flag and joins neighbouring runs by two-point segments. Two
// uncoached points followed by three coached ones give the joint 1 to 2, then the runs 0 to 1 and
// 2 to 4. A joint takes the flag of the run it leads to. Both ends are inclusive, and no points
// give no segments.
QList<TrendSegment> trendSegments(const QList<bool> &coached)
{
    QList<TrendSegment> runs;
    const int n = int(coached.size());
    int start = 0;
    for (int i = 1; i <= n; ++i) {
        // The test for the end comes first, so coached[n] is not read.
        if (i == n || coached[i] != coached[start]) {
            runs.append({ coached[start], false, start, i - 1 });
            start = i;
        }
    }
    QList<TrendSegment> segments;
    for (qsizetype i = 1; i < runs.size(); ++i)
        segments.append({ runs[i].coached, true, runs[i - 1].end, runs[i].start });
    segments.append(runs);
    return segments;
}

// The order decides: a missing score wins over a pending status, and a status that knows the
// outcome wins over the profile's result text. Whatever is not a win, an empty result included,
// reads "Loss".
QString trendStatusText(bool scoreMissing, const std::optional<TrendMatchStatus> &status, const QString &result)
{
    if (scoreMissing)
        return QStringLiteral("Failed");
    if (status && status->pendingOrFailed)
        return QStringLiteral("Pending");
    const bool won = status && status->won ? *status->won : result.toLower() == u"won";
    return won ? QStringLiteral("Win") : QStringLiteral("Loss");
}

QColor trendStatusColor(const QString &statusText)
{
    const QString status = statusText.toLower();
    if (status == u"win")
        return QColor::fromRgba(0xFF44D37A);
    if (status == u"loss")
        return QColor::fromRgba(0xFFFF4D4D);
    return Qt::white;
}

// Uses the fewest digits that read back as the same number, and marks whole ones as decimals: 7
// becomes "7.0", 7.25 stays. Exponent forms and non-finite values get no suffix.
QString trendValueText(double value)
{
    QString text = QString::number(value, 'g', QLocale::FloatingPointShortest);
    if (std::isfinite(value) && !text.contains(u'.') && !text.contains(u'e'))
        text.append(QStringLiteral(".0"));
    return text;
}

// Rings are left out on purpose of the comparison: they change how a dot looks, not where it lies
// or how the line runs.
bool TrendChartInput::samePlot(const TrendChartInput &other) const
{
    if (scoreMetric != other.scoreMetric || window != other.window || points.size() != other.points.size())
        return false;
    for (qsizetype i = 0; i < points.size(); ++i) {
        if (points[i].value != other.points[i].value || points[i].coached != other.points[i].coached)
            return false;
    }
    return true;
}

namespace {

QList<qreal> positionsOf(const QList<TrendTickLabel> &labels)
{
    QList<qreal> positions;
    for (const TrendTickLabel &label : labels)
        positions.append(label.position);
    return positions;
}

} // namespace

// The text drops a tick's decimals while its position keeps them. An axis without a positive top
// gives no labels, which also keeps yFor within its precondition.
QList<TrendTickLabel> trendYLabels(const TrendAxisPlan &axis, qreal height)
{
    QList<TrendTickLabel> labels;
    if (!(axis.maxY > 0))
        return labels;
    for (const double tick : axis.ticks)
        labels.append({ QString::number(truncateSaturated(tick)), yFor(tick, axis.maxY, height) });
    return labels;
}

QList<qreal> trendYTickOffsets(const TrendAxisPlan &axis, qreal height)
{
    return positionsOf(trendYLabels(axis, height));
}

// For 10 slots, a stride of 5 and a width of 450, the labels are 1 at 0, 5 at 200 and 10 at 450.
QList<TrendTickLabel> trendXLabels(int count, int stride, qreal width)
{
    QList<TrendTickLabel> labels;
    const qreal spacing = spacingFor(count, width);
    for (int i = 0; i < count; ++i) {
        if (labelled(i, stride))
            labels.append({ QString::number(i + 1), i * spacing });
    }
    return labels;
}

QList<qreal> trendXTickOffsets(int count, int stride, qreal width)
{
    return positionsOf(trendXLabels(count, stride, width));
}

// 20 slots over a width of 380 lie 20 apart and get 0.85. A single slot has a spacing of 0 and so
// gets the smallest factor.
qreal trendXFontFactor(int count, qreal width)
{
    const qreal spacing = spacingFor(count, width);
    return spacing < 16 ? 0.7 : spacing >= 24 ? 1.0 : 0.85;
}

QList<QLineF> trendFrameDashes(QSizeF size)
{
    QList<QLineF> dashes;
    const qreal w = size.width();
    const qreal h = size.height();
    if (!(w > 0) || !(h > 0))
        return dashes;
    // Lines 1 px wide lie half a pixel inside the edges so none falls outside.
    const qreal left = 0.5, top = 0.5, right = w - 0.5, bottom = h - 0.5;
    for (qreal s = 0; s < w; s += kFrameDashPeriod) {
        // The last dash is cut at the edge: a width of 10 gives 0 to 4 and 8 to 10.
        const qreal e = std::min(s + kFrameDash, w);
        dashes.append(QLineF(s, top, e, top));
        dashes.append(QLineF(s, bottom, e, bottom));
    }
    for (qreal s = 0; s < h; s += kFrameDashPeriod) {
        const qreal e = std::min(s + kFrameDash, h);
        dashes.append(QLineF(left, s, left, e));
        dashes.append(QLineF(right, s, right, e));
    }
    return dashes;
}

// Slots are laid out for the whole window, not for the points at hand: 12 points in a window of 20
// fill the first 12 slots and leave the right side empty. When there are more points than slots,
// the latest are kept.
TrendChartGeometry trendChartGeometry(
    const TrendChartInput &input, QSizeF size, const TrendInterpolation &interpolation)
{
    TrendChartGeometry geometry;
    const int window = std::max(0, input.window);
    const qreal w = std::max<qreal>(0, size.width());
    const qreal h = std::max<qreal>(0, size.height());
    const QList<TrendChartPoint> points = input.points.mid(std::max<qsizetype>(0, input.points.size() - window));

    QList<double> values;
    values.reserve(points.size());
    for (const TrendChartPoint &point : points)
        values.append(std::isfinite(point.value) ? point.value : 0.0);
    geometry.axis = trendYAxis(
        input.scoreMetric ? std::optional<double>(2.0) : std::nullopt, trendDynamicMaxY(values, input.scoreMetric));
    geometry.stride = trendLabelStride(window);

    const qreal spacing = spacingFor(window, w);
    const qreal t = std::clamp<qreal>(interpolation.t, 0, 1);
    for (qsizetype i = 0; i < points.size(); ++i) {
        const QPointF target(i * spacing, yFor(values[i], geometry.axis.maxY, h));
        // Moves each spot from its old place to its target: from 10 to 30 at t = 0.25 is 15.
        // Points without an old place start at their target. The axis is not interpolated and is
        // already the new one.
        const QPointF spot
            = i < interpolation.from.size() ? interpolation.from[i] + (target - interpolation.from[i]) * t : target;
        geometry.spots.append(spot);
    }

    const bool thin = window >= 50;
    const qreal lineWidth = thin ? 2 : 3;
    const qreal radius = thin ? 3 : 4;
    QList<bool> coached;
    for (const TrendChartPoint &point : points)
        coached.append(point.coached);
    // Each segment becomes a series of its own because colour and dashing hold for a whole path.
    // The + 1 is there because a segment's end is inclusive.
    for (const TrendSegment &segment : trendSegments(coached)) {
        TrendSeries series;
        series.spots = geometry.spots.mid(segment.start, segment.end - segment.start + 1);
        series.colour = QColor::fromRgba(segment.coached ? kCoachedColour : kUncoachedColour);
        series.width = lineWidth;
        series.dashed = !segment.coached;
        series.path = smoothPath(series.spots, kTrendCurveSmoothness);
        geometry.series.append(series);
    }
    for (qsizetype i = 0; i < points.size(); ++i) {
        TrendDot dot;
        dot.index = int(i);
        dot.centre = geometry.spots[i];
        dot.fill = QColor::fromRgba(points[i].coached ? kCoachedColour : kUncoachedColour);
        dot.glow = points[i].coached ? QColor::fromRgba(kCoachedGlow) : QColor();
        dot.radius = radius;
        dot.ring = points[i].ring;
        geometry.dots.append(dot);
    }

    geometry.gridY = trendYTickOffsets(geometry.axis, h);
    // Unlike the labels, the grid gets no line at slot 0 unless the stride is 1; a stride of 5 in
    // a window of 10 gives lines at slots 4 and 9.
    for (int x = 0; x < window; ++x) {
        if ((x + 1) % geometry.stride == 0)
            geometry.gridX.append(x * spacing);
    }
    geometry.yTicks = geometry.gridY;
    geometry.yLabels = trendYLabels(geometry.axis, h);
    geometry.xTicks = trendXTickOffsets(window, geometry.stride, w);
    geometry.xLabels = trendXLabels(window, geometry.stride, w);
    geometry.xFontFactor = trendXFontFactor(window, w);
    geometry.frame = trendFrameDashes(QSizeF(w, h));
    return geometry;
}

} // namespace quorvalis
