/*
 * Looks up named settings in layers and builds the application's URLs, tool paths and switches
 * from them. A lookup tries the compile-time table, then the values loaded from a file, and the
 * getter supplies its own default last. Both tables sit in one process-wide state behind a mutex,
 * so they can be replaced while other threads read. A getter called after a new load sees the new
 * values, while a string fetched earlier stays as it was.
 */
#include "core/config/app_config.h"

#include <QFile>
#include <QMutex>
#include <QMutexLocker>

// Build settings: configure with -DQUORVALIS_ENV_<NAME>="value" to bake a
// value in; empty means "not set at compile time".
#ifndef QUORVALIS_ENV_POSTHOG_HOST
#define QUORVALIS_ENV_POSTHOG_HOST ""
#endif
#ifndef QUORVALIS_ENV_POSTHOG_TOKEN
#define QUORVALIS_ENV_POSTHOG_TOKEN ""
#endif
#ifndef QUORVALIS_ENV_SENTRY_DSN
#define QUORVALIS_ENV_SENTRY_DSN ""
#endif
#ifndef QUORVALIS_ENV_MAIN_API_URL
#define QUORVALIS_ENV_MAIN_API_URL ""
#endif
#ifndef QUORVALIS_ENV_PRODUCT_API_URL
#define QUORVALIS_ENV_PRODUCT_API_URL ""
#endif
#ifndef QUORVALIS_ENV_CLOUD_FUNCTIONS_URL
#define QUORVALIS_ENV_CLOUD_FUNCTIONS_URL ""
#endif
#ifndef QUORVALIS_ENV_GOAL_SETTING_URL
#define QUORVALIS_ENV_GOAL_SETTING_URL ""
#endif
#ifndef QUORVALIS_ENV_SESSION_SUMMARY_URL
#define QUORVALIS_ENV_SESSION_SUMMARY_URL ""
#endif
#ifndef QUORVALIS_ENV_BENCHMARK_STORAGE_URL
#define QUORVALIS_ENV_BENCHMARK_STORAGE_URL ""
#endif
#ifndef QUORVALIS_ENV_STATIC_DATA_URL
#define QUORVALIS_ENV_STATIC_DATA_URL ""
#endif
#ifndef QUORVALIS_ENV_RELEASE_HOST_URL
#define QUORVALIS_ENV_RELEASE_HOST_URL ""
#endif

