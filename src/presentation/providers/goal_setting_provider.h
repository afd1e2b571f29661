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
    Q_PROPERTY(bool isBackendReady READ isBackendReady NOTIFY changed)
    Q_PROPERTY(double downloadProgress READ downloadProgress NOTIFY changed)
    Q_PROPERTY(QString downloadStatus READ downloadStatus NOTIFY changed)
    Q_PROPERTY(QString backendStatus READ backendStatus NOTIFY changed)

public:
    using AuthScopedProvider::AuthScopedProvider;

    PerformanceProvider *performanceProvider() const { return m_performance; }
    GameAnalysisProvider *gameAnalysisProvider() const { return m_gameAnalysis; }

    void setPerformanceProvider(PerformanceProvider *provider) { m_performance = provider; }
    void setGameAnalysisProvider(GameAnalysisProvider *provider) { m_gameAnalysis = provider; }

    // Set when a coached session has ended and its summary was started.
    bool hasPendingNavigation() const { return m_hasPendingNavigation; }
    void clearPendingNavigation();

    // What the shell gates on: the coach answered ready, the first-run coach
    // download's progress (0..1) and status line, and the coach's start-up
    // status line. The coach start sets them; each setter notifies on a real
    // change only.
    bool isBackendReady() const { return m_isBackendReady; }
    double downloadProgress() const { return m_downloadProgress; }
    QString downloadStatus() const { return m_downloadStatus; }
    QString backendStatus() const { return m_backendStatus; }
    void setBackendReady(bool ready);
    void setDownload(double progress, const QString &status);
    void setBackendStatus(const QString &status);

    // Stops the coach; never throws.
    QCoro::Task<> stopBackend();

Q_SIGNALS:
    void changed();

private:
    QPointer<PerformanceProvider> m_performance;
    QPointer<GameAnalysisProvider> m_gameAnalysis;
    bool m_hasPendingNavigation = false;
    bool m_isBackendReady = false;
    double m_downloadProgress = 0;
    QString m_downloadStatus;
    QString m_backendStatus;
};

} // namespace quorvalis
