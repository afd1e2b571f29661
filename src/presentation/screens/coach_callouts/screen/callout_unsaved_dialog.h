#pragma once

// The guard's dialog in the application's dialog host.

#include "presentation/screens/coach_callouts/screen/coach_callouts_screen_controller.h"

#include <QVariant>

namespace quorvalis {

// The dialog's answer ("save", "discard", "cancel") as a choice; anything
// else (a dismissal) is none.
std::optional<CoachCalloutsScreenController::GuardAnswer> guardAnswerFrom(const QVariant &value);

// The player's choice; none when the dialog was dismissed or no host is
// mounted.
QCoro::Task<std::optional<CoachCalloutsScreenController::GuardAnswer>> askUnsavedCalloutChanges(
    QString title, QString body);

} // namespace quorvalis
