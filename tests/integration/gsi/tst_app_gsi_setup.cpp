// The running application sets the game up on its set-up screen: a
// restored session with consent lands on "/gsi-setup", the coach is started
// from the signed release, and "Allow" finds the game in a Steam tree of the
// player's home and writes the state-integration file with the game-state
// port the coach was started with; "I understand" records it and opens the
// profile. The coach is held short of ready meanwhile, so its own start-up
// check does not write the file first. The session sits in an unlocked GNOME
// Keyring on a private bus (run_with_keyring.sh); keys reach the window
// through xdotool.

#include "core/services/coach/delivery/manifest_signature.h"
#include "core/services/credentials/keychain_credential_store.h"
#include "core/services/gsi/gsi_service.h"
#include "core/services/storage/storage_service.h"
#include "core/utils/clock.h"
#include "integration/startup/app_process.h"
#include "integration/startup/desktop_probe.h"
#include "integration/startup/saved_session.h"
#include "support/fake_backend/coach_release_role.h"
#include "support/fake_backend/fake_backend.h"
#include "support/fake_coach_bundle.h"
#include "support/fake_steam/fake_steam.h"
#include "support/temp_dir.h"
#include "support/test_harness_env.h"
#include "unit/auth/run_task.h"

#include <QFile>
#include <QJsonDocument>
#include <QTest>

#include <csignal>

using namespace quorvalis;
using namespace quorvalis::test;

namespace {

constexpr int kCoachStartLimitMs = 90000;
const QString kSteamId = QStringLiteral("76561198000000042");
const QString kToken = QStringLiteral("gsi-setup-session-token-7");

void keys(const QString &window, const QStringList &names)
{
    xdotool(QStringLiteral(XDOTOOL_PROGRAM), { "windowfocus", "--sync", window });
    for (const QString &name : names) {
        xdotool(QStringLiteral(XDOTOOL_PROGRAM), { "key", "--clearmodifiers", name });
        QTest::qWait(120);
    }
}

void endProcess(qint64 pid)
{
    if (pid > 0 && processRunning(pid)) {
        ::kill(pid_t(pid), SIGKILL);
        QTest::qWaitFor([pid] { return !processRunning(pid); }, 5000);
    }
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class AppGsiSetupTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        QUORVALIS_REQUIRE_ENVIRONMENT(
            keyringMissing(), displayMissing(), xdotoolMissing(QStringLiteral(XDOTOOL_PROGRAM)));
    }

    void cleanup()
    {
        KeychainCredentialStore keyring;
        run(keyring.remove(QStringLiteral("api_key")));
        run(keyring.remove(QStringLiteral("steam_id")));
    }

