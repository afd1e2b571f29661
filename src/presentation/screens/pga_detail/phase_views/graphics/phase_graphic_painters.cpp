/*
 * Paints the phase graphics through one shared base that counts paints, skips empty items and
 * keeps the texture at on-screen size. Setters store a changed value, signal it and call update();
 * the scene graph later calls paint(), which hands over to the subclass's paintShape(). Texture
 * size is checked on resize, on a change of parent or window, and before each frame.
 */
#include "presentation/screens/pga_detail/phase_views/graphics/phase_graphic_painters.h"

#include "core/theme/app_colors.h"
#include "presentation/widgets/pga_v3/phase/pga_v3_radial_phase_painter.h"

#include <QPainter>
#include <QQuickWindow>

#include <algorithm>
#include <cmath>

namespace quorvalis {

using PhaseGraphics::sameReal;

PhaseGraphicPainter::PhaseGraphicPainter(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void PhaseGraphicPainter::paint(QPainter *painter)
{
    ++m_paintCount;
    // Paint can run on the render thread, so the signal is queued to reach listeners from the
    // event loop of the item's own thread.
    QMetaObject::invokeMethod(this, &PhaseGraphicPainter::painted, Qt::QueuedConnection);
    if (width() <= 0 || height() <= 0)
        return;
    painter->setRenderHint(QPainter::Antialiasing);
    paintShape(*painter);
}

// Runs for every frame of the window, so it must do nothing when the size already fits; an
// unconditional update() would schedule frame after frame.
void PhaseGraphicPainter::fitTexture()
{
    const QSize wanted = PgaV3RadialPhasePainter::textureFor(size(), PgaV3RadialPhasePainter::sceneZoom(this));
    if (wanted == textureSize())
        return;
    setTextureSize(wanted);
    update();
}

void PhaseGraphicPainter::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickPaintedItem::geometryChange(newGeometry, oldGeometry);
    // A plain move keeps the texture, since only the size matters here.
    if (newGeometry.size() != oldGeometry.size())
        fitTexture();
}

void PhaseGraphicPainter::itemChange(ItemChange change, const ItemChangeData &value)
{
    QQuickPaintedItem::itemChange(change, value);
    if (change == ItemSceneChange) {
        // An ancestor's zoom changes without telling its children; the
        // texture is checked against the on-screen pixels before each frame.
        QObject::disconnect(m_frames);
        // The window is null when the item leaves a scene; the old connection is already cut by
        // then, so a former window no longer drives this item.
        if (value.window)
            m_frames = connect(value.window, &QQuickWindow::afterAnimating, this, &PhaseGraphicPainter::fitTexture);
    }
    if (change == ItemSceneChange || change == ItemParentHasChanged)
        fitTexture();
}

QColor VisionHatchPainter::stripeColor()
{
    return withOpacity(AppColors::textPrimary, 0.3);
}

void VisionHatchPainter::setColor(const QColor &color)
{
    if (color == m_color)
        return;
    m_color = color;
    Q_EMIT colorChanged();
    update();
}

void VisionHatchPainter::setHatched(bool hatched)
{
    if (hatched == m_hatched)
        return;
    m_hatched = hatched;
    Q_EMIT hatchedChanged();
    update();
}

void VisionHatchPainter::setRadius(qreal radius)
{
    if (sameReal(radius, m_radius))
        return;
    m_radius = radius;
    Q_EMIT radiusChanged();
    update();
}

void VisionHatchPainter::paintShape(QPainter &painter)
{
    const QRectF area(0, 0, width(), height());
    QPainterPath clip;
    // Held to half the shorter side: a radius of 8 on a 40 by 10 area becomes 5. A radius that is
    // not finite counts as 0. The clamp needs an upper bound of at least 0, which holds because
    // paint() returns early for empty sizes.
    const qreal radius = std::isfinite(m_radius) ? std::clamp<qreal>(m_radius, 0, std::min(width(), height()) / 2) : 0;
    clip.addRoundedRect(area, radius, radius);
    painter.fillPath(clip, m_color);
    if (!m_hatched)
        return;
    // The stripes are clipped to the rounded shape; save and restore keep that clip and the stripe
    // pen from outliving this step.
    painter.save();
    painter.setClipPath(clip);
    painter.setPen(QPen(stripeColor(), PhaseGraphics::kHatchWidth));
    painter.drawLines(PhaseGraphics::hatchStripes(width(), height()));
    painter.restore();
}

void PhaseRingPainter::setPercent(qreal percent)
{
    if (sameReal(percent, m_percent))
        return;
    m_percent = percent;
    Q_EMIT percentChanged();
    update();
}

void PhaseRingPainter::setStroke(qreal stroke)
{
    if (sameReal(stroke, m_stroke))
        return;
    m_stroke = stroke;
    Q_EMIT strokeChanged();
    update();
}

void PhaseRingPainter::paintShape(QPainter &painter)
{
    const PhaseGraphics::RingGeometry g = PhaseGraphics::ring(width(), height(), m_percent, m_stroke);
    if (g.radius <= 0)
        return;
    // The radius comes from the geometry, but the pen takes the raw stroke, so a negative or
    // non-finite value is turned into 0 here.
    const qreal stroke = std::isfinite(m_stroke) ? std::max<qreal>(m_stroke, 0) : 0;
    const QRectF box(g.centre.x() - g.radius, g.centre.y() - g.radius, 2 * g.radius, 2 * g.radius);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(AppColors::hairline, stroke));
    painter.drawEllipse(box);
    // Without this return, the round caps could leave a dot at the top for a zero percent.
    if (g.sweep == 0)
        return;
    // The arc starts at 90 * 16 = 1440, twelve o'clock, and the minus turns it clockwise: a sweep
    // of 90 degrees gives a span of -1440 and ends at three o'clock.
    painter.setPen(QPen(AppColors::accent, stroke, Qt::SolidLine, Qt::RoundCap));
    // QPainter counts angles anticlockwise from three o'clock in 1/16
    // degrees; the sweep is at most one turn, so the integers are safe.
    painter.drawArc(box, 90 * 16, -qRound(g.sweep * 16));
}

