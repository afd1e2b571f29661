/*
 * Maps badge states to theme colours, texts and text styles. The rules are static and depend only
 * on their arguments and the theme; PgaV3BadgeLook adds the current text factor and passes on the
 * scale's change signal. States arrive as plain ints, so each mapping has a fallback for numbers
 * it does not know.
 */
#include "presentation/widgets/pga_v3/pga_v3_badge_look.h"

#include "core/theme/app_colors.h"
#include "core/theme/app_scale.h"
#include "presentation/widgets/pga_v3/pga_v3_format.h"

#include <QQmlEngine>

namespace quorvalis {

namespace {

// Maps by name, not by casting, so the result does not hang on the two enums having equal numbers.
// An unknown number counts as flat.
PgaV3Tone toneOf(int tone)
{
    switch (tone) {
    case PgaV3ToneQml::Up:
        return PgaV3Tone::up;
    case PgaV3ToneQml::Down:
        return PgaV3Tone::down;
    default:
        return PgaV3Tone::flat;
    }
}

} // namespace

// Anything other than Win gets the negative colour.
QColor PgaV3BadgeRules::pillColour(int variant)
{
    return variant == PgaV3PillVariantQml::Win ? AppColors::positive : AppColors::negative;
}

QColor PgaV3BadgeRules::resultColour(bool won)
{
    return won ? AppColors::positive : AppColors::negative;
}

QString PgaV3BadgeRules::resultText(bool won, const QVariant &text)
{
    if (text.isValid() && !text.isNull())
        return text.toString();
    return won ? QStringLiteral("W") : QStringLiteral("L");
}

// Flat leaves the switch and takes the muted colour, as does any unknown number by way of
// toneOf().
QColor PgaV3BadgeRules::toneColour(int tone)
{
    switch (toneOf(tone)) {
    case PgaV3Tone::up:
        return AppColors::positive;
    case PgaV3Tone::down:
        return AppColors::negative;
    case PgaV3Tone::flat:
        break;
    }
    return AppColors::textMuted;
}

QColor PgaV3BadgeRules::deltaFill(int tone)
{
    // fromRgba keeps the alpha of the packed colour; QColor's constructor from a QRgb would drop
    // it.
    return QColor::fromRgba(PgaV3Format::deltaBgColor(toneOf(tone)));
}

// Only Fix gets the warning colour; any other number reads as Good.
QColor PgaV3BadgeRules::kindColour(int kind)
{
    return kind == PgaVerdictKindQml::Fix ? AppColors::warning : AppColors::positive;
}

QString PgaV3BadgeRules::verdictTag(const QString &label, const QString &tag)
{
    if (tag.isEmpty())
        return {};
    // The blanks belong to the tag's own text, so a tag without a label starts flush. With a
    // label, "lane" becomes "   LANE".
    return label.isEmpty() ? tag.toUpper() : QStringLiteral("   ") + tag.toUpper();
}

TextStyle PgaV3BadgeRules::resultTag(qreal f, const QColor &colour)
{
    return TextStyle::make(FontFamily::Rajdhani, 10 * f, 700, 1.3, 0.66, colour, false);
}

TextStyle PgaV3BadgeRules::verdictHeading(qreal f, const QColor &colour)
{
    return TextStyle::make(FontFamily::Rajdhani, 10 * f, 600, 1.3, 0.8, colour, false);
}

TextStyle PgaV3BadgeRules::verdictText(qreal f)
{
    // 19.0 keeps the division in floating point; 19 / 13 in integers would be 1. The ratio itself
    // does not change with f.
    return TextStyle::make(FontFamily::Geist, 13 * f, 600, 19.0 / 13, std::nullopt, AppColors::textPrimary, false);
}

PgaV3BadgeLook::PgaV3BadgeLook(AppScale &scale, QObject *parent) : QObject(parent), m_scale(scale)
{
    connect(&m_scale, &AppScale::factorsChanged, this, &PgaV3BadgeLook::changed);
}

// The engine is the parent, so the singleton is destroyed along with it.
PgaV3BadgeLook *PgaV3BadgeLook::create(QQmlEngine *engine, QJSEngine *)
{
    return new PgaV3BadgeLook(AppScale::instance(), engine);
}

qreal PgaV3BadgeLook::textFactor() const
{
    return m_scale.textFactor();
}

} // namespace quorvalis
