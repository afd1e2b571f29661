/*
 * Turns a list of values into a small line chart, with the arithmetic kept apart from the drawing.
 * A chart's data sits behind a shared pointer to const inside a spec, which the painter holds. On
 * each paint the geometry is computed afresh from that data and the item's current size, so no
 * stored coordinates can go stale after a resize. The geometry step asks the scale function for
 * the value range and maps points, bands, reference line and dots through it. The max and min
 * labels bypass the scale and read the values themselves.
 */
#include "presentation/screens/performance_monitor/perf_sparkline.h"

#include "core/services/performance/perf_format.h"
#include "presentation/screens/performance_monitor/perf_kit.h"
#include "presentation/widgets/common/painted_property.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace quorvalis {

namespace {

QString formatted(const PerfSparkData &data, double value)
{
    switch (data.format) {
    case PerfSparkFormat::ms:
        return fmtMs(value);
    case PerfSparkFormat::mb:
        return fmtMb(value);
    // Leaves the switch for the return below, which also serves a value outside the enum, so no
    // path ends without a result.
    case PerfSparkFormat::oneDecimal:
        break;
    }
    return perfFixed(value, 1);
}

} // namespace

PerfSparkScale perfSparkScale(const QList<double> &values, std::optional<double> reference, bool floorAtZero)
{
    // The dereferences below need at least one value, since an empty list would yield end
    // iterators.
    if (values.isEmpty())
        return { 0, 1 };
    const auto [lo, hi] = std::minmax_element(values.begin(), values.end());
    PerfSparkScale scale { *lo, *hi };
    if (floorAtZero)
        scale.bottom = std::min(scale.bottom, 0.0);
    // Leaves headroom above the reference line: a reference of 16 lifts the top to at least 19.2,
    // so over a zero bottom the line sits at five sixths of the height.
    if (reference)
        scale.top = std::max(scale.top, 1.2 * *reference);
    // A flat series has no range of its own. Values that are all 5 get the scale 5 to 6, which
    // keeps the division in perfSparkGeometry away from zero and draws the line along the bottom.
    if (!(scale.top > scale.bottom))
        scale.top = scale.bottom + 1;
    return scale;
}

QString perfSparkMaxLabel(const PerfSparkData &data)
{
    if (data.values.isEmpty())
        return {};
    return QStringLiteral("max ") + formatted(data, *std::max_element(data.values.begin(), data.values.end()))
        + data.unit;
}

QString perfSparkMinLabel(const PerfSparkData &data)
{
    if (data.values.isEmpty())
        return {};
    return QStringLiteral("min ") + formatted(data, *std::min_element(data.values.begin(), data.values.end()))
        + data.unit;
}

