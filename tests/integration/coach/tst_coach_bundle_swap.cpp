/*
 * Tests the coach's folder swap on real temporary folders: the swap itself, its rollback and the
 * recovery at the next start, then the helpers for versions, config, error texts, ports and health
 * probes. Bundles lays out folders whose VERSION text says which bundle ended up where.
 * FaultyFileOps performs the real operations but fails or crashes at chosen ones, and
 * ThreadNotingFileOps records the thread of each. Swaps run through drive(), which moves a manual
 * clock so that retry waits cost no real time; rollback and recovery go through waitFor() instead.
 */
#include "core/services/coach/delivery/coach_bundle_swap.h"
#include "support/loopback_http_server.h"
#include "support/manual_clock.h"
#include "support/temp_dir.h"
#include "support/wait_for.h"

#include <QCoreApplication>
#include <QDir>
#include <QNetworkAccessManager>
#include <QTest>
#include <QThread>

using namespace quorvalis;
using namespace std::chrono_literals;

namespace {

// The system's operations, with chosen calls failing. A fault matches an
// operation ("rename" or "remove") on a source path ending in `suffix`.
class FaultyFileOps final : public SystemFileOps
{
public:
    // Faults are tried in list order and the first that fits is used. crashAfter has a default, so
    // the tables can leave it out, and it is honoured by rename() alone.
    struct Fault
    {
        QString op;
        QString suffix;
        int times; // -1: always
        int code;
        bool transient;
        // Stop the whole process right after the operation instead (a crash).
        bool crashAfter = false;
    };
    // Thrown in place of a real crash. It has no base class, so a handler for std::exception or
    // FileSystemError does not take it, and it can get through to the test.
    struct Crash
    {
    };

    void rename(const QString &from, const QString &to) override
    {
        // Noted before a fault can throw, so failed attempts are counted too; retrySchedule()
        // relies on that.
        calls << QStringLiteral("rename ") + QFileInfo(from).fileName();
        const Fault *fault = match("rename", from);
        if (fault && fault->crashAfter) {
            // The rename is really done before the throw, which leaves the disk as a crash between
            // two steps would.
            SystemFileOps::rename(from, to);
            throw Crash {};
        }
        if (fault)
            fail(from);
        SystemFileOps::rename(from, to);
    }
    void removeRecursively(const QString &path) override
    {
        calls << QStringLiteral("remove ") + QFileInfo(path).fileName();
        if (match("remove", path))
            fail(path);
        SystemFileOps::removeRecursively(path);
    }

    QList<Fault> faults;
    QStringList calls;

private:
    // Looks for a fault by the end of the source path, so "windows" fits the current folder but
    // not the ones ending in .staging or .previous. It returns a copy kept in m_last, taken after
    // the countdown, and fail() builds its error from it.
    const Fault *match(const char *op, const QString &path)
    {
        for (Fault &fault : faults) {
            if (fault.op == QLatin1String(op) && path.endsWith(fault.suffix) && fault.times != 0) {
                if (fault.times > 0)
                    --fault.times;
                m_last = fault;
                return &m_last;
            }
        }
        return nullptr;
    }
    [[noreturn]] void fail(const QString &path)
    {
        // The kind is access denied whatever the code, so the expected texts read "access denied
        // (errno 32)" as well as 13.
        throw FileSystemError(FileSystemError::Kind::accessDenied, m_last.code, "injected", path, m_last.transient);
    }
    Fault m_last;
};

// The system's operations, noting the thread each runs on.
class ThreadNotingFileOps final : public SystemFileOps
{
public:
    void rename(const QString &from, const QString &to) override
    {
        threads << QThread::currentThread();
        SystemFileOps::rename(from, to);
    }
    void removeRecursively(const QString &path) override
    {
        threads << QThread::currentThread();
        SystemFileOps::removeRecursively(path);
    }
    // Filled from whichever thread runs the operation and without a lock; this relies on the
    // operations following one another and on the test reading the list after the task has ended.
    QList<QThread *> threads;
};

// Runs a task on virtual time: whenever it waits, the clock jumps to the next timer.
template<typename T>
T drive(QCoro::Task<T> task, test::ManualClock &clock)
{
    // These locals are captured by reference by the coroutine below, so drive() must not return
    // before it is done; the loop sees to that.
    bool done = false;
    std::optional<T> value;
    std::exception_ptr error;
    auto runner = [&](QCoro::Task<T> inner) -> QCoro::Task<> {
        try {
            value.emplace(co_await inner);
        } catch (...) {
            // Kept here and thrown again after the loop, so a FaultyFileOps::Crash leaves drive()
            // on the caller's stack, where the test can catch it.
            error = std::current_exception();
        }
        done = true;
    };
    auto running = runner(std::move(task));
    // Pending events go first, so results from worker threads can arrive. Then the clock jumps by
    // the time to the next timer; with no timer due the loop just turns until the work is
    // finished.
    while (!done) {
        QCoreApplication::processEvents();
        if (const auto due = clock.nextDueIn())
            clock.advance(*due);
    }
    if (error)
        std::rethrow_exception(error);
    return std::move(*value);
}

struct Bundles
{
    // Has to stand before paths, whose initialiser calls temp.path(): members are initialised in
    // this order.
    test::TempDir temp;
    CoachSwapPaths paths = CoachSwapPaths::forPlatform(temp.path());

