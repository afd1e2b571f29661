#pragma once

// The QML name of the coach patch service the settings page binds to.

#include "core/services/coach/delivery/coach_patch_service.h"

#include <QtQml/qqml.h>

namespace quorvalis {

struct CoachPatchServiceForeign
{
    Q_GADGET
    QML_FOREIGN(quorvalis::CoachPatchService)
    QML_NAMED_ELEMENT(CoachPatchService)
    QML_UNCREATABLE("The app has one coach patch service.")
};

} // namespace quorvalis
