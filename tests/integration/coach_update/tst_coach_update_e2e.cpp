// The running application keeps its coach current on its own, one run per
// manifest on one support folder: the first sign-in installs v1 and runs it;
// with v2 on the release host the next run updates unattended (v1 kept as
// previous, the coach's settings kept); a v3 that never gets ready is rolled
// back to v2 and left in ".failed"; a mis-signed manifest downloads nothing
// and a bundle whose digest differs is never unpacked or started; an app
// killed while its new coach is probed rolls it back at the next start. Runs
// under run_with_keyring.sh (private HOME and keyring) on an X display.

#include "core/services/coach/delivery/coach_bundle_layout.h"
#include "core/services/coach/delivery/coach_bundle_swap.h"
#include "core/services/coach/delivery/manifest_signature.h"
#include "core/services/storage/storage_service.h"
#include "integration/startup/app_process.h"
#include "integration/startup/saved_session.h"
#include "support/fake_backend/coach_release_role.h"
#include "support/fake_backend/control_post.h"
#include "support/fake_backend/fake_backend.h"
#include "support/fake_coach_bundle.h"
#include "support/ingest_stubs.h"
#include "support/temp_dir.h"
#include "support/test_harness_env.h"
#include "unit/auth/run_task.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QTest>

#include <csignal>
#include <optional>

using namespace quorvalis;
using namespace quorvalis::test;

namespace {

// Upper limit for one wait on the app, 150 seconds. The fake coaches get a lifetime 30 seconds
// longer, 180,000 ms, after which they end by themselves if the test is cut short.
constexpr int kRunLimitMs = 150000;
// Text and not a number, because it is joined into the environment file as it stands.
constexpr auto kInstallWaitSeconds = "30";
const QString kSteamId = QStringLiteral("76561198000000077");
const QString kToken = QStringLiteral("coach-update-session-token-3");
const QString kV1 = QStringLiteral("1.8.3");
const QString kV2 = QStringLiteral("1.9.0");
const QString kV3 = QStringLiteral("1.9.1");

// The check for a positive pid matters: kill() takes 0 and negative values as process groups, and
// 0 would hit the test's own. Waiting up to 5 seconds for the process to vanish keeps it out of
// the next run.
void endProcess(qint64 pid)
{
    if (pid > 0 && processRunning(pid)) {
        ::kill(pid_t(pid), SIGKILL);
        QTest::qWaitFor([pid] { return !processRunning(pid); }, 5000);
    }
}

// The fake coach keeps its count in this file across all runs. No file means that none has started
// yet, which gives 0.
int launchCount(const QString &reportDir)
{
    QFile counter(QDir(reportDir).filePath(QStringLiteral("fake_launch_count")));
    return counter.open(QIODevice::ReadOnly) ? counter.read(16).trimmed().toInt() : 0;
}

// Error reports sent with `reason`, as "<exception value>".
QStringList reportedErrors(const ErrorReportIngestStub &stub, const QString &reason)
{
    QStringList found;
    for (const Envelope &envelope : stub.envelopes()) {
        const Json event = envelope.event();
        if (asString(jsonAt(jsonAt(jsonAt(event, "contexts"), "quorvalis"), "reason")) != reason)
            continue;
        const Json &values = jsonAt(jsonAt(event, "exception"), "values");
        // A report without an exception value is kept as an empty string instead of being dropped,
        // so a comparison with the expected list fails visibly.
        found << (values.is_array() && !values.empty() ? asString(jsonAt(values[0], "value")) : std::nullopt)
                     .value_or(QString());
    }
    return found;
}

// Counts since the backend started, over all runs, so a test has to compare a value taken before
// its run with one taken after.
int bundleRequests(const FakeBackend &backend)
{
    const QStringList log = backend.requestLog();
    return int(std::count_if(
        log.cbegin(), log.cend(), [](const QString &line) { return line.startsWith(u"GET /coach/bundles/"); }));
}

} // namespace

// The tests run in the order they are declared and build on one another: all use one support
// folder, and each starts from the bundles the one before it left. Moving, skipping or running one
// alone changes what the later ones find on disk.
class CoachUpdateEndToEndTest : public QObject
{
    Q_OBJECT

