#pragma once

// One layer of the all-stats wheel: the wheel (sectors, spokes, rings, rims
// and names, stat labels) below the web core, or the player's polygon and
// dots above it. Sizes come from the wheel's own size and scale, never from
// the item's. The layer is worked out again only when an input changes; the
// polygon's glow is blurred once per stats, size and scale and kept.

#include "presentation/screens/performance/role_insights/all_stats/ri_all_stats_radar.h"

#include <QImage>
#include <QQuickPaintedItem>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <atomic>
#include <memory>
#include <mutex>

namespace quorvalis {

class RiAllStatsWebPainter : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    // A riStatList; anything else (undefined before the panel has data)
    // draws nothing.
    Q_PROPERTY(QVariant stats READ statsValue WRITE setStatsValue NOTIFY statsChanged)
    Q_PROPERTY(qreal webSize READ webSize WRITE setWebSize NOTIFY webSizeChanged)
    // The stroke and label scale (Item's own scale is a transform).
    Q_PROPERTY(qreal labelScale READ webScale WRITE setWebScale NOTIFY webScaleChanged)
    // Empty for no focus.
    Q_PROPERTY(QString focusKey READ focusKey WRITE setFocusKey NOTIFY focusKeyChanged)
    Q_PROPERTY(Layer webLayer READ webLayer WRITE setWebLayer NOTIFY webLayerChanged)
    // Score points, one per stat, in item coordinates: x, y, key.
    Q_PROPERTY(QVariantList tips READ tips NOTIFY tipsChanged)
    // The wheel layer's category runs for accessibility: key, label, x, y,
    // size. Empty for the player layer.
    Q_PROPERTY(QVariantList sectorNodes READ sectorNodes NOTIFY sectorNodesChanged)

public:
    enum class Layer { Wheel, Player };
    Q_ENUM(Layer)

    explicit RiAllStatsWebPainter(QQuickItem *parent = nullptr);

    RiStatList stats() const { return m_stats; }
    void setStats(const RiStatList &stats);
    QVariant statsValue() const { return QVariant::fromValue(m_stats); }
    void setStatsValue(const QVariant &stats);
    qreal webSize() const { return m_size; }
    void setWebSize(qreal size);
    qreal webScale() const { return m_scale; }
    void setWebScale(qreal scale);
    QString focusKey() const { return m_focusKey; }
    void setFocusKey(const QString &key);
    Layer webLayer() const { return m_layer; }
    void setWebLayer(Layer layer);
    QVariantList tips() const { return m_tips; }
    QVariantList sectorNodes() const { return m_sectorNodes; }

    // Probes for tests.
    Q_INVOKABLE int paintCount() const { return m_paintCount.load(); }
    Q_INVOKABLE int glowRenders() const { return m_glowRenders.load(); }
    Q_INVOKABLE int sectorNodeBuilds() const { return m_nodeBuilds; }

    void paint(QPainter *painter) override;

Q_SIGNALS:
    void statsChanged();
    void webSizeChanged();
    void webScaleChanged();
    void focusKeyChanged();
    void webLayerChanged();
    void tipsChanged();
    void sectorNodesChanged();

private:
    struct Glow
    {
        const void *stats = nullptr;
        qreal size = -1;
        qreal scale = -1;
        QImage image;
        QPointF origin;
    };

    // What changed decides what is worked out again.
    void rebuild(bool geometryChanged, bool nodesChanged);
    void paintWheel(QPainter &painter) const;
    void paintPlayer(QPainter &painter);

    RiStatList m_stats;
    qreal m_size = 0;
    qreal m_scale = 1;
    QString m_focusKey;
    Layer m_layer = Layer::Wheel;

    RiRadarGeometry m_geometry;
    RiRadarWheel m_wheel;
    RiRadarPlayer m_player;
    QVariantList m_tips;
    QVariantList m_sectorNodes;
    int m_nodeBuilds = 0;

    // Used only by paint().
    Glow m_glow;
    std::atomic<int> m_paintCount { 0 };
    std::atomic<int> m_glowRenders { 0 };
};

} // namespace quorvalis
