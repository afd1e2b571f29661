#include "core/services/app_update/code_push/restart_loop_guard.h"
#include "core/services/storage/storage_lock_exception.h"
#include "core/utils/logging.h"
#include "presentation/providers/auth_provider.h"
#include "runner/deep_link_channel.h"
#include "runner/instance_handover.h"
#include "startup/deep_link_handler.h"
#include "startup/startup_sequence.h"
#include "support/json_file_box.h"
#include "support/manual_clock.h"
#include "support/parking_lot.h"
#include "support/temp_dir.h"

#include <QDir>
#include <QFileInfo>
#include <QFuture>
#include <QSignalSpy>
#include <QTest>
#include <QtConcurrent>

#include <algorithm>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

#include <stdexcept>

using namespace std::chrono_literals;
using namespace quorvalis;
using quorvalis::test::ManualClock;

namespace {

// A QCoro task starts running at the call, so this one is finished before anyone awaits it. Steps
// built on it never suspend the sequence, and a start-up without hanging steps completes inside
// Run::start().
QCoro::Task<> ready()
{
    co_return;
}

// The exception is stored in the task and comes out where the task is awaited, not where failWith
// is called. The message is taken by value so that the coroutine frame owns it. The co_return is
// never reached, but without it the function would be no coroutine and would throw at the call.
QCoro::Task<> failWith(QString message)
{
    throw std::runtime_error(message.toStdString());
    co_return;
}

// Records every step the sequence calls, in order; any step can be made to
// fail or hang.
class RecordingSteps final : public StartupSteps
{
public:
    // The restart-loop guard gets the same clock as the test, so its launch window follows manual
    // time.
    explicit RecordingSteps(ManualClock &clock) : clock(clock), guard(clock, {}) { }

    ManualClock &clock;
    test::ParkingLot hung;
    QStringList calls;
    QSet<QString> failing;
    bool reporting = true; // whether error reporting runs
    // Read only by step(), so a synchronous step cannot be made to hang. A name that is also in
    // failing fails, because that set is tested first.
    QSet<QString> hanging;
    bool storageLocked = false;
    RestartLoopGuard guard;
    test::JsonFileBox box;
    AuthProvider auth;
    QString errorRootText;
    QList<QPair<QString, QVariantMap>> reports;
    QList<QPair<QString, QVariantMap>> warnings;
    // Empty unless a test fills it, which stands for a launch with no patch and yields the tags
    // "baseline" and "stable".
    QVariantMap patchMetadata;
    QVariantMap errorReportTags;
    DeepLinkChannel channel;

    // This is a plain function that hands on one of three tasks. The name is recorded before the
    // choice, so a step that fails or hangs still shows up in calls.
    QCoro::Task<> step(const QString &name)
    {
        calls << name;
        if (failing.contains(name))
            return failWith(name + QStringLiteral(" broke"));
        if (hanging.contains(name))
            return test::parkIn(hung); // let go when the steps go away
        return ready();
    }
    // The synchronous counterpart of step(): the failure leaves directly at the call, which makes
    // the sequence cope with both ways an error can arrive.
    void plain(const QString &name)
    {
        calls << name;
        if (failing.contains(name))
            throw std::runtime_error((name + QStringLiteral(" broke")).toStdString());
    }

