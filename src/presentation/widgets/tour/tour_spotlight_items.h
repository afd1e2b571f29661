#pragma once

// The tour overlay's painted parts: the dim backdrop with its holes, one
// cached glow layer around a hole, and the card's arrow.

#include <QColor>
#include <QImage>
#include <QQuickPaintedItem>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace quorvalis {

// Black at 60 % over the item, with a rounded hole (radius 2) per rectangle,
// filled even-odd.
class TourSpotlightBackdrop : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariantList holes READ holes WRITE setHoles NOTIFY holesChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)

public:
    explicit TourSpotlightBackdrop(QQuickItem *parent = nullptr);

    QVariantList holes() const { return m_holes; }
    void setHoles(const QVariantList &holes);
    QColor color() const { return m_color; }
    void setColor(const QColor &color);

    void paint(QPainter *painter) override;

Q_SIGNALS:
    void holesChanged();
    void colorChanged();

private:
    QVariantList m_holes;
    QColor m_color { 0, 0, 0, 0x99 };
};

// The glow around one hole: the hole's rounded rectangle filled and blurred
// with `sigma`, shown only outside the hole. The item spans the hole and
// `margin` around it. The blurred image is made once per size, sigma and
// colour; breathing only changes the item's opacity, so a frame draws the
// cached texture and nothing is blurred again.
class TourGlowLayer : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double sigma READ sigma WRITE setSigma NOTIFY sigmaChanged)
    Q_PROPERTY(double margin READ margin WRITE setMargin NOTIFY marginChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)

public:
    explicit TourGlowLayer(QQuickItem *parent = nullptr);

    double sigma() const { return m_sigma; }
    void setSigma(double sigma);
    double margin() const { return m_margin; }
    void setMargin(double margin);
    QColor color() const { return m_color; }
    void setColor(const QColor &color);

    void paint(QPainter *painter) override;

    // How many times the glow was blurred: a benchmark and test figure.
    int blurCount() const { return m_blurCount; }

Q_SIGNALS:
    void sigmaChanged();
    void marginChanged();
    void colorChanged();

private:
    QImage m_cache;
    QSize m_cacheSize;
    double m_sigma = 8;
    double m_margin = 100;
    QColor m_color { 0xFF3D8BFF };
    int m_blurCount = 0;
};

class TourArrow : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
    // 0 up, 1 down, 2 left, 3 right.
    Q_PROPERTY(int direction READ direction WRITE setDirection NOTIFY directionChanged)

public:
    explicit TourArrow(QQuickItem *parent = nullptr);

    QColor color() const { return m_color; }
    void setColor(const QColor &color);
    int direction() const { return m_direction; }
    void setDirection(int direction);

    void paint(QPainter *painter) override;

Q_SIGNALS:
    void colorChanged();
    void directionChanged();

private:
    QColor m_color { 0xFF3D8BFF };
    int m_direction = 0;
};

// A gaussian blur of an 8-bit alpha mask by three box passes each way.
void blurAlphaMask(QImage &mask, double sigma);

} // namespace quorvalis
