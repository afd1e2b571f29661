#pragma once

// The post-game analyses of the signed-in player: the document the analysis
// screen and the session cards show, the last 15 documents loaded, and a
// small per-match status (still being analysed or failed, won) for the trend
// chart's points, fetched in the background and retried on a backed-off
// schedule while the window is visible. Everything held belongs to one
// Steam id: a different account starts from nothing, and answers fetched
// for the previous one are dropped.

#include "core/errors/failure.h"
#include "core/services/window_focus/app_lifecycle.h"
#include "data/models/pga_detailed/pga_details_model.h"
#include "presentation/providers/auth_scoped_provider.h"

#include <QDateTime>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace quorvalis {

class Clock;
class ClockTimer;
class PGADetailRepository;

enum class PGADetailState { initial, loading, loaded, error };

// One point of the trend chart.
struct PGATrendStatus
{
    bool pendingOrFailed = false;
    // Absent when the document names no result.
    std::optional<bool> won;

    static PGATrendStatus of(const PGADetailsModel &document);
    bool operator==(const PGATrendStatus &) const = default;
};

// The last failed background fetches of one match in a row.
struct PGATrendFailure
{
    QDateTime at;
    int attempts = 0;
    // Whether another attempt may help (still being analysed, no network,
    // timed out).
    bool retryable = false;
};

class PGADetailProvider : public AuthScopedProvider
{
    Q_OBJECT

public:
    // The repository for a session token and Steam id.
    using RepositoryFactory
        = std::function<std::shared_ptr<PGADetailRepository>(const QString &token, const QString &steamId)>;

    struct Dependencies
    {
        // None: no repository, every load and preload is skipped.
        RepositoryFactory repository;
        // The system clock when null.
        Clock *clock = nullptr;
        // Null: the lifecycle service is not available and the window counts
        // as visible.
        AppLifecycle *lifecycle = nullptr;
    };

    static constexpr int kMaxDocuments = 15;
    static constexpr int kMaxTrendEntries = 200;

    explicit PGADetailProvider(Dependencies dependencies, QObject *parent = nullptr);
    // Without a repository until the app's sources are handed over.
    explicit PGADetailProvider(QObject *parent);
    ~PGADetailProvider() override;

    // A new token makes a new repository; a new Steam id also forgets
    // everything held and cancels the retry. The same pair changes nothing.
    // Does not notify.
    void updateAuth(const QString &token, const QString &steamId);

    // Loads the match's document as the current one. Never throws.
    QCoro::Task<> loadPGADetails(QString matchId, QString steamId);
    static bool isFetchableMatchId(const QString &matchId);
    std::shared_ptr<const PGADetailsModel> getPGAForMatch(const QString &matchId) const;

    // Records the trend status of the chart's matches that need one. Never
    // throws.
    QCoro::Task<> preloadTrendStatuses(QStringList matchIds);
    // Recorded, else computed from a held document, else none.
    std::optional<PGATrendStatus> trendStatusFor(const QString &matchId) const;
    // The chart went away: its ids are forgotten and the retry cancelled.
    void releaseTrendIds();
    // 120 s doubled for each failure after the first, at most 32 minutes.
    static std::chrono::milliseconds retryDelay(int attempts);

    void didChangeAppLifecycleState(AppLifecycleState state);
    // Answers that arrive afterwards change nothing and notify nobody.
    void dispose();

    PGADetailState state() const { return m_state; }
    // "PGADetailState." and the member's name.
    static QString stateText(PGADetailState state);
    std::shared_ptr<const Failure> failure() const { return m_failure; }
    std::shared_ptr<const PGADetailsModel> pgaDetails() const { return m_current; }
    // The match the current document belongs to; empty without one.
    QString currentMatchId() const { return m_currentMatchId; }

Q_SIGNALS:
    void changed();

private:
    template<typename T>
    using OrderedMap = std::vector<std::pair<QString, T>>;

    void notify();
    void forgetAccount();
    void addToCache(const QString &matchId, std::shared_ptr<const PGADetailsModel> document);
    void recordTrendStatus(const QString &matchId, PGATrendStatus status);
    void recordTrendFailure(const QString &matchId, bool retryable);
    bool isDue(const QString &matchId, const QDateTime &now);
    void scheduleTrendRetry();
    void observeLifecycle();
    bool windowVisible() const;

    RepositoryFactory m_factory;
    Clock &m_clock;
    QPointer<AppLifecycle> m_lifecycle;
    std::shared_ptr<PGADetailRepository> m_repository;

    PGADetailState m_state = PGADetailState::initial;
    std::shared_ptr<const Failure> m_failure;
    std::shared_ptr<const PGADetailsModel> m_current;
    QString m_currentMatchId;

    OrderedMap<std::shared_ptr<const PGADetailsModel>> m_documents;
    OrderedMap<PGATrendStatus> m_trendStatuses;
    OrderedMap<PGATrendFailure> m_trendFailures;
    QSet<QString> m_inFlight;
    QStringList m_trendIds;

    std::unique_ptr<ClockTimer> m_retryTimer;
    // Bumped when the account changes: what was asked for the previous one
    // is dropped when it answers.
    quint64 m_account = 0;
    // Bumped by every load that takes over the current document.
    quint64 m_load = 0;
    bool m_disposed = false;
    bool m_observingLifecycle = false;
};

} // namespace quorvalis
