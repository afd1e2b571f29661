#pragma once

#include <QColor>
#include <QImage>
#include <QObject>
#include <QPainterPath>
#include <QPointer>
#include <QQuickPaintedItem>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace quorvalis {

// The four interaction states a pressable surface follows.
struct PressableInteraction
{
    bool hovered = false;
    bool focused = false;
    bool pressed = false;
    bool disabled = false;

    friend bool operator==(const PressableInteraction &, const PressableInteraction &) = default;
};

// What the surface shows for a state set.
struct PressableLook
{
    bool inert = false;
    bool hovered = false;
    bool pressed = false;
    bool active = false;
    bool focusRing = false;
};

// The curve of the next transform animation.
enum class PressableCurve { EaseOutCubic, EaseOutBack };

struct PressableTiming
{
    int durationMs = 180;
    PressableCurve curve = PressableCurve::EaseOutCubic;

    friend bool operator==(const PressableTiming &, const PressableTiming &) = default;
};

// Down (positive) or up shift and the scale about the box's centre; the
// shift applies after the scale.
struct PressableTransform
{
    qreal translateY = 0;
    qreal scale = 1;

    friend bool operator==(const PressableTransform &, const PressableTransform &) = default;
};

namespace pressable {

constexpr int pressMs = 90;
constexpr int releaseMs = 220;
constexpr int hoverMs = 180;
constexpr qreal pressedScale = 0.97;
constexpr qreal pressedShift = 1;
constexpr qreal hoveredScale = 1.02;
constexpr qreal washAlpha = 0.06;
constexpr qreal hoverGlowAlpha = 0.25;
// The hover glow: a 12 px blur radius, drawn 4 px below the outline and
// visible only outside it, within this distance of the box.
constexpr qreal hoverGlowSigma = 7.4282;
constexpr qreal hoverGlowOffsetY = 4;
constexpr qreal hoverGlowClip = 27.2846;
constexpr qreal focusRingGap = 3;
constexpr qreal focusRingWidth = 2;
inline const QColor focusRingColour = QColor::fromRgba(0xFFC5DCFF);

// traditionalHighlight: focus is shown (keyboard use), not the touch mode.
PressableLook lookFor(const PressableInteraction &states, bool enabled, bool traditionalHighlight = true);
// The animation of the change to nowPressed, given whether the surface
// counted as pressed at the previous change.
PressableTiming timingFor(bool nowPressed, bool wasPressed);
// Reduced motion keeps every control where it is.
PressableTransform transformFor(const PressableLook &look, qreal lift, bool reduced);
// The control's outline: the cut-corner shape, or the rounded rectangle.
QPainterPath outline(const QRectF &box, bool hasShape, QSizeF cut, qreal radius);

} // namespace pressable

// The observable state set a control keeps and a surface follows.
class PressableStates : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool hovered READ hovered WRITE setHovered NOTIFY statesChanged)
    Q_PROPERTY(bool focused READ focused WRITE setFocused NOTIFY statesChanged)
    Q_PROPERTY(bool pressed READ pressed WRITE setPressed NOTIFY statesChanged)
    Q_PROPERTY(bool disabled READ disabled WRITE setDisabled NOTIFY statesChanged)

public:
    using QObject::QObject;

    PressableInteraction value() const { return m_value; }
    void setValue(const PressableInteraction &value);

    bool hovered() const { return m_value.hovered; }
    void setHovered(bool v) { set(&PressableInteraction::hovered, v); }
    bool focused() const { return m_value.focused; }
    void setFocused(bool v) { set(&PressableInteraction::focused, v); }
    bool pressed() const { return m_value.pressed; }
    void setPressed(bool v) { set(&PressableInteraction::pressed, v); }
    bool disabled() const { return m_value.disabled; }
    void setDisabled(bool v) { set(&PressableInteraction::disabled, v); }

    // Tells the listeners again without a change (a focus reported twice).
    Q_INVOKABLE void renotify() { Q_EMIT statesChanged(); }

Q_SIGNALS:
    void statesChanged();

private:
    void set(bool PressableInteraction::*field, bool v);

    PressableInteraction m_value;
};

// The surface's decisions, for QML to bind: the layers to show, the
// transform and the animation that takes it there.
class PressableController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(quorvalis::PressableStates *states READ states WRITE setStates NOTIFY statesObjectChanged)
    Q_PROPERTY(bool enabled READ enabled WRITE setEnabled NOTIFY lookChanged)
    Q_PROPERTY(bool reduced READ reduced WRITE setReduced NOTIFY lookChanged)
    Q_PROPERTY(bool traditionalHighlight READ traditionalHighlight WRITE setTraditionalHighlight NOTIFY lookChanged)
    Q_PROPERTY(qreal lift READ lift WRITE setLift NOTIFY lookChanged)
    Q_PROPERTY(bool inert READ inert NOTIFY lookChanged)
    Q_PROPERTY(bool active READ active NOTIFY lookChanged)
    Q_PROPERTY(bool focusRing READ focusRing NOTIFY lookChanged)
    // Timing first: a Behavior reads its duration when the value it follows
    // changes, so these notify before the transform.
    Q_PROPERTY(int transformDuration READ transformDuration NOTIFY timingChanged)
    Q_PROPERTY(QVariantList transformBezier READ transformBezier NOTIFY timingChanged)
    Q_PROPERTY(qreal translateY READ translateY NOTIFY lookChanged)
    Q_PROPERTY(qreal scale READ scale NOTIFY lookChanged)

