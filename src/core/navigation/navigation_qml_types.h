#pragma once

// QML names of the app-wide objects the shell's views are handed, so that
// they declare typed properties (`required property Router router`).

#include "core/navigation/navigation_history.h"
#include "core/navigation/router.h"
#include "core/services/ui_scale/ui_scale_controller.h"
#include "core/utils/responsive.h"

#include <QtQml/qqml.h>

namespace quorvalis {

struct RouterForeign
{
    Q_GADGET
    QML_FOREIGN(quorvalis::Router)
    QML_NAMED_ELEMENT(Router)
    QML_UNCREATABLE("The root view owns the one router.")
};

struct NavigationHistoryForeign
{
    Q_GADGET
    QML_FOREIGN(quorvalis::NavigationHistory)
    QML_NAMED_ELEMENT(NavigationHistory)
    QML_UNCREATABLE("The navigation history is process-wide.")
};

struct UiScaleControllerForeign
{
    Q_GADGET
    QML_FOREIGN(quorvalis::UiScaleController)
    QML_NAMED_ELEMENT(UiScaleController)
    QML_UNCREATABLE("The interface size is process-wide.")
};

struct ResponsiveUtilForeign
{
    Q_GADGET
    QML_FOREIGN(quorvalis::ResponsiveUtil)
    QML_NAMED_ELEMENT(ResponsiveUtil)
    QML_UNCREATABLE("The responsive state is process-wide.")
};

} // namespace quorvalis
