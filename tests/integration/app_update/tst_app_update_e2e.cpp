// The running application updating itself, seen from outside: the real
// binary on a private home with its coach installed and a saved session, the
// release host's application half over loopback TLS (trusted only through
// RELEASE_HOST_CA_FILE), fake_elevation standing in for pkexec and loopback
// analytics. The coach's first ready starts the release check; a forced
// release puts up the blocking dialog, whose focused "Update now" (Return)
// hands the verified package to the elevation program once the coach is
// stopped; a declined prompt brings the coach back; a launched install ends
// the app, which relaunches and reports that the install did not take.
// Runs under run_with_keyring.sh on an X display.

#include "core/services/app_update/code_push/code_push_index.h"
#include "core/services/coach/delivery/coach_bundle_layout.h"
#include "core/services/coach/delivery/manifest_signature.h"
#include "integration/startup/app_home.h"
#include "integration/startup/app_process.h"
#include "integration/startup/desktop_probe.h"
#include "integration/startup/saved_session.h"
#include "support/fake_backend/app_release_role.h"
#include "support/fake_backend/code_push_role.h"
#include "support/fake_backend/control_post.h"
#include "support/fake_backend/fake_backend.h"
#include "support/fake_coach_bundle.h"
#include "support/ingest_stubs.h"
#include "support/test_harness_env.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLibraryInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>

#include <optional>

using namespace quorvalis;
using namespace quorvalis::test;

namespace {

constexpr int kRunLimitMs = 150000;
// The first check's own timer; a check before it was started by the coach.
constexpr qint64 kFirstCheckTimerMs = 180000;
const QString kSteamId = QStringLiteral("76561198000000078");
const QString kToken = QStringLiteral("app-update-session-token-4");
const QString kCoachExecutable = QStringLiteral("Quorvalis Coach.exe");
const QString kReady = QStringLiteral("[Quorvalis] ✅ Backend ready for settings");
const QString kForcedVersion = QStringLiteral("99.0.0");
const QString kAptGet = QStringLiteral("/usr/bin/apt-get");

// Processes of the app binary running on `support`: the relaunched app is
// no child of this test, so it is found by its executable and environment.
QList<qint64> appPidsOn(const QString &support)
{
    const QString binary = QFileInfo(QStringLiteral(QUORVALIS_APP_BINARY)).canonicalFilePath();
    const QByteArray marker = "QUORVALIS_APP_SUPPORT_DIR=" + support.toUtf8();
    QList<qint64> found;
    const QStringList pids = QDir(QStringLiteral("/proc")).entryList({ QStringLiteral("[0-9]*") }, QDir::Dirs);
    for (const QString &pid : pids) {
        if (QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).canonicalFilePath() != binary)
            continue;
        QFile environ(QStringLiteral("/proc/%1/environ").arg(pid));
        if (environ.open(QIODevice::ReadOnly) && environ.read(1 << 20).split('\0').contains(marker)
            && processRunning(pid.toLongLong()))
            found << pid.toLongLong();
    }
    return found;
}

bool runsAs(qint64 pid, const QString &executableName)
{
    QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
    return cmdline.open(QIODevice::ReadOnly)
        && QFileInfo(QString::fromLocal8Bit(cmdline.read(4096).split('\0').value(0))).fileName() == executableName;
}

// Every analytics event of that name the stub received (single captures and
// batches alike).
QList<Json> eventsNamed(const AnalyticsIngestStub &stub, const QString &name)
{
    QList<Json> found;
    std::function<void(const Json &)> visit = [&](const Json &node) {
        if (node.is_object()) {
            if (asString(jsonAt(node, "event")) == name)
                found << node;
            for (const auto &[key, value] : node.items())
                if (value.is_array() || key == "batch")
                    visit(value);
        } else if (node.is_array()) {
            for (const Json &item : node)
                visit(item);
        }
    };
    for (const Json &capture : stub.captures())
        visit(capture);
    return found;
}

