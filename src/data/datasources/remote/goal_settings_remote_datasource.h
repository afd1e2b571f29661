#pragma once

// The goal-setting data on the wire: hero meta (static shared data first,
// the game meta API after it), areas to focus (goal-setting service), the
// session summary (submitted, then polled until the task completes) and the
// hero benchmark of one match (static shared data first, the benchmark API
// after it). Four backend clients, all made for one session token.

#include "core/network/backend_http_client.h"
#include "data/repositories/goal_settings_repository.h"

#include <chrono>
#include <memory>

namespace quorvalis {

class StaticSharedData;

class GoalSettingsRemoteDatasource
{
public:
    virtual ~GoalSettingsRemoteDatasource() = default;
    // Both throw an AppException subclass.
    virtual QCoro::Task<MetaDataModel> fetchMetaData(std::optional<qint64> rank, QString role) = 0;
    virtual QCoro::Task<AreasToFocusResponse> fetchAreasToFocus(QStringList roles, QString steamId) = 0;
    // Never throw: none when there is no answer.
    virtual QCoro::Task<std::optional<SessionAnalyticsModel>> analyzeSession(
        QList<std::optional<BenchmarGCSModel>> benchmarks, QList<MatchEndModel> matches, StillWanted stillWanted)
        = 0;
    virtual QCoro::Task<std::optional<BenchmarGCSModel>> fetchBenchmarkDataV2(
        qint64 durationSeconds, qint64 heroId, QString rankName, QString role)
        = 0;
};

class GoalSettingsRemoteDatasourceImpl final : public GoalSettingsRemoteDatasource,
                                               public std::enable_shared_from_this<GoalSettingsRemoteDatasourceImpl>
{
public:
    static constexpr int kMaxSessionMatches = 20;
    static constexpr int kMaxPollAttempts = 200;
    static constexpr std::chrono::milliseconds kPollInterval { 3000 };
    static constexpr std::chrono::milliseconds kAreasRetryDelay { 1500 };
    static inline const QString kSource = QStringLiteral("Goal Settings");

    // The notice that the static shared data failed and a backend function
    // answers instead: `what` is "meta" or "benchmark".
    using FallbackNotice = std::function<void(const QString &what, const std::exception &error)>;

    struct Dependencies
    {
        std::unique_ptr<BackendHttpClient> gameMetaApi;
        std::unique_ptr<BackendHttpClient> goalSettingApi;
        std::unique_ptr<BackendHttpClient> sessionSummaryApi;
        std::unique_ptr<BackendHttpClient> benchmarkApi;
        // The process-wide one when unset.
        StaticSharedData *sharedData = nullptr;
        // A debug line and an error-report breadcrumb when unset.
        FallbackNotice fallbackNotice;
        Clock *clock = &Clock::system();
        int maxPollAttempts = kMaxPollAttempts;
        std::chrono::milliseconds pollInterval = kPollInterval;
        std::chrono::milliseconds areasRetryDelay = kAreasRetryDelay;
    };

    explicit GoalSettingsRemoteDatasourceImpl(Dependencies dependencies);
    // The four clients of the backend roles for `token`.
    static std::shared_ptr<GoalSettingsRemoteDatasourceImpl> forToken(const QString &token);

    QCoro::Task<MetaDataModel> fetchMetaData(std::optional<qint64> rank, QString role) override;
    QCoro::Task<AreasToFocusResponse> fetchAreasToFocus(QStringList roles, QString steamId) override;
    QCoro::Task<std::optional<SessionAnalyticsModel>> analyzeSession(QList<std::optional<BenchmarGCSModel>> benchmarks,
        QList<MatchEndModel> matches, StillWanted stillWanted) override;
    QCoro::Task<std::optional<BenchmarGCSModel>> fetchBenchmarkDataV2(
        qint64 durationSeconds, qint64 heroId, QString rankName, QString role) override;

    // The request body of a session: one object per match, in play order.
    static Json sessionRequestBody(
        const QList<std::optional<BenchmarGCSModel>> &benchmarks, const QList<MatchEndModel> &matches);
    // A rank below 10 (none counts as 0) is asked as 30.
    static qint64 effectiveRank(std::optional<qint64> rank);
    // "/<hero>/<rank>/<role>", rank and role lower-cased, blanks as "_".
    static QString benchmarkPath(qint64 heroId, const QString &rankName, const QString &role);

private:
    QCoro::Task<std::optional<SessionAnalyticsModel>> pollForResult(QString taskId, StillWanted stillWanted);
    StaticSharedData &sharedData() const;
    void notifyFallback(const QString &what, const std::exception &error) const;

    Dependencies m_deps;
};

} // namespace quorvalis
