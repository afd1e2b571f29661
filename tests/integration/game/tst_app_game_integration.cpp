// The running application against a fake Steam home, the fake game and the
// fake coach: the signed-in app finds the game in the home, writes its cfg,
// and the fake game reads it; at the next start the coach is launched with
// the cfg's token and takes the game's posts; the role hotkeys are pushed to
// the coach and an XTEST press reaches it as a role override. The session is
// restored from a keyring on a private bus (run_with_keyring.sh).

#include "core/services/coach/delivery/manifest_signature.h"
#include "core/services/credentials/keychain_credential_store.h"
#include "core/services/gsi/gsi_constants.h"
#include "fake_game/gsi_cfg_reader.h"
#include "integration/startup/app_process.h"
#include "integration/startup/saved_session.h"
#include "support/fake_backend/coach_release_role.h"
#include "support/fake_backend/fake_backend.h"
#include "support/fake_coach_bundle.h"
#include "support/fake_game/fake_game_install.h"
#include "support/fake_steam/fake_steam.h"
#include "support/raw_http_exchange.h"
#include "support/temp_dir.h"
#include "support/test_harness_env.h"
#include "unit/auth/run_task.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

#include <csignal>

using namespace quorvalis;
using namespace quorvalis::test;

namespace {

constexpr int kCoachLimitMs = 90000;
const QString kSteamId = QStringLiteral("76561198000000042");
const QString kSessionToken = QStringLiteral("game-integration-session-token-3");

QString sha256(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

QJsonObject readObject(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.read(1 << 20)).object() : QJsonObject();
}

void endPid(qint64 pid)
{
    if (pid > 0 && processRunning(pid)) {
        ::kill(pid_t(pid), SIGKILL);
        QTest::qWaitFor([pid] { return !processRunning(pid); }, 5000);
    }
}

// One xdotool run, ended by its own handle; its output, or none on failure.
std::optional<QByteArray> xdotool(const QStringList &arguments)
{
    QProcess tool;
    tool.start(QStringLiteral(XDOTOOL_PROGRAM), arguments);
    if (!tool.waitForFinished(10000)) {
        tool.kill();
        tool.waitForFinished(2000);
        return std::nullopt;
    }
    if (tool.exitCode() != 0)
        return std::nullopt;
    return tool.readAllStandardOutput();
}

// One start of the real binary whose coach reports into `reportDir`.
struct Launch
{
    QString reportDir;
    std::unique_ptr<AppProcess> app;
    qint64 coachPid = 0;

    ~Launch()
    {
        if (app)
            app->end();
        endPid(coachPid);
    }

    QJsonObject coachReport() const { return readFakeCoachReport(reportDir); }
    // The coach's runtime folder holds its control port and token.
    RawHttpAnswer control(const QByteArray &path) const
    {
        const QString runtime = coachReport().value("variables").toObject().value("QUORVALIS_RUNTIME_DIR").toString();
        const QJsonObject control = readObject(runtime + QStringLiteral("/coach_control.json"));
        return rawExchange(quint16(control.value("port").toInt()),
            { { "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Quorvalis-Coach-Token: "
                + control.value("token").toString().toUtf8() + "\r\n\r\n" } });
    }
};

} // namespace

class AppGameIntegrationTest : public QObject
{
    Q_OBJECT

    TempDir m_dir;
    std::unique_ptr<FakeBackend> m_backend;
    QString m_home;
    QString m_game;

    std::unique_ptr<Launch> launch(const QString &name)
    {
        auto run = std::make_unique<Launch>();
        run->reportDir = m_dir.filePath(name);
        const QString scenario = m_dir.write(name + QStringLiteral(".json"),
            QJsonDocument(QJsonObject { { "report_dir", run->reportDir }, { "max_lifetime_ms", 100000 },
                              { "dota_detected", true } })
                .toJson());
        QProcessEnvironment extra;
        extra.insert(QStringLiteral("HOME"), m_home);
        extra.insert(QStringLiteral("QUORVALIS_ENV_FILE"), m_dir.filePath(QStringLiteral("test.env")));
        extra.insert(QString::fromLatin1(kFakeCoachScenarioVariable), scenario);
        markTestHarness(extra);
        run->app = std::make_unique<AppProcess>(m_dir.filePath(QStringLiteral("support")), QStringList(), extra);
        if (QTest::qWaitFor([&] { return !run->coachReport().isEmpty(); }, kCoachLimitMs))
            run->coachPid = run->coachReport().value("pid").toInteger();
        return run;
    }

    QString cfgPath() const
    {
        return m_game + QStringLiteral("/game/dota/cfg/gamestate_integration/")
            + QLatin1String(GsiConstants::kConfigFileName);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QUORVALIS_REQUIRE_ENVIRONMENT(keyringMissing(), displayMissing());
        m_home = m_dir.filePath(QStringLiteral("home"));
        FakeSteamHome steam(m_home);
        m_game = steam.installDota(steam.installSteam(SteamLocation::dotSteamSteam), DotaBuild::linuxNative);
        QVERIFY(!m_game.isEmpty());
        const std::optional<FakeCoachZip> zip = packageFakeCoachZip(m_dir.filePath(QStringLiteral("coach.zip")));
        QVERIFY(zip);
        m_backend = FakeBackend::withAllRoles(FakeBackend::defaultFixturesDir());
        auto release = std::make_unique<CoachReleaseRole>(manifestSigningKey());
        QVERIFY(release->addBundle(QStringLiteral("1.8.3"), zip->path));
        m_backend->addRole(std::move(release));
        QVERIFY(m_backend->listen() != 0);
        QVERIFY(saveSession(m_backend->baseUrl(), kSteamId, kSessionToken));
        const QByteArray base = m_backend->baseUrl().toString(QUrl::StripTrailingSlash).toUtf8();
        m_dir.write(QStringLiteral("test.env"), "MAIN_API_URL=" + base + "\nRELEASE_HOST_URL=" + base + "\n");
    }

