#pragma once

#include "title_bar_geometry.h"

#include <QColor>
#include <QImage>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

namespace quorvalis {

// The glyph set for QML (TitleBarGlyph.minimize...).
class TitleBarGlyphNames : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(TitleBarGlyph)
    QML_UNCREATABLE("an enumeration")

public:
    // QML wants capitals; the order is TitleBarGlyph's.
    enum Glyph { Back, Forward, Minimize, Maximize, Restore, Close, Update, Coach, Clock };
    Q_ENUM(Glyph)
};

// The bar's pixel rules for QML.
class TitleBarMetrics : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    Q_INVOKABLE static qreal heightFor(qreal ratio) { return title_bar::heightFor(ratio); }
    Q_INVOKABLE static qreal wholePixels(qreal logical, qreal ratio) { return title_bar::wholePixels(logical, ratio); }
    // A logical offset rounded to the nearest whole physical pixel.
    Q_INVOKABLE static qreal onPixel(qreal logical, qreal ratio)
    {
        const qreal r = title_bar::usableRatio(ratio);
        return qRound64(logical * r) / r;
    }
};

// One title-bar glyph, painted at the pixels it covers on screen: the
// picture is ratio times the item's size, so the interface zoom does not
// stretch (and blur) a logical-size picture. Place the item on whole
// physical pixels for the snapped strokes to stay sharp.
class TitleBarGlyphIcon : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int glyph READ glyph WRITE setGlyph NOTIFY glyphChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
    // Physical pixels per logical pixel of this item (1 when unusable).
    Q_PROPERTY(qreal ratio READ ratio WRITE setRatio NOTIFY ratioChanged)

public:
    explicit TitleBarGlyphIcon(QQuickItem *parent = nullptr);

    int glyph() const { return int(m_glyph); }
    void setGlyph(int glyph);
    QColor color() const { return m_color; }
    void setColor(const QColor &color);
    qreal ratio() const { return m_ratio; }
    void setRatio(qreal ratio);

    // The picture as drawn: ceil(size x ratio) pixels, transparent around
    // the glyph.
    static QImage render(TitleBarGlyph glyph, QSizeF size, const QColor &color, qreal ratio);

Q_SIGNALS:
    void glyphChanged();
    void colorChanged();
    void ratioChanged();

protected:
    QSGNode *updatePaintNode(QSGNode *old, UpdatePaintNodeData *) override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;

private:
    void invalidate();

    TitleBarGlyph m_glyph = TitleBarGlyph::minimize;
    QColor m_color = Qt::white;
    qreal m_ratio = 1;
    bool m_dirty = true;
};

} // namespace quorvalis
