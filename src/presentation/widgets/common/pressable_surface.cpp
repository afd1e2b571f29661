/*
 * Derives a pressable surface's look, movement and timing from its interaction flags, and paints
 * its glows and focus ring. PressableStates holds the flags and signals changes;
 * PressableController listens, remembers the last flags it saw and computes the look from them.
 * The painters share a base whose box() insets the item by reach() on each side, leaving a margin
 * for what is drawn outside the surface.
 */
#include "presentation/widgets/common/pressable_surface.h"

#include "core/theme/blurred_path.h"
#include "core/theme/cut_shape_border.h"

#include <QPainter>
#include <QPen>

namespace quorvalis {

namespace pressable {

// An inert surface masks every other flag, so one that is disabled while hovered or pressed shows
// neither. Focus alone gives no ring; traditionalHighlight must be set too.
PressableLook lookFor(const PressableInteraction &states, bool enabled, bool traditionalHighlight)
{
    PressableLook look;
    look.inert = !enabled || states.disabled;
    look.hovered = !look.inert && states.hovered;
    look.pressed = !look.inert && states.pressed;
    look.active = look.hovered || look.pressed;
    look.focusRing = !look.inert && states.focused && traditionalHighlight;
    return look;
}

// The release timing belongs to the one change from pressed to not pressed, whether or not the
// pointer still hovers. Every other change to an unpressed state uses the hover timing.
PressableTiming timingFor(bool nowPressed, bool wasPressed)
{
    if (nowPressed)
        return { pressMs, PressableCurve::EaseOutCubic };
    if (wasPressed)
        return { releaseMs, PressableCurve::EaseOutBack };
    return { hoverMs, PressableCurve::EaseOutCubic };
}

PressableTransform transformFor(const PressableLook &look, qreal lift, bool reduced)
{
    if (reduced)
        return {};
    // Tested before hovered because both can be set at once; the lift then no longer applies.
    if (look.pressed)
        return { pressedShift, pressedScale };
    if (look.hovered)
        return { -lift, hoveredScale };
    return {};
}

// With a shape the radius is ignored; without one the cut is.
QPainterPath outline(const QRectF &box, bool hasShape, QSizeF cut, qreal radius)
{
    if (hasShape)
        return CutShapeBorder::pathFor(box, cut);
    QPainterPath path;
    if (radius > 0)
        path.addRoundedRect(box, radius, radius);
    else
        path.addRect(box);
    return path;
}

} // namespace pressable

void PressableStates::setValue(const PressableInteraction &value)
{
    if (m_value == value)
        return;
    m_value = value;
    Q_EMIT statesChanged();
}

// The member pointer lets one setter serve any of the flags, with a signal only on a real change.
void PressableStates::set(bool PressableInteraction::*field, bool v)
{
    if (m_value.*field == v)
        return;
    m_value.*field = v;
    Q_EMIT statesChanged();
}

PressableController::PressableController(QObject *parent) : QObject(parent)
{ }

void PressableController::setStates(PressableStates *states)
{
    if (m_states == states)
        return;
    // The old connection goes first, or the previous object would keep driving onStates after the
    // swap.
    QObject::disconnect(m_connection);
    m_states = states;
    // A new controller starts from its own set, not from a transition.
    m_seen = states ? states->value() : PressableInteraction {};
    // Seeded from the new flags, so attaching an already pressed set and then letting go is timed
    // as a release.
    m_wasPressed = pressable::lookFor(m_seen, m_enabled).pressed;
    if (states)
        m_connection = connect(states, &PressableStates::statesChanged, this, &PressableController::onStates);
    Q_EMIT statesObjectChanged();
    Q_EMIT lookChanged();
}

void PressableController::onStates()
{
    const PressableInteraction now = m_states ? m_states->value() : PressableInteraction {};
    if (now == m_seen)
        return;
    m_seen = now;
    // Pressed is read through lookFor, so a set that becomes disabled while held counts as
    // released and gets the release timing.
    const bool pressed = pressable::lookFor(now, m_enabled).pressed;
    const PressableTiming timing = pressable::timingFor(pressed, m_wasPressed);
    m_wasPressed = pressed;
    // The timing is announced before the look, so an animation started by lookChanged finds the
    // new duration and curve in place.
    if (timing != m_timing) {
        m_timing = timing;
        Q_EMIT timingChanged();
    }
    Q_EMIT lookChanged();
}

void PressableController::setEnabled(bool v)
{
    if (m_enabled == v)
        return;
    m_enabled = v;
    Q_EMIT lookChanged();
}

void PressableController::setReduced(bool v)
{
    if (m_reduced == v)
        return;
    m_reduced = v;
    Q_EMIT timingChanged();
    Q_EMIT lookChanged();
}

void PressableController::setTraditionalHighlight(bool v)
{
    if (m_traditional == v)
        return;
    m_traditional = v;
    Q_EMIT lookChanged();
}

void PressableController::setLift(qreal v)
{
    if (m_lift == v)
        return;
    m_lift = v;
    Q_EMIT lookChanged();
}

PressableLook PressableController::look() const
{
    // Uses the flags last handled by onStates, not the live ones, so the look does not run ahead
    // of the timing chosen for it.
    return pressable::lookFor(m_seen, m_enabled, m_traditional);
}

QVariantList PressableController::transformBezier() const
{
    // The cubic control points of the two curves, ending at (1, 1) as QML's
    // Easing.BezierSpline wants.
    if (m_timing.curve == PressableCurve::EaseOutBack)
        return { 0.175, 0.885, 0.32, 1.275, 1.0, 1.0 };
    return { 0.215, 0.61, 0.355, 1.0, 1.0, 1.0 };
}

PressableOutlinePainter::PressableOutlinePainter(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
    connect(this, &QQuickItem::widthChanged, this, &PressableOutlinePainter::invalidate);
    connect(this, &QQuickItem::heightChanged, this, &PressableOutlinePainter::invalidate);
}

QRectF PressableOutlinePainter::box() const
{
    // A reach of 12 in an item of 124 by 60 gives a box of 100 by 36 at (12, 12). An item smaller
    // than twice the reach gives a negative size, which the paint methods test for.
    const qreal r = reach();
    return QRectF(r, r, width() - 2 * r, height() - 2 * r);
}

QPainterPath PressableOutlinePainter::outlineOf(const QRectF &box) const
{
    return pressable::outline(box, m_hasShape, m_cut, m_radius);
}

void PressableOutlinePainter::changeCut(QSizeF cut)
{
    change(m_cut, cut);
}

void PressableOutlinePainter::invalidate()
{
    Q_EMIT outlineChanged();
    update();
}

PressableHoverGlowPainter::PressableHoverGlowPainter(QQuickItem *parent) : PressableOutlinePainter(parent)
{
    setObjectName(QStringLiteral("pressable-hover-glow"));
}

qreal PressableHoverGlowPainter::reach() const
{
    return std::ceil(pressable::hoverGlowClip);
}

void PressableHoverGlowPainter::invalidate()
{
    // Dropped before the base asks for a repaint, so the next paint renders the new outline.
    m_cache = {};
    PressableOutlinePainter::invalidate();
}

void PressableHoverGlowPainter::paint(QPainter *painter)
{
    const QRectF b = box();
    if (m_colour.alpha() == 0 || b.width() <= 0 || b.height() <= 0)
        return;
    if (m_cache.isNull() || m_cacheSize != size()) {
        // The blur is rendered once and reused until the cache is dropped or the item's size
        // differs. Only the glow is shifted by the offset; the clip below stays on the unshifted
        // box.
        m_cache = BlurredPath::render(outlineOf(b.translated(0, pressable::hoverGlowOffsetY)), m_colour,
            pressable::hoverGlowSigma, 0, &m_cacheOrigin);
        m_cacheSize = size();
    }
    const qreal c = pressable::hoverGlowClip;
    QPainterPath clip;
    clip.addRect(b.adjusted(-c, -c, c, c));
    // Cutting out the surface's own outline keeps the glow from showing through a transparent
    // fill.
    painter->setClipPath(clip.subtracted(outlineOf(b)));
    painter->drawImage(m_cacheOrigin, m_cache);
}

PressableRestGlowPainter::PressableRestGlowPainter(QQuickItem *parent) : PressableOutlinePainter(parent)
{
    setObjectName(QStringLiteral("pressable-rest-glow"));
}

namespace {

struct Shadow
{
    QColor colour;
    QPointF offset;
    qreal blurRadius = 0;
    qreal spread = 0;
};

Shadow shadowFrom(const QVariant &value)
{
    const QVariantMap map = value.toMap();
    return { map.value(QStringLiteral("color")).value<QColor>(),
        QPointF(map.value(QStringLiteral("offsetX")).toReal(), map.value(QStringLiteral("offsetY")).toReal()),
        map.value(QStringLiteral("blurRadius")).toReal(), map.value(QStringLiteral("spread")).toReal() };
}

} // namespace

void PressableRestGlowPainter::setShadows(const QVariantList &v)
{
    // The reach is derived from the shadows, so it is measured on both sides of the change and
    // announced only when the rounded value differs.
    const qreal before = reach();
    change(m_shadows, v);
    if (reach() != before)
        Q_EMIT reachChanged();
}

qreal PressableRestGlowPainter::reach() const
{
    qreal reach = 0;
    for (const QVariant &value : m_shadows) {
        const Shadow s = shadowFrom(value);
        // The larger axis is used for all sides, so the margin stays symmetric. With an offset of
        // (0, 4), a spread of 2 and a blur reaching 20.3, the sum 26.3 rounds up to 27. A negative
        // spread does not reduce it.
        const qreal offset = std::max(std::abs(s.offset.x()), std::abs(s.offset.y()));
        reach = std::max(reach,
            offset + std::max<qreal>(0, s.spread) + BlurredPath::reach(BlurredPath::sigmaForRadius(s.blurRadius)));
    }
    return std::ceil(reach);
}

void PressableRestGlowPainter::paint(QPainter *painter)
{
    const QRectF b = box();
    if (b.width() <= 0 || b.height() <= 0)
        return;
    for (const QVariant &value : m_shadows) {
        const Shadow s = shadowFrom(value);
        if (s.colour.alpha() == 0)
            continue;
        // Moved first, then grown by the spread on each side; a negative spread shrinks it.
        const QRectF shadowBox = b.translated(s.offset).adjusted(-s.spread, -s.spread, s.spread, s.spread);
        QPointF origin;
        // Rendered anew on each paint, without a cache. There is no clip either, so the glow also
        // lies beneath the surface.
        const QImage image = BlurredPath::render(
            outlineOf(shadowBox), s.colour, BlurredPath::sigmaForRadius(s.blurRadius), 0, &origin);
        painter->drawImage(origin, image);
    }
}

PressableFocusRingPainter::PressableFocusRingPainter(QQuickItem *parent) : PressableOutlinePainter(parent)
{
    setObjectName(QStringLiteral("pressable-focus-ring"));
}

QPainterPath PressableFocusRingPainter::ringPath(const QRectF &b) const
{
    const qreal g = pressable::focusRingGap;
    const QRectF grown = b.adjusted(-g, -g, g, g);
    if (hasShape())
        return CutShapeBorder::pathFor(grown, QSizeF(cutWidth(), cutHeight()));
    // A rounded rectangle grown by g keeps its corners concentric.
    return pressable::outline(grown, false, {}, borderRadius() > 0 ? borderRadius() + g : 0);
}

void PressableFocusRingPainter::paint(QPainter *painter)
{
    const QRectF b = box();
    if (b.width() <= 0 || b.height() <= 0)
        return;
    QPen pen(pressable::focusRingColour, pressable::focusRingWidth);
    // Mitred joins keep the ring's corners pointed where the outline has straight edges.
    pen.setJoinStyle(Qt::MiterJoin);
    painter->setPen(pen);
    painter->setBrush(Qt::NoBrush);
    painter->drawPath(ringPath(b));
}

} // namespace quorvalis
