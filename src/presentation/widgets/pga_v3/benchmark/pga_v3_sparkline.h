#pragma once

// The economy sparklines as plain data and pure geometry: a card's final
// value and delta against the benchmark, the hovered sample, the tooltip's
// place, and the chart's points, fill and benchmark line. Non-finite values
// count as 0 and every point is kept inside the chart.

#include "presentation/widgets/pga_v3/pga_v3_format.h"

#include <QPainterPath>
#include <QPointF>
#include <QSizeF>
#include <QString>

#include <optional>
#include <vector>

namespace quorvalis {

struct PgaV3SparklineSeries
{
    std::vector<double> series;
    // A gap keeps its place.
    std::vector<std::optional<double>> benchmark;

    bool operator==(const PgaV3SparklineSeries &) const = default;
};

struct PgaV3SparklineSummary
{
    double last = 0;
    // The last benchmark value that is there, 0 with none.
    double ref = 0;
    double deltaPct = 0;
    PgaV3Tone tone = PgaV3Tone::flat;
    // "15.4k".
    QString valueText;
    // "+10.2%", "0%".
    QString deltaText;

    bool operator==(const PgaV3SparklineSummary &) const = default;
};

struct PgaV3SparklineGeometry
{
    // Largest value of both series, at least 1.
    double max = 1;
    std::vector<QPointF> player;
    // The present benchmark values only, in index order (as drawn: a long
    // series is cut to its column envelope).
    std::vector<QPointF> benchmark;
    // The player's line as drawn.
    QPainterPath playerPath;
    QPainterPath fill;
    // The hover marks, when the hovered index lies inside the series.
    std::optional<QPointF> hoverPlayer;
    std::optional<QPointF> hoverBenchmark;
};

class PgaV3Sparkline
{
public:
    PgaV3Sparkline() = delete;

    static constexpr qreal kTooltipWidth = 96;

    static PgaV3SparklineSummary summary(const PgaV3SparklineSeries &data);
    // The sample under the pointer; -1 for an empty series.
    static int hoverIndex(qreal x, qreal width, int count);
    // The duration label at the last sample, else the index.
    static QString _timeForIndex(int index, int count, const QString &durationLabel);
    // The tooltip's left edge, kept inside the chart at both ends.
    static qreal tooltipLeft(qreal x, qreal chartWidth);
    static QPointF point(int index, int count, double value, double max, QSizeF size);
    // A line of many more points than the chart has pixel columns, cut to
    // the first, lowest, highest and last point of each half-pixel column:
    // the same picture, drawn in a time that does not grow with the series.
    static std::vector<QPointF> _columnEnvelope(const std::vector<QPointF> &points, qreal width);
    static PgaV3SparklineGeometry geometry(const PgaV3SparklineSeries &data, QSizeF size, int hoverIndex);
};

} // namespace quorvalis
