#pragma once

// Holds the paged match history of the signed-in player; until the data layer
// arrives it only keeps the account.

#include "presentation/providers/auth_scoped_provider.h"

#include <qcorotask.h>

namespace quorvalis {

class GameAnalysisProvider : public AuthScopedProvider
{
    Q_OBJECT

public:
    using AuthScopedProvider::AuthScopedProvider;

    // Refreshes the match history quietly. Without a repository (the data
    // layer is not wired in yet) there is nothing to refresh.
    QCoro::Task<> silentRefresh();
};

} // namespace quorvalis
