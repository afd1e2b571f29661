/*
 * Places a string's pieces from left to right, giving the digits 0 to 9 one common cell and other
 * characters their own advance. Each piece is measured alone, so kerning between neighbours does
 * not enter the positions.
 */
#include "core/theme/tabular_layout.h"

#include <QFontMetricsF>

namespace quorvalis {

qreal TabularLayout::digitCellWidth(const QFont &font)
{
    const QFontMetricsF metrics(font);
    qreal widest = 0;
    for (QChar digit = u'0'; digit <= u'9'; digit = QChar(digit.unicode() + 1))
        widest = std::max(widest, metrics.horizontalAdvance(digit));
    return widest;
}

TabularLayout TabularLayout::layout(const QFont &font, const QString &text)
{
    // Advances are measured without letter spacing, which is then added once
    // between neighbours.
    QFont plain = font;
    plain.setLetterSpacing(QFont::AbsoluteSpacing, 0);
    const QFontMetricsF metrics(plain);
    const qreal cell = digitCellWidth(plain);
    // Percentage spacing counts as none here; only an absolute value can be added as pixels.
    const qreal spacing = font.letterSpacingType() == QFont::AbsoluteSpacing ? font.letterSpacing() : 0;
    TabularLayout result;
    qreal x = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // Keep surrogate pairs together.
        const qsizetype n = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QString piece = text.mid(i, n);
        // Digits of other scripts keep their own advance, because the cell is measured from 0 to 9
        // only.
        const bool digit = n == 1 && text.at(i).isDigit() && text.at(i).unicode() < 128;
        const qreal advance = digit ? cell : metrics.horizontalAdvance(piece);
        result.glyphs.append({ piece, x, advance });
        x += advance + spacing;
        i += n - 1;
    }
    // The loop also adds spacing after the last piece: with cells of 8 and spacing 1, "12" leaves
    // x at 18 and is 17 wide. An empty string never enters the loop and would come out negative.
    result.width = text.isEmpty() ? 0 : x - spacing;
    return result;
}

} // namespace quorvalis
