#pragma once

// Holds post-game analysis documents of the signed-in player; until the data
// layer arrives it only keeps the account.

#include "presentation/providers/auth_scoped_provider.h"

namespace quorvalis {

class PGADetailProvider : public AuthScopedProvider
{
    Q_OBJECT

public:
    using AuthScopedProvider::AuthScopedProvider;
};

} // namespace quorvalis
