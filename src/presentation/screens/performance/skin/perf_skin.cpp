/*
 * Defines the colours of the tones and the text styles of the type scale. Each style is an
 * AppTextStyles style taken at 1 with its colour replaced by one of three shared text colours, and
 * the two tag styles also get their own size and line height. Nothing is cached: every call builds
 * a fresh value.
 */
#include "presentation/screens/performance/skin/perf_skin.h"

#include "core/theme/app_text_styles.h"

namespace quorvalis {

namespace {

// fromRgba reads 0xAARRGGBB, so the leading FF makes these three opaque.
const QColor kPrimary = QColor::fromRgba(0xFFC5DCFF);
const QColor kBody = QColor::fromRgba(0xFF8FA6C4);
const QColor kMuted = QColor::fromRgba(0xFF7088A8);

TextStyle recoloured(TextStyle style, const QColor &colour)
{
    style.color = colour;
    return style;
}

// The tags' small caps: 10 px, lines 1.4 times the size.
TextStyle tagSized(TextStyle style)
{
    style.pixelSize = 10;
    style.lineHeight = 1.4;
    style.color = kBody;
    return style;
}

} // namespace

// Neutral is white at alpha 0x29, 41 of 255 or about 16 %, so what lies beneath shows through; the
// other tones are opaque. The return after the switch answers for a value outside the enum.
QColor perfToneColor(PerfTone tone)
{
    switch (tone) {
    case PerfTone::neutral:
        return QColor::fromRgba(0x29FFFFFF);
    case PerfTone::radiant:
        return QColor::fromRgba(0xFF44D37A);
    case PerfTone::dire:
        return QColor::fromRgba(0xFFFF4D4D);
    case PerfTone::warn:
        return QColor::fromRgba(0xFFF5C542);
    case PerfTone::signal:
        return QColor::fromRgba(0xFF3D8BFF);
    }
    return QColor::fromRgba(0x29FFFFFF);
}

// Only neutral differs from its line colour, because text at 16 % white would hardly be readable.
QColor perfToneText(PerfTone tone)
{
    return tone == PerfTone::neutral ? kBody : perfToneColor(tone);
}

QString perfToneName(PerfTone tone)
{
    switch (tone) {
    case PerfTone::neutral:
        return QStringLiteral("PerfTone.neutral");
    case PerfTone::radiant:
        return QStringLiteral("PerfTone.radiant");
    case PerfTone::dire:
        return QStringLiteral("PerfTone.dire");
    case PerfTone::warn:
        return QStringLiteral("PerfTone.warn");
    case PerfTone::signal:
        return QStringLiteral("PerfTone.signal");
    }
    return QStringLiteral("PerfTone.neutral");
}

TextStyle PerfType::body()
{
    return recoloured(AppTextStyles::bodyAt(1), kBody);
}
TextStyle PerfType::bodyStrong()
{
    return recoloured(AppTextStyles::bodyStrongAt(1), kPrimary);
}
TextStyle PerfType::number()
{
    return recoloured(AppTextStyles::numberAt(1), kPrimary);
}
TextStyle PerfType::numberLg()
{
    return recoloured(AppTextStyles::numberLgAt(1), kPrimary);
}
TextStyle PerfType::numberXl()
{
    return recoloured(AppTextStyles::numberXlAt(1), kPrimary);
}
TextStyle PerfType::title()
{
    return recoloured(AppTextStyles::titleAt(1), kPrimary);
}
TextStyle PerfType::headline()
{
    return recoloured(AppTextStyles::headlineAt(1), kPrimary);
}
TextStyle PerfType::eyebrow()
{
    return recoloured(AppTextStyles::eyebrowAt(1), kMuted);
}
TextStyle PerfType::chip()
{
    return recoloured(AppTextStyles::chipAt(1), kPrimary);
}
TextStyle PerfType::tag()
{
    // The spacing is set here and not in tagSized(), so tagNumber() keeps the spacing of the
    // number style it starts from.
    TextStyle style = tagSized(AppTextStyles::chipAt(1));
    style.letterSpacing = 0.6;
    return style;
}
TextStyle PerfType::tagNumber()
{
    return tagSized(AppTextStyles::numberAt(1));
}

} // namespace quorvalis
