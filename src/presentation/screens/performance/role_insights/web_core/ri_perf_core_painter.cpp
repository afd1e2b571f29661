/*
 * Paints the glowing centre of a role web from back to front: hub ring, disc, halo, inner glow,
 * ring, bloom, then the logo mark. Property changes and the breath's signal request a repaint, and
 * paint resolves the sizes afresh through metrics(). Plain shapes are redrawn each time, while
 * blurred rings and mark images come from a sprite cache that is filled on first use. Sizes are in
 * the web's own square, which webOrigin() centres in the item. A second, independent painter draws
 * a dashed sample line.
 */
#include "presentation/screens/performance/role_insights/web_core/ri_perf_core_painter.h"

#include "core/theme/blurred_path.h"
#include "presentation/screens/performance/role_insights/web/ri_web_geometry.h"
#include "presentation/screens/performance/role_insights/web_core/ri_web_kit.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>

namespace quorvalis {

namespace {

const QColor kHubRing = QColor::fromRgba(0x29FFFFFF);
const QColor kCoreTop = QColor::fromRgba(0xFF0F1725);
const QColor kCoreLight = QColor::fromRgba(0xFFC5DCFF);
const QColor kCoreEdge = QColor::fromRgba(0xFF0A111B);
const QColor kBlue = QColor::fromRgba(0xFF3D8BFF);
const QColor kShadow = QColor::fromRgba(0xFF04080E);

// The kind fills the upper 32 bits of a sprite key; the lower half is free for a variant, which
// the halo uses for its swell step.
enum SpriteKind : quint64 { Halo = 1, InnerGlow, MarkGlow, MarkShadow, MarkFace };

// Blurred sprites are drawn at a resolution where their sigma is about this
// many pixels: a soft glow loses nothing, and a large core blurs a small
// image.
constexpr double kBlurPixels = 8.0;
// At four bytes a pixel this limits a full square to 4 MiB.
constexpr int kMaxSpriteSide = 1024;
// A hostile size (a web thousands of pixels wide) keeps the cache small.
constexpr int kMaxSprites = 48;

// Interpolates alpha too; t should lie in 0 to 1, since nothing here clamps it.
QColor mix(const QColor &a, const QColor &b, double t)
{
    return QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * t),
        float(a.greenF() + (b.greenF() - a.greenF()) * t), float(a.blueF() + (b.blueF() - a.blueF()) * t),
        float(a.alphaF() + (b.alphaF() - a.alphaF()) * t));
}

QColor withAlpha(QColor c, double alpha)
{
    c.setAlphaF(float(std::clamp(alpha, 0.0, 1.0)));
    return c;
}

void tint(QImage &image, const QBrush &brush)
{
    // SourceIn keeps the image's alpha and replaces its colour with the brush, so the logo
    // contributes its shape alone.
    QPainter p(&image);
    p.setCompositionMode(QPainter::CompositionMode_SourceIn);
    p.fillRect(image.rect(), brush);
}

double finiteOrZero(double v)
{
    return std::isfinite(v) ? v : 0.0;
}

} // namespace

RiPerfCorePainter::RiPerfCorePainter(QQuickItem *parent) : QQuickPaintedItem(parent), m_logo(RiWebLogo::shared())
{
    setAntialiasing(true);
    connect(this, &QQuickItem::widthChanged, this, [this] { update(); });
    connect(this, &QQuickItem::heightChanged, this, [this] { update(); });
}

void RiPerfCorePainter::setSize(qreal size)
{
    // Cleaned before the comparison: a NaN never equals itself, so storing one would emit the
    // signals on each assignment.
    size = finiteOrZero(size);
    if (m_size == size)
        return;
    m_size = size;
    emit sizeChanged();
    // extent() is computed from size and margin, so its bindings must be told as well.
    emit extentChanged();
    update();
}

void RiPerfCorePainter::setMargin(qreal margin)
{
    margin = finiteOrZero(margin);
    if (m_margin == margin)
        return;
    m_margin = margin;
    emit marginChanged();
    emit extentChanged();
    update();
}