    TempDir m_dir;
    std::unique_ptr<FakeBackend> m_backend;
    // Not owned: the backend takes the role over in initTestCase(), and this pointer serves to
    // change the version, key or digest between runs.
    CoachReleaseRole *m_release = nullptr;
    QProcessEnvironment m_env;
    // Kept so that the last test can write a second environment file with the same lines and its
    // own additions.
    QByteArray m_envFile;
    QList<qint64> m_coachPids;
    std::optional<KeyringSession> m_session;

    QString support() const { return m_dir.filePath(QStringLiteral("support")); }
    QString reportDir() const { return m_dir.filePath(QStringLiteral("coach-report")); }
    CoachSwapPaths paths() const
    {
        return CoachSwapPaths::forPlatform(CoachBundleLayout(support()).installDirectoryPath());
    }

    // Packs a fake coach and puts it on the release host without offering it; setCurrentVersion()
    // decides which version the manifest names.
    bool addRelease(const QString &version, bool neverReady)
    {
        QJsonObject scenario { { QStringLiteral("report_dir"), reportDir() },
            { QStringLiteral("max_lifetime_ms"), kRunLimitMs + 30000 } };
        if (neverReady)
            scenario.insert(QStringLiteral("never_ready"), true);
        const QString zip = m_dir.filePath(QStringLiteral("coach-%1.zip").arg(version));
        return packageFakeCoachZip(zip, version, { .withExecutable = true, .scenario = scenario })
            && m_release->addBundle(version, zip);
    }

    // Every coach this test saw start, so none outlives it.
    void noteCoaches()
    {
        // Launches are numbered from 1 and read anew on each call, hence the check for pids
        // already known. A report that is missing or has no pid yields 0 and is passed over.
        for (int launch = 1; launch <= launchCount(reportDir()); ++launch) {
            const qint64 pid = readFakeCoachReport(reportDir(), launch).value(QStringLiteral("pid")).toInteger();
            if (pid > 0 && !m_coachPids.contains(pid))
                m_coachPids.append(pid);
        }
    }
    // The app goes first: while it lives it could start another coach after the pids were
    // collected. Only then are the launches read and the coaches ended.
    void endRun(AppProcess &app)
    {
        app.end();
        noteCoaches();
        for (qint64 pid : std::as_const(m_coachPids))
            endProcess(pid);
    }
    // The app's whole log when a wait fails; a failure message is cut short.
    static const char *dumped(AppProcess &app)
    {
        qWarning().noquote() << app.log();
        return "see the app log above";
    }
    // The latest coach is `version`, started by `app`.
    bool runsAsChildOf(const QString &version, const AppProcess &app) const
    {
        // The version alone could come from a report left by an earlier run; the parent pid ties
        // the coach to this app.
        const QJsonObject report = readFakeCoachReport(reportDir());
        return report.value(QStringLiteral("version")).toString() == version
            && report.value(QStringLiteral("ppid")).toInteger() == app.pid();
    }
    QString runningVersion() const
    {
        return readFakeCoachReport(reportDir()).value(QStringLiteral("version")).toString();
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Needs a keyring for the saved session and a display for the app.
        QUORVALIS_REQUIRE_ENVIRONMENT(keyringMissing(), displayMissing());
        m_backend = FakeBackend::withAllRoles(FakeBackend::defaultFixturesDir());
        auto role = std::make_unique<CoachReleaseRole>(manifestSigningKey());
        // The pointer is taken before the role is moved into the backend, as the unique_ptr is
        // empty afterwards.
        m_release = role.get();
        m_backend->addRole(std::move(role));
        // Only v3 is built never to get ready, which is what the rollback tests rely on.
        QVERIFY(addRelease(kV1, false) && addRelease(kV2, false) && addRelease(kV3, true));
        m_release->setCurrentVersion(kV1);
        // The base address is only known once the backend listens, and all the settings below are
        // built from it.
        QVERIFY(m_backend->listen() != 0);

        // A saved session, restored at each start, so that each run brings
        // its coach up as a signed-in player's would.
        QCOMPARE(postJson(m_backend->baseUrl(), QStringLiteral("/control/issue-token"),
                     QJsonDocument(QJsonObject { { QStringLiteral("token"), kToken } }).toJson()),
            200);
        QVERIFY(m_session.emplace(kSteamId, kToken).saved());
        QFile env(m_dir.filePath(QStringLiteral("test.env")));
        QVERIFY(env.open(QIODevice::WriteOnly));
        // The slash at the end is removed so that paths added to this address do not begin with
        // two.
        const QByteArray base = m_backend->baseUrl().toString(QUrl::StripTrailingSlash).toUtf8();
        // One backend plays both the main API and the release host; the install wait is cut to 30
        // seconds to keep the failing probes short.
        m_envFile = "MAIN_API_URL=" + base + "\nRELEASE_HOST_URL=" + base
            + "\nCOACH_INSTALL_WAIT_SECONDS=" + kInstallWaitSeconds + "\n";
        env.write(m_envFile);
        env.close();
        m_env.insert(QStringLiteral("QUORVALIS_ENV_FILE"), env.fileName());
        // Other tests' coaches on this machine are not this app's leftovers.
        markTestHarness(m_env);
        // The signed fetch tells its refusals at debug level.
        m_env.insert(QStringLiteral("QT_LOGGING_RULES"),
            QStringLiteral("*.debug=false;quorvalis.coach.manifestfetch.debug=true"));
    }

