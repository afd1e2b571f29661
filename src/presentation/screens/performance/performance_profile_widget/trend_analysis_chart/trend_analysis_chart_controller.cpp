/*
 * Turns the profile's points into what the trend chart draws and what its tooltips say. Points and
 * range go through readRows into m_rows, readStatuses adds the match statuses, and rebuildChart
 * and rebuildHoverTargets derive the chart input, axis and targets from those rows. The painted
 * chart sends its dots back through reportDots; when the settler commits them, the hover targets
 * are built again. Status preloads and the first data request wait in m_afterFrame until the view
 * calls frameDone, while selectRange asks for its data at once.
 */
#include "trend_analysis_chart_controller.h"

#include "core/utils/clock.h"
#include "core/utils/date_formatter.h"
#include "core/utils/number_text.h"

#include <QVariantMap>

#include <stdexcept>

namespace quorvalis {

namespace {

// The set shared by controllers made with the default constructor. Each copies it when
// constructed, so a later install does not reach controllers that already exist.
TrendAnalysisChartController::Collaborators &installed()
{
    static TrendAnalysisChartController::Collaborators collaborators;
    return collaborators;
}

constexpr qreal kHoverBox = 30;

// Tells a missing score from a real 0, since trendNumericValue turns both into 0.
bool isNullValue(const QVariant &value)
{
    return !value.isValid() || value.typeId() == QMetaType::Nullptr;
}

qint64 startTimeOf(const QVariant &value)
{
    // Seconds past the range of a 64-bit integer keep to its ends.
    return truncateSaturated(trendNumericValue(value));
}

// The formatter throws for a moment beyond its calendar; such a start time
// (only a broken profile sends one) shows the missing-figure mark.
template<typename Format>
QString momentText(Format format, qint64 unixSeconds)
{
    try {
        return format(unixSeconds);
    } catch (const std::out_of_range &) {
        return kMissingFigure.toString();
    }
}

} // namespace

TrendAnalysisChartController::TrendAnalysisChartController(QObject *parent)
    : TrendAnalysisChartController(installed(), parent)
{ }

// Starts on the first metric and the second range, "Last 20 Games". The axis is set to 0 to 10 in
// steps of 2, so its getters have figures before any points arrive.
TrendAnalysisChartController::TrendAnalysisChartController(Collaborators collaborators, QObject *parent)
    : QObject(parent)
    , m_collaborators(std::move(collaborators))
    , m_metric(trendMetrics().first().label)
    , m_range(trendRangeLabels().at(1))
{
    if (m_collaborators.watchStatuses) {
        // A status change leaves the rows' figures alone, so the statuses are read again without
        // going through readRows.
        m_collaborators.watchStatuses(this, [this] {
            readStatuses();
            rebuildChart();
            rebuildHoverTargets();
        });
    }
    m_axis = trendYAxis(2.0, 10);
}

TrendAnalysisChartController::~TrendAnalysisChartController()
{
    if (m_settler)
        m_settler->dispose();
    if (m_collaborators.releaseTrendIds)
        m_collaborators.releaseTrendIds();
}

void TrendAnalysisChartController::installCollaborators(Collaborators collaborators)
{
    installed() = std::move(collaborators);
}

// Created on first use. A box size set before that was only stored in m_boxSize, so it is handed
// over here; without it the first commit would be recorded against a 0 x 0 box and could not be
// rescaled.
DotPositionSettler &TrendAnalysisChartController::dots()
{
    if (!m_settler) {
        Clock &clock = m_collaborators.clock ? *m_collaborators.clock : Clock::system();
        // The settled map is read again through positionsFor.
        m_settler = std::make_unique<DotPositionSettler>(clock, [this](const auto &) { rebuildHoverTargets(); });
        m_settler->setCurrentSize(m_boxSize);
    }
    return *m_settler;
}

// Points set before this call were read and charted, but setPoints left their ids and the preload
// to this step. The preload is queued ahead of the data request, so it runs first in frameDone.
void TrendAnalysisChartController::componentComplete()
{
    if (m_started)
        return;
    m_started = true;
    m_matchIds = trendMatchIds(m_points);
    preloadStatuses();
    afterFrame([this] {
        if (m_trendRequested)
            return;
        m_trendRequested = true;
        if (m_collaborators.updateTrendData)
            m_collaborators.updateTrendData(kTrendDefaultWindow);
    });
}

// The ids cover all the points, not just the window. When they are the same in the same order, new
// figures redraw the chart without a hold or another preload.
void TrendAnalysisChartController::setPoints(const QVariantList &points)
{
    m_points = points;
    if (m_started) {
        const QStringList ids = trendMatchIds(m_points);
        if (ids != m_matchIds) {
            m_matchIds = ids;
            dots().expectAnimation();
            preloadStatuses();
        }
    }
    readRows();
    rebuildChart();
    rebuildHoverTargets();
    Q_EMIT pointsChanged();
}

QStringList TrendAnalysisChartController::metrics() const
{
    QStringList labels;
    for (const TrendMetricInfo &metric : trendMetrics())
        labels.append(metric.label);
    return labels;
}

// Settled dots need no new report for this: positionsFor scales them from the size they were
// committed at.
void TrendAnalysisChartController::setBoxSize(QSizeF size)
{
    if (size == m_boxSize)
        return;
    m_boxSize = size;
    if (m_settler)
        m_settler->setCurrentSize(size);
    rebuildHoverTargets();
    Q_EMIT boxSizeChanged();
}

void TrendAnalysisChartController::selectMetric(const QString &label)
{
    if (label == m_metric || trendMetricIndex(label) < 0)
        return;
    m_metric = label;
    // The hold starts before chartChanged goes out, so dots reported by the resulting motion
    // already fall within it.
    dots().expectAnimation();
    rebuildChart();
    rebuildHoverTargets();
    Q_EMIT selectionChanged();
}

// window() is derived from m_range, so the label must be stored before readRows. Unlike a metric
// change, a new range changes which points become rows. The request goes out last, with the number
// in the label: "Last 50 Games" asks for 50.
void TrendAnalysisChartController::selectRange(const QString &label)
{
    if (label.isNull() || label == m_range)
        return;
    m_range = label;
    dots().expectAnimation();
    readRows();
    rebuildChart();
    rebuildHoverTargets();
    Q_EMIT selectionChanged();
    if (const std::optional<int> limit = trendWindowNumber(label); limit && m_collaborators.updateTrendData)
        m_collaborators.updateTrendData(*limit);
}

// Signals only when the list goes from empty to filled, as awaitingFrame does not change for
// further steps.
void TrendAnalysisChartController::afterFrame(std::function<void()> step)
{
    const bool was = awaitingFrame();
    m_afterFrame.push_back(std::move(step));
    if (!was)
        Q_EMIT awaitingFrameChanged();
}

void TrendAnalysisChartController::frameDone()
{
    if (m_afterFrame.empty())
        return;
    // The list is emptied before the steps run, so a step that queues another puts it off to the
    // next frame. In that case afterFrame has already signalled, and the check below stays silent.
    const std::vector<std::function<void()>> steps = std::exchange(m_afterFrame, {});
    for (const auto &step : steps)
        step();
    if (!awaitingFrame())
        Q_EMIT awaitingFrameChanged();
}

// One queued step serves any number of calls before the next frame, because it reads m_matchIds
// when it runs and so sends the latest ids.
void TrendAnalysisChartController::preloadStatuses()
{
    if (m_matchIds.isEmpty() || m_preloadQueued)
        return;
    m_preloadQueued = true;
    afterFrame([this] {
        m_preloadQueued = false;
        if (!m_matchIds.isEmpty() && m_collaborators.preloadTrendStatuses)
            m_collaborators.preloadTrendStatuses(m_matchIds);
    });
}

void TrendAnalysisChartController::readRows()
{
    m_rows.clear();
    // With 35 points and a window of 20, reading starts at index 15; with fewer points than the
    // window it starts at 0.
    const qsizetype first = std::max<qsizetype>(0, m_points.size() - window());
    for (qsizetype i = first; i < m_points.size(); ++i) {
        const QVariantMap point = m_points[i].toMap();
        Row row;
        row.matchId = point.value(QStringLiteral("match_id")).toString();
        const QVariant score = point.value(QStringLiteral("quorvalis_score"));
        row.scoreMissing = isNullValue(score);
        row.score = trendNumericValue(score);
        row.gpm = trendNumericValue(point.value(QStringLiteral("gpm")));
        row.xpm = trendNumericValue(point.value(QStringLiteral("xpm")));
        row.startTime = startTimeOf(point.value(QStringLiteral("start_time")));
        const QVariant coached = point.value(QStringLiteral("isQuorvilas"));
        // Only a real boolean counts; a number or a text such as "true" leaves the point
        // uncoached.
        row.coached = coached.typeId() == QMetaType::Bool && coached.toBool();
        row.result = point.value(QStringLiteral("result")).toString();
        m_rows.append(row);
    }
    readStatuses();
}

void TrendAnalysisChartController::readStatuses()
{
    for (Row &row : m_rows) {
        row.status = m_collaborators.trendStatusFor && !row.matchId.isEmpty()
            ? m_collaborators.trendStatusFor(row.matchId)
            : std::nullopt;
    }
}

// The cases follow the order of trendMetrics; the score also stands in for an index of -1.
double TrendAnalysisChartController::valueOf(const Row &row) const
{
    switch (metricIndex()) {
    case 1:
        return row.gpm;
    case 2:
        return row.xpm;
    default:
        return row.score;
    }
}

void TrendAnalysisChartController::rebuildChart()
{
    auto input = std::make_shared<TrendChartInput>();
    input->scoreMetric = metricIndex() == 0;
    input->window = window();
    QList<double> values;
    for (const Row &row : std::as_const(m_rows)) {
        const double value = valueOf(row);
        values.append(value);
        input->points.append({ value, row.coached, row.status && row.status->pendingOrFailed });
    }
    const TrendMetricInfo &metric = trendMetrics().at(std::max(0, metricIndex()));
    m_axis = trendYAxis(metric.step, trendDynamicMaxY(values, input->scoreMetric));
    // TrendChartData compares by pointer, so equal input keeps the old one; a fresh pointer would
    // look like another data set to the chart.
    if (m_chart.input && *m_chart.input == *input)
        return;
    m_chart.input = std::move(input);
    Q_EMIT chartChanged();
}

void TrendAnalysisChartController::rebuildHoverTargets()
{
    QVariantList targets;
    const DotPositionSettler::Positions positions
        = m_settler ? m_settler->positionsFor(m_boxSize) : DotPositionSettler::Positions();
    const TrendMetricInfo &metric = trendMetrics().at(std::max(0, metricIndex()));
    // Row indexes are the dot indexes the chart reports. A row whose dot has not settled gets no
    // target yet, and settled positions past the last row are passed over.
    for (qsizetype i = 0; i < m_rows.size(); ++i) {
        const auto position = positions.constFind(int(i));
        if (position == positions.cend())
            continue;
        const Row &row = m_rows[i];
        const QString status = trendStatusText(row.scoreMissing, row.status, row.result);
        targets.append(QVariantMap {
            { QStringLiteral("index"), int(i) },
            { QStringLiteral("x"), position->x() - kHoverBox / 2 },
            { QStringLiteral("y"), position->y() - kHoverBox / 2 },
            { QStringLiteral("valueText"), trendValueText(valueOf(row)) },
            { QStringLiteral("dateText"), momentText(&DateFormatter::formatUnixDate, row.startTime) },
            { QStringLiteral("timeText"), momentText(&DateFormatter::formatUnixTime, row.startTime) },
            { QStringLiteral("metricLabel"), metric.tooltipLabel },
            { QStringLiteral("statusText"), status },
            { QStringLiteral("statusColor"), trendStatusColor(status) },
            { QStringLiteral("isFailed"), status == u"Failed" },
        });
    }
    if (targets == m_hoverTargets)
        return;
    m_hoverTargets = targets;
    Q_EMIT hoverTargetsChanged();
}

namespace {

QVariantList labelMaps(const QList<TrendTickLabel> &labels)
{
    QVariantList maps;
    for (const TrendTickLabel &label : labels)
        maps.append(
            QVariantMap { { QStringLiteral("text"), label.text }, { QStringLiteral("position"), label.position } });
    return maps;
}

} // namespace

// The plan's step stays unset, since trendYLabels reads only the top and the ticks.
QVariantList TrendAnalysisChartController::yLabels(qreal maxY, const QList<qreal> &ticks, qreal height)
{
    TrendAxisPlan axis;
    axis.maxY = maxY;
    axis.ticks = ticks;
    return labelMaps(trendYLabels(axis, height));
}

QVariantList TrendAnalysisChartController::xLabels(int count, int stride, qreal width)
{
    return labelMaps(trendXLabels(count, stride, width));
}

void TrendAnalysisChartController::reportDots(const QList<TrendDot> &dots)
{
    // An empty report returns before dots() would create the settler.
    if (dots.isEmpty())
        return;
    DotPositionSettler &settler = this->dots();
    for (const TrendDot &dot : dots)
        settler.report(dot.index, dot.centre);
}

} // namespace quorvalis
