// The running application's app updates and coach patches sections, reached
// through the app bar's gear and driven with the pointer as a player would:
// the coach patches group shows the fake coach's patch state; "Receive beta
// updates" asks first, then says the channel changed, the code-push cache in
// the support folder is gone, and "Restart now" ends the app, whose
// relaunched process asks the fakes for the staging track's release
// manifest and code-push index and shows the switch on. Window grabs of both
// groups and of the question go to build/screenshots.
#include "core/services/app_update/code_push/code_push_index.h"
#include "integration/settings/settings_app_run.h"
#include "support/fake_backend/app_release_role.h"
#include "support/fake_backend/code_push_role.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace quorvalis;
using namespace quorvalis::test;

namespace {

constexpr int kRelaunchLimitMs = 120000;
// A text the sections name for assistive technology.
constexpr auto kText = "label";
const QString kPatchRelease = QStringLiteral("1.8.3-p2");
const QString kCodeBuild = QStringLiteral("p2-7f3a91");

// Processes of the app binary on `support` other than `except`: the
// relaunched app is no child of this test, so it is found by its executable
// and environment.
QList<qint64> appPidsOn(const QString &support, qint64 except)
{
    const QString binary = QFileInfo(QStringLiteral(QUORVALIS_APP_BINARY)).canonicalFilePath();
    const QByteArray marker = "QUORVALIS_APP_SUPPORT_DIR=" + support.toUtf8();
    QList<qint64> found;
    for (const QString &pid : QDir(QStringLiteral("/proc")).entryList({ QStringLiteral("[0-9]*") }, QDir::Dirs)) {
        if (pid.toLongLong() == except
            || QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).canonicalFilePath() != binary)
            continue;
        QFile environ(QStringLiteral("/proc/%1/environ").arg(pid));
        if (environ.open(QIODevice::ReadOnly) && environ.read(1 << 20).split('\0').contains(marker)
            && processRunning(pid.toLongLong()))
            found << pid.toLongLong();
    }
    return found;
}

// Ends the relaunched app however the case ends, before the run's own
// teardown ends the coach it started.
struct Relaunched
{
    qint64 pid = 0;
    ~Relaunched()
    {
        if (pid > 0)
            endProcessByPid(pid);
    }
};

// The sample player's run with the release host's application half, the
// code-push service on the same fake, and the fake coach keeping a patch
// state of its own in a private cache folder.
QString startUpdatesApp(ProfileAppRun &run, const QString &xdotoolProgram)
{
    const std::optional<FakeCoachZip> zip = packageFakeCoachZip(run.dir.path() + QStringLiteral("/coach.zip"));
    if (!zip)
        return QStringLiteral("the fake coach was not packaged");
    run.backend = FakeBackend::withAllRoles(FakeBackend::defaultFixturesDir());
    auto coachRelease = std::make_unique<CoachReleaseRole>(manifestSigningKey());
    if (!coachRelease->addBundle(QStringLiteral("1.8.3"), zip->path))
        return QStringLiteral("the fake coach bundle was not offered");
    run.backend->addRole(std::move(coachRelease));
    auto appRelease = std::make_unique<AppReleaseRole>(manifestSigningKey());
    // Older than the app: nothing is offered, so no dialog covers the page.
    appRelease->setRelease(QStringLiteral("0.0.1"));
    run.backend->addRole(std::move(appRelease));
    run.backend->addRole(std::make_unique<CodePushRole>(codePushSigningKey()));
    if (run.backend->listen() == 0)
        return QStringLiteral("the fake backend did not listen");

    const QString token = QStringLiteral("settings-updates-session-token-2");
    if (!seedSignedInAccount(run.backend->baseUrl(), token))
        return QStringLiteral("the account was not seeded");
    run.session.emplace(QString::fromLatin1(kProfileSteamId), token);
    if (run.session->keyringMissing()) {
        run.unavailable = true;
        return QStringLiteral("the keyring daemon did not start on the private bus");
    }
    if (!run.session->saved())
        return QStringLiteral("the session was not saved in the keyring");
    const QByteArray base = run.backend->baseUrl().toString(QUrl::StripTrailingSlash).toUtf8();
    const QString lastCheck = QDateTime::currentDateTimeUtc().addSecs(-2 * 3600).toString(Qt::ISODate);
    const QJsonObject patches { { QStringLiteral("state"),
                                    QJsonObject { { QStringLiteral("binary_version"), QStringLiteral("1.8.3") },
                                        { QStringLiteral("patch_version"), kPatchRelease },
                                        { QStringLiteral("env"), QStringLiteral("production") },
                                        { QStringLiteral("last_check"), lastCheck },
                                        { QStringLiteral("patch_sha256"), QString(64, u'a') } } },
        { QStringLiteral("patch_marker"), kCodeBuild } };
    if (!prepareSignedInShell(run.shell, run.dir.path(), run.backend->baseUrl(), QString::fromLatin1(kProfileSteamId),
            "GOAL_SETTING_URL=" + base + "\nSTATIC_DATA_URL=" + base + "\nBENCHMARK_STORAGE_URL=" + base
                + "\nCODE_PUSH_URL=" + base + "\n",
            QJsonObject { { QStringLiteral("patches"), patches } }))
        return QStringLiteral("the support folder could not be seeded");
    // The coach keeps its patch state under the cache folder: this run's own.
    run.shell.extra.insert(QStringLiteral("XDG_CACHE_HOME"), run.dir.path() + QStringLiteral("/cache"));
    run.atspi = std::make_unique<AtspiBus>();
    if (!run.atspi->missing().isEmpty()) {
        run.unavailable = true;
        return run.atspi->missing();
    }
    const QString failure = launchProfileApp(run, xdotoolProgram);
    return failure.isEmpty() ? openSettingsPage(run) : failure;
}