    // Marks share the list with the steps, so their position between steps is checked too. They
    // cannot be made to fail.
    void mark(const QString &name) override { calls << QStringLiteral("mark:") + name; }
    void initClientIdentity() override { plain("initClientIdentity"); }
    QCoro::Task<> unregisterAllHotkeys() override { return step("unregisterAllHotkeys"); }
    void installErrorHooks() override { plain("installErrorHooks"); }
    // The arguments become part of the recorded name, which lets the order test check the values
    // as well: 50 * 1024 * 1024 = 52428800 bytes and 100 images.
    void limitImageCache(qint64 bytes, int images) override
    {
        plain(QStringLiteral("limitImageCache:%1:%2").arg(bytes).arg(images));
    }
    QCoro::Task<> loadEnvironmentFile() override { return step("loadEnvironmentFile"); }
    QCoro::Task<> loadTourCopy() override { return step("loadTourCopy"); }
    // The error log in Run does not use this path; it takes its folder from the temporary
    // directory.
    QCoro::Task<QString> applicationSupportFolder() override
    {
        calls << "applicationSupportFolder";
        co_return QStringLiteral("/tmp/support");
    }
    // Being a coroutine, it delivers the lock exception at the await. The arguments 1 and 11
    // reappear in the logged text as attempts=1 and errno=11.
    QCoro::Task<> openStorage() override
    {
        calls << "openStorage";
        if (storageLocked)
            throw StorageLockException(QStringLiteral("quorvalis.lock"), 1, 11);
        co_return;
    }
    void runStorageLockedApp(const QString &lockFileName) override { plain("storageLocked:" + lockFileName); }
    QCoro::Task<> initTelemetry() override { return step("initTelemetry"); }
    QString releaseName() override
    {
        plain("releaseName");
        return QStringLiteral("quorvalis@0.1.0");
    }
    // The release text that releaseName() returned is put into the name, so the order test also
    // shows that it was passed on.
    QCoro::Task<> initErrorReporting(QString release) override
    {
        return step(QStringLiteral("initErrorReporting:") + release);
    }
    void startCoachFailureRelay() override { plain("startCoachFailureRelay"); }
    void startBootForensics() override { plain("startBootForensics"); }
    RestartLoopGuard &restartLoopGuard() override { return guard; }
    KeyValueBox *updateGuardBox() override
    {
        plain("updateGuardBox");
        return &box;
    }
    void wireCoachUpdaterHooks() override { plain("wireCoachUpdaterHooks"); }
    // The functions are only handed over here. A name enters calls when the sequence invokes its
    // function, so the list shows what was really started.
    QList<GroupedInitialisation> groupedInitialisations() override
    {
        QList<GroupedInitialisation> list;
        for (const char *name : { "HeroIconHelper", "FacetIconHelper", "RoleIconHelper", "RankIconHelper",
                 "KeyItemHelper", "CoachUpdaterService", "UpdateService", "BinaryUpdateService" }) {
            const QString n = QString::fromLatin1(name);
            // The name is captured by value because the loop variable is gone by the time the
            // function runs.
            list.append({ n, [this, n] { return step(QStringLiteral("init:") + n); } });
        }
        return list;
    }
    void afterServicesReady() override { plain("afterServicesReady"); }
    QCoro::Task<> initAnalytics() override { return step("initAnalytics"); }
    // Returns the member itself, so a test can change the restore step through steps.auth while
    // the sequence is waiting.
    AuthProvider &buildAuthProvider() override
    {
        calls << "buildAuthProvider";
        return auth;
    }
    QCoro::Task<> restoreManualSession(AuthProvider &) override { return step("restoreManualSession"); }
    // The handler goes into a real channel, which lets linksWaitForTheHandler check what happens
    // to links delivered before this step.
    void installDeepLinkHandler(std::function<QCoro::Task<>(QString, QVariant)> handler) override
    {
        calls << "installDeepLinkHandler";
        channel.setMethodCallHandler(std::move(handler));
    }
    void setUpUiScale() override { plain("setUpUiScale"); }
    QCoro::Task<> setUpWindow() override { return step("setUpWindow"); }
    QCoro::Task<> applyWindowBorder() override { return step("applyWindowBorder"); }
    QCoro::Task<QVariantMap> readPatchMetadata() override
    {
        calls << "readPatchMetadata";
        co_return patchMetadata;
    }
    // Gives back whether a reporter took the tags. With reporting off it returns false and leaves
    // errorReportTags empty. The failure test is spelled out because step() yields a task without
    // a value.
    QCoro::Task<bool> setErrorReportTags(QVariantMap tags) override
    {
        calls << QStringLiteral("setErrorReportTags");
        if (failing.contains(QStringLiteral("setErrorReportTags")))
            throw std::runtime_error("setErrorReportTags broke");
        if (reporting)
            errorReportTags = tags;
        co_return reporting;
    }
    void listenToUpdateStateReady(std::function<void()>) override { plain("listenToUpdateStateReady"); }
    void runRoot() override { plain("runRoot"); }
    void runStartupErrorRoot(const QString &error, const QString &) override
    {
        calls << "errorRoot";
        errorRootText = error;
    }
    // Reports and warnings are kept out of calls, so that list holds steps and marks alone. The
    // second argument is dropped.
    void reportException(const QString &error, const QString &, QVariantMap tags) override
    {
        reports.append({ error, tags });
    }
    void reportWarning(const QString &message, QVariantMap tags) override { warnings.append({ message, tags }); }
};

// One complete start-up with its surroundings. Members are initialised in declaration order, and
// errorLog and sequence are built from the clock, folder and steps above them, so the order must
// stay. Two lambdas capture this, so a Run has to remain where it was constructed.
struct Run
{
    ManualClock clock;
    test::TempDir dir;
    RecordingSteps steps { clock };
    AppErrorLog errorLog { [this] { return std::optional<QString>(dir.path()); }, clock };
    StartupSequence sequence { steps, errorLog, clock };
    // Empty for as long as the sequence is suspended, which is how tests tell waiting from
    // finished.
    std::optional<StartupSequence::Outcome> outcome;
    QStringList lines;
    logging::SinkId sink = logging::addSink([this](QtMsgType, const QString &line) { lines << line; });

