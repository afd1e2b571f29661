#pragma once

// The breathing core on the hub of a role web: hub ring, core disc, halo,
// inner glow, ring, bloom and the lit mark. The breath only repaints: the
// painter reads the breath's value when it paints, and every blur is a
// sprite made once (the halo's per step of its swell), never per frame.

#include "presentation/screens/performance/role_insights/web_core/ri_web_breath.h"
#include "presentation/screens/performance/role_insights/web_core/ri_web_logo.h"

#include <QHash>
#include <QImage>
#include <QPointer>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

#include <atomic>
#include <functional>
#include <memory>

namespace quorvalis {

struct PerfCoreMetrics;

class RiPerfCorePainter : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    // The web square's side and margin; R = size / 2 - margin.
    Q_PROPERTY(qreal size READ size WRITE setSize NOTIFY sizeChanged)
    Q_PROPERTY(qreal margin READ margin WRITE setMargin NOTIFY marginChanged)
    Q_PROPERTY(quorvalis::RiWebBreath *breath READ breath WRITE setBreath NOTIFY breathObjectChanged)
    Q_PROPERTY(bool hasLogo READ hasLogo NOTIFY logoChanged)
    // The side of the square the core's glows can reach at their widest;
    // the item need be no larger (it is centred on the web's centre), so a
    // breath repaints less than the whole web.
    Q_PROPERTY(qreal extent READ extent NOTIFY extentChanged)

public:
    // The halo's swell is drawn in steps of this size (0.92 .. 1.1: 19
    // sprites at most per core size).
    static constexpr double kSwellStep = 0.01;

    explicit RiPerfCorePainter(QQuickItem *parent = nullptr);

    qreal size() const { return m_size; }
    void setSize(qreal size);
    qreal margin() const { return m_margin; }
    void setMargin(qreal margin);
    RiWebBreath *breath() const { return m_breath; }
    void setBreath(RiWebBreath *breath);
    bool hasLogo() const { return m_logo != nullptr; }
    // The shared logo by default; a test may hand in another (or none).
    void setLogo(std::shared_ptr<const RiWebLogo> logo);

    qreal extent() const;
    // Where the web square's (0, 0) lies in item pixels: the item's centre
    // is the web's.
    Q_INVOKABLE QPointF webOrigin() const;
    // Where the mark is drawn at the current size, in item pixels; empty
    // without a logo or a core.
    Q_INVOKABLE QRectF markRect() const;
    Q_INVOKABLE int paintCount() const { return m_paintCount.load(); }
    // Blurred sprites made so far (each is made once).
    Q_INVOKABLE int spritesMade() const { return m_spritesMade.load(); }

    void paint(QPainter *painter) override;

Q_SIGNALS:
    void sizeChanged();
    void marginChanged();
    void breathObjectChanged();
    void logoChanged();
    void extentChanged();

private:
    struct Sprite
    {
        QImage image;
        // Where the image's rectangle goes, in item pixels.
        QRectF target;
    };

    std::optional<PerfCoreMetrics> metrics() const;
    const Sprite &sprite(quint64 key, const std::function<Sprite()> &make);
    Sprite blurredRing(const PerfCoreMetrics &m, double radius, double width, double sigma) const;
    Sprite markSprite(const PerfCoreMetrics &m, int kind, qreal dpr) const;

    qreal m_size = 0;
    qreal m_margin = 0;
    QPointer<RiWebBreath> m_breath;
    QMetaObject::Connection m_breathConnection;
    std::shared_ptr<const RiWebLogo> m_logo;
    // Used only by paint(); emptied when the core's unit changes.
    QHash<quint64, Sprite> m_sprites;
    double m_spriteUnit = -1;
    std::atomic<int> m_paintCount { 0 };
    std::atomic<int> m_spritesMade { 0 };
};

// The benchmark swatch of the web legend: a 1 px dashed line along the box's
// middle, dashes of 3 every 5 px.
class RiBenchmarkSamplePainter : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT

public:
    explicit RiBenchmarkSamplePainter(QQuickItem *parent = nullptr);
    void paint(QPainter *painter) override;
};

} // namespace quorvalis