    void make(const QString &dir, const QByteArray &marker) const
    {
        temp.write(QDir(temp.path()).relativeFilePath(dir) + "/Quorvalis Coach/_internal/VERSION", marker);
    }
    QString versionIn(const QString &dir) const { return readBundledCoachVersion(dir).value_or(QString()); }
};

} // namespace

class TestCoachBundleSwap : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void paths()
    {
        // Staging and previous lie beside current, so each move of the swap can be a rename within
        // one folder.
        const auto paths = CoachSwapPaths::forPlatform("/r");
        QCOMPARE(paths.current, QStringLiteral("/r/quorvalis-coach-windows"));
        QCOMPARE(paths.staging, QStringLiteral("/r/quorvalis-coach-windows.staging"));
        QCOMPARE(paths.previous, QStringLiteral("/r/quorvalis-coach-windows.previous"));
    }

    void swapOutcomes_data()
    {
        QTest::addColumn<bool>("withCurrent");
        QTest::addColumn<bool>("withPrevious");
        QTest::addColumn<bool>("canRollback");
        QTest::addRow("update") << true << false << true;
        QTest::addRow("update over an old previous") << true << true << true;
        QTest::addRow("first install") << false << false << false;
    }
    void swapOutcomes()
    {
        QFETCH(bool, withCurrent);
        QFETCH(bool, withPrevious);
        QFETCH(bool, canRollback);
        Bundles b;
        b.make(b.paths.staging, "new");
        if (withCurrent)
            b.make(b.paths.current, "old");
        if (withPrevious)
            b.make(b.paths.previous, "older");
        test::ManualClock clock;
        const SwapResult result = drive(swapStagingIntoCurrent(b.paths, CoachFileOps::system(), clock), clock);
        QVERIFY(result.ok);
        QVERIFY(!result.error);
        QCOMPARE(result.canRollback, canRollback);
        QCOMPARE(b.versionIn(b.paths.current), QStringLiteral("new"));
        // Previous holds the bundle just replaced: "old" pushes "older" out in the second row.
        QCOMPARE(b.versionIn(b.paths.previous), withCurrent ? QStringLiteral("old") : QString());
        QVERIFY(!QFileInfo::exists(b.paths.staging));
    }

    // The folder operations take the paths' letters as they are, also outside
    // any one code page; rollback and the next start's recovery too.
    void nonAsciiRoot()
    {
        test::TempDir temp;
        const QString root
            = temp.filePath(QStringLiteral("Zo\u00eb \u03a9\u03bc\u03ad\u03b3\u03b1 \u0416\u0443\u043a"));
        const CoachSwapPaths paths = CoachSwapPaths::forPlatform(root);
        const auto make = [&](const QString &dir, const QByteArray &marker) {
            temp.write(QDir(temp.path()).relativeFilePath(dir) + "/Quorvalis Coach/_internal/VERSION", marker);
        };
        make(paths.staging, "new");
        make(paths.current, "old");
        make(paths.previous, "older");
        test::ManualClock clock;
        const SwapResult result = drive(swapStagingIntoCurrent(paths, CoachFileOps::system(), clock), clock);
        QVERIFY2(result.ok, qPrintable(result.error.value_or(QString())));
        QCOMPARE(readBundledCoachVersion(paths.current), std::optional<QString>("new"));
        QCOMPARE(readBundledCoachVersion(paths.previous), std::optional<QString>("old"));
        QVERIFY(test::waitFor(rollbackSwap(paths)));
        QCOMPARE(readBundledCoachVersion(paths.current), std::optional<QString>("old"));
        // Moves the current bundle back to staging, as if a swap had stopped before its last
        // rename; the recovery then has to move it to current.
        QVERIFY(QDir().rename(paths.current, paths.staging));
        QVERIFY(test::waitFor(finishInterruptedSwap(paths)));
        QCOMPARE(readBundledCoachVersion(paths.current), std::optional<QString>("old"));
    }

    // Deleting an old bundle of 20,000 files takes half a second: no delete
    // or rename of the swap, the rollback or the recovery may hold the event
    // loop's thread.
    void folderOperationsRunOffTheEventLoop()
    {
        Bundles b;
        b.make(b.paths.staging, "new");
        b.make(b.paths.current, "old");
        b.make(b.paths.previous, "older");
        // Gives the rollback a leftover to delete, so that its delete is watched too.
        b.make(b.paths.current + ".failed", "failed");
        ThreadNotingFileOps ops;
        test::ManualClock clock;
        QVERIFY(drive(swapStagingIntoCurrent(b.paths, ops, clock), clock).ok);
        // Delete the older previous, rename current to previous, rename staging to current.
        QCOMPARE(ops.threads.size(), 3);
        QVERIFY(test::waitFor(rollbackSwap(b.paths, ops)));
        QVERIFY(QDir().rename(b.paths.current, b.paths.staging));
        QVERIFY(test::waitFor(finishInterruptedSwap(b.paths, ops)));
        // The swap's three, then three for the rollback (delete .failed, current to .failed,
        // previous to current) and one for the recovery (staging to current).
        QCOMPARE(ops.threads.size(), 7);
        for (QThread *thread : std::as_const(ops.threads))
            QVERIFY(thread != QThread::currentThread());
    }

    void refusedStaging_data()
    {
        QTest::addColumn<bool>("stagingExists");
        QTest::addColumn<QString>("error");
        QTest::addRow("missing") << false << "staging directory missing — Phase 2 must run first";
        QTest::addRow("empty") << true << "staging directory is empty — extraction must have failed";
    }
    void refusedStaging()
    {
        QFETCH(bool, stagingExists);
        QFETCH(QString, error);
        Bundles b;
        b.make(b.paths.current, "old");
        b.make(b.paths.previous, "older");
        if (stagingExists)
            QDir().mkpath(b.paths.staging);
        test::ManualClock clock;
        const SwapResult result = drive(swapStagingIntoCurrent(b.paths, CoachFileOps::system(), clock), clock);
        QVERIFY(!result.ok);
        QCOMPARE(result.error.value_or(QString()), error);
        QVERIFY(!result.canRollback && !result.autoRecovered);
        QCOMPARE(b.versionIn(b.paths.current), QStringLiteral("old"));
        // The refusal comes before the old previous is deleted, so a failed extraction does not
        // cost the way back.
        QCOMPARE(b.versionIn(b.paths.previous), QStringLiteral("older"));
    }

    // A failure at each step leaves the new or the old bundle in current, never neither.
    void failureAtEachStep_data()
    {
        QTest::addColumn<QList<FaultyFileOps::Fault>>("faults");
        QTest::addColumn<QString>("inCurrent");
        QTest::addColumn<QString>("errorStart");
        QTest::addColumn<bool>("autoRecovered");
        QTest::addColumn<bool>("canRollback");
        using F = FaultyFileOps::Fault;
        // The old previous can't be deleted but can be renamed, which frees the name and lets the
        // swap go on.
        QTest::addRow("delete previous fails, moved aside")
            << QList<F> { { "remove", ".previous", -1, 13, false } } << "new"
            << "" << false << true;
        // Here the swap stops before it touches current. It still counts as recovered, since the
        // old bundle is in place.
        QTest::addRow("delete and move-aside fail")
            << QList<F> { { "remove", ".previous", -1, 13, false }, { "rename", ".previous", -1, 13, false } } << "old"
            << "swap failed mid-way but auto-recovered to previous version: move_aside_previous: access denied (errno "
               "13)"
            << true << false;
        QTest::addRow("current to previous fails") << QList<F> { { "rename", "windows", -1, 13, false } } << "old"
                                                   << "swap failed mid-way but auto-recovered to previous version: "
                                                      "rename_current_to_previous: access denied (errno 13)"
                                                   << true << false;
        // Current has already become previous at this point, so "old" is there only because it was
        // renamed back.
        QTest::addRow("staging to current fails") << QList<F> { { "rename", ".staging", -1, 13, false } } << "old"
                                                  << "swap failed mid-way but auto-recovered to previous version: "
                                                     "rename_staging_to_current: access denied (errno 13)"
                                                  << true << false;
        // Four failures, then the fifth attempt, the fourth retry, goes through.
        QTest::addRow("transient lock clears on the fourth retry")
            << QList<F> { { "rename", ".staging", 4, 32, true } } << "new"
            << "" << false << true;
    }
    void failureAtEachStep()
    {
        QFETCH(QList<FaultyFileOps::Fault>, faults);
        QFETCH(QString, inCurrent);
        QFETCH(QString, errorStart);
        QFETCH(bool, autoRecovered);
        QFETCH(bool, canRollback);
        Bundles b;
        b.make(b.paths.staging, "new");
        b.make(b.paths.current, "old");
        b.make(b.paths.previous, "older");
        FaultyFileOps ops;
        ops.faults = faults;
        test::ManualClock clock;
        const SwapResult result = drive(swapStagingIntoCurrent(b.paths, ops, clock), clock);
        QCOMPARE(result.ok, errorStart.isEmpty());
        QCOMPARE(result.error.value_or(QString()), errorStart);
        QCOMPARE(result.autoRecovered, autoRecovered);
        QCOMPARE(result.canRollback, canRollback);
        QCOMPARE(b.versionIn(b.paths.current), inCurrent);
    }

    // A disk that refuses every rename back: the swap says so, keeps the
    // bundles in staging and previous, and the next start rebuilds current.
    void unrecoverableFailureIsFinishedNextRun()
    {
        Bundles b;
        b.make(b.paths.staging, "new");
        b.make(b.paths.current, "old");
        FaultyFileOps ops;
        // The first fault stops the last step, the second also stops the way back from previous to
        // current. No bundle is in previous at the start, so neither gets in the way earlier.
        ops.faults = { { "rename", ".staging", -1, 13, false }, { "rename", ".previous", -1, 13, false } };
        test::ManualClock clock;
        const SwapResult result = drive(swapStagingIntoCurrent(b.paths, ops, clock), clock);
        QVERIFY(!result.ok);
        QVERIFY(!result.autoRecovered);
        // True although the swap failed: the old bundle is still in previous.
        QVERIFY(result.canRollback);
        QCOMPARE(result.error.value_or(QString()),
            QStringLiteral("swap failed: rename_staging_to_current: access denied (errno 13)"));
        QVERIFY(!QFileInfo::exists(b.paths.current));
        // Runs with the system's operations, so the renames work again. With both folders there it
        // takes staging, which gives the new version.
        QVERIFY(test::waitFor(finishInterruptedSwap(b.paths)));
        QCOMPARE(b.versionIn(b.paths.current), QStringLiteral("new"));
        QCOMPARE(b.versionIn(b.paths.previous), QStringLiteral("old"));
    }

    void retrySchedule()
    {
        Bundles b;
        b.make(b.paths.staging, "new");
        FaultyFileOps ops;
        ops.faults = { { "rename", ".staging", -1, 32, true } };
        test::ManualClock clock;
        const auto start = clock.monotonic();
        const SwapResult result = drive(swapStagingIntoCurrent(b.paths, ops, clock), clock);
        // One attempt and four retries, whose waits add up to 3 s of virtual time.
        QCOMPARE(ops.calls.count("rename quorvalis-coach-windows.staging"), 5);
        QCOMPARE(clock.monotonic() - start, 3000ms);
        QVERIFY(!result.ok);
        QVERIFY(!result.autoRecovered);
        QCOMPARE(result.error.value_or(QString()),
            QStringLiteral("swap failed: rename_staging_to_current: access denied (errno 32)"));

        // A code that is not transient fails at once.
        FaultyFileOps hard;
        hard.faults = { { "rename", ".staging", -1, 2, false } };
        const auto again = clock.monotonic();
        // The failed renames left staging in place, so the same folders serve again. The clock
        // standing still shows that no retry was waited for.
        drive(swapStagingIntoCurrent(b.paths, hard, clock), clock);
        QCOMPARE(hard.calls.count("rename quorvalis-coach-windows.staging"), 1);
        QCOMPARE(clock.monotonic(), again);
    }

    // A crash after each rename of the protocol, then the next run's recovery.
    void interruptedSwapIsRecovered_data()
    {
        QTest::addColumn<QString>("crashAfter");
        QTest::addColumn<QString>("inCurrent");
        QTest::addRow("after current moved to previous") << "windows"
                                                         << "new";
        QTest::addRow("after staging became current") << ".staging"
                                                      << "new";
    }
    void interruptedSwapIsRecovered()
    {
        QFETCH(QString, crashAfter);
        QFETCH(QString, inCurrent);
        Bundles b;
        b.make(b.paths.staging, "new");
        b.make(b.paths.current, "old");
        FaultyFileOps ops;
        // Fires once, on the rename whose source ends in crashAfter; the code and the transient
        // flag are not used for a crash.
        ops.faults = { { "rename", crashAfter, 1, 0, false, true } };
        test::ManualClock clock;
        bool crashed = false;
        try {
            drive(swapStagingIntoCurrent(b.paths, ops, clock), clock);
        } catch (const FaultyFileOps::Crash &) {
            crashed = true;
        }
        QVERIFY(crashed);
        const bool rebuilt = test::waitFor(finishInterruptedSwap(b.paths));
        // After the first rename current is missing and has to be rebuilt. After the second the
        // swap is complete, so there is nothing to do and the answer is false.
        QCOMPARE(rebuilt, crashAfter == u"windows");
        QCOMPARE(b.versionIn(b.paths.current), inCurrent);
        QCOMPARE(b.versionIn(b.paths.previous), QStringLiteral("old"));
    }

    void finishInterruptedSwapStates_data()
    {
        QTest::addColumn<QString>("present"); // c, s, p
        QTest::addColumn<bool>("rebuilt");
        QTest::addColumn<QString>("inCurrent");
        QTest::addRow("all three") << "csp" << false << "c";
        QTest::addRow("staged, waiting") << "cs" << false << "c";
        QTest::addRow("staging only") << "s" << true << "s";
        // Staging wins over previous: an interrupted update is completed rather than undone.
        QTest::addRow("staging and previous") << "sp" << true << "s";
        QTest::addRow("previous only") << "p" << true << "p";
        QTest::addRow("nothing") << "" << false << "";
    }
    void finishInterruptedSwapStates()
    {
        QFETCH(QString, present);
        QFETCH(bool, rebuilt);
        QFETCH(QString, inCurrent);
        Bundles b;
        // Each bundle's version is its own letter, so the version in current names the folder it
        // came from.
        if (present.contains(u'c'))
            b.make(b.paths.current, "c");
        if (present.contains(u's'))
            b.make(b.paths.staging, "s");
        if (present.contains(u'p'))
            b.make(b.paths.previous, "p");
        QCOMPARE(test::waitFor(finishInterruptedSwap(b.paths)), rebuilt);
        QCOMPARE(b.versionIn(b.paths.current), inCurrent);
    }

    void rollbackTwice()
    {
        Bundles b;
        b.make(b.paths.current, "bad");
        b.make(b.paths.previous, "good");
        b.make(b.paths.current + ".failed", "older failure");
        QVERIFY(test::waitFor(rollbackSwap(b.paths)));
        QCOMPARE(b.versionIn(b.paths.current), QStringLiteral("good"));
        QCOMPARE(b.versionIn(b.paths.current + ".failed"), QStringLiteral("bad"));
        // The first rollback used up previous, so the second has nothing to restore; it returns
        // false and must not move current away.
        QVERIFY(!test::waitFor(rollbackSwap(b.paths)));
        QCOMPARE(b.versionIn(b.paths.current), QStringLiteral("good"));
    }

    void redaction_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("redacted");
        QTest::addRow("windows profile") << "open C:\\Users\\name\\AppData\\x failed"
                                         << "open %USERPROFILE%\\AppData\\x failed";
        // The drive letter's case, doubled slashes and the case of "users" don't matter, and the
        // name runs to the next separator, so a space in it is covered.
        QTest::addRow("lower drive, slashes") << "c://users/Ann Lee/x"
                                              << "%USERPROFILE%/x";
        QTest::addRow("home") << "rename /home/name/x"
                              << "rename ~/x";
        QTest::addRow("mac users") << "'/Users/bo/y'"
                                   << "'~/y'";
        QTest::addRow("Home capitalised kept") << "/Home/name/x"
                                               << "/Home/name/x";
    }
    void redaction()
    {
        QFETCH(QString, text);
        QFETCH(QString, redacted);
        QCOMPARE(redactUserPaths(text), redacted);
    }

    void describeOtherErrors()
    {
        const std::runtime_error plain("cannot open /home/ann/bundle");
        QCOMPARE(describeSwapError(plain, "swap"), QStringLiteral("swap: cannot open ~/bundle"));
        // With no code the "(errno ...)" part is left out, and neither the message "gone" nor the
        // path shows up.
        const FileSystemError noCode(FileSystemError::Kind::notFound, std::nullopt, "gone", "/x", false);
        QCOMPARE(describeSwapError(noCode, "delete_previous"), QStringLiteral("delete_previous: not found"));
    }

    void bundleFiles()
    {
        Bundles b;
        QVERIFY(!snapshotConfigJson(b.paths.current));
        restoreConfigJson(b.paths.current, std::nullopt);
        QVERIFY(!QFileInfo::exists(configJsonPathFor(b.paths.current)));
        // The bundle folder does not exist yet, so restoring has to create it. The length is given
        // because the 16 bytes contain a zero byte, at which a plain C string would end; the file
        // must come back byte for byte.
        restoreConfigJson(b.paths.current, QByteArray("{\"voice\":\"af\"}\0x", 16));
        QCOMPARE(snapshotConfigJson(b.paths.current), std::optional(QByteArray("{\"voice\":\"af\"}\0x", 16)));
        // Blank text counts as no version; below, surrounding whitespace is cut but the "+3" at
        // the end stays.
        b.make(b.paths.current, "  \n ");
        QVERIFY(!readBundledCoachVersion(b.paths.current));
        b.make(b.paths.current, " 1.9.0+3\n");
        QCOMPARE(readBundledCoachVersion(b.paths.current), std::optional<QString>("1.9.0+3"));
    }

    void portInUse()
    {
        test::LoopbackHttpServer holder;
        QVERIFY(holder.listen());
        QVERIFY(isCoachPortInUse(holder.port()));
        const quint16 port = holder.port();
        holder.close();
        QVERIFY(!isCoachPortInUse(port));
    }

    // A starting coach answers 200 before it is ready: only "ready": true
    // counts, whatever else a 200 carries.
    void healthProbe()
    {
        test::LoopbackHttpServer server;
        QVERIFY(server.listen());
        // Five answers that must not count: a wrong status, false, an array, the string "true" and
        // an empty object. The sixth is the real one.
        const QList<QPair<int, QByteArray>> replies = { { 503, "{}" }, { 200, "{\"ready\": false}" }, { 200, "[true]" },
            { 200, "{\"ready\": \"true\"}" }, { 200, "{}" }, { 200, "{\"ready\": true}" } };
        int calls = 0;
        server.setRoute("GET", "/ready", [&calls, replies](const test::RecordedRequest &) {
            const auto &[status, body] = replies.at(std::min<qsizetype>(calls++, replies.size() - 1));
            return test::ScriptedResponse::json(status, body);
        });
        QNetworkAccessManager network;
        QElapsedTimer elapsed;
        elapsed.start();
        QVERIFY(test::waitFor(probeHealth(server.url("/ready"), network, Clock::system(), { { "X-Token", "t" } })));
        // Equal to the list's length: the probe went on through each refusal and stopped at the
        // first real yes.
        QCOMPARE(calls, int(replies.size()));
        // Six requests have five pauses between them, about a second each on the system clock,
        // with 100 ms of slack.
        QVERIFY(elapsed.elapsed() >= 4900);
        QCOMPARE(server.requests().last().header("X-Token"), QByteArray("t"));
    }

    void healthProbeGivesUpAtItsLimit()
    {
        test::LoopbackHttpServer server;
        QVERIFY(server.listen());
        // Larger than any ready answer: never read as one.
        const QByteArray huge = "{\"ready\": true, \"pad\": \"" + QByteArray(200 * 1024, 'x') + "\"}";
        server.setRoute(
            "GET", "/ready", [huge](const test::RecordedRequest &) { return test::ScriptedResponse::json(200, huge); });
        QNetworkAccessManager network;
        QVERIFY(!test::waitFor(
            probeHealth(server.url("/ready"), network, Clock::system(), {}, std::chrono::milliseconds(2500))));
        // An oversized answer is treated as not ready yet and asked for again, until the 2.5 s are
        // over.
        QVERIFY(server.requests().size() >= 2);
    }
};

QTEST_GUILESS_MAIN(TestCoachBundleSwap)
#include "tst_coach_bundle_swap.moc"
