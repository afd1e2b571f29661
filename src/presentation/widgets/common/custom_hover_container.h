#pragma once

#include <QColor>
#include <QObject>
#include <QQuickPaintedItem>
#include <QRectF>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace quorvalis {

// Where a hover tooltip goes: below the target when there is room, else
// above it, kept inside the overlay horizontally.
struct TooltipPlacement
{
    bool below = true;
    // The box's left edge and the tooltip's top (arrow included) in overlay
    // coordinates. Below: they follow the target; above: fixed.
    qreal left = 0;
    qreal top = 0;
    // Above only: the tooltip's bottom edge as a distance from the overlay's
    // bottom (the arrow's tip stands the gap above the target).
    qreal bottomOffset = 0;

    friend bool operator==(const TooltipPlacement &, const TooltipPlacement &) = default;
};

namespace hover_tooltip {

constexpr qreal defaultWidth = 220;
constexpr qreal gap = 10;
constexpr qreal roomBelow = 190;
constexpr qreal arrowWidth = 26;
constexpr qreal arrowHeight = 29;
constexpr qreal padding = 12;
inline const QColor fill = QColor::fromRgba(0xFF04070C);
inline const QColor border = QColor::fromRgba(0xFF262D3A);

// target in overlay coordinates; overlay none when its size is unknown
// (then the space below cannot be computed and the tooltip goes below).
// height: the tooltip's full height, arrow included.
TooltipPlacement place(const QRectF &target, std::optional<QSizeF> overlay, qreal width, qreal height);

} // namespace hover_tooltip

// The placement as QML reads it.
class TooltipPlacementValue
{
    Q_GADGET
    QML_VALUE_TYPE(tooltipPlacement)
    Q_PROPERTY(bool below MEMBER below)
    Q_PROPERTY(qreal left MEMBER left)
    Q_PROPERTY(qreal top MEMBER top)
    Q_PROPERTY(qreal bottomOffset MEMBER bottomOffset)

public:
    bool below = true;
    qreal left = 0;
    qreal top = 0;
    qreal bottomOffset = 0;
};

class HoverTooltip : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(qreal defaultWidth READ defaultWidth CONSTANT)
    Q_PROPERTY(qreal gap READ gap CONSTANT)
    Q_PROPERTY(qreal arrowWidth READ arrowWidth CONSTANT)
    Q_PROPERTY(qreal arrowHeight READ arrowHeight CONSTANT)
    Q_PROPERTY(qreal padding READ padding CONSTANT)
    Q_PROPERTY(QColor fill READ fill CONSTANT)
    Q_PROPERTY(QColor border READ border CONSTANT)

public:
    using QObject::QObject;

    static qreal defaultWidth() { return hover_tooltip::defaultWidth; }
    static qreal gap() { return hover_tooltip::gap; }
    static qreal arrowWidth() { return hover_tooltip::arrowWidth; }
    static qreal arrowHeight() { return hover_tooltip::arrowHeight; }
    static qreal padding() { return hover_tooltip::padding; }
    static QColor fill() { return hover_tooltip::fill; }
    static QColor border() { return hover_tooltip::border; }

    // An overlay width or height of 0 or less counts as unknown.
    Q_INVOKABLE static quorvalis::TooltipPlacementValue place(
        const QRectF &target, qreal overlayWidth, qreal overlayHeight, qreal width, qreal height);
};

// The tooltip's pointer: a filled triangle with a 1 px outline.
class HoverTooltipArrowPainter : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool pointingDown READ pointingDown WRITE setPointingDown NOTIFY pointingDownChanged)

public:
    explicit HoverTooltipArrowPainter(QQuickItem *parent = nullptr);

    bool pointingDown() const { return m_down; }
    void setPointingDown(bool down);
    void paint(QPainter *painter) override;

Q_SIGNALS:
    void pointingDownChanged();

private:
    bool m_down = false;
};

} // namespace quorvalis
