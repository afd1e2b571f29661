#pragma once

// The one path by which the application's own code reports errors,
// warnings, performance alerts, coach failures and breadcrumbs. Every
// capture first looks at the live consent flag; the client itself only
// runs when consent was on at start-up; and the before-send hooks drop
// whatever leaves after consent was withdrawn.

#include "core/services/telemetry/error_reporter.h"
#include "core/services/telemetry/perf_alert.h"
#include "core/services/telemetry/sentry_client.h"
#include "core/services/telemetry/telemetry_service.h"

#include <QLoggingCategory>
#include <QObject>
#include <QVariantMap>

#include <memory>

namespace quorvalis {

Q_DECLARE_LOGGING_CATEGORY(lcSentry)

class SentryService : public QObject, public ErrorReporter
{
    Q_OBJECT

public:
    // The error type that our message handler gives to QML and Qt warnings
    // it forwards; only these are checked for layout noise.
    static inline const QString kFrameworkErrorType = QStringLiteral("QmlError");
    static inline const QString kReleasePrefix = QStringLiteral("quorvalis-desktop");

    struct PackageInfo
    {
        QString version;
        QString buildNumber;
    };
    struct DisplayInfo
    {
        double physicalWidth = 0;
        double physicalHeight = 0;
        double devicePixelRatio = 1;
        double refreshRate = 0;
    };
    struct Dependencies
    {
        TelemetryService *telemetry = nullptr;
        Clock *clock = &Clock::system();
        // None when the package information cannot be read.
        std::function<std::optional<PackageInfo>()> packageInfo;
        // The performance monitor's view of the moment; may throw.
        std::function<QVariantMap()> perfContext;
        // The first view of the UI; none when it cannot be read.
        std::function<std::optional<DisplayInfo>()> displayInfo;
        QNetworkAccessManager *manager = nullptr;
        QString offlineQueueDir;
    };

    explicit SentryService(Dependencies dependencies, QObject *parent = nullptr);
    ~SentryService() override;

    static SentryService &instance();
    static void setInstance(SentryService *service);

    // Start-up, once: the consent known now decides whether the client runs
    // for the life of the process (an empty DSN disables it).
    // `release` none: formed from the package information; empty: unset.
    QCoro::Task<> initializeClient(const QString &dsn, std::optional<QString> release = std::nullopt);
    SentryClient *client() const { return m_client.get(); }

    // ErrorReporter
    void setCustomKey(const QString &key, const QVariant &value) override;
    QCoro::Task<> recordError(const QString &error, const QString &stackTrace, const QString &reason) override;

    // Tags on every later report of the process (the start-up's patch tags).
    // False when the client does not run, so nothing would carry them.
    bool setScopeTag(const QString &key, const QString &value);
    bool isReporting() const { return m_client && m_client->isEnabled(); }

    // An error handed to the client directly (start-up's guarded steps and
    // detached work): only the client's mode and the before-send hook gate it.
    QCoro::Task<> captureException(QString error, QString stackTrace, QMap<QString, QString> tags);
    // A handled warning that carries one named context of its own.
    QCoro::Task<> captureWarningWithContext(
        QString message, QMap<QString, QString> tags, QString contextName, Json context);
    // For a process about to die: enriched now and kept in the offline queue
    // for the next start. False when nothing was kept.
    bool recordFatalForNextStart(const QString &error, const QString &stackTrace);

    QCoro::Task<> captureHandledWarning(const QString &message, const std::optional<QStringList> &fingerprint,
        const QMap<QString, QString> &tags, const QVariantMap &extras = {});
    // A handled report at a level of the caller's choice, scoped as a handled
    // warning is; its extras go into the context "handled_<level>".
    QCoro::Task<> captureHandledMessage(QString message, SentryLevel level, std::optional<QStringList> fingerprint,
        QMap<QString, QString> tags, QVariantMap extras = {});
    void breadcrumb(const QString &message, const QString &category, const QMap<QString, QString> &data,
        SentryLevel level = SentryLevel::info);
    void log(const QString &message);
    QCoro::Task<> capturePerformanceAlert(const PerfAlertReport &alert);
    QCoro::Task<> captureCoachFailure(const QString &message, const QVariantMap &incident,
        const QStringList &fingerprint, SentryLevel level, const QMap<QString, QString> &tags,
        const std::optional<QVariantMap> &heartbeat = std::nullopt,
        const std::optional<QVariantMap> &forensics = std::nullopt,
        const std::optional<QString> &faulthandlerTail = std::nullopt);
    QCoro::Task<> setUserId(const QVariant &id);
    QCoro::Task<> setPreloginId(const QString &id);
    void clearUser();

    // The before-send hooks.
    QCoro::Task<std::optional<SentryEvent>> enrichEvent(SentryEvent event);
    QCoro::Task<std::optional<SentryEvent>> enrichTransaction(SentryEvent transaction);

    static bool isSteamIdKey(const QString &key);
    static bool isLayoutNoise(const QString &errorType, const QString &errorText);
    static const QStringList &layoutNoiseMarkers();

    QString platform() const { return m_platform.value_or(QString()); }
    QString appVersion() const { return m_appVersion.value_or(QString()); }
    QList<QPair<QString, QVariant>> customKeys() const { return m_customKeys; }

private:
    bool consent() const;
    std::optional<SentryEvent> enrichNow(SentryEvent event);
    void fillIns();
    Json productContext(const Json &eventContext) const;
    void applyCommon(SentryEvent &event, const Json &ownQuorvalisContext) const;
    QCoro::Task<> send(SentryEvent event, std::function<void(SentryEvent &)> scope);
    // A message at `level`, consent-gated; failures are swallowed.
    QCoro::Task<> captureMessage(QString message, SentryLevel level, std::function<void(SentryEvent &)> scope);

    Dependencies m_deps;
    std::unique_ptr<SentryClient> m_client;
    std::optional<QString> m_platform;
    std::optional<QString> m_appVersion;
    QVariant m_userId;
    std::optional<QString> m_preloginId;
    QList<QPair<QString, QVariant>> m_customKeys;
    QMap<QString, QString> m_scopeTags;
};

// QVariant (maps, lists, scalars) as JSON.
Json variantToJson(const QVariant &value);

} // namespace quorvalis
