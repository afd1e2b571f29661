#pragma once

// The goals tab's state holder and the caller of the coach start. The coach
// supervision and the coached-session flow arrive with their own issues;
// until then there is no coach to start or stop and no session to open.

#include "presentation/providers/auth_scoped_provider.h"
#include "presentation/providers/game_analysis_provider.h"
#include "presentation/providers/performance_provider.h"

#include <QPointer>
#include <qcorotask.h>

namespace quorvalis {

class GoalSettingProvider : public AuthScopedProvider
{
    Q_OBJECT
    Q_PROPERTY(bool hasPendingNavigation READ hasPendingNavigation NOTIFY changed)

public:
    using AuthScopedProvider::AuthScopedProvider;

    PerformanceProvider *performanceProvider() const { return m_performance; }
    GameAnalysisProvider *gameAnalysisProvider() const { return m_gameAnalysis; }

    void setPerformanceProvider(PerformanceProvider *provider) { m_performance = provider; }
    void setGameAnalysisProvider(GameAnalysisProvider *provider) { m_gameAnalysis = provider; }

    // Set when a coached session has ended and its summary was started.
    bool hasPendingNavigation() const { return m_hasPendingNavigation; }
    void clearPendingNavigation();

    // Also tells the coach to forget the previous account's player and
    // settings when the signed-in Steam id changes.
    void updateAuth(const QString &token, const QString &steamId);

    // Stops the coach; never throws.
    QCoro::Task<> stopBackend();

Q_SIGNALS:
    void changed();

private:
    QPointer<PerformanceProvider> m_performance;
    QPointer<GameAnalysisProvider> m_gameAnalysis;
    bool m_hasPendingNavigation = false;
};

} // namespace quorvalis
