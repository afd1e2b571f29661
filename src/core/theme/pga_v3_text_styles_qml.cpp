/*
 * Serves the post-game styles to QML by adding the current text factor to each call and turning
 * loose QVariant arguments into typed ones for PgaV3TextStyles. No style is kept here: each call
 * builds one anew, and a change of the scale's factors is passed on as changed().
 */
#include "core/theme/pga_v3_text_styles_qml.h"

#include "core/theme/app_scale.h"
#include "core/theme/theme_args.h"

#include <QQmlEngine>

namespace quorvalis {

PgaV3TextStylesQml::PgaV3TextStylesQml(AppScale &scale, QObject *parent) : QObject(parent), m_scale(scale)
{
    connect(&m_scale, &AppScale::factorsChanged, this, &PgaV3TextStylesQml::changed);
}

PgaV3TextStylesQml *PgaV3TextStylesQml::create(QQmlEngine *engine, QJSEngine *)
{
    return new PgaV3TextStylesQml(AppScale::instance(), engine);
}

qreal PgaV3TextStylesQml::textFactor() const
{
    return m_scale.textFactor();
}

TextStyle PgaV3TextStylesQml::number(const QVariant &colour, const QVariant &size) const
{
    // A missing, non-numeric, zero or negative size becomes 12, which repeats the default declared
    // in PgaV3TextStyles::number, so the two must change together.
    return PgaV3TextStyles::number(textFactor(), optionalColourArg(colour), sizeArg(size, 12));
}

TextStyle PgaV3TextStylesQml::numberMd(const QVariant &colour) const
{
    return PgaV3TextStyles::numberMd(textFactor(), optionalColourArg(colour));
}

TextStyle PgaV3TextStylesQml::numberLg(const QVariant &colour, const QVariant &size) const
{
    return PgaV3TextStyles::numberLg(textFactor(), optionalColourArg(colour), sizeArg(size, 23));
}

TextStyle PgaV3TextStylesQml::numberXl(const QVariant &colour) const
{
    return PgaV3TextStyles::numberXl(textFactor(), optionalColourArg(colour));
}

} // namespace quorvalis
