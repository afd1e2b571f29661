#include "core/theme/tabular_text.h"

#include "core/theme/blurred_path.h"
#include "core/theme/tabular_layout.h"

#include <QFontMetricsF>
#include <QPainter>

namespace quorvalis {

TabularText::TabularText(QQuickItem *parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
    relayout();
}

void TabularText::setText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    relayout();
    Q_EMIT textChanged();
}

void TabularText::setTextStyle(const TextStyle &style)
{
    if (style == m_style)
        return;
    m_style = style;
    relayout();
    Q_EMIT textStyleChanged();
}

void TabularText::setInheritedColor(const QColor &colour)
{
    if (colour == m_inheritedColor)
        return;
    m_inheritedColor = colour;
    update();
    Q_EMIT textStyleChanged();
}

void TabularText::setHorizontalAlignment(Qt::Alignment alignment)
{
    if (alignment == m_alignment)
        return;
    m_alignment = alignment;
    update();
    Q_EMIT textStyleChanged();
}

void TabularText::relayout()
{
    const QFont font = m_style.font();
    const QFontMetricsF metrics(font);
    setImplicitWidth(std::ceil(TabularLayout::layout(font, m_text).width));
    setImplicitHeight(std::ceil(m_style.hasLineHeight() ? m_style.lineHeightPixels() : metrics.height()));
    update();
}

void TabularText::paint(QPainter *painter)
{
    const QFont font = m_style.font();
    const QFontMetricsF metrics(font);
    const TabularLayout layout = TabularLayout::layout(font, m_text);
    qreal x0 = 0;
    if (m_alignment & Qt::AlignHCenter)
        x0 = (width() - layout.width) / 2;
    else if (m_alignment & Qt::AlignRight)
        x0 = width() - layout.width;
    // The line box centres the font's ascent and descent, as Text does with
    // a fixed line height.
    const qreal lineHeight = m_style.hasLineHeight() ? m_style.lineHeightPixels() : metrics.height();
    const qreal baseline = (lineHeight - metrics.height()) / 2 + metrics.ascent();

    QPainterPath path;
    QFont plain = font;
    plain.setLetterSpacing(QFont::AbsoluteSpacing, 0);
    const QFontMetricsF plainMetrics(plain);
    for (const TabularLayout::Glyph &g : layout.glyphs) {
        const qreal inCell = (g.width - plainMetrics.horizontalAdvance(g.text)) / 2;
        path.addText(x0 + g.x + inCell, baseline, plain, g.text);
    }
    painter->setRenderHint(QPainter::Antialiasing, true);
    for (const BoxShadow &shadow : m_style.shadows) {
        QPointF origin;
        const QImage glow = BlurredPath::render(path, shadow.color,
            BlurredPath::sigmaForRadius(shadow.blurRadius), shadow.spreadRadius, &origin);
        painter->drawImage(origin + shadow.offset, glow);
    }
    painter->fillPath(path, m_style.resolvedColor(m_inheritedColor));
}

} // namespace quorvalis