public:
    explicit PressableController(QObject *parent = nullptr);

    PressableStates *states() const { return m_states; }
    void setStates(PressableStates *states);
    bool enabled() const { return m_enabled; }
    void setEnabled(bool v);
    bool reduced() const { return m_reduced; }
    void setReduced(bool v);
    bool traditionalHighlight() const { return m_traditional; }
    void setTraditionalHighlight(bool v);
    qreal lift() const { return m_lift; }
    void setLift(qreal v);

    PressableLook look() const;
    bool inert() const { return look().inert; }
    bool active() const { return look().active; }
    bool focusRing() const { return look().focusRing; }
    PressableTiming timing() const { return m_timing; }
    int transformDuration() const { return m_reduced ? 0 : m_timing.durationMs; }
    QVariantList transformBezier() const;
    PressableTransform transform() const { return pressable::transformFor(look(), m_lift, m_reduced); }
    qreal translateY() const { return transform().translateY; }
    qreal scale() const { return transform().scale; }

Q_SIGNALS:
    void statesObjectChanged();
    void timingChanged();
    void lookChanged();

private:
    void onStates();

    QPointer<PressableStates> m_states;
    QMetaObject::Connection m_connection;
    PressableInteraction m_seen;
    bool m_wasPressed = false;
    PressableTiming m_timing;
    bool m_enabled = true;
    bool m_reduced = false;
    bool m_traditional = true;
    qreal m_lift = 0;
};

// A painted layer around a control's box. The item covers the box grown by
// `reach` on every side (place it with anchors.margins: -reach), because a
// painted item cannot draw outside itself. The reach has a signal of its
// own: were it announced with every change of size, the margins' binding
// would run again inside the size change it causes (a binding loop).
class PressableOutlinePainter : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(bool hasShape READ hasShape WRITE setHasShape NOTIFY outlineChanged)
    Q_PROPERTY(qreal cutWidth READ cutWidth WRITE setCutWidth NOTIFY outlineChanged)
    Q_PROPERTY(qreal cutHeight READ cutHeight WRITE setCutHeight NOTIFY outlineChanged)
    Q_PROPERTY(qreal borderRadius READ borderRadius WRITE setBorderRadius NOTIFY outlineChanged)
    Q_PROPERTY(qreal reach READ reach NOTIFY reachChanged)

public:
    explicit PressableOutlinePainter(QQuickItem *parent = nullptr);

    bool hasShape() const { return m_hasShape; }
    void setHasShape(bool v) { change(m_hasShape, v); }
    qreal cutWidth() const { return m_cut.width(); }
    void setCutWidth(qreal v) { changeCut(QSizeF(v, m_cut.height())); }
    qreal cutHeight() const { return m_cut.height(); }
    void setCutHeight(qreal v) { changeCut(QSizeF(m_cut.width(), v)); }
    qreal borderRadius() const { return m_radius; }
    void setBorderRadius(qreal v) { change(m_radius, v); }
    virtual qreal reach() const = 0;

    // The control's box in the item's coordinates.
    QRectF box() const;
    QPainterPath outlineOf(const QRectF &box) const;

Q_SIGNALS:
    void outlineChanged();
    void reachChanged();

protected:
    template<typename T>
    void change(T &field, const T &value)
    {
        if (field == value)
            return;
        field = value;
        invalidate();
    }
    void changeCut(QSizeF cut);
    virtual void invalidate();

private:
    bool m_hasShape = false;
    QSizeF m_cut { 6, 11 };
    qreal m_radius = 0;
};

// The coloured glow that hugs the outline while hovered or pressed; its
// strength is the item's opacity, so a fade never repaints.
class PressableHoverGlowPainter : public quorvalis::PressableOutlinePainter
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY outlineChanged)

public:
    explicit PressableHoverGlowPainter(QQuickItem *parent = nullptr);

    QColor color() const { return m_colour; }
    void setColor(const QColor &v) { change(m_colour, v); }
    qreal reach() const override;
    void paint(QPainter *painter) override;

protected:
    void invalidate() override;

private:
    QColor m_colour = Qt::transparent;
    QImage m_cache;
    QPointF m_cacheOrigin;
    QSizeF m_cacheSize;
};

// The glow shown while idle: a list of shadows, each {color, offsetX,
// offsetY, blurRadius, spread}.
class PressableRestGlowPainter : public quorvalis::PressableOutlinePainter
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariantList shadows READ shadows WRITE setShadows NOTIFY outlineChanged)

public:
    explicit PressableRestGlowPainter(QQuickItem *parent = nullptr);

    QVariantList shadows() const { return m_shadows; }
    void setShadows(const QVariantList &v);
    qreal reach() const override;
    void paint(QPainter *painter) override;

private:
    QVariantList m_shadows;
};

// The 2 px keyboard-focus ring, 3 px outside the outline.
class PressableFocusRingPainter : public quorvalis::PressableOutlinePainter
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QColor color READ color CONSTANT)

public:
    explicit PressableFocusRingPainter(QQuickItem *parent = nullptr);

    QColor color() const { return pressable::focusRingColour; }
    qreal reach() const override { return pressable::focusRingGap + pressable::focusRingWidth; }
    void paint(QPainter *painter) override;
    // The centre line of the ring's stroke for a box.
    QPainterPath ringPath(const QRectF &box) const;
};

} // namespace quorvalis
