#pragma once

#include <QColor>
#include <QImage>
#include <QQuickPaintedItem>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

namespace quorvalis {

// An SVG drawn in one colour (source-in), optionally blurred into a glow.
// The picture is rendered once per size and look and cached.
class TintedSvg : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QUrl source READ source WRITE setSource NOTIFY svgChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY svgChanged)
    // Gaussian sigma of a glow copy; 0 draws the sharp picture. A blurred
    // picture is drawn reachFor(sigma) inside the item's edges, so its blur
    // fades out within the item: size and place the item that much larger.
    Q_PROPERTY(qreal blurSigma READ blurSigma WRITE setBlurSigma NOTIFY svgChanged)
    Q_PROPERTY(bool valid READ valid NOTIFY svgChanged)

public:
    explicit TintedSvg(QQuickItem *parent = nullptr);

    void paint(QPainter *painter) override;

    QUrl source() const { return m_source; }
    void setSource(const QUrl &v);
    QColor color() const { return m_color; }
    void setColor(const QColor &v);
    qreal blurSigma() const { return m_blurSigma; }
    void setBlurSigma(qreal v);
    bool valid() const { return m_valid; }

    Q_INVOKABLE static int reachFor(qreal sigma);
    // The picture in one colour, blurred with sigma, in an image of size
    // whose edges keep the blur's reach free.
    static QImage render(const QString &file, QSize size, const QColor &colour, qreal sigma, bool *ok = nullptr);

Q_SIGNALS:
    void svgChanged();

private:
    void invalidate();

    QUrl m_source;
    QColor m_color = Qt::white;
    qreal m_blurSigma = 0;
    bool m_valid = false;
    QImage m_cache;
};

} // namespace quorvalis