namespace quorvalis {

namespace {

const QString kDefaultPosthogHost = QStringLiteral("https://us.i.posthog.com");
const QString kDefaultPosthogKey = QStringLiteral("phc_q7Rk2mVx9LbT4nWc8YhZ3dJf6sPa1uEg5oKiN0rBtXy");
const QString kDefaultSentryDsn
    = QStringLiteral("https://5e1b7c9d2a4f4e8b9c0d1e2f3a4b5c6d@errors.quorvalis.gg/4507213");

struct ConfigState
{
    // Guards both tables. It is not recursive, so a function that holds it must not call another
    // one that locks it.
    QMutex mutex;
    // A name missing here, such as PERF_MONITOR or CODE_PUSH_URL, has no compile-time value, so
    // the environment file or the getter's default decides it.
    QHash<QString, QString> compileTime {
        { QStringLiteral("POSTHOG_HOST"), QStringLiteral(QUORVALIS_ENV_POSTHOG_HOST) },
        { QStringLiteral("POSTHOG_TOKEN"), QStringLiteral(QUORVALIS_ENV_POSTHOG_TOKEN) },
        { QStringLiteral("SENTRY_DSN"), QStringLiteral(QUORVALIS_ENV_SENTRY_DSN) },
        { QStringLiteral("MAIN_API_URL"), QStringLiteral(QUORVALIS_ENV_MAIN_API_URL) },
        { QStringLiteral("PRODUCT_API_URL"), QStringLiteral(QUORVALIS_ENV_PRODUCT_API_URL) },
        { QStringLiteral("CLOUD_FUNCTIONS_URL"), QStringLiteral(QUORVALIS_ENV_CLOUD_FUNCTIONS_URL) },
        { QStringLiteral("GOAL_SETTING_URL"), QStringLiteral(QUORVALIS_ENV_GOAL_SETTING_URL) },
        { QStringLiteral("SESSION_SUMMARY_URL"), QStringLiteral(QUORVALIS_ENV_SESSION_SUMMARY_URL) },
        { QStringLiteral("BENCHMARK_STORAGE_URL"), QStringLiteral(QUORVALIS_ENV_BENCHMARK_STORAGE_URL) },
        { QStringLiteral("STATIC_DATA_URL"), QStringLiteral(QUORVALIS_ENV_STATIC_DATA_URL) },
        { QStringLiteral("RELEASE_HOST_URL"), QStringLiteral(QUORVALIS_ENV_RELEASE_HOST_URL) },
    };
    std::optional<QHash<QString, QString>> environment; // none until a file was loaded
};

// The function-local static is built on first use, and the language makes that safe when several
// threads arrive at once.
ConfigState &state()
{
    static ConfigState s;
    return s;
}

// Reads the environment layer alone, which lets lessonsBaseUrl() bypass the compile-time table.
std::optional<QString> environmentValue(const QString &name)
{
    ConfigState &s = state();
    QMutexLocker lock(&s.mutex);
    if (!s.environment)
        return std::nullopt;
    // QHash::value() gives an empty string for a missing name, so missing and empty both end as
    // nullopt below.
    const QString value = s.environment->value(name);
    return value.isEmpty() ? std::nullopt : std::optional(value);
}

// Removes one matching pair of quotes: "a b" in double quotes loses them, while a value that opens
// with a double and ends with a single quote stays whole. Blanks inside the quotes survive this
// step.
QString unquoted(QString value)
{
    value = value.trimmed();
    // A lone quote character is its own front and back, so the length check keeps it from being
    // taken for a pair.
    if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') && value.back() == value.front())
        return value.mid(1, value.size() - 2);
    return value;
}

// Trims after the choice between value and fallback, so blanks around a baked-in or quoted value
// do not reach the caller.
QString setting(const QString &name, const QString &fallback)
{
    return AppConfig::resolveEnv(name).value_or(fallback).trimmed();
}

// Callers append paths that begin with a slash, so a base ending in one would yield a double
// slash. The loop removes several: "host//" becomes "host".
QString withoutTrailingSlash(QString url)
{
    while (url.endsWith(u'/'))
        url.chop(1);
    return url;
}

} // namespace

std::optional<QString> AppConfig::resolveEnv(const QString &name)
{
    {
        // The inner block releases the lock before environmentValue() takes the same mutex;
        // holding it across that call would deadlock.
        ConfigState &s = state();
        QMutexLocker lock(&s.mutex);
        const QString compiled = s.compileTime.value(name);
        if (!compiled.isEmpty())
            return compiled;
    }
    return environmentValue(name);
}

// Parses the whole file first and swaps the result in at the end. When the file cannot be opened,
// the values loaded earlier stay in force.
bool AppConfig::loadEnvironmentFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    // Filled without the lock, so other threads see either the complete old set or the complete
    // new one.
    QHash<QString, QString> values;
    const QList<QByteArray> lines = file.readAll().split('\n');
    for (const QByteArray &raw : lines) {
        // Trimming also removes a carriage return left at the end of a line.
        QString line = QString::fromUtf8(raw).trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        // The prefix is 7 characters long including its blank; the second trim takes any further
        // blanks before the name.
        if (line.startsWith(QStringLiteral("export ")))
            line = line.mid(7).trimmed();
        // The first equals sign splits the line, so "A=x=y" gives A the value "x=y". A result of
        // -1 (no sign) or 0 (no name) skips the line.
        const qsizetype equals = line.indexOf(u'=');
        if (equals <= 0)
            continue;
        // A later line with the same name replaces the earlier one. A "#" after the value is kept
        // as part of it, since comments are recognised only at the start of a line.
        values.insert(line.left(equals).trimmed(), unquoted(line.mid(equals + 1)));
    }
    setEnvironmentValues(std::move(values));
    return true;
}

// Replaces the entire layer instead of merging, so names absent from the new map become unset
// there.
void AppConfig::setEnvironmentValues(QHash<QString, QString> values)
{
    ConfigState &s = state();
    QMutexLocker lock(&s.mutex);
    s.environment = std::move(values);
}

void AppConfig::clearEnvironment()
{
    ConfigState &s = state();
    QMutexLocker lock(&s.mutex);
    s.environment.reset();
}

// Swaps out the whole table, so names not passed lose their baked-in values, and nothing here
// restores them.
void AppConfig::setCompileTimeValuesForTesting(QHash<QString, QString> values)
{
    ConfigState &s = state();
    QMutexLocker lock(&s.mutex);
    s.compileTime = std::move(values);
}

QString AppConfig::posthogHost()
{
    return resolveEnv(QStringLiteral("POSTHOG_HOST")).value_or(kDefaultPosthogHost).trimmed();
}

QString AppConfig::posthogApiKey()
{
    // The emptiness test comes after trimming, so a value made of blanks also falls back to the
    // default key.
    const QString key = resolveEnv(QStringLiteral("POSTHOG_TOKEN")).value_or(QString()).trimmed();
    return key.isEmpty() ? kDefaultPosthogKey : key;
}

QString AppConfig::lessonsBaseUrl()
{
    // Deliberately the environment file alone: a lessons host baked into a
    // build would outlive the service it points at.
    return environmentValue(QStringLiteral("LESSONS_BASE_URL")).value_or(statsApiBaseUrl());
}

