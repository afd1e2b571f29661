#pragma once

// Holds lane-lesson availability and requests of the signed-in player; until
// the data layer arrives it only keeps the account.

#include "presentation/providers/auth_scoped_provider.h"

namespace quorvalis {

class LessonsProvider : public AuthScopedProvider
{
    Q_OBJECT

public:
    using AuthScopedProvider::AuthScopedProvider;
};

} // namespace quorvalis