// Whether an event of that name came with these properties.
bool hasEvent(
    const AnalyticsIngestStub &stub, const QString &name, const QList<QPair<const char *, QString>> &properties)
{
    for (const Json &event : eventsNamed(stub, name)) {
        bool all = true;
        for (const auto &[key, value] : properties)
            all = all && asString(jsonAt(jsonAt(event, "properties"), key)) == value;
        if (all)
            return true;
    }
    return false;
}

// What the stub received, for a failure message.
QByteArray capturesText(const AnalyticsIngestStub &stub)
{
    QByteArray text;
    for (const Json &capture : stub.captures())
        text += QByteArray::fromStdString(capture.dump()).left(600) + '\n';
    return text;
}

// A resource pack of the UI module holding one file of its own: booting it
// changes nothing on screen but the window title.
QByteArray buildPack(const QString &folder)
{
    QDir(folder).mkpath(QStringLiteral("qt/qml/Quorvalis/Ui"));
    QFile probe(folder + QStringLiteral("/qt/qml/Quorvalis/Ui/patch_probe.txt"));
    QFile qrc(folder + QStringLiteral("/pack.qrc"));
    if (!probe.open(QIODevice::WriteOnly) || probe.write("patch 1\n") < 0 || !qrc.open(QIODevice::WriteOnly))
        return {};
    probe.close();
    qrc.write("<RCC><qresource prefix=\"/\"><file>qt/qml/Quorvalis/Ui/patch_probe.txt</file></qresource></RCC>\n");
    qrc.close();
    QProcess rcc;
    rcc.setWorkingDirectory(folder);
    rcc.start(QLibraryInfo::path(QLibraryInfo::LibraryExecutablesPath) + QStringLiteral("/rcc"),
        { QStringLiteral("-binary"), QStringLiteral("pack.qrc"), QStringLiteral("-o"), QStringLiteral("pack.rcc") });
    if (!rcc.waitForFinished(30000) || rcc.exitCode() != 0)
        return {};
    QFile pack(folder + QStringLiteral("/pack.rcc"));
    return pack.open(QIODevice::ReadOnly) ? pack.readAll() : QByteArray();
}

int manifestRequests(const FakeBackend &backend)
{
    const QStringList log = backend.requestLog();
    return int(std::count(log.cbegin(), log.cend(), QStringLiteral("GET /app/manifest.json")));
}

} // namespace

class AppUpdateEndToEndTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<AppHome> m_home;
    std::unique_ptr<FakeBackend> m_backend;
    std::unique_ptr<FakeBackend> m_releaseHost;
    AppReleaseRole *m_release = nullptr;
    CodePushRole *m_codePush = nullptr;
    AnalyticsIngestStub m_analytics;
    ErrorReportIngestStub m_errors;
    QByteArray m_package;
    QString m_xdotool;
    int m_launchesBeforeInstall = 0;
    std::optional<KeyringSession> m_session;

    QString support() const { return m_home->folder(); }
    QString reportDir() const { return m_home->path() + QStringLiteral("/coach-report"); }
    QString recordFile() const { return m_home->path() + QStringLiteral("/elevation.json"); }
    QString bundleDir() const { return CoachBundleLayout(support()).bundleDirectoryPath(); }

    QProcessEnvironment environment(int elevationExit) const
    {
        QProcessEnvironment env = m_home->environment();
        env.insert(QStringLiteral("XDG_CACHE_HOME"), m_home->path() + QStringLiteral("/cache"));
        // Other tests' coaches on this machine are not this app's leftovers.
        markTestHarness(env);
        env.insert(QStringLiteral("FAKE_ELEVATION_RECORD"), recordFile());
        env.insert(QStringLiteral("FAKE_ELEVATION_EXIT"), QString::number(elevationExit));
        env.insert(QStringLiteral("FAKE_ELEVATION_COACH"), kCoachExecutable);
        return env;
    }
    QJsonObject record() const
    {
        QFile file(recordFile());
        return file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.read(1 << 20)).object() : QJsonObject();
    }
    int launchCount() const
    {
        QFile counter(QDir(reportDir()).filePath(QStringLiteral("fake_launch_count")));
        return counter.open(QIODevice::ReadOnly) ? counter.read(16).trimmed().toInt() : 0;
    }
    // Every coach and app this test saw start, so none outlives it.
    QList<qint64> coachPids() const
    {
        QList<qint64> pids;
        for (int launch = 1; launch <= launchCount(); ++launch)
            pids << readFakeCoachReport(reportDir(), launch).value(QStringLiteral("pid")).toInteger();
        return pids;
    }
    void endAll()
    {
        // Found afresh (the app by its folder, a coach by its name), so that a
        // pid reused by another program since is left alone.
        QList<qint64> all = appPidsOn(support());
        for (qint64 coach : coachPids())
            if (runsAs(coach, kCoachExecutable))
                all << coach;
        for (qint64 pid : std::as_const(all))
            if (!endProcessByPid(pid))
                qWarning() << "process" << pid << "outlived SIGKILL";
    }
    static const char *dumped(AppProcess &app)
    {
        qWarning().noquote() << app.log();
        return "see the app log above";
    }

    // The coach's first ready leads to the release check, long before the
    // first-check timer; the package is downloaded, and Return on the forced
    // dialog's focused "Update now" reaches the elevation program.
    void updateThroughForcedDialog(AppProcess &app)
    {
        QElapsedTimer sinceStart;
        sinceStart.start();
        QVERIFY2(app.waitForLine(kReady, kRunLimitMs), dumped(app));
        QVERIFY2(QTest::qWaitFor([&] { return manifestRequests(*m_releaseHost) > 0; }, 60000), dumped(app));
        QVERIFY(sinceStart.elapsed() < kFirstCheckTimerMs);
        const QString window = windowOf(m_xdotool, app.pid());
        QVERIFY2(!window.isEmpty(), dumped(app));
        m_launchesBeforeInstall = launchCount();
        // "Update now" stays disabled until the package is verified: Return
        // is pressed until the elevation program was run.
        QVERIFY2(QTest::qWaitFor(
                     [&] {
                         xdotool(m_xdotool, { "windowactivate", "--sync", window });
                         xdotool(m_xdotool, { "key", "--window", window, "Return" });
                         return QFileInfo::exists(recordFile());
                     },
                     60000),
            dumped(app));
    }
    void checkRecord()
    {
        const QJsonObject recorded = record();
        const QJsonArray arguments = recorded.value(QStringLiteral("arguments")).toArray();
        QCOMPARE(arguments.size(), 4);
        QCOMPARE(arguments.at(0).toString(), kAptGet);
        QCOMPARE(arguments.at(1).toString(), QStringLiteral("install"));
        QCOMPARE(arguments.at(2).toString(), QStringLiteral("--yes"));
        // The verified package from this account's own cache folder.
        const QString file = arguments.at(3).toString();
        QVERIFY2(file.startsWith(m_home->path() + QStringLiteral("/cache/quorvalis/")), qPrintable(file));
        QCOMPARE(recorded.value(QStringLiteral("file_sha256")).toString().toLatin1(),
            QCryptographicHash::hash(m_package, QCryptographicHash::Sha256).toHex());
        // None of this app's coaches ran while the installer did.
        const QJsonArray running = recorded.value(QStringLiteral("coach_pids")).toArray();
        for (qint64 coach : coachPids())
            QVERIFY2(!running.contains(QJsonValue(coach)), "the coach still ran during the install");
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_xdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
        QUORVALIS_REQUIRE_ENVIRONMENT(keyringMissing(), displayMissing(), xdotoolMissing(m_xdotool));
        QVERIFY(m_analytics.listen() && m_errors.listen());
        m_home = std::make_unique<AppHome>(true, m_errors.dsn(), m_analytics.host());

        m_backend = FakeBackend::withAllRoles(FakeBackend::defaultFixturesDir());
        auto codePush = std::make_unique<CodePushRole>(codePushSigningKey());
        m_codePush = codePush.get();
        m_backend->addRole(std::move(codePush));
        QVERIFY(m_backend->listen() != 0);
        m_releaseHost = std::make_unique<FakeBackend>(FakeBackend::defaultFixturesDir());
        auto role = std::make_unique<AppReleaseRole>(manifestSigningKey());
        m_release = role.get();
        m_releaseHost->addRole(std::move(role));
        QVERIFY(m_releaseHost->useTls(QStringLiteral(QUORVALIS_TLS_DIR "/release_host.pem"),
            QStringLiteral(QUORVALIS_TLS_DIR "/release_host.key")));
        QVERIFY(m_releaseHost->listen() != 0);
        m_package = QByteArray(256 * 1024, Qt::Uninitialized);
        QRandomGenerator(7).fillRange(reinterpret_cast<quint32 *>(m_package.data()), m_package.size() / 4);
        m_release->setArtifact(QStringLiteral("linux"), QStringLiteral("quorvalis_99.0.0_amd64.deb"), m_package);
        // Below the minimum: forced, whatever the rollout.
        m_release->setRelease(kForcedVersion, kForcedVersion, 0);

        // The coach is installed already (the release host here serves only
        // the application half) and a saved session brings it up at start.
        QVERIFY(!installFakeCoachBundle(bundleDir()).isEmpty());
        QVERIFY(writeBundledFakeCoachScenario(bundleDir(),
            QJsonObject { { QStringLiteral("report_dir"), reportDir() },
                { QStringLiteral("max_lifetime_ms"), 4 * kRunLimitMs } }));
        QCOMPARE(postJson(m_backend->baseUrl(), QStringLiteral("/control/issue-token"),
                     QJsonDocument(QJsonObject { { QStringLiteral("token"), kToken } }).toJson()),
            200);
        // The account's telemetry consent on record, so that the reports go out.
        QCOMPARE(postJson(m_backend->baseUrl(), QStringLiteral("/consent/records"),
                     R"({"telemetry_consent":true,"terms_of_use_version":"v1.0","privacy_policy_version":"v1.0",)"
                     R"("consent_method":"clickwrap_checkbox"})",
                     kToken.toUtf8()),
            201);
        QVERIFY(m_session.emplace(kSteamId, kToken).saved());

        QFile env(m_home->envFile());
        QVERIFY(env.open(QIODevice::Append));
        const QByteArray main = m_backend->baseUrl().toString(QUrl::StripTrailingSlash).toUtf8();
        const QByteArray releases = m_releaseHost->baseUrl().toString(QUrl::StripTrailingSlash).toUtf8();
        env.write("MAIN_API_URL=" + main + "\nCODE_PUSH_URL=" + main + "\nRELEASE_HOST_URL=" + releases
            + "\nRELEASE_HOST_CA_FILE=" QUORVALIS_TLS_DIR "/test_ca.pem\nPKEXEC_PATH=" QUORVALIS_FAKE_ELEVATION
              "\nAPT_GET_PATH="
            + kAptGet.toUtf8() + "\n");
    }

    void cleanupTestCase()
    {
        if (!m_home)
            return;
        endAll();
        m_session.reset();
    }

    // Each run ends with every app and coach it started, however it ended.
    void cleanup() { endAll(); }

    void declinedPromptBringsTheCoachBack()
    {
        QFile::remove(recordFile());
        AppProcess app(support(), {}, environment(126));
        updateThroughForcedDialog(app);
        if (QTest::currentTestFailed())
            return;
        checkRecord();
        if (QTest::currentTestFailed())
            return;
        // The player said no: the app stays, and a new coach comes up as its
        // child.
        QVERIFY2(QTest::qWaitFor(
                     [&] {
                         const QJsonObject coach = readFakeCoachReport(reportDir());
                         return launchCount() > m_launchesBeforeInstall
                             && coach.value(QStringLiteral("ppid")).toInteger() == app.pid()
                             && processRunning(coach.value(QStringLiteral("pid")).toInteger());
                     },
                     60000),
            dumped(app));
        QCOMPARE(app.process().state(), QProcess::Running);
        QTRY_VERIFY2_WITH_TIMEOUT(
            hasEvent(m_analytics, QStringLiteral("app_binary_update_failed"),
                { { "stage", QStringLiteral("apply") }, { "reason", QStringLiteral("user_cancelled") },
                    { "platform", QStringLiteral("linux") } }),
            capturesText(m_analytics).constData(), 30000);
    }

    void launchedInstallRelaunchesAndReportsIt()
    {
        QFile::remove(recordFile());
        AppProcess app(support(), {}, environment(0));
        const qint64 first = app.pid();
        updateThroughForcedDialog(app);
        if (QTest::currentTestFailed())
            return;
        checkRecord();
        if (QTest::currentTestFailed())
            return;
        // The install was started: the app ends on its own, cleanly.
        QVERIFY2(app.process().waitForFinished(60000), dumped(app));
        QCOMPARE(app.process().exitStatus(), QProcess::NormalExit);
        QCOMPARE(app.process().exitCode(), 0);
        // Its relaunch runs on the same folder, and its first check says the
        // package did not take (the stand-in installed nothing).
        QVERIFY2(QTest::qWaitFor(
                     [&] {
                         const QList<qint64> pids = appPidsOn(support());
                         return !pids.isEmpty() && !pids.contains(first);
                     },
                     90000),
            dumped(app));
        QTRY_VERIFY2_WITH_TIMEOUT(hasEvent(m_analytics, QStringLiteral("app_binary_update_failed"),
                                      { { "stage", QStringLiteral("install") }, { "to", kForcedVersion } }),
            capturesText(m_analytics).constData(), kRunLimitMs);
    }

    // A patch staged in one run is what the next run boots; the full
    // release is out of the way (older than the app), so patches are checked.
    void patchStagedInOneRunBootsInTheNext()
    {
        m_release->setRelease(QStringLiteral("0.0.1"));
        const QByteArray pack = buildPack(m_home->path() + QStringLiteral("/pack"));
        QVERIFY(!pack.isEmpty());
        QString version;
        {
            AppProcess app(support(), {}, environment(0));
            const QRegularExpression initialized(
                QStringLiteral("\\[UpdateService\\] initialized — current=([^,]+), patch=none"));
            QVERIFY2(app.waitForLine(QStringLiteral("[UpdateService] initialized"), kRunLimitMs), dumped(app));
            const QRegularExpressionMatch match = initialized.match(app.log());
            QVERIFY2(match.hasMatch(), dumped(app));
            version = match.captured(1);
            // Published before the first patch check, 30 s after start-up.
            m_codePush->publish(QStringLiteral("stable"), version, 1, pack);
            QVERIFY2(
                QTest::qWaitFor(
                    [&] { return QFileInfo::exists(support() + QStringLiteral("/code_push/staged/pack.rcc")); }, 90000),
                dumped(app));
            QCOMPARE(m_codePush->packRequests().size(), 1);
        }
        endAll();
        AppProcess app(support(), {}, environment(0));
        QVERIFY2(app.waitForLine(
                     QStringLiteral("[UpdateService] initialized — current=%1, patch=1").arg(version), kRunLimitMs),
            dumped(app));
        const QString title = QStringLiteral("Quorvalis — %1+patch1").arg(version);
        QString found;
        QVERIFY2(QTest::qWaitFor(
                     [&] {
                         return xdotool(m_xdotool,
                                    { "search", "--all", "--onlyvisible", "--pid", QString::number(app.pid()), "--name",
                                        QRegularExpression::escape(title) },
                                    &found)
                             == 0
                             && !found.isEmpty();
                     },
                     kRunLimitMs),
            dumped(app));
    }
};

QTEST_MAIN(AppUpdateEndToEndTest)
#include "tst_app_update_e2e.moc"
