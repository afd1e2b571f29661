#pragma once

#include <QColor>
#include <QPainterPath>
#include <QPolygonF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <optional>

class QPainter;

namespace quorvalis {

// A border side: colour, width, style and where the stroke sits relative to
// the outline (-1 inside the edge, 0 centred, +1 outside).
struct BorderSide
{
    enum class Style { None, Solid };
    static constexpr qreal strokeAlignInside = -1;
    static constexpr qreal strokeAlignCenter = 0;
    static constexpr qreal strokeAlignOutside = 1;

    QColor color = Qt::black;
    qreal width = 1;
    Style style = Style::Solid;
    qreal strokeAlign = strokeAlignInside;

    static BorderSide none() { return { Qt::black, 0, Style::None, strokeAlignInside }; }
    bool paints() const { return style != Style::None && width > 0; }
    // How far inside the outline the stroke's inner edge lies.
    qreal strokeInset() const { return width * (1 - (strokeAlign + 1) / 2); }
    BorderSide scaled(qreal t) const;
    QString toString() const;

    friend bool operator==(const BorderSide &, const BorderSide &) = default;
};

// The design's outline: a rectangle with its top-left and bottom-right
// corners cut diagonally, the other two square. The cut's width runs along
// the top and bottom edges, its height along the left and right edges.
class CutShapeBorder
{
public:
    CutShapeBorder() = default;
    CutShapeBorder(BorderSide side, QSizeF cut) : m_side(side), m_cut(cut) { }

    // A cut whose edge meets the horizontal at 61 degrees.
    static CutShapeBorder fromRun(qreal run);
    // The theme cut of stock buttons, chips and inputs, and the small cut.
    static QSizeF themeCut() { return { 6, 11 }; }
    static QSizeF smallCut() { return { 4, 7 }; }

    // The cut-corner outline of rect shrunk by inset on every edge, with the
    // cut edges kept parallel to the outer ones. Cuts larger than half the
    // rectangle are clamped. Six points, or four when there is no cut.
    static QPolygonF pointsFor(const QRectF &rect, QSizeF cut, qreal inset = 0);
    static QPainterPath pathFor(const QRectF &rect, QSizeF cut, qreal inset = 0);

    const BorderSide &side() const { return m_side; }
    QSizeF cut() const { return m_cut; }

    QPainterPath outerPath(const QRectF &rect) const { return pathFor(rect, m_cut); }
    QPainterPath innerPath(const QRectF &rect) const { return pathFor(rect, m_cut, m_side.strokeInset()); }
    qreal insets() const { return m_side.strokeInset(); }
    // The inset of the stroke's centre line.
    qreal strokeCentreInset() const { return m_side.strokeInset() - m_side.width / 2; }
    // Strokes the side along its centre line with mitred joins.
    void paint(QPainter &painter, const QRectF &rect) const;

    CutShapeBorder scale(qreal t) const { return { m_side.scaled(t), m_cut * t }; }
    CutShapeBorder copyWith(std::optional<BorderSide> side = std::nullopt) const
    {
        return { side.value_or(m_side), m_cut };
    }
    static CutShapeBorder lerp(const CutShapeBorder *a, const CutShapeBorder *b, qreal t);
    QString toString() const;

    friend bool operator==(const CutShapeBorder &, const CutShapeBorder &) = default;

private:
    BorderSide m_side = BorderSide::none();
    QSizeF m_cut;
};

// The same outline as the border of text inputs: always stroked at half its
// width inside the edge, whatever the side's alignment, and drawn whole (no
// gap for a floating label).
class CutInputBorder
{
public:
    CutInputBorder(BorderSide side, QSizeF cut) : m_side(side), m_cut(cut) { }

    QPainterPath outerPath(const QRectF &rect) const { return CutShapeBorder::pathFor(rect, m_cut); }
    QPainterPath innerPath(const QRectF &rect) const
    {
        return CutShapeBorder::pathFor(rect, m_cut, m_side.strokeInset());
    }
    qreal insets() const { return m_side.width; }
    qreal strokeCentreInset() const { return m_side.width / 2; }
    void paint(QPainter &painter, const QRectF &rect) const;

    const BorderSide &borderSide() const { return m_side; }
    QSizeF cut() const { return m_cut; }
    CutInputBorder scale(qreal t) const { return { m_side.scaled(t), m_cut * t }; }
    CutInputBorder copyWith(std::optional<BorderSide> side = std::nullopt) const
    {
        return { side.value_or(m_side), m_cut };
    }

    friend bool operator==(const CutInputBorder &, const CutInputBorder &) = default;

private:
    BorderSide m_side;
    QSizeF m_cut;
};

// The outline as a plain decoration shape: filled or used as a clip, never
// stroked by itself. Invalid cuts count as no cut.
struct CutCornerBorder
{
    qreal cutWidth = 0;
    qreal cutHeight = 0;

    // Empty for a rectangle that is not finite or has no area.
    QPolygonF cornerPoints(const QRectF &rect) const;
    QPainterPath cornerPath(const QRectF &rect) const;
    CutCornerBorder scale(qreal t) const { return { cutWidth * t, cutHeight * t }; }

    friend bool operator==(const CutCornerBorder &, const CutCornerBorder &) = default;
};

} // namespace quorvalis
