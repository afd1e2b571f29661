/*
 * Declares the service together with the state its coroutines share: the injected dependencies,
 * the identity and facts that events carry, and the running session figures. Call init() first,
 * then log events; events() and the change listeners let a view follow an entry from pending to
 * its result. The members have no lock, so calls, frame timings and resumed tasks must share one
 * thread.
 */
#pragma once

// Usage events to the analytics capture API, one request per event, only
// while the player has given telemetry consent; each event carries the
// common properties about the application, the player's rank and the
// machine. Keeps the anonymous analytics identity.

#include "core/network/http_client.h"
#include "core/services/storage/key_value_cache.h"
#include "core/services/telemetry/analytics_machine_facts.h"
#include "core/services/telemetry/telemetry_service.h"
#include "core/utils/json.h"

#include <QLoggingCategory>
#include <QObject>
#include <QVariantMap>

#include <deque>
#include <memory>

namespace quorvalis {

Q_DECLARE_LOGGING_CATEGORY(lcPostHog)

class AnalyticsService : public QObject
{
    Q_OBJECT

public:
    // Changing this text would leave the stored id behind, and init() would generate a new one.
    static inline const QString kDistinctIdKey = QStringLiteral("posthog_distinct_id");
    // Applied separately to connecting, sending and receiving, so a whole post may take longer.
    static constexpr std::chrono::seconds kTimeout { 10 };
    static constexpr int kMaxEvents = 200;
    static constexpr int kMaxMemorySamplesSent = 60;
    // Given to each wmic run separately, not to both together.
    static constexpr std::chrono::seconds kMachineQueryLimit { 15 };

    // An entry leaves pending at most once, and a failed one is not sent again.
    enum class EventStatus { pending, sent, failed };
    struct EventEntry
    {
        QString name;
        Json properties;
        EventStatus status = EventStatus::pending;
    };

    struct PackageInfo
    {
        QString version;
        QString buildNumber;
    };
    struct ProcessOutput
    {
        // Starts as a failure, so output whose exit code was never set is not parsed.
        int exitCode = -1;
        QString standardOutput;
    };
    // The pointers are not owned and must outlive the service. Only the clock is required: without
    // telemetry nothing is sent, without a store the id is not kept, and without machine facts the
    // fallbacks apply.
    struct Dependencies
    {
        TelemetryService *telemetry = nullptr;
        KeyValueCache *store = nullptr;
        AnalyticsMachineFacts *machine = nullptr;
        Clock *clock = &Clock::system();
        std::function<std::optional<PackageInfo>()> packageInfo;
        // A console-less run (program, arguments, limit); used for the
        // Windows fallbacks only.
        std::function<QCoro::Task<std::optional<ProcessOutput>>(QString, QStringList, std::chrono::milliseconds)>
            runHidden;
        // Attaches the per-frame timing listener to the UI toolkit.
        std::function<void(std::function<void(const AnalyticsFrameTiming &)>)> attachFrameTimings;
        QNetworkAccessManager *manager = nullptr;
    };

    explicit AnalyticsService(Dependencies dependencies, QObject *parent = nullptr);
    ~AnalyticsService() override;

    static AnalyticsService &instance();
    static void setInstance(AnalyticsService *service);

    // The host is AppConfig::posthogHost().
    QCoro::Task<> init(const QString &projectKey);
    // Both references are read again after the wait for the machine facts, so they must live until
    // the task ends, as they do in a plain co_await.
    QCoro::Task<> logEvent(const QString &name, const QVariantMap &parameters = {});
    QCoro::Task<> logScreenView(const QString &screenName);
    QCoro::Task<> identify(const QString &steamId);
    QCoro::Task<> reset();
    QCoro::Task<> setProfileAnalyticsContext(qint64 rankInfo, const QString &rankName, double averageScore);
    QCoro::Task<> syncUserAnalyticsContext();

    void addChangeListener(std::function<void()> listener);
    void onFrameTiming(const AnalyticsFrameTiming &timing);

    QString distinctId() const { return m_distinctId; }
    bool initialized() const { return m_initialized; }
    // Newest first, at most kMaxEvents.
    QList<EventEntry> events() const;
    // Megabits per second over the posts that got an answer; empty before the first of them and
    // after reset().
    std::optional<double> throughputAverage() const { return m_throughputAverage; }

    static QString generateDistinctId(qint64 msSinceEpoch);
    static std::optional<qint64> parseWmicTotalMemory(const QString &output);
    static std::optional<QString> parseWmicGpuName(const QString &output);

private:
    // Defined in the .cpp with its own Q_OBJECT, which is why that file includes the generated
    // .moc at its end.
    class ContextReading;

    bool shouldSend() const;
    QCoro::Task<> commonContext();
    QCoro::Task<> readCommonContext();
    void takeMemorySample();
    Json commonProperties(const QString &screenName) const;
    void persistDistinctId();
    void notify();
    QCoro::Task<> send(std::shared_ptr<EventEntry> entry);

    Dependencies m_deps;
    // Null until init() has had a project key, so send() and identify() test it before they post.
    std::unique_ptr<HttpClient> m_http;
    QString m_projectKey;
    QString m_distinctId;
    bool m_initialized = false;
    std::optional<QString> m_platform;
    std::optional<QString> m_appVersion;
    std::optional<QString> m_screenName;
    std::optional<qint64> m_rankInfo;
    std::optional<QString> m_rankName;
    std::optional<double> m_averageScore;
    // Shared with the detached reading and its waiters, which may still hold it after the service
    // is gone.
    std::shared_ptr<ContextReading> m_contextReading;
    std::optional<QDateTime> m_sessionStart;

    std::optional<int> m_displayCount;
    std::optional<int> m_cpuCores;
    std::optional<qint64> m_totalMemoryMb;
    QString m_gpu = QStringLiteral("unknown");

    // Bounded: the first samples for the property, running sums for the rest.
    QList<double> m_firstMemorySamples;
    qint64 m_memorySampleCount = 0;
    double m_memorySampleSum = 0;
    std::optional<double> m_memoryAverage;
    std::optional<double> m_memoryMax;

    // An empty average means that no frame has been counted, and its property is then left out
    // instead of being sent as 0.
    qint64 m_frameCount = 0;
    double m_frameRateSum = 0;
    std::optional<double> m_frameRateAverage;
    std::optional<double> m_frameRateMax;
    std::optional<double> m_cpuLoadAverage;
    std::optional<double> m_cpuLoadMax;
    // Not cleared by reset(): a second listener would count each frame twice.
    bool m_frameListenerAttached = false;

    qint64 m_sendCount = 0;
    double m_throughputSum = 0;
    std::optional<double> m_throughputAverage;

    std::vector<std::function<void()>> m_listeners;
    std::deque<std::shared_ptr<EventEntry>> m_events;
};

} // namespace quorvalis
