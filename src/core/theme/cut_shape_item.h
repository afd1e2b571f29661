/*
 * Holds the look of a painted cut-corner item as QML properties and schedules a repaint when one
 * of them changes. The setters share one private template, which drops equal values, stores new
 * ones and emits the common shapeChanged signal. paint() builds its path from the fields each
 * time, so there is no derived geometry to keep in step with them.
 */
#pragma once

#include "core/theme/app_gradient.h"

#include <QColor>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace quorvalis {

// The cut-corner outline filled and stroked with QPainter, antialiased on
// every scene graph backend. Fill with a colour or an alignment gradient;
// stroke with a side drawn inside (-1), centred on (0) or outside (+1) the
// edge, or as an input border (always half the width inside).
class CutShape : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qreal cutWidth READ cutWidth WRITE setCutWidth NOTIFY shapeChanged)
    Q_PROPERTY(qreal cutHeight READ cutHeight WRITE setCutHeight NOTIFY shapeChanged)
    Q_PROPERTY(QColor fillColor READ fillColor WRITE setFillColor NOTIFY shapeChanged)
    Q_PROPERTY(quorvalis::AppGradient fillGradient READ fillGradient WRITE setFillGradient NOTIFY shapeChanged)
    Q_PROPERTY(QColor strokeColor READ strokeColor WRITE setStrokeColor NOTIFY shapeChanged)
    Q_PROPERTY(qreal strokeWidth READ strokeWidth WRITE setStrokeWidth NOTIFY shapeChanged)
    Q_PROPERTY(qreal strokeAlign READ strokeAlign WRITE setStrokeAlign NOTIFY shapeChanged)
    Q_PROPERTY(bool inputBorder READ inputBorder WRITE setInputBorder NOTIFY shapeChanged)

public:
    explicit CutShape(QQuickItem *parent = nullptr);

    void paint(QPainter *painter) override;

    qreal cutWidth() const { return m_cutWidth; }
    void setCutWidth(qreal v) { update(m_cutWidth, v); }
    qreal cutHeight() const { return m_cutHeight; }
    void setCutHeight(qreal v) { update(m_cutHeight, v); }
    QColor fillColor() const { return m_fillColor; }
    void setFillColor(const QColor &v) { update(m_fillColor, v); }
    AppGradient fillGradient() const { return m_fillGradient; }
    void setFillGradient(const AppGradient &v) { update(m_fillGradient, v); }
    QColor strokeColor() const { return m_strokeColor; }
    void setStrokeColor(const QColor &v) { update(m_strokeColor, v); }
    qreal strokeWidth() const { return m_strokeWidth; }
    void setStrokeWidth(qreal v) { update(m_strokeWidth, v); }
    qreal strokeAlign() const { return m_strokeAlign; }
    void setStrokeAlign(qreal v) { update(m_strokeAlign, v); }
    bool inputBorder() const { return m_inputBorder; }
    void setInputBorder(bool v) { update(m_inputBorder, v); }

Q_SIGNALS:
    void shapeChanged();

private:
    // T is deduced from both arguments, so a setter has to pass exactly the field's type; an int
    // for a qreal field would not compile.
    template<typename T>
    void update(T &field, const T &value)
    {
        // Leaving before the signal keeps a binding that yields the same value from causing a
        // repaint, and ends the loop when two properties are bound to each other.
        if (field == value)
            return;
        // Stored before the signal, so handlers that read the property see the new value.
        field = value;
        Q_EMIT shapeChanged();
        QQuickPaintedItem::update();
    }

    // These two repeat the numbers of CutShapeBorder::themeCut(); a change there does not reach
    // them.
    qreal m_cutWidth = 6;
    qreal m_cutHeight = 11;
    QColor m_fillColor = Qt::transparent;
    AppGradient m_fillGradient;
    QColor m_strokeColor = Qt::transparent;
    // A visible stroke needs both a width above 0 and a stroke colour that is not fully
    // transparent.
    qreal m_strokeWidth = 0;
    // Without effect on the stroke's position while m_inputBorder is set.
    qreal m_strokeAlign = -1;
    bool m_inputBorder = false;
};

} // namespace quorvalis
