#pragma once

#include "core/theme/text_style.h"

namespace quorvalis {

// Styles of the post-game analysis views; sizes are design pixels times the
// text factor, including a size the caller gives.
struct PgaV3TextStyles
{
    static TextStyle label(qreal textFactor);
    static TextStyle body(qreal textFactor);
    static TextStyle pill(qreal textFactor, const QColor &colour);
    static TextStyle number(qreal textFactor, std::optional<QColor> colour = std::nullopt, qreal size = 12);
    static TextStyle numberMd(qreal textFactor, std::optional<QColor> colour = std::nullopt);
    static TextStyle numberLg(qreal textFactor, std::optional<QColor> colour = std::nullopt, qreal size = 23);
    static TextStyle numberXl(qreal textFactor, std::optional<QColor> colour = std::nullopt);
};

} // namespace quorvalis
