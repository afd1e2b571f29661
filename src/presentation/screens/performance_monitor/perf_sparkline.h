#pragma once

// The monitor's small line charts: what one chart shows (its series, scale
// rules, reference line, threshold dots and shaded bands), the geometry
// derived from it as pure functions, and the painted item that draws it.

#include "presentation/screens/performance_monitor/perf_view_texts.h"

#include <QList>
#include <QMetaType>
#include <QPointF>
#include <QQuickPaintedItem>
#include <QRectF>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

namespace quorvalis {

// How the max and min labels write a value.
enum class PerfSparkFormat { ms, mb, oneDecimal };

struct PerfSparkData
{
    QString title;
    std::optional<QString> referenceCaption;
    QList<double> values;
    PerfSparkFormat format = PerfSparkFormat::oneDecimal;
    // Appended to the labels: " ms", " MB", "%".
    QString unit;
    MonitorTone tone = MonitorTone::accent;
    std::optional<double> reference;
    std::optional<double> warningAbove;
    std::optional<double> criticalAbove;
    bool floorAtZero = false;
    // One per point; true points are shaded. Extra flags are ignored.
    std::optional<QList<bool>> highlights;
    std::optional<QString> legend;
};

struct PerfSparkScale
{
    double bottom = 0;
    double top = 1;

    bool operator==(const PerfSparkScale &) const = default;
};

struct PerfSparkDot
{
    QPointF centre;
    MonitorTone tone = MonitorTone::warning;

    bool operator==(const PerfSparkDot &) const = default;
};

struct PerfSparkGeometry
{
    QList<QPointF> points;
    QList<QRectF> bands;
    std::optional<qreal> referenceY;
    QList<PerfSparkDot> dots;
};

PerfSparkScale perfSparkScale(const QList<double> &values, std::optional<double> reference, bool floorAtZero);
// "max …" and "min …": the series' real extremes, not the scale's.
QString perfSparkMaxLabel(const PerfSparkData &data);
QString perfSparkMinLabel(const PerfSparkData &data);
// Empty with fewer than two values or no area.
PerfSparkGeometry perfSparkGeometry(const PerfSparkData &data, QSizeF size);

inline constexpr qreal kPerfSparkDotRadius = 2.5;

// One chart as QML holds it: equal only to the very same chart, so the
// painter repaints when it is handed another and at no other time.
struct PerfSparkSpec
{
    Q_GADGET
    QML_VALUE_TYPE(perfSparkSpec)
    Q_PROPERTY(QString header READ header CONSTANT)
    Q_PROPERTY(QString legend READ legend CONSTANT)
    Q_PROPERTY(bool hasLegend READ hasLegend CONSTANT)
    Q_PROPERTY(QString maxLabel READ maxLabel CONSTANT)
    Q_PROPERTY(QString minLabel READ minLabel CONSTANT)
    Q_PROPERTY(bool enoughSamples READ enoughSamples CONSTANT)

public:
    std::shared_ptr<const PerfSparkData> data;

    static PerfSparkSpec of(PerfSparkData data);

    // The title, and "  ·  " and the reference caption when there is one.
    QString header() const;
    QString legend() const { return data && data->legend ? *data->legend : QString(); }
    bool hasLegend() const { return data && data->legend && data->highlights; }
    QString maxLabel() const { return data ? perfSparkMaxLabel(*data) : QString(); }
    QString minLabel() const { return data ? perfSparkMinLabel(*data) : QString(); }
    bool enoughSamples() const { return data && data->values.size() >= 2; }

    bool operator==(const PerfSparkSpec &other) const { return data == other.data; }
};

class PerfSparkPainter : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(quorvalis::PerfSparkSpec spec READ spec WRITE setSpec NOTIFY specChanged)

public:
    explicit PerfSparkPainter(QQuickItem *parent = nullptr);

    PerfSparkSpec spec() const { return m_spec; }
    void setSpec(const PerfSparkSpec &spec);
    int paintCount() const { return m_paintCount; }

    void paint(QPainter *painter) override;

Q_SIGNALS:
    void specChanged();

private:
    PerfSparkSpec m_spec;
    int m_paintCount = 0;
};

} // namespace quorvalis

Q_DECLARE_METATYPE(quorvalis::PerfSparkSpec)
