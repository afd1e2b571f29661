#pragma once

// A private home for one launch of the real binary: the application-support
// folder, the stored consent choice and an environment file that points the
// error reports and analytics at loopback stubs.

#include "core/services/storage/storage_service.h"
#include "core/utils/clock.h"
#include "support/task_probe.h"
#include "support/temp_dir.h"

#include <QDir>
#include <QFile>
#include <QProcessEnvironment>

namespace quorvalis::test {

inline constexpr auto kLoopbackAnalyticsKey = "phc_loopback_test_key";

class AppHome
{
public:
    AppHome(bool consent, const QString &dsn, const QString &analyticsHost)
    {
        QDir().mkpath(folder());
        if (consent) {
            StorageService storage(folder(), Clock::system(), nullptr);
            runUntilDone(storage.initialize());
            runUntilDone(storage.setTelemetrySelected(true));
        }
        QFile env(envFile());
        env.open(QIODevice::WriteOnly);
        env.write(QStringLiteral("SENTRY_DSN=%1\nPOSTHOG_HOST=%2\nPOSTHOG_TOKEN=%3\n")
                      .arg(dsn, analyticsHost, QString::fromLatin1(kLoopbackAnalyticsKey))
                      .toUtf8());
    }

    QString path() const { return m_dir.path(); }
    QString folder() const { return m_dir.path() + QStringLiteral("/support"); }
    QString envFile() const { return m_dir.path() + QStringLiteral("/quorvalis.env"); }

    QProcessEnvironment environment(const QString &failingInit = {}) const
    {
        QProcessEnvironment env;
        env.insert(QStringLiteral("HOME"), m_dir.path());
        env.insert(QStringLiteral("QUORVALIS_ENV_FILE"), envFile());
        if (!failingInit.isEmpty())
            env.insert(QStringLiteral("QUORVALIS_FAIL_INIT_FOR_TESTING"), failingInit);
        return env;
    }

private:
    TempDir m_dir;
};

} // namespace quorvalis::test
