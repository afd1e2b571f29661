#pragma once

// The performance wheel's two painted layers. The wheel layer draws the
// sectors, spokes, score rings, rims, sector names and stat labels; the
// player layer the score polygon with its glow, the dots and the focus
// ring. The web core sits between the two. Sizes come from the wheel's
// geometry at `size` and the label `scale`, never from the item's box.

#include "presentation/screens/performance/role_insights/perf_view/ri_perf_wheel.h"

#include <QImage>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

#include <atomic>

namespace quorvalis {

class RiPerfRadarPainter : public QQuickPaintedItem
{
    Q_OBJECT
    QML_NAMED_ELEMENT(RiPerfRadar)
    Q_PROPERTY(quorvalis::RiPerfWheelHandle wheel READ wheel WRITE setWheel NOTIFY wheelChanged)
    Q_PROPERTY(QString focusKey READ focusKey WRITE setFocusKey NOTIFY focusKeyChanged)
    Q_PROPERTY(Layer paintLayer READ layer WRITE setLayer NOTIFY layerChanged)
    Q_PROPERTY(qreal size READ size WRITE setSize NOTIFY sizeChanged)
    Q_PROPERTY(qreal labelScale READ labelScale WRITE setLabelScale NOTIFY labelScaleChanged)

public:
    enum class Layer { Wheel, Player };
    Q_ENUM(Layer)

    explicit RiPerfRadarPainter(QQuickItem *parent = nullptr);

    RiPerfWheelHandle wheel() const { return m_wheel; }
    void setWheel(const RiPerfWheelHandle &wheel);
    QString focusKey() const { return m_focusKey; }
    void setFocusKey(const QString &key);
    Layer layer() const { return m_layer; }
    void setLayer(Layer layer);
    qreal size() const { return m_size; }
    void setSize(qreal size);
    qreal labelScale() const { return m_scale; }
    void setLabelScale(qreal scale);

    void paint(QPainter *painter) override;
    // Draws the layer as paint() does, for tests and probes.
    void paintInto(QPainter &painter);

    // Paints so far, and how often the polygon's glow was blurred.
    Q_INVOKABLE int paintCount() const { return m_paintCount.load(); }
    int glowRenders() const { return m_glowRenders.load(); }

Q_SIGNALS:
    void wheelChanged();
    void focusKeyChanged();
    void layerChanged();
    void sizeChanged();
    void labelScaleChanged();

private:
    struct Glow
    {
        // Held so that a new wheel never passes for the old one.
        std::shared_ptr<const RiPerfWheel> wheel;
        QString focusKey;
        qreal scale = -1;
        qreal size = -1;
        QImage image;
        QPointF origin;
    };

    void paintWheel(QPainter &painter, const RiPerfWheel &wheel) const;
    void paintPlayer(QPainter &painter, const std::shared_ptr<const RiPerfWheel> &wheel);
    const Glow &glowFor(const std::shared_ptr<const RiPerfWheel> &wheel, const QPainterPath &polygon);

    RiPerfWheelHandle m_wheel;
    QString m_focusKey;
    Layer m_layer = Layer::Wheel;
    qreal m_size = 0;
    qreal m_scale = 1;
    // Used only while painting.
    Glow m_glow;
    std::atomic_int m_paintCount { 0 };
    std::atomic_int m_glowRenders { 0 };
};

} // namespace quorvalis
