#pragma once

// The legend's short line: its dashes laid out by riLegendDashSpans, drawn
// at half height with round caps. Repaints only when the colour or the dash
// count changes (or the item is resized).

#include <QColor>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace quorvalis {

class RiLegendLinePainter : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
    Q_PROPERTY(int dashes READ dashes WRITE setDashes NOTIFY dashesChanged)

public:
    explicit RiLegendLinePainter(QQuickItem *parent = nullptr);

    QColor color() const { return m_color; }
    void setColor(const QColor &color);
    int dashes() const { return m_dashes; }
    void setDashes(int dashes);

    void paint(QPainter *painter) override;

Q_SIGNALS:
    void colorChanged();
    void dashesChanged();

private:
    QColor m_color { 0xC5, 0xDC, 0xFF };
    int m_dashes = 1;
};

} // namespace quorvalis