    // The sink writes into lines, so it is removed here, before the members are destroyed.
    ~Run() { logging::removeSink(sink); }

    // Starts the sequence without waiting for its end. The sequence and outcome are passed as
    // parameters rather than captured: the lambda object dies at the end of the statement, while
    // parameters live in the coroutine frame and survive a suspension.
    void start()
    {
        [](StartupSequence &s, std::optional<StartupSequence::Outcome> &out) -> QCoro::Task<> {
            out = co_await s.run();
        }(sequence, outcome);
    }
    QString errorLogText() const { return QString::fromUtf8(dir.read("app_errors.log")); }
    // Compares whole lines, so a test must give the exact text including its prefix.
    bool logged(const QString &line) const { return lines.contains(line); }
};

// Has to list the names of groupedInitialisations() in the same order, each with the "init:"
// prefix, since stepsRunInOrder splices it into the expected calls.
const QStringList kGroup
    = { "init:HeroIconHelper", "init:FacetIconHelper", "init:RoleIconHelper", "init:RankIconHelper",
          "init:KeyItemHelper", "init:CoachUpdaterService", "init:UpdateService", "init:BinaryUpdateService" };

} // namespace

class TestStartupSequence : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // QTest calls this once before the first test, so each Run adds its sink to logging that is
    // already installed.
    void initTestCase()
    {
        logging::install();
        logging::setStderrEnabled(false);
    }

    // No step hangs, so the outcome is there as soon as start() returns and the clock never moves.
    void stepsRunInOrder()
    {
        Run run;
        run.start();
        QVERIFY(run.outcome == StartupSequence::Outcome::AppRunning);
        const QStringList expected = QStringList { "mark:main_start", "initClientIdentity", "unregisterAllHotkeys",
            "installErrorHooks", "limitImageCache:52428800:100", "loadEnvironmentFile", "loadTourCopy",
            "applicationSupportFolder", "openStorage", "mark:storage_ready", "initTelemetry", "releaseName",
            "initErrorReporting:quorvalis@0.1.0", "mark:sentry_ready", "startCoachFailureRelay", "startBootForensics",
            "updateGuardBox", "wireCoachUpdaterHooks" }
            + kGroup
            + QStringList { "mark:services_ready", "afterServicesReady", "initAnalytics", "buildAuthProvider",
                  "restoreManualSession", "mark:auth_restored", "installDeepLinkHandler", "setUpUiScale", "setUpWindow",
                  "applyWindowBorder", "readPatchMetadata", "setErrorReportTags", "listenToUpdateStateReady",
                  "mark:run_app", "runRoot" };
        // The full lists are compared, so a step that is added, dropped or moved in the sequence
        // has to be changed here as well.
        QCOMPARE(run.steps.calls, expected);
        QVERIFY(run.steps.reports.isEmpty());
        // This launch was recorded and its restart-loop timers run.
        QCOMPARE(run.steps.guard.launchesInWindow(), 1);
        // patchMetadata was left empty, so these are the values used when the updater names no
        // patch and no track.
        QCOMPARE(run.steps.errorReportTags,
            (QVariantMap { { "codepush_patch_number", "baseline" }, { "codepush_track", "stable" } }));
        QVERIFY(run.logged("[Sentry] patch tags set — codepush_patch_number=baseline, codepush_track=stable"));
    }

    void groupedInitThatNeverCompletes()
    {
        Run run;
        run.steps.hanging << "init:KeyItemHelper";
        run.start();
        // The group is awaited as a whole: seven entries are done, and the eighth still holds back
        // the "services_ready" mark.
        QVERIFY(!run.outcome);
        QVERIFY(run.steps.calls.contains("init:BinaryUpdateService")); // all eight were started
        QVERIFY(!run.steps.calls.contains("mark:services_ready"));
        // Pins the limit to the millisecond: 29,999 ms must not end the wait, and one more makes
        // 30,000 ms, which does.
        run.clock.advance(29'999ms);
        QVERIFY(!run.outcome);
        run.clock.advance(1ms);
        QVERIFY(run.outcome == StartupSequence::Outcome::AppRunning);
        QVERIFY(run.logged("[main] KeyItemHelper init failed (degraded): timed out after 30s"));
        QCOMPARE(run.steps.reports.size(), 1);
        QCOMPARE(run.steps.reports[0].second, (QVariantMap { { "startup_init_failure", "KeyItemHelper" } }));
        // The manual clock begins at 12:00:00.000 and was moved 30 s. The entry has no stack, so
        // an empty stack line and the closing blank line leave three line breaks in a row.
        QCOMPARE(run.errorLogText(), QStringLiteral("[2026-01-15T12:00:30.000] ERROR: timed out after 30s\n\n\n"));
    }

    void failingGroupedInitIsReportedAndOthersRun()
    {
        Run run;
        run.steps.failing << "init:HeroIconHelper";
        run.start();
        QVERIFY(run.outcome == StartupSequence::Outcome::AppRunning);
        // The prefix carries the bare group name, while the error text after it comes from the
        // recorded name and so includes "init:".
        QVERIFY(run.logged("[main] HeroIconHelper init failed (degraded): init:HeroIconHelper broke"));
        for (const QString &name : kGroup)
            QVERIFY(run.steps.calls.contains(name));
    }

    void restoreThatHangsNamesItsStep()
    {
        Run run;
        run.steps.hanging << "restoreManualSession";
        run.start();
        // Set only after the restore has begun to hang. The log line and warning still name it, so
        // the step is read when the time runs out, not when the restore starts.
        run.steps.auth.setRestoreStep(QStringLiteral("signup_check"));
        run.clock.advance(44s);
        QVERIFY(!run.outcome);
        // 44 s + 1 s reaches the 45 s budget. The app then runs without the restore having
        // finished.
        run.clock.advance(1s);
        QVERIFY(run.outcome == StartupSequence::Outcome::AppRunning);
        QVERIFY(run.logged(
            "[main] restoreManualSession exceeded its 45s budget at step=signup_check: timed out after 45s"));
        QCOMPARE(run.steps.warnings.size(), 1);
        QCOMPARE(run.steps.warnings[0].first, QStringLiteral("restoreManualSession exceeded 45s (step: signup_check)"));
        QCOMPARE(run.steps.warnings[0].second,
            (QVariantMap { { "startup_init_failure", "restoreManualSession" }, { "restore_step", "signup_check" } }));

        // With no restore step ever set, the warning falls back to "unknown" instead of an empty
        // name.
        Run unknown;
        unknown.steps.hanging << "restoreManualSession";
        unknown.start();
        unknown.clock.advance(45s);
        QCOMPARE(unknown.steps.warnings[0].first, QStringLiteral("restoreManualSession exceeded 45s (step: unknown)"));
    }

    void analyticsAndTelemetryDegrade()
    {
        Run run;
        // The failing steps end at once, so this hanging one is the only wait and a single advance
        // of 30 s completes the start-up.
        run.steps.hanging << "initAnalytics";
        run.steps.failing << "initTelemetry"
                          << "loadEnvironmentFile"
                          << "startBootForensics";
        run.start();
        run.clock.advance(30s);
        QVERIFY(run.outcome == StartupSequence::Outcome::AppRunning);
        QVERIFY(run.logged("[main] AnalyticsService init failed (analytics off): timed out after 30s"));
        QVERIFY(run.logged("[main] TelemetryService init failed (consent defaults off): initTelemetry broke"));
        QVERIFY(run.logged("[main] .env not loaded (expected in shipped builds): loadEnvironmentFile broke"));
        QVERIFY(run.logged("[main] boot forensics skipped: startBootForensics broke"));
        QCOMPARE(run.steps.reports.size(), 1); // analytics only; the others are not reported
        // Four steps degraded and four lines were logged, but the error file has three entries, so
        // one of the four is logged without being written there.
        QCOMPARE(run.errorLogText().count("] ERROR: "), 3);
    }

    // The lock exception ends start-up through its own path: the outcome is StorageLocked, not
    // Failed, and the lock screen is the last call made.
    void storageLockEndsStartUp()
    {
        Run run;
        run.steps.storageLocked = true;
        run.start();
        QVERIFY(run.outcome == StartupSequence::Outcome::StorageLocked);
        QCOMPARE(run.steps.calls.last(), QStringLiteral("storageLocked:quorvalis.lock"));
        QVERIFY(!run.steps.calls.contains("initErrorReporting:quorvalis@0.1.0"));
        QVERIFY(!run.steps.calls.contains("updateGuardBox"));
        QVERIFY(!run.steps.calls.contains("setUpWindow"));
        QVERIFY(
            run.logged("[main] StorageLockException — StorageLockException(box=quorvalis.lock, attempts=1, errno=11)"));
    }

    // Error reporting is not among the steps that may degrade. Its exception ends the sequence,
    // which shows the error root in place of the app and still writes the error file.
    void unguardedFailureShowsTheErrorRoot()
    {
        Run run;
        run.steps.failing << "initErrorReporting:quorvalis@0.1.0";
        run.start();
        QVERIFY(run.outcome == StartupSequence::Outcome::Failed);
        QCOMPARE(run.steps.calls.last(), QStringLiteral("errorRoot"));
        QCOMPARE(run.steps.errorRootText, QStringLiteral("initErrorReporting:quorvalis@0.1.0 broke"));
        QVERIFY(!run.steps.calls.contains("runRoot"));
        QVERIFY(run.errorLogText().contains("] ERROR: initErrorReporting:quorvalis@0.1.0 broke\n\n\n"));
    }

    void patchTagsFromTheUpdater()
    {
        // The patch number arrives as an integer and must leave as text, 12 becoming "12", while
        // the track passes through unchanged.
        Run run;
        run.steps.patchMetadata = { { "patch_number", 12 }, { "track", "beta" } };
        run.start();
        QCOMPARE(run.steps.errorReportTags,
            (QVariantMap { { "codepush_patch_number", "12" }, { "codepush_track", "beta" } }));

        Run failing;
        // An exception while tagging costs only the tags; the app still starts.
        failing.steps.failing << "setErrorReportTags";
        failing.start();
        QVERIFY(failing.outcome == StartupSequence::Outcome::AppRunning);
        QVERIFY(failing.logged("[Sentry] patch tagging failed (non-fatal): setErrorReportTags broke"));

        // Without a running reporter nothing carries the tags, so no line
        // claims they were set.
        Run off;
        off.steps.reporting = false;
        off.start();
        QVERIFY(off.outcome == StartupSequence::Outcome::AppRunning);
        QVERIFY(std::none_of(off.lines.cbegin(), off.lines.cend(),
            [](const QString &line) { return line.startsWith(QStringLiteral("[Sentry] patch tags set")); }));
        QVERIFY(off.logged("[Sentry] patch tags not set: error reporting is off"));
    }

    void errorLogEntryForm()
    {
        // An entry is the stamp and message, a line break, the stack, and two line breaks.
        QCOMPARE(AppErrorLog::entryFor("2026-01-15T12:00:00.123", "boom", "#0 main\n#1 start"),
            QStringLiteral("[2026-01-15T12:00:00.123] ERROR: boom\n#0 main\n#1 start\n\n"));
        ManualClock clock;
        AppErrorLog nowhere([] { return std::optional<QString>(); }, clock);
        nowhere.write("lost"); // no folder: nothing, no error
        QVERIFY(!nowhere.path());
        test::TempDir dir;
        AppErrorLog log([&dir] { return std::optional<QString>(dir.path()); }, clock);
        log.write("first");
        log.write("second", "stack");
        // The second write appends to the first. Both stamps are equal because the clock was not
        // moved between them.
        QCOMPARE(dir.read("app_errors.log"),
            QByteArray("[2026-01-15T12:00:00.000] ERROR: first\n\n\n[2026-01-15T12:00:00.000] ERROR: second\n"
                       "stack\n\n"));
    }

    void deepLinkHandlerMasksAndUnwraps()
    {
        // Only the values of token and firebase_token are replaced. The parameter names, their
        // order and the other values stay readable in the log.
        QCOMPARE(DeepLinkHandler::maskSecrets("quorvalis://auth?steam_id=7&token=abc.def&firebase_token=xyz&state=n"),
            QStringLiteral("quorvalis://auth?steam_id=7&token=***&firebase_token=***&state=n"));
        QCOMPARE(DeepLinkHandler::unwrapQuoted("\"quorvalis://x\""), QStringLiteral("quorvalis://x"));
        QCOMPARE(DeepLinkHandler::unwrapQuoted("quorvalis://x"), QStringLiteral("quorvalis://x"));
        // A lone quote is both the first and the last character, so unwrapping needs two
        // characters before it may strip any.
        QCOMPARE(DeepLinkHandler::unwrapQuoted("\""), QStringLiteral("\""));

        QList<QUrl> seen;
        DeepLinkHandler handler([&seen](QUrl uri) {
            seen << uri;
            return ready();
        });
        QStringList lines;
        const auto sink = logging::addSink([&lines](QtMsgType, const QString &line) { lines << line; });
        bool refused = false;
        // The callback returns a finished task, so this coroutine has ended by the time the sink
        // is removed and the results are read.
        [](DeepLinkHandler &h, bool &refused) -> QCoro::Task<> {
            // The callback must get the link unwrapped and with its real token, while the logged
            // arguments keep the quotes and have the token masked.
            co_await h.handle("onDeepLink", QVariant("\"quorvalis://auth/callback?token=s3cret&state=n1\""));
            try {
                // An argument that is not text raises invalid_argument at the await. It never
                // reaches the callback, so seen holds one link at the end.
                co_await h.handle("onDeepLink", QVariant(42));
            } catch (const std::invalid_argument &) {
                refused = true;
            }
        }(handler, refused);
        logging::removeSink(sink);
        QCOMPARE(seen, QList<QUrl>({ QUrl("quorvalis://auth/callback?token=s3cret&state=n1") }));
        QVERIFY(refused);
        QVERIFY(lines.contains("METHOD CHANNEL FIRED"));
        QVERIFY(lines.contains("method = onDeepLink"));
        QVERIFY(lines.contains("args = \"quorvalis://auth/callback?token=***&state=n1\""));
        // Searches all lines joined together, so the token may not appear in any line, whatever
        // its form.
        QVERIFY(!lines.join('\n').contains("s3cret"));
    }

    void callbackLinksInTheArguments()
    {
        QCOMPARE(InstanceHandover::callbackLinkIn({ "quorvalis", "--verbose", "quorvalis://auth/callback?state=1" }),
            std::optional<QString>("quorvalis://auth/callback?state=1"));
        // The argument comes back with its quotes still on; DeepLinkHandler strips such a pair
        // when it handles the link.
        QCOMPARE(InstanceHandover::callbackLinkIn({ "quorvalis", "\"quorvalis://auth/callback?state=2\"" }),
            std::optional<QString>("\"quorvalis://auth/callback?state=2\""));
        QVERIFY(!InstanceHandover::callbackLinkIn({ "quorvalis://auth/callback" })); // the program itself
        QVERIFY(!InstanceHandover::callbackLinkIn({ "quorvalis", "https://example.invalid/?token=x" }));
        QVERIFY(!InstanceHandover::isCallbackLink("not a link"));
        // Different folders must give different names, and one folder the same name each time,
        // because a second instance finds the running one by computing the name again.
        QVERIFY(InstanceHandover::serverNameFor("/a") != InstanceHandover::serverNameFor("/b"));
        QCOMPARE(InstanceHandover::serverNameFor("/a"), InstanceHandover::serverNameFor("/a"));
    }

    void handoverSocketIsPrivateToTheUser()
    {
#ifdef Q_OS_UNIX
        // A bare name would resolve in the shared temporary folder, where
        // another account can take it first and be handed the sign-in link.
        test::TempDir dir;
        const QString name = InstanceHandover::serverNameFor(dir.path());
        // Resolves the name as Qt's local sockets do on Unix: an absolute path is used as it is, a
        // bare name lands in the temporary folder.
        const QString socketPath = QDir::isAbsolutePath(name) ? name : QDir::temp().filePath(name);
        const QFileInfo folder(QFileInfo(socketPath).absolutePath());
        QCOMPARE(folder.ownerId(), uint(::getuid()));
        // Nobody but the owner may create or replace entries in the folder, and users outside its
        // group may not even pass through it.
        QCOMPARE(
            folder.permissions() & (QFile::WriteGroup | QFile::WriteOther | QFile::ExeOther), QFile::Permissions());

        InstanceHandover running(name);
        QVERIFY(running.listen());
        QSignalSpy received(&running, &InstanceHandover::linkReceived);
        const QString link = QStringLiteral("quorvalis://auth/callback?state=h1");
        // handOver returns a plain bool and so blocks its caller. It runs on a pool thread while
        // QTRY_VERIFY keeps processing events here, which the receiving instance needs to take the
        // link.
        QFuture<bool> second = QtConcurrent::run([name, link] { return InstanceHandover::handOver(name, link); });
        QTRY_VERIFY(second.isFinished());
        QVERIFY(second.result());
        QCOMPARE(received.size(), 1);
        QCOMPARE(received.at(0).at(0).toString(), link);
#else
        QSKIP("named pipes are scoped by the system");
#endif
    }

    void linksWaitForTheHandler()
    {
        // A link delivered before start() finds no handler and is queued. Installing the handler
        // during start-up empties the queue, and the logged arguments show that the link got
        // there.
        Run run;
        run.steps.channel.deliverLink("quorvalis://auth/callback?state=early");
        QCOMPARE(run.steps.channel.pendingCount(), 1);
        run.start();
        QCOMPARE(run.steps.channel.pendingCount(), 0);
        QVERIFY(run.logged("args = quorvalis://auth/callback?state=early"));
    }
};

QTEST_GUILESS_MAIN(TestStartupSequence)
#include "tst_startup_sequence.moc"
