/*
 * Checks how configuration values are found: a compile-time table is asked first for most keys,
 * then the values set at run time or loaded from a file, then a default. Both tables are static
 * state behind AppConfig, shared by the whole process, so tests fill in what they need and
 * cleanup() empties both again. Later tests follow the resolved values into the base URLs of the
 * HTTP clients, and read them from a file on disk.
 */
#include "core/config/app_config.h"
#include "core/network/backend_http_client.h"
#include "support/temp_dir.h"

#include <QFile>
#include <QTest>

using quorvalis::AppConfig;

class TestAppConfig : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this after each test function, also after a failed one, so no value leaks into
    // the next test.
    void cleanup()
    {
        AppConfig::clearEnvironment();
        AppConfig::setCompileTimeValuesForTesting({});
    }

    void compileTimeWinsThenFileThenDefault()
    {
        // The empty compile-time SENTRY_DSN counts as not set, so its lookup goes on to the
        // run-time value below, while POSTHOG_HOST stops here.
        AppConfig::setCompileTimeValuesForTesting({ { "POSTHOG_HOST", "https://baked.test" }, { "SENTRY_DSN", "" } });
        AppConfig::setEnvironmentValues(
            { { "POSTHOG_HOST", "https://file.test" }, { "SENTRY_DSN", "http://k@127.0.0.1:1/2" } });
        QCOMPARE(AppConfig::posthogHost(), QStringLiteral("https://baked.test"));
        QCOMPARE(AppConfig::sentryDsn(), QStringLiteral("http://k@127.0.0.1:1/2"));
        // With the run-time values gone and the compile-time DSN still empty, only the default is
        // left. Its https scheme tells it apart from the http value set above.
        AppConfig::clearEnvironment();
        QVERIFY(AppConfig::sentryDsn().startsWith(QStringLiteral("https://")));
        QVERIFY(!AppConfig::resolveEnv(QStringLiteral("NOT_SET")));
    }

    void blanksAndEmptyValues()
    {
        // The three keys treat blanks differently: a blank token falls back to the default key, a
        // blank host stays set and reads as an empty string, and an empty lessons URL falls back
        // to the stats API.
        AppConfig::setEnvironmentValues(
            { { "POSTHOG_TOKEN", "   " }, { "POSTHOG_HOST", "  " }, { "LESSONS_BASE_URL", "" } });
        QVERIFY(AppConfig::posthogApiKey().startsWith(QStringLiteral("phc_")));
        QCOMPARE(AppConfig::posthogApiKey().size(), 4 + 43);
        QCOMPARE(AppConfig::posthogHost(), QString());
        QCOMPARE(AppConfig::lessonsBaseUrl(), AppConfig::statsApiBaseUrl());
    }

    void lessonsIgnoreCompileTime()
    {
        // A compile-time value for this key is passed over, unlike the one for POSTHOG_HOST; only
        // a run-time value replaces the fallback.
        AppConfig::setCompileTimeValuesForTesting({ { "LESSONS_BASE_URL", "https://baked.test" } });
        QCOMPARE(AppConfig::lessonsBaseUrl(), AppConfig::statsApiBaseUrl());
        AppConfig::setEnvironmentValues({ { "LESSONS_BASE_URL", "https://lessons.test" } });
        QCOMPARE(AppConfig::lessonsBaseUrl(), QStringLiteral("https://lessons.test"));
    }

    void everyRoleFollowsConfiguration()
    {
        // One loopback address serves all roles, so a client that ignored its key would show
        // another host in the comparison below.
        const QString fake = QStringLiteral("http://127.0.0.2:8123");
        AppConfig::setEnvironmentValues(
            { { "MAIN_API_URL", fake }, { "PRODUCT_API_URL", fake }, { "CLOUD_FUNCTIONS_URL", fake },
                { "GOAL_SETTING_URL", fake }, { "SESSION_SUMMARY_URL", fake }, { "BENCHMARK_STORAGE_URL", fake },
                { "STATIC_DATA_URL", fake }, { "RELEASE_HOST_URL", fake }, { "LESSONS_BASE_URL", fake + "/lessons" },
                { "POSTHOG_HOST", fake }, { "SENTRY_DSN", "http://k@127.0.0.2:8123/1" } });
        using quorvalis::BackendHttpClient;
        // The list is filled inside a lambda because unique_ptr cannot be copied out of an
        // initializer list, and the result can still be const.
        const std::vector<std::pair<std::unique_ptr<BackendHttpClient>, QString>> clients = [] {
            std::vector<std::pair<std::unique_ptr<BackendHttpClient>, QString>> list;
            list.emplace_back(BackendHttpClient::statsApi("t"), "/stats-api-dev");
            list.emplace_back(BackendHttpClient::benchmarkApiV2("t"), "/stats-api-dev/v1/benchmark");
            list.emplace_back(BackendHttpClient::goalSettingsApi("t"), "/dota2-meta-dev");
            list.emplace_back(BackendHttpClient::publicCheckApi("t"), "");
            list.emplace_back(BackendHttpClient::goalSettingServiceApi("t"), "");
            list.emplace_back(BackendHttpClient::llmApi("t"), "");
            list.emplace_back(BackendHttpClient::updateMatchApi("t"), "");
            // Here the path is part of the configured LESSONS_BASE_URL; the other non-empty paths
            // are added to the bare host by the clients.
            list.emplace_back(BackendHttpClient::lessonsApi("t"), "/lessons");
            list.emplace_back(BackendHttpClient::benchmarkApi(), "/benchmarks/hero_specific/current_week");
            return list;
        }();
        for (const auto &[client, path] : clients)
            QCOMPARE(client->client().options().baseUrl.toString(), fake + path);
        QCOMPARE(AppConfig::staticDataBaseUrl(), fake);
        QCOMPARE(AppConfig::releaseHostBaseUrl(), fake);
        QCOMPARE(AppConfig::posthogHost(), fake);
        QCOMPARE(AppConfig::sentryDsn(), QStringLiteral("http://k@127.0.0.2:8123/1"));
    }

    void environmentFile()
    {
        quorvalis::test::TempDir dir;
        const QString path = dir.path() + QStringLiteral("/.env");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Covers a comment, an export prefix, both quote styles and a line without an equals sign,
        // which is skipped without failing the load.
        file.write("# local setup\nexport STATIC_DATA_URL=\"http://127.0.0.1:8123/\"\nPOSTHOG_TOKEN='phc_test'\nbroken "
                   "line\n");
        // The write is buffered, so the file must be closed before the loader opens it by path.
        file.close();
        QVERIFY(AppConfig::loadEnvironmentFile(path));
        // The trailing slash from the file is removed, so paths can be appended without doubling
        // it.
        QCOMPARE(AppConfig::staticDataBaseUrl(), QStringLiteral("http://127.0.0.1:8123"));
        QCOMPARE(AppConfig::posthogApiKey(), QStringLiteral("phc_test"));
        QVERIFY(!AppConfig::loadEnvironmentFile(dir.path() + QStringLiteral("/missing")));
        QCOMPARE(AppConfig::calloutCatalogBaseUrl(40123), QStringLiteral("http://localhost:40123"));
    }
};

QTEST_GUILESS_MAIN(TestAppConfig)
#include "tst_app_config.moc"