    void cleanupTestCase()
    {
        KeychainCredentialStore keyring;
        run(keyring.remove(QStringLiteral("api_key")));
        run(keyring.remove(QStringLiteral("steam_id")));
    }

    // First start: no cfg yet, so the coach runs without a game-state token;
    // the app finds the game in the home and writes the cfg, pushes the role
    // hotkeys, and registers them because the coach sees the game.
    void firstSignInWritesTheCfgAndPushesTheHotkeys()
    {
        const std::unique_ptr<Launch> first = launch(QStringLiteral("first"));
        QVERIFY2(first->coachPid > 0, qPrintable(first->app->log()));
        QVERIFY(first->coachReport().value("missing").toArray().contains(QStringLiteral("QUORVALIS_GSI_AUTH_TOKEN")));
        QVERIFY2(QTest::qWaitFor([&] { return QFileInfo::exists(cfgPath()); }, kCoachLimitMs),
            qPrintable(first->app->log()));

        // The game reads the file with its own reader: the coach's current
        // game-state port and a token of the install.
        QFile cfg(cfgPath());
        QVERIFY(cfg.open(QIODevice::ReadOnly));
        QString error;
        const auto target = fakegame::readGsiCfg(cfg.readAll(), &error);
        QVERIFY2(target, qPrintable(error));
        const QString gsiPort
            = first->coachReport().value("variables").toObject().value("QUORVALIS_GSI_PORT").toString();
        QCOMPARE(target->uri, QStringLiteral("http://localhost:%1/").arg(gsiPort));
        QVERIFY(GsiConstants::isValidAuthToken(QString::fromUtf8(target->token)));
        QVERIFY(!first->app->log().contains(QString::fromUtf8(target->token)));

        QJsonObject pushed;
        QVERIFY(QTest::qWaitFor(
            [&] {
                pushed = readObject(first->reportDir + QStringLiteral("/fake_hotkey_config.json"));
                return !pushed.isEmpty();
            },
            30000));
        const QJsonObject bindings = pushed.value("hotkey_bindings").toObject();
        QCOMPARE(bindings.keys(), (QStringList { "1", "2", "3", "4", "5" }));
        QCOMPARE(bindings.value("2").toObject(),
            (QJsonObject { { "modifiers", QJsonArray { "ctrl", "shift" } }, { "key", "2" } }));

        // The grab is in place once the start has registered it; until then a
        // press goes nowhere, so press until one lands (bounded).
        const QString roles = first->reportDir + QStringLiteral("/fake_role_overrides.jsonl");
        for (int i = 0; i < 20 && readJsonLines(roles).isEmpty(); ++i) {
            QVERIFY(xdotool({ QStringLiteral("key"), QStringLiteral("ctrl+shift+2") }).has_value());
            QTest::qWait(500);
        }
        const QList<QJsonObject> overrides = readJsonLines(roles);
        QVERIFY2(!overrides.isEmpty(), qPrintable(first->app->log()));
        QCOMPARE(overrides.first().value("role").toString(), QStringLiteral("Mid"));
        QVERIFY(overrides.first().value("accepted").toBool());
    }

    // Next start: the coach is given the token in the cfg, and the game's
    // posts, which carry it, are taken.
    void nextStartGivesTheCoachTheCfgToken()
    {
        QFile cfg(cfgPath());
        QVERIFY(cfg.open(QIODevice::ReadOnly));
        QString error;
        const auto before = fakegame::readGsiCfg(cfg.readAll(), &error);
        QVERIFY2(before, qPrintable(error));
        cfg.close();

        const std::unique_ptr<Launch> next = launch(QStringLiteral("next"));
        QVERIFY2(next->coachPid > 0, qPrintable(next->app->log()));
        const QJsonObject token
            = next->coachReport().value("variables").toObject().value("QUORVALIS_GSI_AUTH_TOKEN").toObject();
        QCOMPARE(token.value("sha256").toString(), sha256(before->token));
        // The start's cfg check (a rewrite when the port moved) runs before
        // the hotkey push.
        QVERIFY(QTest::qWaitFor(
            [&] { return QFileInfo::exists(next->reportDir + QStringLiteral("/fake_hotkey_config.json")); }, 30000));

        const QString executable = installFakeGame(m_game);
        QVERIFY(!executable.isEmpty());
        FakeGameRun game;
        QVERIFY(game.start(executable, m_game, m_dir.filePath(QStringLiteral("game-report")), 200));
        // A real X11 window of the game's process, as the window-focus code
        // finds the game's.
        QVERIFY(QTest::qWaitFor(
            [&] {
                return xdotool({ QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                                   QString::number(game.pid()), QStringLiteral("--name"), QStringLiteral("^Dota 2$") })
                    .has_value();
            },
            10000));
        QJsonObject status;
        QVERIFY2(QTest::qWaitFor(
                     [&] {
                         status = QJsonDocument::fromJson(next->control("/fake_gsi_status").body).object();
                         return status.value("valid").toInt() >= 2;
                     },
                     15000),
            QJsonDocument(status).toJson().constData());
        QCOMPARE(status.value("refused").toInt(), 0);
        QCOMPARE(status.value("last_token").toObject().value("sha256").toString(), sha256(before->token));
        game.end();
    }
};

QTEST_MAIN(AppGameIntegrationTest)
#include "tst_app_game_integration.moc"
