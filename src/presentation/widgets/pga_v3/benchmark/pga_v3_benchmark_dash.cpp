/*
 * Splits a path into the separate pieces of a dashed line by working out each dash's ends itself.
 * _walk flattens the path to polygons and reports each drawn stretch as a distance range along its
 * contour; spans collects the ranges, and dashPath cuts them out of the same polygons with a
 * PieceCutter. Ranges must arrive in increasing distance within a contour, as the cutter only
 * moves forwards.
 */
#include "presentation/widgets/pga_v3/benchmark/pga_v3_benchmark_dash.h"

#include <QColor>
#include <QLineF>
#include <QPolygonF>

#include <algorithm>
#include <cmath>
#include <optional>

namespace quorvalis {

namespace {

// Tolerance for rounding in the running distances, so a phase a hair short of a boundary counts as
// on it and leaves no sliver of dash or gap.
constexpr qreal kEpsilon = 0.000001;

qreal lengthOf(const QPolygonF &contour)
{
    qreal length = 0;
    for (qsizetype i = 1; i < contour.size(); ++i)
        length += QLineF(contour[i - 1], contour[i]).length();
    return length;
}

// Cuts pieces out of one contour in increasing order of distance, so the
// whole contour is walked once however many dashes it has.
class PieceCutter
{
public:
    explicit PieceCutter(const QPolygonF &contour) : m_contour(contour) { }

    // Resumes where the previous piece ended. The return leaves m_next and m_walked on the current
    // segment, since the next piece may begin in it: a single 20 px segment yields 0-4, 8-12 and
    // 16-20 without moving on.
    void append(QPainterPath &out, qreal from, qreal to)
    {
        bool started = false;
        for (; m_next < m_contour.size(); ++m_next) {
            const QLineF segment(m_contour[m_next - 1], m_contour[m_next]);
            const qreal length = segment.length();
            const qreal segmentEnd = m_walked + length;
            // Repeated points give a segment of length 0, which would divide by zero below.
            if (segmentEnd >= from && length > 0) {
                if (!started) {
                    out.moveTo(segment.pointAt(std::clamp((from - m_walked) / length, 0.0, 1.0)));
                    started = true;
                }
                if (segmentEnd >= to) {
                    out.lineTo(segment.pointAt(std::clamp((to - m_walked) / length, 0.0, 1.0)));
                    return;
                }
                out.lineTo(segment.p2());
            }
            m_walked = segmentEnd;
        }
    }

private:
    // Held by reference, so the contour must outlive the cutter.
    const QPolygonF &m_contour;
    qsizetype m_next = 1;
    qreal m_walked = 0;
};

} // namespace

QPen PgaV3BenchmarkDash::paint()
{
    QPen pen(QColor::fromRgba(0xFF7088A8), 1.5);
    // Any other cap would lengthen each dash by half the pen width, 0.75 px, at both ends and
    // narrow the 4 px gap to 2.5 px.
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::RoundJoin);
    return pen;
}

QPainterPath PgaV3BenchmarkDash::polyline(const std::vector<QPointF> &points)
{
    QPainterPath path;
    if (points.size() < 2)
        return path;
    path.moveTo(points.front());
    for (size_t i = 1; i < points.size(); ++i)
        path.lineTo(points[i]);
    return path;
}

void PgaV3BenchmarkDash::_walk(const QPainterPath &path, const std::function<void(const PgaV3DashSpan &)> &span)
{
    const QList<QPolygonF> contours = path.toSubpathPolygons();
    qreal offset = 0;
    int reported = 0;
    for (qsizetype c = 0; c < contours.size(); ++c) {
        const qreal length = lengthOf(contours[c]);
        // An infinite or NaN length would also spoil the offset of the contours after it, so the
        // whole walk ends here.
        if (!std::isfinite(length))
            return;
        qreal d = 0;
        while (d < length - kEpsilon) {
            // The phase counts from the start of the first contour. After a contour of 10 px the
            // next begins at phase 2: it draws 0-2, skips 2-6 and draws again from 6.
            qreal m = std::fmod(offset + d, kPeriod);
            if (kPeriod - m < kEpsilon)
                m = 0;
            const bool on = m < kOn - kEpsilon;
            const qreal end = d + std::min((on ? kOn : kPeriod) - m, length - d);
            if (on) {
                // Counts over all contours together; the span that would exceed the limit is not
                // reported.
                if (++reported > kMaxSpans)
                    return;
                span(PgaV3DashSpan { int(c), d, end });
            }
            d = end;
        }
        offset += length;
    }
}

std::vector<PgaV3DashSpan> PgaV3BenchmarkDash::spans(const QPainterPath &path)
{
    std::vector<PgaV3DashSpan> out;
    _walk(path, [&out](const PgaV3DashSpan &s) { out.push_back(s); });
    return out;
}

QPainterPath PgaV3BenchmarkDash::dashPath(const QPainterPath &path)
{
    const QList<QPolygonF> contours = path.toSubpathPolygons();
    QPainterPath out;
    // Rebuilt for each contour that has a dash. The indexes from _walk fit this list because both
    // flatten the same path the same way.
    std::optional<PieceCutter> cutter;
    int current = -1;
    _walk(path, [&](const PgaV3DashSpan &s) {
        if (s.contour != current) {
            current = s.contour;
            cutter.emplace(contours[s.contour]);
        }
        cutter->append(out, s.start, s.end);
    });
    return out;
}

} // namespace quorvalis
