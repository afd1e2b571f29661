// What reaches the session log the player exports: the coach start at
// sign-in writes its milestones there, and a start that gets no coach names
// its error; a launch from the goals page that fails logs its error whether
// or not the provider already did.

#include "core/services/coach/delivery/coach_manifest_source.h"
#include "core/services/coach/supervision/coach_supervisor_setup.h"
#include "core/services/coach/supervision/quorvalis_backend_service.h"
#include "core/services/storage/storage_service.h"
#include "core/utils/clock.h"
#include "presentation/providers/goal_setting_provider.h"
#include "presentation/screens/goals/goals_screen_controller.h"
#include "presentation/widgets/chrome/app_bar/coached_session_cue.h"
#include "support/stubbed_error_reporting.h"
#include "support/temp_dir.h"
#include "unit/auth/run_task.h"
#include "unit/session/session_rig.h"

#include <QSignalSpy>
#include <QTest>

using namespace quorvalis;
using namespace quorvalis::test;

namespace {

// A release host that never has a manifest: no coach can be installed.
class NoManifest final : public CoachManifestSource
{
public:
    // Both ways of asking for a manifest, this direct one and the awaited one below, come back
    // empty, and so does the production fetch, so no path through the source can yield a coach.
    std::optional<CoachManifest> manifest() const override { return std::nullopt; }
    QCoro::Task<std::optional<CoachManifest>> waitForManifest() override { co_return std::nullopt; }
    std::optional<QString> lastError() const override { return QStringLiteral("manifest unreachable"); }
    bool isOnProductionManifest() const override { return true; }
    QCoro::Task<std::optional<CoachManifest>> fetchProductionManifest() override { co_return std::nullopt; }
};

} // namespace

class TestCoachStartSessionLog : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void aStartWithoutACoachLogsWhyItFailed()
    {
        // Destruction runs in reverse order, so the folder, the storage and the manifest source,
        // which the supervisor is built from, are still there when the supervisor goes.
        TempDir dir;
        Clock &clock = Clock::system();
        StorageService storage(dir.path(), clock, nullptr);
        runUntilDone(storage.initialize());
        StubbedErrorReporting reporting(clock, false);
        NoManifest manifests;
        const auto supervisor
            = createProductionCoachSupervisor(storage, reporting.sentry(), clock, QStringLiteral("1.0.0"), &manifests);

        // Both lists are declared before the provider because its callbacks capture them by
        // reference; this way they are destroyed after it.
        QStringList lines;
        QStringList reasons;
        GoalSettingProvider provider;
        GoalSettingProvider::CoachServices services;
        services.backend = supervisor->service.get();
        services.storage = &storage;
        services.clock = &clock;
        services.record = [](const QString &, const QString &) {};
        services.breadcrumb = [](const QString &) {};
        services.reportError = [&](const QString &, const QString &reason) { reasons << reason; };
        // Tag and message are joined with one blank, so tag "BACKEND" and message "Starting
        // backend on app startup..." give the first line compared below.
        services.sessionLog = [&](const QString &message, const QString &tag) { lines << tag + u' ' + message; };
        services.setCustomKey = [](const QString &, const QVariant &) {};
        provider.setCoachServices(std::move(services));

        // The spy has to be connected before updateAuth, since a signal emitted inside that call
        // would otherwise be missed and the wait would run out.
        QSignalSpy finished(&provider, &GoalSettingProvider::backendStartFinished);
        provider.updateAuth(QStringLiteral("session-token"), QStringLiteral("76561198000000001"));
        // Without a coach to install the start may end before updateAuth returns.
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 20000);

        QVERIFY(reasons.contains(QStringLiteral("coach_startup_failed")));
        // Exactly two lines are allowed, the opening milestone and the error, so a failure logged
        // twice would be caught here.
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines.first(), QStringLiteral("BACKEND Starting backend on app startup..."));
        QVERIFY2(lines.last().startsWith(QStringLiteral("ERROR Backend startup failed: ")), qPrintable(lines.last()));
        // The text of the error is left open; the line only has to be longer than its prefix,
        // which an empty error would not manage.
        QVERIFY2(lines.last().size() > QStringLiteral("ERROR Backend startup failed: ").size(), "the error is named");
        QVERIFY(!provider.isBackendReady());
    }

    // QtTest runs goalsPageLaunchErrors once for each row added here, and an empty list means the
    // page must log nothing.
    void goalsPageLaunchErrors_data()
    {
        QTest::addColumn<bool>("steamRunning");
        QTest::addColumn<QStringList>("pageLines");
        QTest::addRow("link refused") << true
                                      << QStringList { QStringLiteral(
                                             "ERROR UI launch error: The system refused to open the Steam link\n") };
        // Shown to the player as a hint; not an error of the app.
        QTest::addRow("steam not running") << false << QStringList();
    }
    void goalsPageLaunchErrors()
    {
        QFETCH(bool, steamRunning);
        QFETCH(QStringList, pageLines);
        SessionRig rig;
        CoachedSessionCue cue;
        QStringList lines;
        GoalsScreenController page({ &rig.provider, nullptr, &rig.clock, &cue,
            [&](const QString &message, const QString &tag) { lines << tag + u' ' + message; } });
        rig.provider.setBackendReady(true);
        rig.steamRunning = steamRunning;
        // The link is refused in both rows, so steamRunning alone decides which failure the launch
        // meets.
        rig.linkAccepted = false;
        page.launch();
        settle();
        // Both failures end in the same label; only the logged lines tell them apart.
        QCOMPARE(page.launchLabel(), QStringLiteral("Launch failed"));
        QCOMPARE(lines, pageLines);
    }
};

// The moc output is included below because a Q_OBJECT class defined in a .cpp file needs its
// generated code in the same translation unit.
QTEST_MAIN(TestCoachStartSessionLog)
#include "tst_coach_start_session_log.moc"
