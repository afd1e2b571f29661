#pragma once

#include <QColor>
#include <QObject>
#include <QSizeF>
#include <QVariant>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace quorvalis {

enum class CustomButtonVariant { Filled, Outlined, Text, Underlined };
enum class CustomButtonSize { Small, Medium, Large, ExtraLarge };

// What a button looks like for its variant and the colours it was given.
struct CustomButtonLook
{
    CustomButtonVariant variant = CustomButtonVariant::Filled;
    QColor foreground;
    QColor fill;
    QColor border; // transparent: no border
    qreal borderWidth = 0;
    QColor hoverGlow;
    bool underline = false;
    QColor underlineColour;
    bool restGlow = false;
};

struct CustomButtonSizing
{
    // The unscaled height, or none when the height follows the window width.
    std::optional<qreal> fixedHeight;
    QSizeF cut;
    bool smallLabel = false;
};

namespace custom_button {

inline const QColor primaryFill = QColor::fromRgba(0xFFC5DCFF);
inline const QColor restGlowColour = QColor::fromRgba(0x8C3D8BFF);
constexpr qreal restGlowBlur = 12;
constexpr qreal disabledOpacity = 0.45;
constexpr qreal pressedOverlay = 0.10;
constexpr qreal hoveredOverlay = 0.06;

CustomButtonLook lookFor(CustomButtonVariant variant, bool isOutlined, std::optional<QColor> background,
    std::optional<QColor> text, std::optional<QColor> border, std::optional<bool> glow);
CustomButtonSizing sizingFor(CustomButtonSize size);
// The tint laid over the button: the foreground at 0.10 pressed, 0.06 hovered.
QColor overlayFor(const QColor &foreground, bool hovered, bool pressed);

} // namespace custom_button

// The button's tables for QML. Colours and flags that were not given are
// passed as undefined.
class ButtonStyles : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(qreal disabledOpacity READ disabledOpacity CONSTANT)

public:
    enum Variant { Filled, Outlined, Text, Underlined };
    Q_ENUM(Variant)
    enum Size { Small, Medium, Large, ExtraLarge };
    Q_ENUM(Size)

    using QObject::QObject;

    static qreal disabledOpacity() { return custom_button::disabledOpacity; }

    // foreground, fill, borderColor, borderWidth, hoverGlow, underline,
    // underlineColor, restGlow (a shadow list for the surface), variant.
    Q_INVOKABLE static QVariantMap look(int variant, bool isOutlined, const QVariant &backgroundColor,
        const QVariant &textColor, const QVariant &borderColor, const QVariant &glow, qreal glowIntensity);
    // fixedHeight (-1 when it follows the window), cutWidth, cutHeight, smallLabel.
    Q_INVOKABLE static QVariantMap sizing(int size);
    Q_INVOKABLE static QColor overlay(const QColor &foreground, bool hovered, bool pressed)
    {
        return custom_button::overlayFor(foreground, hovered, pressed);
    }
};

} // namespace quorvalis
