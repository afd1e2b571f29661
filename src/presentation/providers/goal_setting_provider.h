#pragma once

// The goals tab's state holder and the caller of the coach start. At the
// first sign-in of a run it installs and starts the coach through the
// supervisor; the coached-session flow arrives with its own issue.

#include "core/services/coach/coach_install.h"
#include "presentation/providers/auth_scoped_provider.h"
#include "presentation/providers/game_analysis_provider.h"
#include "presentation/providers/performance_provider.h"

#include <QPointer>
#include <qcorotask.h>

#include <optional>

namespace quorvalis {

class QuorvalisBackendService;

class GoalSettingProvider : public AuthScopedProvider
{
    Q_OBJECT
    Q_PROPERTY(bool hasPendingNavigation READ hasPendingNavigation NOTIFY changed)
    Q_PROPERTY(bool isBackendReady READ isBackendReady NOTIFY changed)
    Q_PROPERTY(QString backendStatus READ backendStatus NOTIFY changed)
    Q_PROPERTY(QString downloadStatus READ downloadStatus NOTIFY changed)
    Q_PROPERTY(double downloadProgress READ downloadProgress NOTIFY changed)

public:
    explicit GoalSettingProvider(QObject *parent = nullptr);

    PerformanceProvider *performanceProvider() const { return m_performance; }
    GameAnalysisProvider *gameAnalysisProvider() const { return m_gameAnalysis; }

    void setPerformanceProvider(PerformanceProvider *provider) { m_performance = provider; }
    void setGameAnalysisProvider(GameAnalysisProvider *provider) { m_gameAnalysis = provider; }

    // The supervisor the coach start goes through, and where its failures are
    // recorded; without a supervisor a sign-in starts no coach.
    void setBackendService(QuorvalisBackendService *backend);
    void setLifecycleRecord(LifecycleRecord record) { m_record = std::move(record); }

    // Set when a coached session has ended and its summary was started.
    bool hasPendingNavigation() const { return m_hasPendingNavigation; }
    void clearPendingNavigation();

    bool isBackendReady() const { return m_isBackendReady; }
    QString backendStatus() const { return m_backendStatus; }
    QString downloadStatus() const { return m_downloadStatus; }
    double downloadProgress() const { return m_downloadProgress; }

    // One line of coach output as the short status shown while it starts;
    // none leaves the status as it is.
    static std::optional<QString> friendlyBackendStatus(const QString &line);

    // Also tells the coach to forget the previous account's player and
    // settings when the signed-in Steam id changes.
    void updateAuth(const QString &token, const QString &steamId);

    // Stops the coach; never throws.
    QCoro::Task<> stopBackend();

    // The start at the first sign-in of a run; completes, never fails.
    QCoro::Task<> startBackendOnStartup();

Q_SIGNALS:
    void changed();
    // The start at sign-in ended, ready or not.
    void backendStartFinished();

private:
    void onAuthUpdated();
    void record(const QString &line) const;
    // Called by the install when no current coach is installed.
    static QCoro::Task<> downloadStep(QPointer<GoalSettingProvider> self, QPointer<QuorvalisBackendService> backend);

    QPointer<PerformanceProvider> m_performance;
    QPointer<GameAnalysisProvider> m_gameAnalysis;
    QPointer<QuorvalisBackendService> m_backend;
    LifecycleRecord m_record;
    QString m_lastSteamId;
    bool m_hasPendingNavigation = false;
    bool m_isBackendReady = false;
    QString m_backendStatus;
    QString m_downloadStatus;
    double m_downloadProgress = 0.0;
};

} // namespace quorvalis
