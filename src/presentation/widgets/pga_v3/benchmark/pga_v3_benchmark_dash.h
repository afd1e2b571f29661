#pragma once

// The benchmark line's dash: 4 px drawn, 4 px gap, the phase running on
// from one contour to the next, shared by the sparkline chart and its legend.

#include <QPainterPath>
#include <QPen>
#include <QPointF>

#include <functional>
#include <vector>

namespace quorvalis {

struct PgaV3DashSpan
{
    int contour = 0;
    qreal start = 0;
    qreal end = 0;

    bool operator==(const PgaV3DashSpan &) const = default;
};

class PgaV3BenchmarkDash
{
public:
    PgaV3BenchmarkDash() = delete;

    static constexpr qreal kPeriod = 8;
    static constexpr qreal kOn = 4;
    // A hostile series with a wild contour would otherwise make millions of
    // dashes; past this many the line stops.
    static constexpr int kMaxSpans = 65536;

    // The muted 1.5 px stroke, butt caps, round joins.
    static QPen paint();
    // Fewer than two points give an empty path.
    static QPainterPath polyline(const std::vector<QPointF> &points);
    static QPainterPath dashPath(const QPainterPath &path);
    // Reports each drawn span: its contour, start and end distance along it.
    static void _walk(const QPainterPath &path, const std::function<void(const PgaV3DashSpan &)> &span);
    static std::vector<PgaV3DashSpan> spans(const QPainterPath &path);
};

} // namespace quorvalis
