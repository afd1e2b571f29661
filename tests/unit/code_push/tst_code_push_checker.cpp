// The checker's labels over the platform's answers, and the update service's
// cycle on virtual time.

#include "core/services/app_update/code_push/code_push_update_checker.h"
#include "core/services/app_update/update_service.h"
#include "fake_code_push_platform.h"
#include "support/manual_clock.h"
#include "support/task_probe.h"

#include <QTest>

using namespace quorvalis;
using namespace quorvalis::test;
using namespace std::chrono_literals;

// Puts the enum into Qt's meta-type system, through which addColumn and QFETCH carry the values of
// a data row.
Q_DECLARE_METATYPE(CodePushCheck)
Q_DECLARE_METATYPE(std::optional<int>)

namespace {

// A Qt message handler is a plain function pointer that cannot hold state, so the captured lines
// have to live in a global.
QStringList g_lines;
void captureLines(QtMsgType, const QMessageLogContext &, const QString &message)
{
    g_lines << message;
}

// Takes over Qt's message handler for one scope. Construction empties the shared g_lines, so a
// capture opened inside another would wipe the lines of the outer one; the tests open them one
// after the other.
struct LogCapture
{
    QtMessageHandler previous;
    LogCapture()
    {
        g_lines.clear();
        // The handler returned here must go back in the destructor, or later messages would keep
        // landing in g_lines instead of being printed.
        previous = qInstallMessageHandler(captureLines);
    }
    ~LogCapture() { qInstallMessageHandler(previous); }
    bool has(const QString &text) const
    {
        return std::any_of(g_lines.cbegin(), g_lines.cend(), [&](const QString &line) { return line.contains(text); });
    }
};

// Owns what the checker and the service work on. The hooks capture this and the checker is given
// the platform's address, so a Rig must stay in place and outlive what it builds; the tests
// declare it first, so it is destroyed last.
struct Rig
{
    ManualClock clock;
    FakeCodePushPlatform platform;
    QString track = QStringLiteral("stable");
    int relaunches = 0;
    bool relaunchThrows = false;

    std::unique_ptr<CodePushUpdateChecker> checker()
    {
        CodePushUpdateChecker::Hooks hooks;
        // Reads the field when the hook is called, so a track changed after the checker was built
        // still shows.
        hooks.track = [this] { return track; };
        hooks.relaunch = [this]() -> QCoro::Task<> {
            // Counted before the throw, so a relaunch that fails is still seen as one attempt.
            ++relaunches;
            if (relaunchThrows)
                throw std::runtime_error("helper did not start");
            co_return;
        };
        return std::make_unique<CodePushUpdateChecker>(&platform, std::move(hooks), clock);
    }

    // Builds a new checker for each service. The version getter is a parameter so that a test can
    // make it throw.
    std::unique_ptr<UpdateService> service(
        UpdateService::PackageVersion version = [] { return QStringLiteral("1.4.2+37"); })
    {
        return std::make_unique<UpdateService>(checker(), std::move(version), clock);
    }

    // Starts the task and drives it by turns: pending events first, then 100 ms of virtual time
    // for whatever waits on the clock. It gives up after 50 rounds, which is 5 virtual seconds,
    // and then returns an outcome whose done is still false, so callers check done before they
    // rely on the value. A task that is finished at once leaves the clock where it was.
    template<typename T>
    std::shared_ptr<TaskOutcome<T>> run(QCoro::Task<T> task)
    {
        auto outcome = startTask(std::move(task));
        for (int i = 0; i < 50 && !outcome->done; ++i) {
            QCoreApplication::processEvents();
            clock.advance(100ms);
        }
        return outcome;
    }
};

} // namespace

