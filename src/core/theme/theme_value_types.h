#pragma once

#include "core/theme/app_gradient.h"
#include "core/theme/text_style.h"

#include <QtQml/qqmlregistration.h>

namespace quorvalis {

// QML names of the theme's value types, so views can declare
// `property textStyle style` and pass gradients to painted items.
struct TextStyleForeign
{
    Q_GADGET
    QML_FOREIGN(quorvalis::TextStyle)
    QML_VALUE_TYPE(textStyle)
};

struct AppGradientForeign
{
    Q_GADGET
    QML_FOREIGN(quorvalis::AppGradient)
    QML_VALUE_TYPE(appGradient)
};

} // namespace quorvalis