void RiPerfCorePainter::setBreath(RiWebBreath *breath)
{
    if (m_breath == breath)
        return;
    // Without this the previous breath would go on triggering repaints after being replaced.
    disconnect(m_breathConnection);
    m_breath = breath;
    if (breath)
        m_breathConnection = connect(breath, &RiWebBreath::breathChanged, this, [this] { update(); });
    emit breathObjectChanged();
    update();
}

void RiPerfCorePainter::setLogo(std::shared_ptr<const RiWebLogo> logo)
{
    if (m_logo == logo)
        return;
    m_logo = std::move(logo);
    emit logoChanged();
    update();
}

std::optional<PerfCoreMetrics> RiPerfCorePainter::metrics() const
{
    RiRadarGeometry geometry;
    geometry.size = m_size;
    geometry.margin = m_margin;
    const std::optional<QRectF> source = m_logo ? std::optional<QRectF>(m_logo->source()) : std::nullopt;
    const bool still = m_breath && m_breath->still();
    // Without a breath object the core rests at the fixed still level.
    const double breath = m_breath ? m_breath->breath() : kRiStillBreath;
    return PerfCoreMetrics::resolve(geometry, source, QSizeF(width(), height()), still, breath);
}

qreal RiPerfCorePainter::extent() const
{
    RiRadarGeometry geometry;
    geometry.size = m_size;
    geometry.margin = m_margin;
    // At the widest swell: the halo's half width and three sigmas (and the
    // pixel its blur rounds up to) beyond the ring.
    const std::optional<PerfCoreMetrics> m = PerfCoreMetrics::resolve(geometry, std::nullopt, QSizeF(1, 1), false, 1.0);
    if (!m)
        return 0;
    const double reach = m->ringRadius + m->haloWidth / 2 + 3 * m->haloSigma + 2;
    // Twice the reach gives the full side, rounded up to whole pixels: a reach of 80.2 becomes
    // 161. Resolving at a breath of 1 keeps this value steady while the core pulses.
    return std::clamp(std::ceil(2 * std::max(reach, m->hubRadius + 1)), 0.0, m_size);
}

QPointF RiPerfCorePainter::webOrigin() const
{
    // Negative when the item is smaller than the web: a width of 160 for a web of 600 gives -220,
    // which keeps the web's centre on the item's centre.
    return QPointF((width() - m_size) / 2, (height() - m_size) / 2);
}

QRectF RiPerfCorePainter::markRect() const
{
    const std::optional<PerfCoreMetrics> m = metrics();
    return m && m_logo && m->markRect ? m->markRect->translated(webOrigin()) : QRectF();
}

// The returned reference holds until the next call, which may clear or grow the cache, so paint
// draws each sprite before asking for another.
const RiPerfCorePainter::Sprite &RiPerfCorePainter::sprite(quint64 key, const std::function<Sprite()> &make)
{
    auto it = m_sprites.constFind(key);
    if (it != m_sprites.constEnd())
        return *it;
    // The cache is emptied as a whole, and sprites still in use are made again when next asked
    // for.
    if (m_sprites.size() >= kMaxSprites)
        m_sprites.clear();
    m_spritesMade.fetch_add(1);
    return *m_sprites.insert(key, make());
}

RiPerfCorePainter::Sprite RiPerfCorePainter::blurredRing(
    const PerfCoreMetrics &m, double radius, double width, double sigma) const
{
    const double side = 2.0 * (radius + width / 2.0 + 3.0 * sigma);
    // The ring is drawn reduced by k and stretched back through its target, never enlarged. Radius
    // 100, width 20 and sigma 20 give a side of 340 and k = 8 / 20 = 0.4, so the image holds a
    // ring of radius 40 blurred by 8.
    const double k = std::clamp(std::min(kBlurPixels / sigma, kMaxSpriteSide / side), 1e-3, 1.0);
    QPainterPath circle;
    circle.addEllipse(QPointF(0, 0), radius * k, radius * k);
    QPainterPathStroker stroker;
    stroker.setWidth(width * k);
    QPointF origin;
    Sprite s;
    s.image = BlurredPath::render(stroker.createStroke(circle), kBlue, sigma * k, 0, &origin);
    // The circle was centred on 0,0, so origin is the image's corner relative to the ring's
    // centre; dividing by k returns it to web units.
    s.target = QRectF(m.center + origin / k, QSizeF(s.image.size()) / k);
    return s;
}