class TestCodePushChecker : public QObject
{
    Q_OBJECT

private slots:
    // The rows expect the staged patch number when it is above the booted one, and otherwise the
    // booted number plus one, with none counting as 0. Next 2 over current 3 therefore gives
    // patch4, and nothing known gives patch1.
    void checkLabels_data()
    {
        QTest::addColumn<CodePushCheck>("answer");
        QTest::addColumn<std::optional<int>>("next");
        QTest::addColumn<std::optional<int>>("current");
        QTest::addColumn<QString>("label");
        const std::optional<int> none;
        QTest::newRow("outdated, next 4 over current 3")
            << CodePushCheck::outdated << std::optional(4) << std::optional(3) << "1.4.2+37+patch4";
        QTest::newRow("outdated, no next, current 3")
            << CodePushCheck::outdated << none << std::optional(3) << "1.4.2+37+patch4";
        QTest::newRow("outdated, nothing known") << CodePushCheck::outdated << none << none << "1.4.2+37+patch1";
        QTest::newRow("outdated, next not above current")
            << CodePushCheck::outdated << std::optional(2) << std::optional(3) << "1.4.2+37+patch4";
        QTest::newRow("restart required, next 5")
            << CodePushCheck::restartRequired << std::optional(5) << none << "1.4.2+37+patch5";
        // Patch 5 is staged above 3 here, yet no label may come out: the platform's answer decides
        // before the numbers do. The empty string stands for no value, because checkLabels
        // compares through value_or.
        QTest::newRow("up to date") << CodePushCheck::upToDate << std::optional(5) << std::optional(3) << QString();
        QTest::newRow("unavailable") << CodePushCheck::unavailable << std::optional(5) << none << QString();
    }
    void checkLabels()
    {
        QFETCH(CodePushCheck, answer);
        QFETCH(std::optional<int>, next);
        QFETCH(std::optional<int>, current);
        QFETCH(QString, label);
        Rig rig;
        rig.platform.answer = answer;
        rig.platform.next = next;
        rig.platform.current = current;
        // The temporary checker lives to the end of this full expression, so it is still there
        // while run drives its coroutine. Keeping the task and running it in a later statement
        // would leave the coroutine with a destroyed checker.
        const auto outcome = rig.run(rig.checker()->checkForUpdate(QStringLiteral("1.4.2+37")));
        QVERIFY(outcome->done && !outcome->error);
        QCOMPARE(outcome->value->value_or(QString()), label);
        // One entry shows that a check starts no download, and that the track came from the hook.
        QCOMPARE(rig.platform.calls, QStringList { QStringLiteral("check stable") });
    }

    // Neutral answers, each failure one line, never an exception.
    void failuresAndInactive()
    {
        Rig rig;
        rig.platform.answer = CodePushCheck::outdated;
        // The platform still answers outdated; what fails is reading the patch numbers for the
        // label. The check then yields no value instead of falling back to patch1 as it does for
        // numbers that are merely absent.
        rig.platform.readFails = true;
        {
            LogCapture log;
            const auto outcome = rig.run(rig.checker()->checkForUpdate(QStringLiteral("1.0.0")));
            QVERIFY(outcome->done && !outcome->error && !outcome->value->has_value());
            QVERIFY(log.has(QStringLiteral("[CodePushUpdateChecker] readPatch failed: patch file unreadable")));
            const auto staged = rig.run(rig.checker()->readStagedVersion(QStringLiteral("1.0.0")));
            QVERIFY(staged->done && !staged->value->has_value());
            QVERIFY(log.has(QStringLiteral("[CodePushUpdateChecker] readStagedVersion failed: ")));
        }
        rig.platform.readFails = false;
        rig.platform.updateError = CodePushUpdateError(CodePushFailure::hashMismatch, QStringLiteral("pack differs"));
        {
            LogCapture log;
            // The answer is still outdated, so the download gets as far as update(), whose
            // exception becomes false and a log line with the reason. The empty progress callback
            // has to be accepted too.
            const auto outcome = rig.run(rig.checker()->downloadPatch({}));
            QVERIFY(outcome->done && !outcome->error && !*outcome->value);
            QVERIFY(
                log.has(QStringLiteral("[CodePushUpdateChecker] update failed: pack differs (reason=hashMismatch)")));
        }
        // The answer is still outdated and the reads work again, so the empty check result below
        // comes from the platform being unavailable.
        rig.platform.available = false;
        auto inactive = rig.checker();
        QVERIFY(!inactive->isActive());
        QVERIFY(!rig.run(inactive->checkForUpdate(QStringLiteral("1.0.0")))->value->has_value());
        QVERIFY(!*rig.run(inactive->downloadPatch({}))->value);
        QCOMPARE(inactive->displayName(), QStringLiteral("Quorvalis Patches (stable)"));
    }