    void allowWritesTheCfgWithTheCoachsPort()
    {
        TempDir dir;
        const std::optional<FakeCoachZip> zip = packageFakeCoachZip(dir.path() + QStringLiteral("/coach.zip"));
        QVERIFY(zip);
        auto backend = FakeBackend::withAllRoles(FakeBackend::defaultFixturesDir());
        auto role = std::make_unique<CoachReleaseRole>(manifestSigningKey());
        QVERIFY(role->addBundle(QStringLiteral("1.8.3"), zip->path));
        backend->addRole(std::move(role));
        QVERIFY(backend->listen() != 0);
        QVERIFY(saveSession(backend->baseUrl(), kSteamId, kToken));
        // A consent record on the backend and in the store: the router sends
        // the restored session to the set-up.
        QCOMPARE(postJson(backend->baseUrl().resolved(QUrl(QStringLiteral("/consent/records"))),
                     { { "telemetry_consent", false }, { "terms_of_use_version", "v1.0" },
                         { "privacy_policy_version", "v1.0" } },
                     kToken.toUtf8())
                / 100,
            2);
        const QString support = dir.path() + QStringLiteral("/support");
        {
            StorageService storage(support, Clock::system(), nullptr);
            run(storage.initialize());
            QVERIFY(storage.isInitialized());
            run(storage.acceptEulaForSteamId(kSteamId));
        }

        // The player's home: the Steam client in ~/.steam/steam with the game
        // in its own library.
        FakeSteamHome home(dir.path() + QStringLiteral("/home"));
        const QString game = home.installDota(home.installSteam(SteamLocation::dotSteamSteam));
        const QString cfg = GsiService::configFileFor(game);

        QFile env(dir.path() + QStringLiteral("/test.env"));
        QFile scenario(dir.path() + QStringLiteral("/scenario.json"));
        QVERIFY(env.open(QIODevice::WriteOnly) && scenario.open(QIODevice::WriteOnly));
        const QByteArray base = backend->baseUrl().toString(QUrl::StripTrailingSlash).toUtf8();
        env.write("MAIN_API_URL=" + base + "\nRELEASE_HOST_URL=" + base + "\n");
        env.close();
        const QString reportDir = dir.path() + QStringLiteral("/coach-report");
        // The coach stays short of ready meanwhile, so the file the screen
        // writes is not the one the coach start's own check would write.
        const QJsonObject script { { QStringLiteral("report_dir"), reportDir },
            { QStringLiteral("ready_after_ms"), 60000 }, { QStringLiteral("max_lifetime_ms"), 80000 } };
        scenario.write(QJsonDocument(script).toJson());
        scenario.close();
        QProcessEnvironment extra;
        extra.insert(QStringLiteral("HOME"), home.home());
        extra.insert(QStringLiteral("QUORVALIS_ENV_FILE"), env.fileName());
        extra.insert(QString::fromLatin1(kFakeCoachScenarioVariable), scenario.fileName());
        markTestHarness(extra);

        AppProcess app(support, {}, extra);
        QVERIFY2(app.waitForLine(QStringLiteral("[Router] location: /gsi-setup")), qPrintable(app.log()));
        QVERIFY2(QTest::qWaitFor([&] { return !readFakeCoachReport(reportDir).isEmpty(); }, kCoachStartLimitMs),
            qPrintable(app.log()));
        const QJsonObject report = readFakeCoachReport(reportDir);
        const int gsiPort = report.value(QStringLiteral("variables"))
                                .toObject()
                                .value(QStringLiteral("QUORVALIS_GSI_PORT"))
                                .toString()
                                .toInt();
        QVERIFY2(gsiPort > 0, QJsonDocument(report).toJson().constData());
        QVERIFY2(!QFile::exists(cfg), qPrintable(app.log()));

        // "Allow" on the permission dialog; a key that arrives before the
        // window takes input is pressed again.
        const QString window = windowOf(QStringLiteral(XDOTOOL_PROGRAM), app.pid());
        QVERIFY(!window.isEmpty());
        for (int attempt = 0; attempt < 8 && !QFile::exists(cfg); ++attempt) {
            keys(window, { QStringLiteral("Tab"), QStringLiteral("space") });
            QTest::qWaitFor([&] { return QFile::exists(cfg); }, 3000);
        }
        QVERIFY2(QFile::exists(cfg), qPrintable(app.log()));
        const QByteArray text = readAll(cfg);
        QVERIFY2(text.contains("\"http://localhost:" + QByteArray::number(gsiPort) + "/\""), text.constData());
        QVERIFY(text.contains("\"token\""));

        // "I understand": recorded, and on to the profile.
        const auto left = [&] { return app.log().contains(QStringLiteral("[Router] location: /performance-profile")); };
        for (int attempt = 0; attempt < 8 && !left(); ++attempt) {
            QTest::qWait(800);
            keys(window, { QStringLiteral("Tab"), QStringLiteral("space") });
            QTest::qWaitFor(left, 3000);
        }
        QVERIFY2(left(), qPrintable(app.log()));
        app.end();
        endProcess(report.value(QStringLiteral("grandchild_pid")).toInteger());
        endProcess(report.value(QStringLiteral("pid")).toInteger());
        StorageService storage(support, Clock::system(), nullptr);
        run(storage.initialize());
        QVERIFY(storage.isGsiConfigured());
        QCOMPARE(storage.dotaInstallPath().value_or(QString()), game);
    }
};

QTEST_MAIN(AppGsiSetupTest)
#include "tst_app_gsi_setup.moc"