// Shared by the four setters, whose properties all notify through the one signal.
void PhaseBuybackMarkerPainter::changed()
{
    Q_EMIT shapeChanged();
    update();
}

void PhaseBuybackMarkerPainter::setColor(const QColor &color)
{
    if (color == m_color)
        return;
    m_color = color;
    changed();
}

void PhaseBuybackMarkerPainter::setMarkerSize(qreal size)
{
    if (sameReal(size, m_size))
        return;
    m_size = size;
    changed();
}

void PhaseBuybackMarkerPainter::setOutlined(bool outlined)
{
    if (outlined == m_outlined)
        return;
    m_outlined = outlined;
    changed();
}

void PhaseBuybackMarkerPainter::setRing(bool ring)
{
    if (ring == m_ring)
        return;
    m_ring = ring;
    changed();
}

// Order matters, as later shapes cover earlier ones: the ring first, then the background-coloured
// halo, then the coloured fill on top. All three cuts are built from the same area and marker
// size.
void PhaseBuybackMarkerPainter::paintShape(QPainter &painter)
{
    using PhaseGraphics::MarkerCut;
    const QRectF area(0, 0, width(), height());
    if (m_ring) {
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(AppColors::accent, 1.5));
        painter.drawPath(PhaseGraphics::markerShape(MarkerCut::ring, area, m_size));
    }
    painter.setPen(Qt::NoPen);
    if (m_outlined)
        painter.fillPath(PhaseGraphics::markerShape(MarkerCut::outline, area, m_size), AppColors::background);
    painter.fillPath(PhaseGraphics::markerShape(MarkerCut::fill, area, m_size), m_color);
}

} // namespace quorvalis