    // A fresh checker has made no check of its own, so downloadPatch asks the platform again and
    // the answer picks the path. With restartRequired the patch is already staged: progress goes
    // from 0 to 100 without an update. With outdated the update runs, with 20 reported in between.
    void downloadProgress()
    {
        Rig rig;
        QList<int> seen;
        auto record = [&seen](int value) { seen << value; };
        rig.platform.answer = CodePushCheck::restartRequired;
        auto outcome = rig.run(rig.checker()->downloadPatch(record));
        QVERIFY(*outcome->value);
        QCOMPARE(seen, (QList<int> { 0, 100 }));
        QVERIFY(!rig.platform.calls.contains(QStringLiteral("update stable")));

        seen.clear();
        rig.track = QStringLiteral("staging");
        rig.platform.answer = CodePushCheck::outdated;
        outcome = rig.run(rig.checker()->downloadPatch(record));
        QVERIFY(*outcome->value);
        QCOMPARE(seen, (QList<int> { 0, 20, 100 }));
        // The calls from the first half are still in the list, so this looks for the entry of the
        // new track instead of comparing the whole list.
        QVERIFY(rig.platform.calls.contains(QStringLiteral("update staging")));
    }

    // A staged patch has a label when it is above the booted one or when none is booted. Equal
    // numbers mean that the patch is already running, so 2 over 2 gives nothing.
    void stagedVersion_data()
    {
        QTest::addColumn<std::optional<int>>("next");
        QTest::addColumn<std::optional<int>>("current");
        QTest::addColumn<QString>("label");
        const std::optional<int> none;
        QTest::newRow("nothing staged") << none << std::optional(2) << QString();
        QTest::newRow("staged, none booted") << std::optional(2) << none << "1.0.0+patch2";
        QTest::newRow("staged above booted") << std::optional(3) << std::optional(2) << "1.0.0+patch3";
        QTest::newRow("staged not above booted") << std::optional(2) << std::optional(2) << QString();
    }
    void stagedVersion()
    {
        QFETCH(std::optional<int>, next);
        QFETCH(std::optional<int>, current);
        QFETCH(QString, label);
        Rig rig;
        rig.platform.next = next;
        rig.platform.current = current;
        QCOMPARE(rig.run(rig.checker()->readStagedVersion(QStringLiteral("1.0.0")))->value->value_or(QString()), label);
    }

    // The track is the text in the first closed pair of parentheses. Without one, be it missing or
    // left open, the result falls back to stable.
    void trackOfDisplayName()
    {
        QCOMPARE(CodePushUpdateChecker::trackOfDisplayName(QStringLiteral("Patches (staging) (x)")),
            QStringLiteral("staging"));
        QCOMPARE(CodePushUpdateChecker::trackOfDisplayName(QStringLiteral("Patches")), QStringLiteral("stable"));
        QCOMPARE(CodePushUpdateChecker::trackOfDisplayName(QStringLiteral("Patches (open")), QStringLiteral("stable"));
    }

