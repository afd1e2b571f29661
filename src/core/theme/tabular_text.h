#pragma once

#include "core/theme/text_style.h"

#include <QPainterPath>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace quorvalis {

// One line of figures in a text style, with tabular digits (see
// TabularLayout) and the style's glow drawn beneath when it has one.
class TabularText : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    Q_PROPERTY(quorvalis::TextStyle textStyle READ textStyle WRITE setTextStyle NOTIFY textStyleChanged)
    // Used when the style leaves its colour to the surrounding control.
    Q_PROPERTY(QColor inheritedColor READ inheritedColor WRITE setInheritedColor NOTIFY textStyleChanged)
    Q_PROPERTY(
        Qt::Alignment horizontalAlignment READ horizontalAlignment WRITE setHorizontalAlignment NOTIFY textStyleChanged)
    // How much wider the tabular line is than the font's own: what a Text
    // drawing the same string must add to hold it. Known from the string
    // and the style alone, so a binding on it never waits on a layout.
    Q_PROPERTY(qreal extraWidth READ extraWidth NOTIFY extraWidthChanged)

public:
    explicit TabularText(QQuickItem *parent = nullptr);

    void paint(QPainter *painter) override;

    QString text() const { return m_text; }
    void setText(const QString &text);
    TextStyle textStyle() const { return m_style; }
    void setTextStyle(const TextStyle &style);
    QColor inheritedColor() const { return m_inheritedColor; }
    void setInheritedColor(const QColor &colour);
    Qt::Alignment horizontalAlignment() const { return m_alignment; }
    void setHorizontalAlignment(Qt::Alignment alignment);
    qreal extraWidth() const { return m_extraWidth; }

Q_SIGNALS:
    void textChanged();
    void textStyleChanged();
    void extraWidthChanged();

private:
    void relayout();
    QPainterPath glyphPath() const;

    // The style's glow reaches beyond the text, and a painted item clips to
    // its own bounds, so the glow is a larger layer underneath.
    class GlowLayer;
    GlowLayer *m_glow = nullptr;

    QString m_text;
    TextStyle m_style;
    QColor m_inheritedColor = Qt::white;
    Qt::Alignment m_alignment = Qt::AlignLeft;
    qreal m_extraWidth = 0;
};

} // namespace quorvalis
