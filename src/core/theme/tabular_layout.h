#pragma once

#include <QFont>
#include <QList>
#include <QString>

namespace quorvalis {

// Tabular figures without OpenType features (Qt 6.4 cannot ask for "tnum"):
// every digit is centred in a cell as wide as the font's widest digit, so
// columns of figures line up and a counting number does not jitter.
struct TabularLayout
{
    struct Glyph
    {
        QString text;
        qreal x = 0;
        qreal width = 0;
    };

    QList<Glyph> glyphs;
    qreal width = 0;

    static qreal digitCellWidth(const QFont &font);
    static TabularLayout layout(const QFont &font, const QString &text);
};

} // namespace quorvalis