    // initialize once: the version, the booted patch, the 30 s and hourly checks.
    void initializeArmsOnce()
    {
        Rig rig;
        rig.platform.current = 3;
        auto service = rig.service();
        LogCapture log;
        rig.run(service->initialize());
        // Must return early: a second pass would log another initialized line and could arm a
        // second set of timers, doubling the calls counted below.
        rig.run(service->initialize());
        QCOMPARE(service->currentVersionLabel(), QStringLiteral("1.4.2+37+patch3"));
        QVERIFY(log.has(QStringLiteral("[UpdateService] initialized — current=1.4.2+37, patch=3, checker=Quorvalis "
                                       "Patches (stable), active=true, demoMode=false")));
        QCOMPARE(g_lines.filter(QStringLiteral("initialized")).size(), 1);
        QVERIFY(rig.platform.calls.isEmpty());
        // The two runs of initialize use at most 10 virtual seconds together, so the first check
        // cannot have fired before this step. Advancing makes the timer due, and processEvents
        // lets the work it queued finish.
        rig.clock.advance(30s);
        QCoreApplication::processEvents();
        QCOMPARE(rig.platform.calls.size(), 1);
        // The hourly period counts from initialize and not from the first check: checks fall at 30
        // s, 3600 s and 7200 s, hence the 30 s taken off here.
        rig.clock.advance(3600s - 30s);
        QCoreApplication::processEvents();
        QCOMPARE(rig.platform.calls.size(), 2);
        rig.clock.advance(3600s);
        QCoreApplication::processEvents();
        QCOMPARE(rig.platform.calls.size(), 3);
        QCOMPARE(service->state(), UpdateService::UpdateState::idle);
        QVERIFY(service->lastCheckedAt().has_value());
        // Has to stop the hourly timer; two more hours below leave the count at 3.
        service->dispose();
        rig.clock.advance(7200s);
        QCoreApplication::processEvents();
        QCOMPARE(rig.platform.calls.size(), 3);
    }

    // A throwing version getter must not stop initialize. The placeholder then serves as the base
    // of the label, and with no patch known the next one is patch1.
    void unknownPackageVersion()
    {
        Rig rig;
        rig.platform.answer = CodePushCheck::outdated;
        auto service = rig.service([]() -> QString { throw std::runtime_error("no package info"); });
        LogCapture log;
        rig.run(service->initialize());
        QVERIFY(log.has(QStringLiteral("[UpdateService] PackageInfo failed: no package info")));
        QCOMPARE(service->currentVersion(), QStringLiteral("(unknown)"));
        rig.run(service->checkNow());
        QCOMPARE(service->nextVersion().value_or(QString()), QStringLiteral("(unknown)+patch1"));
    }

    // checking -> downloading (progress clamped) -> ready; dismiss; failed on a failed download.
    void cycle()
    {
        Rig rig;
        rig.platform.answer = CodePushCheck::outdated;
        // With patch 1 booted and nothing staged, the check names patch2, the same number that
        // duringUpdate stages later.
        rig.platform.current = 1;
        auto service = rig.service();
        rig.run(service->initialize());
        QList<UpdateService::UpdateState> states;
        QList<int> progress;
        QObject::connect(service.get(), &UpdateService::stateChanged, [&] {
            // Drops repeats of the last state, so a signal that brings only new progress does not
            // lengthen the list compared below.
            if (states.isEmpty() || states.last() != service->state())
                states << service->state();
            progress << service->downloadProgress();
        });
        // Plays the part of a real download, after which the platform reports the new patch as
        // staged.
        rig.platform.duringUpdate = [&] { rig.platform.next = 2; };
        rig.run(service->checkNow());
        QCOMPARE(states,
            (QList { UpdateService::UpdateState::checking, UpdateService::UpdateState::downloading,
                UpdateService::UpdateState::ready }));
        QCOMPARE(service->downloadProgress(), 100);
        QCOMPARE(service->nextVersion().value_or(QString()), QStringLiteral("1.4.2+37+patch2"));
        service->dismiss();
        QCOMPARE(service->state(), UpdateService::UpdateState::idle);

        rig.platform.answer = CodePushCheck::outdated;
        // The checker turns this exception into a plain false, and the service ends in failed
        // instead of ready.
        rig.platform.updateError = CodePushUpdateError(CodePushFailure::network, QStringLiteral("offline"));
        rig.run(service->checkNow());
        QCOMPARE(service->state(), UpdateService::UpdateState::failed);
    }