bool requested(const FakeBackend &backend, const QString &prefix)
{
    for (const QString &line : backend.requestLog())
        if (line.startsWith(prefix))
            return true;
    return false;
}

} // namespace

class SettingsUpdatesE2eTest : public QObject
{
    Q_OBJECT

    static QString program() { return QStringLiteral(XDOTOOL_PROGRAM); }

private Q_SLOTS:
    void initTestCase()
    {
        QUORVALIS_REQUIRE_ENVIRONMENT(keyringMissing(), displayMissing(), xdotoolMissing(program()));
    }

    void betaTrackRestartsOnStagingAndPatchesShow()
    {
        ProfileAppRun run;
        const QString failure = startUpdatesApp(run, program());
        if (run.unavailable)
            QUORVALIS_SKIP_UNAVAILABLE(failure);
        const QString name = QStringLiteral("tst_settings_e2e_updates");
        QVERIFY2(
            checkRun(run, failure.isEmpty(), name, "the app did not reach its settings page"), qPrintable(failure));
        Relaunched relaunched;
        A11yDriver *driver = &*run.driver;
        const QString label = QString::fromLatin1(kText);
        const QString button = QString::fromLatin1(kPushButton);
        // The coach patches group at both design sizes: the fake coach's
        // patch state, read from its state file and its live status.
        for (const QSize size : { QSize(1280, 800), QSize(1440, 900) }) {
            QVERIFY(checkRun(run, resizeWindow(run, program(), size), name, "the window was not resized"));
            // The code build comes with the coach's live status, after
            // its state file.
            QVERIFY(checkRun(run,
                QTest::qWaitFor(
                    [&] { return !driver->inTree(label, atspiNamed(kCodeBuild)).isEmpty(); }, kSettingsEventLimitMs),
                name, "the coach's code build never came"));
            QVERIFY(
                checkRun(run, driver->scrollUntilShowing(label, atspiNamed(QStringLiteral("2h ago")), 40).has_value(),
                    name, "the coach's last check is not shown as a relative time"));
            QVERIFY(checkRun(run, !driver->showing(label, atspiNamed(kPatchRelease)).isEmpty(), name,
                "the coach's patch release is not shown"));
            QVERIFY(checkRun(run, !driver->showing(label, atspiNamed(kCodeBuild)).isEmpty(), name,
                "the coach's code build is not shown"));
            const QString shot = QStringLiteral("settings_coach_patches_%1x%2").arg(size.width()).arg(size.height());
            QVERIFY(checkRun(run, grabWindow(run.window).save(profileShotPath(shot)), name, "no window grab"));
        }

        // The code-push cache exists before the switch.
        const QString cache = run.shell.support + QStringLiteral("/code_push");
        QVERIFY(checkRun(run, QFileInfo(cache).isDir(), name, "the code-push folder was not made at start"));

        const std::optional<AtspiNode> betaSwitch
            = driver->scrollUntilShowing(QString(), atspiNamed(QStringLiteral("Receive beta updates")), 40);
        QVERIFY(checkRun(run, betaSwitch.has_value(), name, "the beta switch never showed"));
        QVERIFY(checkRun(run,
            !driver->showing(label, atspiNamed(QStringLiteral("Off. Stable channel: only validated updates.")))
                 .isEmpty(),
            name, "the stable track is not described"));
        QVERIFY(checkRun(run, grabWindow(run.window).save(profileShotPath(QStringLiteral("settings_app_updates"))),
            name, "no window grab"));
        QVERIFY(checkRun(run, driver->clickNode(*betaSwitch), name, "the beta switch was not clicked"));
        QVERIFY(checkRun(run,
            driver->waitForShowing(button, atspiNamed(QStringLiteral("Continue")), kSettingsEventLimitMs).has_value(),
            name, "the switch did not ask first"));
        QVERIFY(
            checkRun(run, grabWindow(run.window).save(profileShotPath(QStringLiteral("settings_app_updates_confirm"))),
                name, "no window grab"));
        QVERIFY(checkRun(run, driver->click(button, atspiNamed(QStringLiteral("Continue")), kSettingsEventLimitMs),
            name, "\"Continue\" was not clicked"));
        QVERIFY(checkRun(run,
            driver
                ->waitForShowing(label, atspiNamed(QStringLiteral("Channel changed. Restart Quorvalis to apply it.")),
                    kSettingsEventLimitMs)
                .has_value(),
            name, "the channel change was not reported"));
        QVERIFY(checkRun(run,
            !driver
                 ->showing(label,
                     atspiNamed(QStringLiteral(
                         "On. Beta channel: patches arrive before they reach stable and may be untested.")))
                 .isEmpty(),
            name, "the switch does not show the beta track"));
        QVERIFY(checkRun(run, !QFileInfo::exists(cache), name, "the code-push cache was not cleared"));
        QVERIFY(checkRun(run, QFileInfo(run.shell.support).isDir(), name, "the support folder went with it"));

        // "Restart now": this process ends and a new one starts on the
        // same folder, on the staging track.
        const qint64 first = run.app->pid();
        QVERIFY(checkRun(run, driver->click(button, atspiNamed(QStringLiteral("Restart now")), kSettingsEventLimitMs),
            name, "\"Restart now\" was not clicked"));
        run.driver.reset();
        QVERIFY2(run.app->process().waitForFinished(kRelaunchLimitMs), qPrintable(run.app->log().right(4000)));
        QCOMPARE(run.app->process().exitStatus(), QProcess::NormalExit);
        QCOMPARE(run.app->process().exitCode(), 0);
        QVERIFY2(QTest::qWaitFor(
                     [&] {
                         const QList<qint64> pids = appPidsOn(run.shell.support, first);
                         relaunched.pid = pids.isEmpty() ? 0 : pids.first();
                         return relaunched.pid > 0;
                     },
                     kRelaunchLimitMs),
            "the app did not start again");
        QVERIFY2(
            QTest::qWaitFor([&] { return requested(*run.backend, QStringLiteral("GET /app/staging/manifest.json")); },
                kCoachReadyLimitMs),
            qPrintable(run.backend->requestLog().join(u'\n').right(4000)));
        QVERIFY2(QTest::qWaitFor([&] { return requested(*run.backend, QStringLiteral("GET /codepush/staging/")); },
                     kCoachReadyLimitMs),
            qPrintable(run.backend->requestLog().join(u'\n').right(4000)));

        // The new process shows the stored track on its settings page.
        run.window = windowOf(program(), relaunched.pid);
        QVERIFY2(!run.window.isEmpty(), "the relaunched app showed no window");
        xdotool(program(), { "windowfocus", "--sync", run.window });
        run.driver.emplace(*run.atspi, relaunched.pid, program());
        QVERIFY2(run.driver->attach(kAppLimitMs), qPrintable(run.driver->lastFailure()));
        const QString again = openSettingsPage(run);
        QVERIFY2(again.isEmpty(), qPrintable(again));
        QVERIFY(checkRun(run,
            run.driver
                ->scrollUntilShowing(label,
                    atspiNamed(QStringLiteral(
                        "On. Beta channel: patches arrive before they reach stable and may be untested.")),
                    40)
                .has_value(),
            name, "the relaunched app does not show the beta track"));
        run.driver.reset();
        endProcessByPid(relaunched.pid);
        relaunched.pid = 0;
    }
};

QTEST_MAIN(SettingsUpdatesE2eTest)
#include "tst_settings_e2e_updates.moc"
