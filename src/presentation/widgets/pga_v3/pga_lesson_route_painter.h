#pragma once

// The lesson banner's route illustration (see PgaLessonRoute), painted at
// `ratio` physical pixels per logical one. It has no inputs, so it paints
// again only when its size or ratio changes.

#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace quorvalis {

class PgaLessonRoutePainter : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qreal ratio READ ratio WRITE setRatio NOTIFY ratioChanged)

public:
    explicit PgaLessonRoutePainter(QQuickItem *parent = nullptr);

    qreal ratio() const { return m_ratio; }
    void setRatio(qreal ratio);
    void paint(QPainter *painter) override;
    // Paints counted, for the tests of the repaint rule.
    int paintCount() const { return m_paints; }

Q_SIGNALS:
    void ratioChanged();

protected:
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;

private:
    void resizeTexture();

    qreal m_ratio = 1;
    int m_paints = 0;
};

} // namespace quorvalis
