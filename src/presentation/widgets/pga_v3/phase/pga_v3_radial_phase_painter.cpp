#include "presentation/widgets/pga_v3/phase/pga_v3_radial_phase_painter.h"

#include "core/theme/app_colors.h"

#include <QPainter>
#include <QQuickWindow>
#include <QtMath>

#include <algorithm>
#include <cmath>

namespace quorvalis {

namespace {

// A texture edge no renderer refuses.
constexpr qreal kMaxTextureEdge = 4096;

} // namespace

PgaV3RadialPhasePainter::PgaV3RadialPhasePainter(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void PgaV3RadialPhasePainter::setScore(qreal score)
{
    if (score == m_score || (std::isnan(score) && std::isnan(m_score)))
        return;
    m_score = score;
    Q_EMIT scoreChanged();
    const PgaV3PhaseRing ring = PgaV3PhaseScore::ring(score);
    if (ring == m_ring)
        return;
    m_ring = ring;
    Q_EMIT ringChanged();
    update();
}

qreal PgaV3RadialPhasePainter::sceneZoom(const QQuickItem *item)
{
    qreal zoom = 1;
    for (const QQuickItem *at = item; at; at = at->parentItem())
        zoom *= std::abs(at->scale());
    return std::isfinite(zoom) && zoom > 0 ? zoom : 1;
}

QSize PgaV3RadialPhasePainter::textureFor(QSizeF size, qreal zoom)
{
    const auto edge = [zoom](qreal logical) {
        const qreal pixels = std::isfinite(logical * zoom) ? std::ceil(logical * zoom) : 1;
        return int(std::clamp<qreal>(pixels, 1, kMaxTextureEdge));
    };
    return QSize(edge(size.width()), edge(size.height()));
}

void PgaV3RadialPhasePainter::fitTexture()
{
    const QSize wanted = textureFor(size(), sceneZoom(this));
    if (wanted == textureSize())
        return;
    // A new texture size alone paints nothing new.
    setTextureSize(wanted);
    update();
}

void PgaV3RadialPhasePainter::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickPaintedItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.size() != oldGeometry.size())
        fitTexture();
}

void PgaV3RadialPhasePainter::itemChange(ItemChange change, const ItemChangeData &value)
{
    QQuickPaintedItem::itemChange(change, value);
    if (change == ItemSceneChange) {
        // An ancestor's zoom changes without telling its children; before
        // each frame the window draws, on the GUI thread, the texture is
        // checked against the ring's pixels (an equal size changes nothing).
        QObject::disconnect(m_frames);
        if (value.window)
            m_frames = connect(value.window, &QQuickWindow::afterAnimating, this, &PgaV3RadialPhasePainter::fitTexture);
    }
    if (change == ItemSceneChange || change == ItemParentHasChanged)
        fitTexture();
}

void PgaV3RadialPhasePainter::paint(QPainter *painter)
{
    ++m_paintCount;
    QMetaObject::invokeMethod(this, &PgaV3RadialPhasePainter::painted, Qt::QueuedConnection);
    const PgaV3PhaseRingGeometry g = PgaV3PhaseScore::geometry(std::min(width(), height()), m_ring.fraction);
    if (g.radius <= 0)
        return;
    painter->setRenderHint(QPainter::Antialiasing);
    const QRectF box(g.centre.x() - g.radius, g.centre.y() - g.radius, 2 * g.radius, 2 * g.radius);
    painter->setBrush(Qt::NoBrush);
    painter->setPen(QPen(withOpacity(Qt::white, 0.08), g.strokeWidth));
    painter->drawEllipse(box);
    if (!g.hasArc)
        return;
    painter->setPen(QPen(m_ring.colour, g.strokeWidth, Qt::SolidLine, Qt::RoundCap));
    // QPainter counts angles counter-clockwise in 1/16 degrees; ours run
    // clockwise. The sweep is at most a full turn, so the integers are safe.
    painter->drawArc(box, qRound(-g.startAngle * 16), qRound(-g.sweep * 16));
}

} // namespace quorvalis
