// The real binary with a restored session opens the diagnostics route and
// collects its report, against the fake backend on loopback; the window is
// saved as a screenshot. The session sits in an unlocked GNOME Keyring on a
// private bus (run_with_keyring.sh).

#include "core/services/credentials/keychain_credential_store.h"
#include "core/services/storage/storage_service.h"
#include "core/utils/clock.h"
#include "integration/startup/app_process.h"
#include "integration/startup/saved_session.h"
#include "support/fake_backend/fake_backend.h"
#include "support/temp_dir.h"
#include "unit/auth/run_task.h"

#include <QDir>
#include <QGuiApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QScreen>
#include <QTest>

using namespace quorvalis;
using namespace quorvalis::test;

namespace {

const QString kSteamId = QStringLiteral("76561198000000042");

QString windowOf(qint64 pid)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < kAppLimitMs) {
        QProcess tool;
        tool.start(QStringLiteral(XDOTOOL_PROGRAM),
            { "search", "--all", "--onlyvisible", "--pid", QString::number(pid), "--name", "^Quorvalis$" });
        if (tool.waitForFinished(5000) && tool.exitCode() == 0) {
            const QString found = QString::fromUtf8(tool.readAllStandardOutput()).trimmed();
            if (!found.isEmpty())
                return found.split(u'\n').first();
        } else if (tool.state() != QProcess::NotRunning) {
            tool.kill();
            tool.waitForFinished();
        }
        QTest::qWait(200);
    }
    return {};
}

} // namespace

class AppDiagnosticsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void signedInAppShowsTheReport()
    {
        QUORVALIS_REQUIRE_ENVIRONMENT(keyringMissing(), displayMissing());
        auto backend = FakeBackend::withAllRoles(FakeBackend::defaultFixturesDir());
        QVERIFY(backend->listen() != 0);
        const QString token = QStringLiteral("diagnostics-session-token-7");
        KeychainCredentialStore keyring;
        TempDir dir;
        const QString support = dir.path() + QStringLiteral("/support");
        QVERIFY(seedSetUpAccount(backend->baseUrl(), kSteamId, token, support, dir.path()));
        QFile env(dir.path() + QStringLiteral("/test.env"));
        QVERIFY(env.open(QIODevice::WriteOnly));
        // The reachability lookup asks for the loopback name only.
        env.write("MAIN_API_URL=" + backend->baseUrl().toString().toUtf8() + "\n");
        env.close();
        QProcessEnvironment extra;
        extra.insert(QStringLiteral("QUORVALIS_ENV_FILE"), env.fileName());
        extra.insert(QStringLiteral("QUORVALIS_OPEN_LOCATION_FOR_TESTING"), QStringLiteral("/diagnostics"));
        AppProcess app(support, {}, extra);
        QVERIFY2(app.waitForLine(QStringLiteral("[Diagnostics] report collected: ")), qPrintable(app.log()));
        QVERIFY(!app.log().contains(token));

        const QString window = windowOf(app.pid());
        QVERIFY(!window.isEmpty());
        QTest::qWait(1000);
        QScreen *screen = QGuiApplication::primaryScreen();
        QVERIFY(screen);
        const QImage image = screen->grabWindow(window.toULongLong()).toImage();
        QVERIFY(!image.isNull());
        const QString shots = qEnvironmentVariable("QUORVALIS_SCREENSHOT_DIR", QDir::currentPath() + "/screenshots");
        QDir().mkpath(shots);
        QVERIFY(image.save(shots + QStringLiteral("/app_diagnostics.png")));
        app.end();
        run(keyring.remove(QStringLiteral("api_key")));
        run(keyring.remove(QStringLiteral("steam_id")));
    }
};

QTEST_MAIN(AppDiagnosticsTest)
#include "tst_app_diagnostics.moc"
