#include "core/config/app_config.h"
#include "support/temp_dir.h"

#include <QFile>
#include <QTest>

using quorvalis::AppConfig;

class TestAppConfig : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cleanup()
    {
        AppConfig::clearEnvironment();
        AppConfig::setCompileTimeValuesForTesting({});
    }

    void compileTimeWinsThenFileThenDefault()
    {
        AppConfig::setCompileTimeValuesForTesting({ { "POSTHOG_HOST", "https://baked.test" }, { "SENTRY_DSN", "" } });
        AppConfig::setEnvironmentValues(
            { { "POSTHOG_HOST", "https://file.test" }, { "SENTRY_DSN", "http://k@127.0.0.1:1/2" } });
        QCOMPARE(AppConfig::posthogHost(), QStringLiteral("https://baked.test"));
        QCOMPARE(AppConfig::sentryDsn(), QStringLiteral("http://k@127.0.0.1:1/2"));
        AppConfig::clearEnvironment();
        QVERIFY(AppConfig::sentryDsn().startsWith(QStringLiteral("https://")));
        QVERIFY(!AppConfig::resolveEnv(QStringLiteral("NOT_SET")));
    }

    void blanksAndEmptyValues()
    {
        AppConfig::setEnvironmentValues(
            { { "POSTHOG_TOKEN", "   " }, { "POSTHOG_HOST", "  " }, { "LESSONS_BASE_URL", "" } });
        QVERIFY(AppConfig::posthogApiKey().startsWith(QStringLiteral("phc_")));
        QCOMPARE(AppConfig::posthogApiKey().size(), 4 + 43);
        QCOMPARE(AppConfig::posthogHost(), QString());
        QCOMPARE(AppConfig::lessonsBaseUrl(), AppConfig::statsApiBaseUrl());
    }

    void lessonsIgnoreCompileTime()
    {
        AppConfig::setCompileTimeValuesForTesting({ { "LESSONS_BASE_URL", "https://baked.test" } });
        QCOMPARE(AppConfig::lessonsBaseUrl(), AppConfig::statsApiBaseUrl());
        AppConfig::setEnvironmentValues({ { "LESSONS_BASE_URL", "https://lessons.test" } });
        QCOMPARE(AppConfig::lessonsBaseUrl(), QStringLiteral("https://lessons.test"));
    }

    void environmentFile()
    {
        quorvalis::test::TempDir dir;
        const QString path = dir.path() + QStringLiteral("/.env");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("# local setup\nexport STATIC_DATA_URL=\"http://127.0.0.1:8123/\"\nPOSTHOG_TOKEN='phc_test'\nbroken "
                   "line\n");
        file.close();
        QVERIFY(AppConfig::loadEnvironmentFile(path));
        QCOMPARE(AppConfig::staticDataBaseUrl(), QStringLiteral("http://127.0.0.1:8123"));
        QCOMPARE(AppConfig::posthogApiKey(), QStringLiteral("phc_test"));
        QVERIFY(!AppConfig::loadEnvironmentFile(dir.path() + QStringLiteral("/missing")));
        QCOMPARE(AppConfig::calloutCatalogBaseUrl(40123), QStringLiteral("http://localhost:40123"));
    }
};

QTEST_GUILESS_MAIN(TestAppConfig)
#include "tst_app_config.moc"