    void cleanupTestCase()
    {
        // A failed check leaves its test before endRun(), so the launches are collected once more
        // here.
        noteCoaches();
        for (qint64 pid : std::as_const(m_coachPids))
            endProcess(pid);
        m_session.reset();
    }

    void firstRunInstallsV1()
    {
        AppProcess app(support(), {}, m_env);
        QVERIFY2(app.waitForLine(QStringLiteral("[Quorvalis] ✅ Backend ready for settings"), kRunLimitMs), dumped(app));
        // The updater's one check found no coach yet and left the first
        // install to the supervisor.
        QVERIFY2(app.log().contains(QStringLiteral("no live Coach binary on disk")), dumped(app));
        // On an empty support folder both the running coach and the bundle in `current` must be
        // v1, the only version offered so far.
        QCOMPARE(runningVersion(), kV1);
        QCOMPARE(readBundledCoachVersion(paths().current), std::optional(kV1));
        endRun(app);
    }

    void secondRunUpdatesToV2Unattended()
    {
        m_release->setCurrentVersion(kV2);
        const QByteArray settings = R"({"voice":"af_sky","volume":40})";
        // Written into v1's folder while no app runs; the same bytes are expected in v2's folder
        // after the update.
        restoreConfigJson(paths().current, settings);
        const int launchesBefore = launchCount(reportDir());
        AppProcess app(support(), {}, m_env);
        QVERIFY2(app.waitForLine(QStringLiteral("[CoachUpdater] install completed — now on 1.9.0"), kRunLimitMs),
            dumped(app));
        QVERIFY(QTest::qWaitFor([&] { return runningVersion() == kV2; }, 20000));
        const QJsonObject report = readFakeCoachReport(reportDir());
        // A higher count shows that a coach really started in this run and that the report is not
        // an old one.
        QVERIFY(launchCount(reportDir()) > launchesBefore);
        QCOMPARE(report.value(QStringLiteral("ppid")).toInteger(), app.pid());
        // Compared as canonical paths, so that a symbolic link or another spelling of the same
        // folder makes no difference.
        QCOMPARE(QFileInfo(report.value(QStringLiteral("executable")).toString()).canonicalFilePath(),
            QFileInfo(paths().current + QStringLiteral("/Quorvalis Coach/Quorvalis Coach.exe")).canonicalFilePath());
        QCOMPARE(readBundledCoachVersion(paths().current), std::optional(kV2));
        QCOMPARE(readBundledCoachVersion(paths().previous), std::optional(kV1));
        QCOMPARE(snapshotConfigJson(paths().current), std::optional(settings));
        // Staging was moved into place, so nothing of it may be left after the swap.
        QVERIFY(!QFileInfo::exists(paths().staging));
        endRun(app);
    }

