#pragma once

// The QML name of the coach health chip's model the app bar is handed.

#include "core/services/coach/supervision/coach_health.h"

#include <QtQml/qqml.h>

namespace quorvalis {

struct CoachHealthIndicatorModelForeign
{
    Q_GADGET
    QML_FOREIGN(quorvalis::CoachHealthIndicatorModel)
    QML_NAMED_ELEMENT(CoachHealthIndicatorModel)
    QML_UNCREATABLE("Start-up builds the app bar's coach health model.")
};

} // namespace quorvalis
