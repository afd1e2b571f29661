#pragma once

// The guided tour's progress: whether it runs, at which stop, in which mode,
// and the flags that outlive a restart (tour completed, session-end stops
// seen, paused until the first session ends). The overlay draws the stop; this
// holder only counts stops and sends one analytics event per change.

#include <QObject>
#include <QString>
#include <qcorotask.h>

#include <optional>

namespace quorvalis {

class AnalyticsService;
class StorageService;

enum class TourMode { firstRun, replay, sessionEnd };

QString tourModeWireName(TourMode mode);
std::optional<TourMode> tourModeFromWireName(const QString &name);

class TourProvider : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool isActive READ isActive NOTIFY changed)
    Q_PROPERTY(int stopIndex READ stopIndex NOTIFY changed)
    Q_PROPERTY(bool isSessionEndMiniTour READ isSessionEndMiniTour NOTIFY changed)
    Q_PROPERTY(QString mode READ modeWireName NOTIFY changed)

public:
    static constexpr int kFirstStop = 0;
    static constexpr int kLaunchGameStop = 14;
    static constexpr int kSessionSummaryStop = 15;
    static constexpr int kGameAnalysisStop = 18;
    static constexpr int kLastStop = 30;
    static constexpr int kTotalStops = 31;

    // Null collaborators mean the process-wide instances, looked up at use,
    // so the provider list can create this before start-up has opened them.
    explicit TourProvider(
        StorageService *storage = nullptr, AnalyticsService *analytics = nullptr, QObject *parent = nullptr);

    bool isActive() const { return m_isActive; }
    int stopIndex() const { return m_stopIndex; }
    bool isSessionEndMiniTour() const { return m_isSessionEndMiniTour; }
    TourMode mode() const { return m_mode; }
    QString modeWireName() const { return tourModeWireName(m_mode); }

    bool hasSeenTour() const;
    bool hasSeenSessionEndStops() const;
    bool isPausedAtSessionEnd() const;

    bool maybeStart();
    void next();
    void back();
    // The stored writes are awaited in order before the listeners hear of the
    // change; a failed write reaches the caller, keeping the changes before it.
    QCoro::Task<> skip();
    QCoro::Task<> complete();
    QCoro::Task<> replay();
    QCoro::Task<> pauseUntilSessionEnd();
    QCoro::Task<> resumeFromSessionEnd();
    void startSessionEndMiniTour();
    QCoro::Task<> completeMiniTour();
    QCoro::Task<> markSessionEndStopsSeen();
    void jumpToGameAnalysis();
    // The player used the control the given stop points at.
    void notifyAnchorActionTaken(int stop);

Q_SIGNALS:
    void changed();

private:
    bool copyMissing() const;
    StorageService &storage() const;
    AnalyticsService &analytics() const;
    void setMode(TourMode mode);
    void logEvent(const QString &name);

    StorageService *m_storage;
    AnalyticsService *m_analytics;
    bool m_isActive = false;
    int m_stopIndex = 0;
    bool m_isSessionEndMiniTour = false;
    TourMode m_mode = TourMode::firstRun;
};

} // namespace quorvalis