    void neverReadyV3IsRolledBack()
    {
        m_release->setCurrentVersion(kV3);
        AppProcess app(support(), {}, m_env);
        const QString failed = paths().current + QStringLiteral(".failed");
        QVERIFY2(QTest::qWaitFor(
                     [&] {
                         // All three have to hold at once. v2 was in `current` before this run
                         // too, so it is v3 in ".failed" that proves the new version was swapped
                         // in and taken out again.
                         return readBundledCoachVersion(failed) == std::optional(kV3)
                             && readBundledCoachVersion(paths().current) == std::optional(kV2)
                             && runningVersion() == kV2;
                     },
                     kRunLimitMs + 60000),
            dumped(app));
        // The rolled-back coach is the app's child and answers.
        QVERIFY(QTest::qWaitFor(
            [&] { return readFakeCoachReport(reportDir()).value(QStringLiteral("ppid")).toInteger() == app.pid(); },
            20000));
        QVERIFY(!app.log().contains(QStringLiteral("install completed — now on 1.9.1")));
        endRun(app);
    }

    void misSignedManifestDownloadsNothing()
    {
        m_release->setCurrentVersion(kV3);
        // The manifest is now signed with a different key from the app's, so both the first answer
        // and the retry are refused.
        m_release->setSigningKeyOverride(QByteArray(64, 'e'));
        const int before = bundleRequests(*m_backend);
        AppProcess app(support(), {}, m_env);
        QVERIFY2(app.waitForLine(QStringLiteral("[CoachUpdater] Coach manifest signature mismatch after a "
                                                "cache-busted retry — rejecting fetch"),
                     kRunLimitMs),
            dumped(app));
        // A refused manifest must not keep the installed coach from starting: v2 still comes up.
        QVERIFY(app.waitForLine(QStringLiteral("[Quorvalis] ✅ Backend ready for settings"), kRunLimitMs));
        // v3 is on offer during the whole run, so an unchanged count shows that the refusal came
        // before any download.
        QCOMPARE(bundleRequests(*m_backend), before);
        QVERIFY(!QFileInfo::exists(paths().staging));
        QCOMPARE(readBundledCoachVersion(paths().current), std::optional(kV2));
        endRun(app);
        // Put back for the tests that follow, which need a manifest that verifies.
        m_release->setSigningKeyOverride({});
    }

    void wrongDigestIsNeverUnpacked()
    {
        m_release->setCurrentVersion(kV3);
        // The manifest is signed correctly but names a digest that the zip does not have. The run
        // therefore gets past the signature and stops at the downloaded bytes.
        m_release->setShaOverride(QByteArray(64, 'a'));
        const int before = bundleRequests(*m_backend);
        AppProcess app(support(), {}, m_env);
        QVERIFY2(
            app.waitForLine(QStringLiteral("attempt 3/3 failed: CoachUpdaterError: SHA-256 mismatch"), kRunLimitMs),
            dumped(app));
        // The bundle was really fetched, so it was the digest check that stopped it and not an
        // earlier refusal.
        QVERIFY(bundleRequests(*m_backend) > before);
        QVERIFY(!QFileInfo::exists(paths().staging));
        // The rejected download is not left in the install folder either.
        QVERIFY(!QFileInfo::exists(CoachBundleLayout(support()).installDirectoryPath() + "/coach_staging.enc"));
        QVERIFY(app.waitForLine(QStringLiteral("[Quorvalis] ✅ Backend ready for settings"), kRunLimitMs));
        QCOMPARE(runningVersion(), kV2);
        QCOMPARE(readBundledCoachVersion(paths().current), std::optional(kV2));
        endRun(app);
        m_release->setShaOverride({});
    }

