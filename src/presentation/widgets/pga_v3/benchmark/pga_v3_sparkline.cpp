/*
 * Works out what a sparkline shows from a player series and a benchmark series that may have gaps.
 * geometry finds one maximum for both, maps samples to chart points through point, thins long
 * lines with _columnEnvelope, and builds the line, its fill and the hover marks. summary,
 * hoverIndex and tooltipLeft stand apart from that path and serve the texts and the pointer. No
 * state is kept between calls, so a result depends on the arguments alone.
 */
#include "presentation/widgets/pga_v3/benchmark/pga_v3_sparkline.h"

#include <algorithm>
#include <cmath>

namespace quorvalis {

namespace {

double finite(double v)
{
    return std::isfinite(v) ? v : 0.0;
}

// The upper bound is raised to 0 first, because std::clamp needs its bounds in order and a
// negative size would break that.
qreal clampTo(qreal v, qreal hi)
{
    if (!std::isfinite(v))
        return 0;
    return std::clamp<qreal>(v, 0, std::max<qreal>(hi, 0));
}

} // namespace

PgaV3SparklineSummary PgaV3Sparkline::summary(const PgaV3SparklineSeries &data)
{
    PgaV3SparklineSummary s;
    if (!data.series.empty())
        s.last = finite(data.series.back());
    // Searches from the end, so trailing gaps are passed over. A value that is present but not
    // finite still ends the search and counts as 0.
    for (auto it = data.benchmark.rbegin(); it != data.benchmark.rend(); ++it) {
        if (*it) {
            s.ref = finite(**it);
            break;
        }
    }
    // With 110 against 100 the delta is 10 and the tone is up; exactly 2 or -2 stays flat. A
    // reference of 0 gives 0 instead of a division by zero.
    s.deltaPct = s.ref == 0 ? 0 : (s.last - s.ref) / s.ref * 100;
    // Very large values over a tiny reference can still overflow to infinity.
    if (!std::isfinite(s.deltaPct))
        s.deltaPct = 0;
    s.tone = s.deltaPct > 2 ? PgaV3Tone::up : s.deltaPct < -2 ? PgaV3Tone::down : PgaV3Tone::flat;
    s.valueText = PgaV3Format::fmtK(s.last);
    s.deltaText = PgaV3Format::fmtDelta(s.deltaPct, 1) + u'%';
    return s;
}

int PgaV3Sparkline::hoverIndex(qreal x, qreal width, int count)
{
    if (count <= 0)
        return -1;
    // Written as a negated comparison so that a NaN width is caught too.
    if (count == 1 || !(width > 0) || !std::isfinite(width))
        return 0;
    // Five samples over 100 px lie 25 px apart: x = 40 gives 1.6 and picks sample 2. A pointer
    // outside the chart picks the nearest end.
    const qreal at = clampTo(x, width);
    // std::round takes halves away from zero.
    const double index = std::round(at / width * double(count - 1));
    return int(std::clamp<double>(index, 0, count - 1));
}

QString PgaV3Sparkline::_timeForIndex(int index, int count, const QString &durationLabel)
{
    // The count test matters for an empty series, where index -1 would otherwise equal count - 1.
    if (count >= 1 && index == count - 1)
        return durationLabel;
    return QString::number(index);
}

qreal PgaV3Sparkline::tooltipLeft(qreal x, qreal chartWidth)
{
    // Centred on the pointer, then pushed back from the edges: in a 200 px chart x = 190 gives
    // 142, which would end at 238, so the left edge becomes 104.
    qreal left = std::max<qreal>(finite(x) - kTooltipWidth / 2, 0);
    if (left + kTooltipWidth > chartWidth)
        left = chartWidth - kTooltipWidth;
    return left;
}

QPointF PgaV3Sparkline::point(int index, int count, double value, double max, QSizeF size)
{
    const qreal w = size.width();
    const qreal h = size.height();
    const qreal x = count > 1 ? qreal(index) / qreal(count - 1) * w : 0;
    // Screen y grows downwards, so the value is taken from the height: 50 of a maximum of 200 in a
    // 40 px chart lies at y = 30. Negative values end up on the bottom edge.
    const qreal y = h - finite(value) / max * h;
    return QPointF(clampTo(x, w), clampTo(y, h));
}

// Expects points in order of x, as a column is read as one run of neighbours. At 100 px wide there
// are 200 columns, so lines of up to 800 points come back unchanged.
std::vector<QPointF> PgaV3Sparkline::_columnEnvelope(const std::vector<QPointF> &points, qreal width)
{
    const qreal columnsPerPixel = 2;
    const size_t columns = size_t(std::clamp<qreal>(std::ceil(width * columnsPerPixel), 1, 1 << 20));
    if (points.size() <= 4 * columns)
        return points;
    std::vector<QPointF> out;
    out.reserve(4 * columns + 4);
    size_t i = 0;
    while (i < points.size()) {
        const qint64 column = qint64(points[i].x() * columnsPerPixel);
        size_t lowest = i;
        size_t highest = i;
        size_t last = i;
        for (size_t j = i + 1; j < points.size() && qint64(points[j].x() * columnsPerPixel) == column; ++j) {
            if (points[j].y() > points[lowest].y())
                lowest = j;
            if (points[j].y() < points[highest].y())
                highest = j;
            last = j;
        }
        // In the order the line passes them.
        size_t picks[] = { i, std::min(lowest, highest), std::max(lowest, highest), last };
        for (size_t k = 0; k < 4; ++k) {
            if (k == 0 || picks[k] != picks[k - 1])
                out.push_back(points[picks[k]]);
        }
        i = last + 1;
    }
    return out;
}

PgaV3SparklineGeometry PgaV3Sparkline::geometry(const PgaV3SparklineSeries &data, QSizeF size, int hoverIndex)
{
    PgaV3SparklineGeometry g;
    if (data.series.empty())
        return g;
    // g.max starts at 1, which keeps point from dividing by zero and lays an all-zero series along
    // the bottom edge.
    for (double v : data.series)
        g.max = std::max(g.max, finite(v));
    for (const std::optional<double> &v : data.benchmark) {
        if (v)
            g.max = std::max(g.max, finite(*v));
    }
    const int n = int(data.series.size());
    g.player.reserve(data.series.size());
    for (int i = 0; i < n; ++i)
        g.player.push_back(point(i, n, data.series[size_t(i)], g.max, size));
    const int nb = int(data.benchmark.size());
    for (int i = 0; i < nb; ++i) {
        // x comes from the index in the full benchmark, gaps included, so later values stay in
        // place and the line runs straight across a gap.
        if (data.benchmark[size_t(i)])
            g.benchmark.push_back(point(i, nb, *data.benchmark[size_t(i)], g.max, size));
    }
    g.benchmark = _columnEnvelope(g.benchmark, size.width());
    // Only the drawn line is thinned. g.player keeps every sample because the hover index below
    // addresses it directly.
    const std::vector<QPointF> drawn = _columnEnvelope(g.player, size.width());
    g.playerPath.moveTo(drawn.front());
    for (size_t i = 1; i < drawn.size(); ++i)
        g.playerPath.lineTo(drawn[i]);
    g.fill = g.playerPath;
    g.fill.lineTo(size.width(), size.height());
    g.fill.lineTo(0, size.height());
    g.fill.closeSubpath();
    if (hoverIndex >= 0 && hoverIndex < n) {
        g.hoverPlayer = g.player[size_t(hoverIndex)];
        // Computed afresh, since g.benchmark has lost its gaps, and perhaps points, and can no
        // longer be indexed by sample.
        if (hoverIndex < nb && data.benchmark[size_t(hoverIndex)])
            g.hoverBenchmark = point(hoverIndex, nb, *data.benchmark[size_t(hoverIndex)], g.max, size);
    }
    return g;
}

} // namespace quorvalis
