#pragma once

// QML names of the per-screen state of the sign-in and consent screens;
// each screen creates its own, over the services start-up installed.

#include "presentation/providers/sign_in_consent_flow.h"
#include "presentation/providers/sign_in_flow.h"

#include <QtQml/qqml.h>

namespace quorvalis {

struct SignInFlowForeign
{
    Q_GADGET
    QML_FOREIGN(quorvalis::SignInFlow)
    QML_NAMED_ELEMENT(SignInFlow)
};

struct ConsentFlowForeign
{
    Q_GADGET
    QML_FOREIGN(quorvalis::ConsentFlow)
    QML_NAMED_ELEMENT(ConsentFlow)
};

} // namespace quorvalis