RiPerfCorePainter::Sprite RiPerfCorePainter::markSprite(const PerfCoreMetrics &m, int kind, qreal dpr) const
{
    Sprite s;
    // The caller must have checked markRect, and markGlowRect too for the glow.
    const QRectF mark = *m.markRect;
    const bool glow = kind == MarkGlow;
    s.target = glow ? *m.markGlowRect : mark;
    // The glow is soft enough for a reduced image, while shadow and face need device pixels to
    // stay sharp.
    const double k = glow ? std::clamp(kBlurPixels / m.markGlowSigma, 1e-3, 1.0) : dpr;
    const QSize pixels(std::clamp(int(std::ceil(s.target.width() * k)), 1, kMaxSpriteSide),
        std::clamp(int(std::ceil(s.target.height() * k)), 1, kMaxSpriteSide));
    // The mark's place inside the sprite. The glow's target is a different rectangle from the
    // mark, hence the offset; for shadow and face it is zero.
    const QRectF markIn((mark.topLeft() - s.target.topLeft()) * k, mark.size() * k);
    // The source is cut out before scaling so that neighbouring pixels do not bleed in. The 1 x 1
    // minimum matters because scaling to an empty size gives a null image.
    const QImage face
        = m_logo->image.copy(m_logo->source().toAlignedRect())
              .scaled(markIn.size().toSize().expandedTo(QSize(1, 1)), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
              .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    s.image = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
    // An empty sprite is a valid result: drawing its null image does nothing.
    if (s.image.isNull() || face.isNull())
        return {};
    s.image.fill(Qt::transparent);
    {
        QPainter p(&s.image);
        p.drawImage(markIn.topLeft(), face);
    }
    if (kind == MarkFace) {
        // Lit from the top.
        QLinearGradient light(QPointF(0, 0), QPointF(0, pixels.height()));
        // White holds for the top 30% and then fades to pale blue at the bottom edge.
        light.setColorAt(0.3, Qt::white);
        light.setColorAt(1.0, kCoreLight);
        tint(s.image, light);
    } else {
        tint(s.image, glow ? kBlue : kShadow);
        if (glow)
            BlurredPath::blur(s.image, m.markGlowSigma * k);
    }
    return s;
}

void RiPerfCorePainter::paint(QPainter *painter)
{
    m_paintCount.fetch_add(1);
    const std::optional<PerfCoreMetrics> found = metrics();
    if (!found)
        return;
    const PerfCoreMetrics &m = *found;
    // Sprites have sizes based on the unit baked in, so a new unit makes them stale. The swell
    // needs no clearing because it is part of the halo's key.
    if (m.unit != m_spriteUnit) {
        m_sprites.clear();
        m_spriteUnit = m.unit;
    }
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->translate(webOrigin());
    const QPointF c = m.center;

    // Hub ring and core disc.
    painter->setPen(QPen(kHubRing, 1));
    painter->setBrush(Qt::NoBrush);
    // A one-pixel pen straddles its path; drawing half a pixel inwards keeps the ring within
    // hubRadius.
    const double hub = std::max(0.0, m.hubRadius - 0.5);
    painter->drawEllipse(c, hub, hub);
    // The light's centre sits 0.45 radii above the disc's, and 1.45 radii from there is exactly
    // the disc's lowest point, so the gradient ends on the bottom edge.
    QRadialGradient disc(c - QPointF(0, 0.45 * m.coreRadius), 1.45 * m.coreRadius);
    disc.setColorAt(0, mix(kCoreTop, kCoreLight, 0.08));
    disc.setColorAt(1, kCoreEdge);
    painter->setPen(Qt::NoPen);
    painter->setBrush(disc);
    painter->drawEllipse(c, m.coreRadius, m.coreRadius);

    // Halo, one sprite per step of the swell, and the inner glow.
    const int swellStep = int(std::lround(m.swell / kSwellStep));
    // The halo is built from this rounded swell, not m.swell, so the image for a step does not
    // depend on which frame made it first.
    const double swell = swellStep * kSwellStep;
    const Sprite &halo = sprite((quint64(Halo) << 32) | quint32(swellStep),
        [&] { return blurredRing(m, m.ringRadius, 14.0 * m.unit * swell, riWebSigma(22.0 * m.unit * swell)); });
    // Brightness goes into the opacity, not the sprite, so it changes smoothly between swell
    // steps: a breath of 0.8 gives 0.4.
    painter->setOpacity(std::clamp(0.5 * m.breath, 0.0, 1.0));
    painter->drawImage(halo.target, halo.image);
    const Sprite &inner = sprite(
        quint64(InnerGlow) << 32, [&] { return blurredRing(m, m.ringRadius, m.innerGlowWidth, m.innerGlowSigma); });
    painter->setOpacity(std::clamp(0.9 * m.glow, 0.0, 1.0));
    painter->drawImage(inner.target, inner.image);
    painter->setOpacity(1);

    // Ring and bloom.
    painter->setPen(QPen(kBlue, m.ringWidth));
    painter->setBrush(Qt::NoBrush);
    painter->drawEllipse(c, m.ringRadius, m.ringRadius);
    QRadialGradient bloom(c, m.bloomRadius);
    bloom.setColorAt(0, withAlpha(kBlue, 0.7 * m.breath));
    // Fades to the same blue at zero alpha, so the ellipse drawn at this radius shows no edge.
    bloom.setColorAt(1, withAlpha(kBlue, 0));
    painter->setPen(Qt::NoPen);
    painter->setBrush(bloom);
    painter->drawEllipse(c, m.bloomRadius, m.bloomRadius);

    if (!m_logo || !m.markRect)
        return;
    // The device scale sets the mark's resolution, 2 on a double-density screen; the limits keep
    // an unusual transform from asking for a tiny or huge image.
    const qreal dpr = std::clamp(painter->deviceTransform().m11(), 1.0, 4.0);
    if (m.markGlowRect) {
        const Sprite &glow = sprite(quint64(MarkGlow) << 32, [&] { return markSprite(m, MarkGlow, dpr); });
        painter->setOpacity(0.9);
        painter->drawImage(glow.target, glow.image);
    }
    const Sprite &shadow = sprite(quint64(MarkShadow) << 32, [&] { return markSprite(m, MarkShadow, dpr); });
    painter->setOpacity(m.markShadowOpacity);
    // The drop is added when drawing, so the cached shadow stays aligned with the mark.
    painter->drawImage(shadow.target.translated(0, m.markShadowDy), shadow.image);
    painter->setOpacity(1);
    // Here markLightRect merely switches the face on; its position comes from markRect through
    // markSprite.
    if (m.markLightRect) {
        const Sprite &face = sprite(quint64(MarkFace) << 32, [&] { return markSprite(m, MarkFace, dpr); });
        painter->drawImage(face.target, face.image);
    }
}

RiBenchmarkSamplePainter::RiBenchmarkSamplePainter(QQuickItem *parent) : QQuickPaintedItem(parent)
{ }

void RiBenchmarkSamplePainter::paint(QPainter *painter)
{
    const double w = width();
    if (!std::isfinite(w) || w <= 0 || !std::isfinite(height()))
        return;
    painter->setPen(QPen(QColor::fromRgba(0xFF7088A8), 1, Qt::SolidLine, Qt::FlatCap));
    const double y = height() / 2.0;
    // Dashes of 3 with gaps of 2, the last one cut at the edge: a width of 12 gives 0-3, 5-8 and
    // 10-12. The 4096 limit bounds the loop at 820 dashes, and the flat cap keeps each dash at its
    // exact length.
    for (double x = 0; x < w && x < 4096; x += 5)
        painter->drawLine(QPointF(x, y), QPointF(std::min(x + 3, w), y));
}

} // namespace quorvalis
