#pragma once

// The phase score's ring: a faint full track and, over it, the score's share
// of the circle from the top, clockwise, in the score's colour. It is fed the
// score and paints the ring that score gives; it repaints only when that
// ring differs, and paints at the pixels the ring covers on screen, so the
// interface zoom never stretches (and blurs) a logical-size picture.

#include "presentation/widgets/pga_v3/phase/pga_v3_phase_score.h"

#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace quorvalis {

class PgaV3RadialPhasePainter : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qreal score READ score WRITE setScore NOTIFY scoreChanged)
    // What the score gives, for the view around the ring and for tests.
    Q_PROPERTY(QColor colour READ colour NOTIFY ringChanged)
    Q_PROPERTY(qreal fraction READ fraction NOTIFY ringChanged)
    Q_PROPERTY(QString scoreText READ scoreText NOTIFY scoreChanged)
    Q_PROPERTY(qreal strokeWidth READ strokeWidth CONSTANT)
    // How many paints the ring took, so a test can tell a repaint happened.
    Q_PROPERTY(int paintCount READ paintCount NOTIFY painted)

public:
    explicit PgaV3RadialPhasePainter(QQuickItem *parent = nullptr);

    qreal score() const { return m_score; }
    void setScore(qreal score);
    QColor colour() const { return m_ring.colour; }
    qreal fraction() const { return m_ring.fraction; }
    QString scoreText() const { return PgaV3PhaseScore::scoreText(m_score); }
    int paintCount() const { return m_paintCount; }
    static qreal strokeWidth() { return PgaV3PhaseScore::kStrokeWidth; }

    void paint(QPainter *painter) override;

    // The product of the scales of the item and its ancestors: the pixels
    // per logical pixel it covers, before the display's own ratio.
    static qreal sceneZoom(const QQuickItem *item);
    // The texture for an item of that size at that zoom: whole pixels, at
    // least one, and never beyond what a texture can hold.
    static QSize textureFor(QSizeF size, qreal zoom);

Q_SIGNALS:
    void scoreChanged();
    void ringChanged();
    void painted();

protected:
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;
    void itemChange(ItemChange change, const ItemChangeData &value) override;

private:
    void fitTexture();

    QMetaObject::Connection m_frames;

    qreal m_score = 0;
    PgaV3PhaseRing m_ring = PgaV3PhaseScore::ring(0);
    int m_paintCount = 0;
};

} // namespace quorvalis
