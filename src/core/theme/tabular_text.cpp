/*
 * Draws a line of text as filled glyph outlines, with the style's shadows blurred on a child layer
 * behind it. Changes to text, style or alignment go through relayout(), which renews the implicit
 * size, the extra width and the glow, then schedules a repaint. The text and the glow both take
 * their outlines from glyphPath(), which keeps them aligned.
 */
#include "core/theme/tabular_text.h"

#include "core/theme/blurred_path.h"
#include "core/theme/tabular_layout.h"

#include <QFontMetricsF>
#include <QPainter>

namespace quorvalis {

// Extends past the text by m_reach on every side and keeps the rendered glow in an image until
// refresh() drops it, so a repaint alone does not blur again.
class TabularText::GlowLayer : public QQuickPaintedItem
{
public:
    explicit GlowLayer(TabularText *text) : QQuickPaintedItem(text), m_text(text)
    {
        // A child with negative z is drawn beneath its parent's own content; otherwise the glow
        // would cover the figures.
        setZ(-1);
        setAntialiasing(true);
    }

    void refresh()
    {
        qreal reach = 0;
        for (const BoxShadow &s : m_text->m_style.shadows) {
            // The larger offset is applied on all four sides, so the margin is even and fits the
            // shadow that reaches furthest, whichever way it is shifted.
            reach = std::max(reach,
                BlurredPath::reach(BlurredPath::sigmaForRadius(s.blurRadius)) + s.spreadRadius
                    + std::max(std::abs(s.offset.x()), std::abs(s.offset.y())) + 1);
        }
        m_reach = std::ceil(reach);
        setPosition({ -m_reach, -m_reach });
        setSize({ m_text->width() + 2 * m_reach, m_text->height() + 2 * m_reach });
        // An empty cache makes the next paint() render again; without this the glow of the former
        // text, style or size would stay.
        m_cache = {};
        update();
    }

    void paint(QPainter *painter) override
    {
        if (m_cache.isNull()) {
            m_cache = QImage(size().toSize(), QImage::Format_ARGB32_Premultiplied);
            m_cache.fill(Qt::transparent);
            QPainter p(&m_cache);
            // The layer starts m_reach left of and above the text, so the outline moves by the
            // same amount to land on the figures.
            const QPainterPath path = m_text->glyphPath().translated(m_reach, m_reach);
            for (const BoxShadow &shadow : m_text->m_style.shadows) {
                QPointF origin;
                const QImage glow = BlurredPath::render(
                    path, shadow.color, BlurredPath::sigmaForRadius(shadow.blurRadius), shadow.spreadRadius, &origin);
                // render() reports through origin where its image belongs, and the shadow's offset
                // comes on top. Shadows are painted in list order, later ones over earlier ones.
                p.drawImage(origin + shadow.offset, glow);
            }
        }
        painter->drawImage(0, 0, m_cache);
    }

private:
    TabularText *m_text;
    qreal m_reach = 0;
    QImage m_cache;
};

TabularText::TabularText(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
    // The layer's size and centred or right-aligned glyph positions depend on the item's actual
    // size, which a view can change without relayout() running.
    connect(this, &QQuickItem::widthChanged, this, [this] {
        if (m_glow)
            m_glow->refresh();
    });
    connect(this, &QQuickItem::heightChanged, this, [this] {
        if (m_glow)
            m_glow->refresh();
    });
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
    // Glyph positions and glow do not depend on this colour, so a repaint is enough and no
    // relayout is needed.
    update();
    Q_EMIT textStyleChanged();
}

void TabularText::setHorizontalAlignment(Qt::Alignment alignment)
{
    if (alignment == m_alignment)
        return;
    m_alignment = alignment;
    relayout();
    Q_EMIT textStyleChanged();
}

void TabularText::relayout()
{
    const QFont font = m_style.font();
    const QFontMetricsF metrics(font);
    const qreal width = std::ceil(TabularLayout::layout(font, m_text).width);
    setImplicitWidth(width);
    // A tabular width of 41 against the font's own 38.4 gives 2.6; a tabular line that is narrower
    // gives 0, never a negative amount.
    const qreal extra = std::max<qreal>(0, width - metrics.horizontalAdvance(m_text));
    if (extra != m_extraWidth) {
        m_extraWidth = extra;
        Q_EMIT extraWidthChanged();
    }
    setImplicitHeight(std::ceil(m_style.hasLineHeight() ? m_style.lineHeightPixels() : metrics.height()));
    // The layer is created the first time a style has a glow, then kept and only hidden when a
    // later style has none.
    if (m_style.hasGlow() && !m_glow)
        m_glow = new GlowLayer(this);
    if (m_glow) {
        m_glow->setVisible(m_style.hasGlow());
        m_glow->refresh();
    }
    update();
}

QPainterPath TabularText::glyphPath() const
{
    const QFont font = m_style.font();
    const QFontMetricsF metrics(font);
    const TabularLayout layout = TabularLayout::layout(font, m_text);
    // For a 60 wide line in a 100 wide item, centring starts at 20 and right alignment at 40. A
    // line wider than the item gets a negative start.
    qreal x0 = 0;
    if (m_alignment & Qt::AlignHCenter)
        x0 = (width() - layout.width) / 2;
    else if (m_alignment & Qt::AlignRight)
        x0 = width() - layout.width;
    // The line box centres the font's ascent and descent, as Text does with
    // a fixed line height.
    const qreal lineHeight = m_style.hasLineHeight() ? m_style.lineHeightPixels() : metrics.height();
    // With a line height of 20, a font height of 16 and an ascent of 12, the baseline lies at 2 +
    // 12 = 14.
    const qreal baseline = (lineHeight - metrics.height()) / 2 + metrics.ascent();

    QPainterPath path;
    QFont plain = font;
    // The layout's x positions already contain the letter spacing; leaving it on the font would
    // also distort the advances measured below.
    plain.setLetterSpacing(QFont::AbsoluteSpacing, 0);
    const QFontMetricsF plainMetrics(plain);
    for (const TabularLayout::Glyph &g : layout.glyphs) {
        // A digit 5 wide in a cell of 8 moves right by 1.5; a piece that is not a digit fills its
        // own width and moves by 0.
        const qreal inCell = (g.width - plainMetrics.horizontalAdvance(g.text)) / 2;
        path.addText(x0 + g.x + inCell, baseline, plain, g.text);
    }
    return path;
}

void TabularText::paint(QPainter *painter)
{
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->fillPath(glyphPath(), m_style.resolvedColor(m_inheritedColor));
}

} // namespace quorvalis