    // Killed while the never-ready v3 is probed: the next start puts v2 back
    // before it starts a coach of its own, reports the unanswered probe as
    // the install would have, and v2 answers; v3 is not staged again in that
    // run.
    void killedDuringTheProbeRollsBackAtTheNextStart()
    {
        m_release->setCurrentVersion(kV3);
        {
            // The block ends this run, and the app object with it, before the next app opens the
            // same support folder.
            AppProcess app(support(), {}, m_env);
            // Waits only until v3 has started. It never gets ready, so the app is still probing it
            // when it is killed.
            QVERIFY2(QTest::qWaitFor([&] { return runsAsChildOf(kV3, app); }, kRunLimitMs), dumped(app));
            QVERIFY(!app.log().contains(QStringLiteral("install completed — now on 1.9.1")));
            // SIGKILL, then every coach it started.
            endRun(app);
        }
        // Confirms the starting point for the second half: v3 is live, v2 is kept, and nothing has
        // been rolled back yet.
        QCOMPARE(readBundledCoachVersion(paths().current), std::optional(kV3));
        QCOMPARE(readBundledCoachVersion(paths().previous), std::optional(kV2));

        // This run's reports go to a loopback stub, with consent.
        ErrorReportIngestStub errors;
        AnalyticsIngestStub analytics;
        QVERIFY(errors.listen() && analytics.listen());
        {
            // Consent is stored in the folder the app will use. The block closes this storage
            // before the app opens it.
            StorageService storage(support(), Clock::system(), nullptr);
            QVERIFY(!run(storage.initialize())->error);
            QVERIFY(!run(storage.setTelemetrySelected(true))->error);
        }
        QFile envFile(m_dir.filePath(QStringLiteral("reports.env")));
        QVERIFY(envFile.open(QIODevice::WriteOnly));
        envFile.write(m_envFile
            + QStringLiteral("SENTRY_DSN=%1\nPOSTHOG_HOST=%2\nPOSTHOG_TOKEN=phc_loopback_test_key\n")
                  .arg(errors.dsn(), analytics.host())
                  .toUtf8());
        envFile.close();
        // A copy, so that `m_env` keeps pointing to the file without the report settings.
        QProcessEnvironment env = m_env;
        env.insert(QStringLiteral("QUORVALIS_ENV_FILE"), envFile.fileName());

        const int bundlesBefore = bundleRequests(*m_backend);
        AppProcess app(support(), {}, env);
        // The parent pid shows that this run started v2 itself; the version alone would also match
        // a report of an earlier run.
        QVERIFY2(QTest::qWaitFor([&] { return runsAsChildOf(kV2, app); }, kRunLimitMs), dumped(app));
        QVERIFY2(app.waitForLine(QStringLiteral("[Quorvalis] ✅ Backend ready for settings"), kRunLimitMs), dumped(app));
        QVERIFY2(app.waitForLine(QStringLiteral("[CoachUpdater] startup: the last run ended while Coach 1.9.1 was "
                                                "probed; rolling back to 1.9.0"),
                     kRunLimitMs),
            dumped(app));
        // Waited for before the bundle requests are compared; taken earlier, an unchanged count
        // could just mean that the check had not run yet.
        QVERIFY2(app.waitForLine(QStringLiteral("no update in this run after the start-up rollback"), kRunLimitMs),
            dumped(app));
        QCOMPARE(readBundledCoachVersion(paths().current), std::optional(kV2));
        QCOMPARE(readBundledCoachVersion(paths().current + QStringLiteral(".failed")), std::optional(kV3));
        QVERIFY2(QTest::qWaitFor(
                     [&] {
                         // The whole list has to match, so a second report of the same failure
                         // would not pass. It is polled for up to 30 seconds because the report is
                         // sent while the app goes on running.
                         return reportedErrors(errors, QStringLiteral("CoachUpdaterService.installNow health"))
                             == QStringList { QStringLiteral("new Coach failed health probe — rolling back") };
                     },
                     30000),
            dumped(app));
        // v3 is still the offered version, yet not one bundle was requested in this run.
        QCOMPARE(bundleRequests(*m_backend), bundlesBefore);
        QCOMPARE(runningVersion(), kV2);
        endRun(app);
    }
};

QTEST_MAIN(CoachUpdateEndToEndTest)
#include "tst_coach_update_e2e.moc"
