#pragma once

// Configuration getters. Every value is read anew at each call: the
// compile-time definition of a name first (when not empty), then the
// environment file that start-up loads (when not empty), then the built-in
// default. Every backend host is such a setting, so tests and the local
// sample setup point each role at loopback by configuration alone.

#include <QHash>
#include <QString>

#include <optional>

namespace quorvalis {

class AppConfig
{
public:
    AppConfig() = delete;

    // The compile-time value of `name`, else the environment file's; empty
    // counts as unset. Never fails.
    static std::optional<QString> resolveEnv(const QString &name);

    // Loads KEY=VALUE lines ("#" comments, optional "export ", optional
    // quotes). Replaces what was loaded before; false when unreadable.
    static bool loadEnvironmentFile(const QString &path);
    static void setEnvironmentValues(QHash<QString, QString> values);
    static void clearEnvironment();
    // The compile-time layer, for tests of the resolution order.
    static void setCompileTimeValuesForTesting(QHash<QString, QString> values);

    // Analytics ("POSTHOG_HOST", "POSTHOG_TOKEN").
    static QString posthogHost();
    static QString posthogApiKey();
    // "LESSONS_BASE_URL" from the environment file only; else the
    // statistics API base.
    static QString lessonsBaseUrl();
    // The local coach's loopback API.
    static QString calloutCatalogBaseUrl(quint16 coachHttpPort);
    // The error-report project's DSN ("SENTRY_DSN").
    static QString sentryDsn();

    // Backend roles.
    static QString mainApiBaseUrl(); // "MAIN_API_URL": sign-in, consent, match updates, diagnostics
    static QString productApiBaseUrl(); // "PRODUCT_API_URL"
    static QString cloudFunctionsBaseUrl(); // "CLOUD_FUNCTIONS_URL": statistics and game-meta APIs
    static QString goalSettingBaseUrl(); // "GOAL_SETTING_URL"
    static QString sessionSummaryBaseUrl(); // "SESSION_SUMMARY_URL"
    static QString benchmarkStorageBaseUrl(); // "BENCHMARK_STORAGE_URL": public benchmark bucket
    static QString staticDataBaseUrl(); // "STATIC_DATA_URL": static shared-data host
    static QString releaseHostBaseUrl(); // "RELEASE_HOST_URL": signed coach and app manifests and bundles
    static QString codePushBaseUrl(); // "CODE_PUSH_URL": signed patch indexes and QML packs
    // "RELEASE_HOST_CA_FILE": a PEM certificate the release host's TLS is
    // also trusted under (a test host's own); empty: the system's trust only.
    static QString releaseHostCaFile();
    // "PKEXEC_PATH" and "APT_GET_PATH": the elevation program and the package
    // tool the Linux update hands the verified package to.
    static QString pkexecPath();
    static QString aptGetPath();

    // Pages opened in the external browser by the sign-in and consent screens.
    static QString termsOfUseUrl(); // "TERMS_OF_USE_URL"
    static QString privacyPolicyUrl(); // "PRIVACY_POLICY_URL"
    static QString steamJoinUrl(); // "STEAM_JOIN_URL": Steam's account-creation page
    // "DATA_DELETION_URL": the legal pages' data-deletion page, opened from the settings page.
    static QString dataDeletionUrl();

    static QString statsApiBaseUrl(); // cloud functions + "/stats-api-dev"
    static QString diagnosticsUploadUrl(); // main API + "/diagnostics/upload"

    // "PERF_MONITOR": the performance monitor runs unless this is "0",
    // "false" or "off" (the benchmark's baseline).
    static bool perfMonitorEnabled();
};

} // namespace quorvalis