PerfSparkGeometry perfSparkGeometry(const PerfSparkData &data, QSizeF size)
{
    PerfSparkGeometry g;
    const qsizetype n = data.values.size();
    const qreal w = size.width();
    const qreal h = size.height();
    // Must precede the step calculation, which divides by n - 1 and would divide by zero for a
    // single value.
    if (n < 2 || !(w > 0) || !(h > 0))
        return g;
    const PerfSparkScale scale = perfSparkScale(data.values, data.reference, data.floorAtZero);
    const qreal step = w / qreal(n - 1);
    const auto yOf = [&](double value) {
        // Painter coordinates grow downwards, hence h - t * h: on a scale of 0 to 20 and a height
        // of 40, the value 5 gives t = 0.25 and y = 30. The clamp matters for a reference below
        // the bottom of the scale, which is drawn on the lower edge instead of outside the item.
        const double t = std::clamp((value - scale.bottom) / (scale.top - scale.bottom), 0.0, 1.0);
        return h - t * h;
    };
    for (qsizetype i = 0; i < n; ++i)
        g.points.append(QPointF(qreal(i) * step, yOf(data.values.at(i))));
    if (data.highlights) {
        // Flags pair with points by index; if there are fewer flags than points, the remaining
        // points stay unshaded.
        const qsizetype bands = std::min(n, data.highlights->size());
        for (qsizetype i = 0; i < bands; ++i) {
            if (!data.highlights->at(i))
                continue;
            // A band reaches half a step to either side of its point, so neighbouring bands meet
            // without a gap. With width 120 and five points the step is 30: point 1 covers 15 to
            // 45, while point 0 is cut at the left edge to 0 to 15.
            const qreal left = std::max<qreal>(0, (qreal(i) - 0.5) * step);
            const qreal right = std::min<qreal>(w, (qreal(i) + 0.5) * step);
            g.bands.append(QRectF(QPointF(left, 0), QPointF(right, h)));
        }
    }
    if (data.reference)
        g.referenceY = yOf(*data.reference);
    if (data.warningAbove || data.criticalAbove) {
        for (qsizetype i = 0; i < n; ++i) {
            const double v = data.values.at(i);
            // Critical is tested first because a value above it usually exceeds the warning limit
            // too. Both comparisons are strict: with limits 16 and 33, 40 is critical, 33 a
            // warning and 16 gets no dot.
            if (data.criticalAbove && v > *data.criticalAbove)
                g.dots.append({ g.points.at(i), MonitorTone::critical });
            else if (data.warningAbove && v > *data.warningAbove)
                g.dots.append({ g.points.at(i), MonitorTone::warning });
        }
    }
    return g;
}

PerfSparkSpec PerfSparkSpec::of(PerfSparkData data)
{
    PerfSparkSpec spec;
    // Each call allocates new data, and specs compare by pointer, so two specs built from
    // identical values are still unequal.
    spec.data = std::make_shared<const PerfSparkData>(std::move(data));
    return spec;
}

QString PerfSparkSpec::header() const
{
    if (!data)
        return {};
    return data->referenceCaption ? data->title + QStringLiteral("  ·  ") + *data->referenceCaption : data->title;
}

PerfSparkPainter::PerfSparkPainter(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void PerfSparkPainter::setSpec(const PerfSparkSpec &spec)
{
    setPaintedProperty(this, m_spec, spec, &PerfSparkPainter::specChanged);
}

void PerfSparkPainter::paint(QPainter *painter)
{
    if (!m_spec.data)
        return;
    const PerfSparkData &data = *m_spec.data;
    const PerfSparkGeometry g = perfSparkGeometry(data, size());
    if (g.points.size() < 2)
        return;
    // Counts paints that draw a chart; the early returns above leave it unchanged.
    ++m_paintCount;
    painter->setRenderHint(QPainter::Antialiasing);
    QColor band = monitorToneColor(MonitorTone::accent);
    band.setAlphaF(0.18);
    // Painting order is stacking order: bands lie at the back, then the reference line, the series
    // and the dots.
    for (const QRectF &rect : g.bands)
        painter->fillRect(rect, band);
    if (g.referenceY) {
        painter->setPen(QPen(monitorToneColor(MonitorTone::muted), 1));
        painter->drawLine(QPointF(0, *g.referenceY), QPointF(width(), *g.referenceY));
    }
    QPainterPath line(g.points.first());
    for (qsizetype i = 1; i < g.points.size(); ++i)
        line.lineTo(g.points.at(i));
    QPen pen(monitorToneColor(data.tone), 2);
    pen.setJoinStyle(Qt::RoundJoin);
    painter->setPen(pen);
    // drawPath fills with the current brush as well as stroking, so a brush here would colour the
    // area enclosed by the series.
    painter->setBrush(Qt::NoBrush);
    painter->drawPath(line);
    painter->setPen(Qt::NoPen);
    for (const PerfSparkDot &dot : g.dots) {
        painter->setBrush(monitorToneColor(dot.tone));
        painter->drawEllipse(dot.centre, kPerfSparkDotRadius, kPerfSparkDotRadius);
    }
}

} // namespace quorvalis