    void supersededCheckOnlyStamps()
    {
        Rig rig;
        rig.platform.answer = CodePushCheck::outdated;
        auto service = rig.service();
        rig.run(service->initialize());
        setBinaryUpdateSupersedes([] { return true; });
        LogCapture log;
        rig.run(service->checkNow());
        // The hook is process-wide, and a failing QVERIFY returns from the test at once. Clearing
        // it before the assertions keeps it from leaking into the tests that follow.
        setBinaryUpdateSupersedes({});
        QVERIFY(log.has(QStringLiteral("[UpdateService] skipped: a full binary update supersedes patches")));
        // The platform is not even asked, but the time of the check is still recorded.
        QVERIFY(rig.platform.calls.isEmpty());
        QVERIFY(service->lastCheckedAt().has_value());
        QCOMPARE(service->state(), UpdateService::UpdateState::idle);
    }

    // A restart is accepted from ready and ignored from idle. When the relaunch throws, the
    // exception stops in the service: the task ends without an error, and the state becomes
    // failed.
    void applyAndRestart()
    {
        Rig rig;
        auto service = rig.service();
        rig.run(service->initialize());
        {
            LogCapture log;
            rig.run(service->applyAndRestart());
            QVERIFY(log.has(QStringLiteral("[UpdateService] applyAndRestart from state=UpdateState.idle — ignored")));
            QCOMPARE(rig.relaunches, 0);
        }
        // The patch counts as staged already, so checkNow reaches ready without a download.
        rig.platform.answer = CodePushCheck::restartRequired;
        rig.platform.next = 1;
        rig.run(service->checkNow());
        QCOMPARE(service->state(), UpdateService::UpdateState::ready);
        rig.relaunchThrows = true;
        LogCapture log;
        const auto outcome = rig.run(service->applyAndRestart());
        QVERIFY(outcome->done && !outcome->error);
        QCOMPARE(rig.relaunches, 1);
        QVERIFY(
            log.has(QStringLiteral("[CodePushUpdateChecker] restart requested — relaunching to apply staged patch…")));
        QVERIFY(log.has(QStringLiteral("[UpdateService] restart threw: helper did not start")));
        QCOMPARE(service->state(), UpdateService::UpdateState::failed);
    }

    // The metadata can be read without initialize having run. The booted patch is still 7 in the
    // second read, so the null number comes from the unavailable platform. In the title, the
    // version appears together with a booted patch; without one the bare name remains.
    void metadataAndTitle()
    {
        Rig rig;
        rig.platform.current = 7;
        rig.track = QStringLiteral("staging");
        auto service = rig.service();
        const auto metadata = rig.run(service->readPatchMetadata());
        QCOMPARE(
            QString::fromStdString(metadata->value->dump()), QStringLiteral(R"({"patch_number":7,"track":"staging"})"));
        rig.platform.available = false;
        const auto none = rig.run(rig.service()->readPatchMetadata());
        QVERIFY(jsonAt(*none->value, "patch_number").is_null());
        QCOMPARE(UpdateService::windowTitle(QStringLiteral("Quorvalis"), QStringLiteral("1.4.2+37"), 3),
            QStringLiteral("Quorvalis — 1.4.2+37+patch3"));
        QCOMPARE(UpdateService::windowTitle(QStringLiteral("Quorvalis"), QStringLiteral("1.4.2+37"), std::nullopt),
            QStringLiteral("Quorvalis"));
    }
};

// Creates a QCoreApplication, which processEvents in Rig::run needs, without asking for a display.
QTEST_GUILESS_MAIN(TestCodePushChecker)
#include "tst_code_push_checker.moc"
