#pragma once

// An environment file that points every host the application talks to at
// one loopback server (the fake backend), so a launch sends nothing
// elsewhere.

#include <QFile>
#include <QUrl>

namespace quorvalis::test {

// Writes the file at `path`; false when it could not be written.
inline bool writeLoopbackHostsEnv(const QString &path, const QUrl &server)
{
    QFile env(path);
    if (!env.open(QIODevice::WriteOnly))
        return false;
    const QByteArray url = server.toString(QUrl::StripTrailingSlash).toUtf8();
    for (const char *name : { "MAIN_API_URL", "PRODUCT_API_URL", "CLOUD_FUNCTIONS_URL", "GOAL_SETTING_URL",
             "SESSION_SUMMARY_URL", "BENCHMARK_STORAGE_URL", "STATIC_DATA_URL", "RELEASE_HOST_URL", "CODE_PUSH_URL",
             "POSTHOG_HOST", "LESSONS_BASE_URL" }) {
        if (env.write(QByteArray(name) + '=' + url + '\n') < 0)
            return false;
    }
    return true;
}

} // namespace quorvalis::test
