#pragma once

// The trend chart's state: the selected metric and range, the window of
// points it draws, the match statuses behind the rings and tooltips, the
// data requests, and the hover targets placed at the dots' settled
// positions. The chart's views only draw what it holds.

#include "dot_position_settler.h"
#include "trend_chart_geometry.h"

#include <QObject>
#include <QQmlParserStatus>
#include <QSizeF>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

namespace quorvalis {

class Clock;

// One data set of the painted chart, shared as one value: equal only to
// itself, so the chart moves only when it gets another set.
struct TrendChartData
{
    Q_GADGET
    QML_VALUE_TYPE(trendChartData)

public:
    std::shared_ptr<const TrendChartInput> input;

    bool operator==(const TrendChartData &other) const { return input == other.input; }
};

class TrendAnalysisChartController : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(QVariantList points READ points WRITE setPoints NOTIFY pointsChanged)
    Q_PROPERTY(QStringList metrics READ metrics CONSTANT)
    Q_PROPERTY(QStringList ranges READ ranges CONSTANT)
    Q_PROPERTY(QString metric READ metric NOTIFY selectionChanged)
    Q_PROPERTY(int metricIndex READ metricIndex NOTIFY selectionChanged)
    Q_PROPERTY(QString range READ range NOTIFY selectionChanged)
    Q_PROPERTY(int rangeIndex READ rangeIndex NOTIFY selectionChanged)
    Q_PROPERTY(int window READ window NOTIFY selectionChanged)
    Q_PROPERTY(int stride READ stride NOTIFY selectionChanged)
    // The number of points drawn; 0 hides the whole chart.
    Q_PROPERTY(int shownCount READ shownCount NOTIFY chartChanged)
    Q_PROPERTY(qreal axisMax READ axisMax NOTIFY chartChanged)
    Q_PROPERTY(QList<qreal> axisTicks READ axisTicks NOTIFY chartChanged)
    Q_PROPERTY(quorvalis::TrendChartData chart READ chart NOTIFY chartChanged)
    // Maps of x, y (the 30 x 30 box's top-left corner), index and the
    // tooltip's texts.
    Q_PROPERTY(QVariantList hoverTargets READ hoverTargets NOTIFY hoverTargetsChanged)
    // The nominal chart box, where the hover targets are placed.
    Q_PROPERTY(QSizeF boxSize READ boxSize WRITE setBoxSize NOTIFY boxSizeChanged)
    // Work waits for the next frame; the view calls frameDone after it.
    Q_PROPERTY(bool awaitingFrame READ awaitingFrame NOTIFY awaitingFrameChanged)

public:
    struct Collaborators
    {
        // Re-fetches the profile with that many matches.
        std::function<void(int matchLimit)> updateTrendData;
        std::function<void(const QStringList &matchIds)> preloadTrendStatuses;
        std::function<std::optional<TrendMatchStatus>(const QString &matchId)> trendStatusFor;
        std::function<void()> releaseTrendIds;
        // Calls back whenever the statuses may have changed, while context
        // lives.
        std::function<void(QObject *context, std::function<void()> changed)> watchStatuses;
        Clock *clock = nullptr;
    };

    // Over the collaborators start-up installed.
    explicit TrendAnalysisChartController(QObject *parent = nullptr);
    explicit TrendAnalysisChartController(Collaborators collaborators, QObject *parent = nullptr);
    ~TrendAnalysisChartController() override;

    static void installCollaborators(Collaborators collaborators);

    void classBegin() override { }
    // The chart starts once its first points are in.
    void componentComplete() override;

    QVariantList points() const { return m_points; }
    void setPoints(const QVariantList &points);
    QStringList metrics() const;
    QStringList ranges() const { return trendRangeLabels(); }
    QString metric() const { return m_metric; }
    int metricIndex() const { return trendMetricIndex(m_metric); }
    QString range() const { return m_range; }
    int rangeIndex() const { return int(trendRangeLabels().indexOf(m_range)); }
    int window() const { return trendWindowFor(m_range); }
    int stride() const { return trendLabelStride(window()); }
    int shownCount() const { return int(m_rows.size()); }
    qreal axisMax() const { return m_axis.maxY; }
    QList<qreal> axisTicks() const { return m_axis.ticks; }
    TrendChartData chart() const { return m_chart; }
    QVariantList hoverTargets() const { return m_hoverTargets; }
    QSizeF boxSize() const { return m_boxSize; }
    void setBoxSize(QSizeF size);
    bool awaitingFrame() const { return !m_afterFrame.empty(); }
    QStringList matchIds() const { return m_matchIds; }

    // A tap on a metric tab or a pick in the range field; the selected one
    // changes nothing.
    Q_INVOKABLE void selectMetric(const QString &label);
    Q_INVOKABLE void selectRange(const QString &label);
    Q_INVOKABLE void frameDone();

    // Maps of text and the label's centre. Their inputs are arguments, so
    // that bindings follow them.
    Q_INVOKABLE static QVariantList yLabels(qreal maxY, const QList<qreal> &ticks, qreal height);
    Q_INVOKABLE static QVariantList xLabels(int count, int stride, qreal width);
    Q_INVOKABLE static qreal xFontFactor(int count, qreal width) { return trendXFontFactor(count, width); }
    Q_INVOKABLE static QString metricTabKey(const QString &label)
    {
        return QStringLiteral("trend-metric-tab-") + label;
    }

    // Where the painted chart drew each dot at this step of its motion.
    void reportDots(const QList<TrendDot> &dots);
    const DotPositionSettler *settler() const { return m_settler.get(); }

Q_SIGNALS:
    void pointsChanged();
    void selectionChanged();
    void chartChanged();
    void hoverTargetsChanged();
    void boxSizeChanged();
    void awaitingFrameChanged();

private:
    struct Row
    {
        QString matchId;
        bool scoreMissing = false;
        double score = 0;
        double gpm = 0;
        double xpm = 0;
        qint64 startTime = 0;
        bool coached = false;
        QString result;
        std::optional<TrendMatchStatus> status;
    };

    DotPositionSettler &dots();
    void afterFrame(std::function<void()> step);
    void preloadStatuses();
    void readRows();
    void readStatuses();
    void rebuildChart();
    void rebuildHoverTargets();
    double valueOf(const Row &row) const;

    Collaborators m_collaborators;
    QVariantList m_points;
    QString m_metric;
    QString m_range;
    bool m_started = false;
    bool m_trendRequested = false;
    bool m_preloadQueued = false;
    QStringList m_matchIds;
    QList<Row> m_rows;
    TrendAxisPlan m_axis;
    TrendChartData m_chart;
    QVariantList m_hoverTargets;
    QSizeF m_boxSize { 0, 0 };
    std::vector<std::function<void()>> m_afterFrame;
    std::unique_ptr<DotPositionSettler> m_settler;
};

} // namespace quorvalis
