#pragma once

#include "core/theme/box_shadow.h"
#include "core/theme/font_registry.h"

#include <QColor>
#include <QFont>
#include <QMetaType>

#include <optional>

namespace quorvalis {

// One text style: what a Text needs to draw a role of the type ramp. Views
// read it through `font`, `color`, `lineHeightPixels` and `tabular`.
class TextStyle
{
    Q_GADGET
    Q_PROPERTY(QString family READ familyName)
    Q_PROPERTY(qreal pixelSize MEMBER pixelSize)
    Q_PROPERTY(int weight MEMBER weight)
    Q_PROPERTY(QFont font READ font)
    Q_PROPERTY(qreal lineHeightPixels READ lineHeightPixels)
    Q_PROPERTY(bool hasLineHeight READ hasLineHeight)
    Q_PROPERTY(QColor color READ colorOrTransparent)
    Q_PROPERTY(bool hasColor READ hasColor)
    Q_PROPERTY(bool tabular MEMBER tabular)
    Q_PROPERTY(bool hasGlow READ hasGlow)

public:
    FontFamily familyId = FontFamily::Geist;
    // Window pixels.
    qreal pixelSize = 13;
    // Numeric weight, 400 regular .. 700 bold.
    int weight = 400;
    // Multiple of the font size; absent means the font's natural line height.
    std::optional<qreal> lineHeight;
    // Pixels; absent means the font's own.
    std::optional<qreal> letterSpacing;
    // Absent means the colour of the surrounding text (a button's foreground).
    std::optional<QColor> color;
    // Tabular figures: every digit takes the same advance.
    bool tabular = false;
    BoxShadows shadows;

    static TextStyle make(FontFamily family, qreal pixelSize, int weight, std::optional<qreal> lineHeight,
        std::optional<qreal> letterSpacing, std::optional<QColor> colour, bool tabular = false);

    QString familyName() const { return FontRegistry::designName(familyId); }
    // The font of the registered face. Fractional sizes go through the point
    // size because QFont's pixel size is an integer.
    QFont font() const;
    bool hasLineHeight() const { return lineHeight.has_value(); }
    // The line's height in pixels (size x multiple), 0 when natural.
    qreal lineHeightPixels() const { return lineHeight ? *lineHeight * pixelSize : 0; }
    bool hasColor() const { return color.has_value(); }
    QColor colorOrTransparent() const { return color.value_or(QColor(Qt::transparent)); }
    bool hasGlow() const { return !shadows.isEmpty(); }

    // The style with its colour replaced (or filled in, for inheriting styles).
    Q_INVOKABLE quorvalis::TextStyle withColor(const QColor &colour) const;
    // The style at another size, its family, weight and line-height multiple
    // kept (a Text that sets its font's size itself loses the style's face).
    Q_INVOKABLE quorvalis::TextStyle withPixelSize(qreal size) const;
    // The colour to draw with inside a control whose foreground is given.
    Q_INVOKABLE QColor resolvedColor(const QColor &inherited) const { return color.value_or(inherited); }

    friend bool operator==(const TextStyle &, const TextStyle &) = default;
};

} // namespace quorvalis

Q_DECLARE_METATYPE(quorvalis::TextStyle)