QString AppConfig::calloutCatalogBaseUrl(quint16 coachHttpPort)
{
    return QStringLiteral("http://localhost:") + QString::number(coachHttpPort);
}

bool AppConfig::perfMonitorEnabled()
{
    // Lower-casing makes "OFF" and "False" count too. Unset or unrecognised values, such as "no",
    // leave the monitor on.
    const QString value = resolveEnv(QStringLiteral("PERF_MONITOR")).value_or(QString()).trimmed().toLower();
    return value != u"0" && value != u"false" && value != u"off";
}

QString AppConfig::sentryDsn()
{
    return setting(QStringLiteral("SENTRY_DSN"), kDefaultSentryDsn);
}

QString AppConfig::mainApiBaseUrl()
{
    return withoutTrailingSlash(setting(QStringLiteral("MAIN_API_URL"), QStringLiteral("https://api.quorvalis.gg")));
}

// Page addresses are returned as configured apart from trimming; trailing slashes stay, as in the
// default of dataDeletionUrl().
QString AppConfig::termsOfUseUrl()
{
    return setting(QStringLiteral("TERMS_OF_USE_URL"), QStringLiteral("https://quorvalis.gg/legal/terms-of-use"));
}

QString AppConfig::privacyPolicyUrl()
{
    return setting(QStringLiteral("PRIVACY_POLICY_URL"), QStringLiteral("https://quorvalis.gg/legal/privacy-policy"));
}

QString AppConfig::dataDeletionUrl()
{
    return setting(QStringLiteral("DATA_DELETION_URL"), QStringLiteral("https://quorvalis.gg/legal/data-deletion/"));
}

QString AppConfig::steamJoinUrl()
{
    return setting(QStringLiteral("STEAM_JOIN_URL"), QStringLiteral("https://store.steampowered.com/join/"));
}

QString AppConfig::productApiBaseUrl()
{
    return withoutTrailingSlash(
        setting(QStringLiteral("PRODUCT_API_URL"), QStringLiteral("https://app-api.quorvalis.gg")));
}

QString AppConfig::cloudFunctionsBaseUrl()
{
    return withoutTrailingSlash(
        setting(QStringLiteral("CLOUD_FUNCTIONS_URL"), QStringLiteral("https://functions.quorvalis.gg")));
}

QString AppConfig::goalSettingBaseUrl()
{
    return withoutTrailingSlash(
        setting(QStringLiteral("GOAL_SETTING_URL"), QStringLiteral("https://goals.quorvalis.gg")));
}

QString AppConfig::sessionSummaryBaseUrl()
{
    return withoutTrailingSlash(
        setting(QStringLiteral("SESSION_SUMMARY_URL"), QStringLiteral("https://summary.quorvalis.gg")));
}

QString AppConfig::benchmarkStorageBaseUrl()
{
    return withoutTrailingSlash(setting(
        QStringLiteral("BENCHMARK_STORAGE_URL"), QStringLiteral("https://storage.quorvalis.gg/quorvalis-public")));
}

QString AppConfig::staticDataBaseUrl()
{
    return withoutTrailingSlash(
        setting(QStringLiteral("STATIC_DATA_URL"), QStringLiteral("https://static.quorvalis.gg")));
}

QString AppConfig::releaseHostBaseUrl()
{
    return withoutTrailingSlash(
        setting(QStringLiteral("RELEASE_HOST_URL"), QStringLiteral("https://releases.quorvalis.gg")));
}

QString AppConfig::codePushBaseUrl()
{
    return withoutTrailingSlash(
        setting(QStringLiteral("CODE_PUSH_URL"), QStringLiteral("https://codepush.quorvalis.gg")));
}

QString AppConfig::releaseHostCaFile()
{
    return setting(QStringLiteral("RELEASE_HOST_CA_FILE"), QString());
}

QString AppConfig::pkexecPath()
{
    return setting(QStringLiteral("PKEXEC_PATH"), QStringLiteral("/usr/bin/pkexec"));
}

QString AppConfig::aptGetPath()
{
    return setting(QStringLiteral("APT_GET_PATH"), QStringLiteral("/usr/bin/apt-get"));
}

// Follows CLOUD_FUNCTIONS_URL, so redirecting that setting moves this address and the lessons
// fallback with it.
QString AppConfig::statsApiBaseUrl()
{
    return cloudFunctionsBaseUrl() + QStringLiteral("/stats-api-dev");
}

// Has no setting of its own; it moves with MAIN_API_URL.
QString AppConfig::diagnosticsUploadUrl()
{
    return mainApiBaseUrl() + QStringLiteral("/diagnostics/upload");
}

} // namespace quorvalis
