/*
 * Drives BinaryUpdateService from the timed check through download and install to the report at
 * the next start, against scripted fakes. Rig holds the clock, the store, the applier and the
 * answers that the collaborators give; make() wires them into a service, and started() also runs
 * the first check. A test then changes the rig's fields, asks again, and looks at the service's
 * state and at what the rig recorded. Virtual time moves only when a test advances the clock,
 * while settle() lets real time pass for work on other threads. The production download folder,
 * game check and analytics have tests of their own.
 */
#include "core/config/app_config.h"
#include "core/services/app_update/binary_update_service.h"
#include "core/services/game/game_monitor.h"
#include "core/services/telemetry/analytics_service.h"
#include "core/services/telemetry/telemetry_service.h"
#include "core/utils/json.h"
#include "core/utils/sha256.h"
#include "support/fixed_analytics_machine.h"
#include "support/ingest_stubs.h"
#include "support/log_capture.h"
#include "support/manual_clock.h"
#include "support/memory_key_value_cache.h"
#include "support/parking_lot.h"
#include "support/task_probe.h"
#include "support/temp_dir.h"
#include "support/wait_for.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QNetworkAccessManager>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <deque>
#include <filesystem>
#include <map>

using namespace quorvalis;
using namespace std::chrono_literals;

namespace {

// Tests fill and read `values` directly, around the coroutine interface. The rig shares one store
// with each service it makes, so records outlive a service the way a file on disk would.
class MemoryStore final : public BinaryUpdateStore
{
public:
    std::map<QString, QString> values;
    bool failWrites = false;

    std::optional<QString> read(const QString &key) override
    {
        const auto it = values.find(key);
        return it == values.end() ? std::nullopt : std::optional<QString>(it->second);
    }
    QCoro::Task<> write(QString key, QString text) override
    {
        // Thrown inside a coroutine, so the error is kept in the task and reaches the caller when
        // it awaits, not at the call itself. Nothing has been stored by then.
        if (failWrites)
            throw std::runtime_error("disk full");
        values[key] = text;
        co_return;
    }
    QCoro::Task<> remove(QString key) override
    {
        values.erase(key);
        co_return;
    }
};

// FakeApplier refers to the rig and the rig holds the applier, so the applier's members that look
// into the rig are defined after both types.
struct Rig;

class FakeApplier final : public BinaryUpdateApplier
{
public:
    explicit FakeApplier(Rig &rig) : m_rig(rig) { }
    QString downloadDirectory() const override;
    QCoro::Task<ApplyOutcome> prepare() override { co_return prepared; }
    QCoro::Task<ApplyOutcome> launch(QString installer) override;

    // In order: whether the step worked, whether the user declined it, and the text to show or
    // log. Tests overwrite these two fields to script the next prepare or launch.
    ApplyOutcome prepared { true, false, std::nullopt };
    ApplyOutcome launched { true, false, QStringLiteral("launched pid=42") };
    // Runs past its limit, tells it, and ends only when the rig's `installing`
    // lot lets it go.
    bool pastTheLimit = false;
    // The installer paths handed to launch(), in order. An empty list shows that the service never
    // got as far as starting one.
    QStringList launches;

private:
    Rig &m_rig;
};

// What a manifest fetch answers. It stays in force for further checks until the test changes it.
enum class Fetched { manifest, network, http, signature, parse };
// How one download attempt ends. Unlike Fetched these queue up in Rig::downloads, and each attempt
// takes one.
enum class Downloaded { file, network, io, sizeMismatch, shaMismatch };

// Events and hooks are kept in two lists, so their order against each other would be lost. The
// copy of the hooks keeps it: a hook missing from hooksBefore had not run when the event was
// recorded.
struct Event
{
    QString name;
    QVariantMap properties;
    // The hooks run before it was recorded.
    QStringList hooksBefore;
};

// The service over fakes on a manual clock. Every outside answer is scripted.
struct Rig
{
    // Members are destroyed in reverse order, so the clock, being first, outlives the service that
    // was built on it.
    test::ManualClock clock;
    test::TempDir dir;
    QByteArray installer = QByteArrayLiteral("installer bytes v1");
    std::shared_ptr<MemoryStore> store = std::make_shared<MemoryStore>();
    std::shared_ptr<FakeApplier> applier;
    std::unique_ptr<BinaryUpdateService> service;

    // The suffix after the plus sign is cut for comparison and reports, so events and the pending
    // record say 1.0.0.
    QString installedText = QStringLiteral("1.0.0+17");
    QString track = QStringLiteral("stable");
    AppReleaseManifest manifest;
    Fetched fetched = Fetched::manifest;
    std::chrono::milliseconds fetchDelay { 0 };
    int fetches = 0;
    QList<QUrl> fetchedUrls;

    // With a single network entry the first attempt fails and the following ones deliver the file.
    std::deque<Downloaded> downloads; // then files
    std::vector<qint64> progressSteps; // before the delay; half the size when empty
    std::chrono::milliseconds downloadDelay { 0 };
    int downloadCalls = 0;

    // Empty means that the install may go ahead; a text is the reason to wait.
    std::optional<QString> blocked;
    bool blockedHangs = false;
    int blockedQueries = 0;

    // FakeApplier adds "launch" to this list as well, so one comparison shows where the launch
    // falls among the coach and hotkey hooks.
    QStringList hooks;
    // Filled in place of ending the process. Tests also wait on it as the sign that an install
    // went through to the end.
    std::optional<int> exitCode;
    std::vector<Event> events;

    // A fresh rig offers 1.1.0 to an installed 1.0.0 with a matching file, so without further
    // changes a check ends in a finished download.
    Rig()
    {
        applier = std::make_shared<FakeApplier>(*this);
        manifest.version = AppVersion(1, 1, 0);
        setArtifact(installer);
    }

    // Hash and size are worked out from the very bytes that download() writes, so the service's
    // own check of the file passes. Other bytes under the same version play a republished
    // installer.
    void setArtifact(const QByteArray &bytes)
    {
        installer = bytes;
        AppPlatformArtifact artifact;
        artifact.url = QUrl(QStringLiteral("https://dl.example.test/quorvalis.deb"));
        artifact.sha256 = QString::fromLatin1(Sha256::hash(bytes).toHex());
        artifact.size = bytes.size();
        manifest.platforms.clear();
        manifest.platforms.insert(currentReleasePlatform(), artifact);
    }

    QCoro::Task<AppManifestFetchResult> fetch(QUrl uri)
    {
        ++fetches;
        fetchedUrls.append(uri);
        if (fetchDelay > 0ms) {
            QCoro::Task<> waiting = clock.sleep(fetchDelay);
            co_await waiting;
        }
        // The script is read after the delay, so a test can still change `fetched` or the manifest
        // while the fetch is under way.
        AppManifestFetchResult result;
        switch (fetched) {
        case Fetched::manifest:
            result.manifest = manifest;
            break;
        case Fetched::network:
            result.error = AppManifestFetchError::network;
            result.detail = QStringLiteral("connection refused");
            break;
        case Fetched::http:
            result.error = AppManifestFetchError::http;
            result.detail = QStringLiteral("HTTP 503");
            break;
        case Fetched::signature:
            result.error = AppManifestFetchError::signature;
            result.detail = QStringLiteral("mismatch");
            break;
        case Fetched::parse:
            result.error = AppManifestFetchError::parse;
            result.detail = QStringLiteral("version is missing or not a string");
            break;
        }
        co_return result;
    }

    QCoro::Task<DownloadResult> download(AppPlatformArtifact artifact, QString folder,
        BinaryDownloader::Progress onProgress, std::function<void()> onVerifying, AppVersion version)
    {
        ++downloadCalls;
        // Copied before the wait, so a setArtifact() during the delay does not change what this
        // attempt delivers.
        const QByteArray bytes = installer;
        // Without scripted steps there is still one report before the end, at half the bytes.
        if (progressSteps.empty())
            onProgress(bytes.size() / 2, artifact.size);
        for (qint64 step : progressSteps)
            onProgress(step, artifact.size);
        if (downloadDelay > 0ms) {
            QCoro::Task<> waiting = clock.sleep(downloadDelay);
            co_await waiting;
        }
        // The full count and the verifying call come even when the attempt is scripted to fail. A
        // scripted mismatch therefore appears after a complete transfer.
        onProgress(bytes.size(), artifact.size);
        onVerifying();
        // Taken after the delay, and an empty queue means success.
        const Downloaded next = downloads.empty() ? Downloaded::file : downloads.front();
        if (!downloads.empty())
            downloads.pop_front();
        DownloadResult result;
        switch (next) {
        case Downloaded::file: {
            // Named by the product's own function, so the path differs between artifacts as it
            // would in use. `file` goes out of scope at the end of this case, which closes it and
            // puts the bytes on disk before the service gets the path.
            const QString path = folder + u'/' + artifactFileName(version, artifact);
            QFile file(path);
            file.open(QIODevice::WriteOnly);
            file.write(bytes);
            result.file = path;
            break;
        }
        case Downloaded::network:
            result.failure = DownloadFailure::network;
            result.message = QStringLiteral("stalled for 60 s");
            break;
        case Downloaded::io:
            result.failure = DownloadFailure::io;
            result.message = QStringLiteral("disk full");
            break;
        case Downloaded::sizeMismatch:
            result.failure = DownloadFailure::sizeMismatch;
            result.message = QStringLiteral("got 3 bytes");
            break;
        // Carries no message, unlike the other failures, so the service also meets a failure
        // without text.
        case Downloaded::shaMismatch:
            result.failure = DownloadFailure::shaMismatch;
            break;
        }
        co_return result;
    }

    QCoro::Task<std::optional<QString>> blockedReason()
    {
        ++blockedQueries;
        // Once released it still answers with `blocked` as it stands at that moment.
        if (blockedHangs)
            co_await hung.park();
        co_return blocked;
    }

    bool stopCoachHangs = false;
    // Leaves the events to the production default, the process's analytics.
    bool useProcessAnalytics = false;

    QCoro::Task<> hook(QString name)
    {
        // Recorded before parking, so a test can see that the coach was asked to stop even though
        // the stop never ends.
        hooks.append(name);
        if (stopCoachHangs && name == QLatin1String("stopCoach"))
            co_await hung.park();
    }

    BinaryUpdateService &make()
    {
        BinaryUpdateService::Collaborators c;
        c.fetch = [this](QUrl uri) { return fetch(std::move(uri)); };
        c.download = [this](AppPlatformArtifact artifact, QString folder, BinaryDownloader::Progress onProgress,
                         std::function<void()> onVerifying, AppVersion version) {
            return download(
                std::move(artifact), std::move(folder), std::move(onProgress), std::move(onVerifying), version);
        };
        c.applier = applier;
        c.store = store;
        c.readInstalledVersion = [this] { return installedText; };
        c.readTrack = [this] { return track; };
        c.applyBlockedReason = [this] { return blockedReason(); };
        c.stopCoach = [this] { return hook(QStringLiteral("stopCoach")); };
        c.startCoach = [this] { return hook(QStringLiteral("startCoach")); };
        c.releaseHotkeys = [this] { return hook(QStringLiteral("releaseHotkeys")); };
        c.exitProcess = [this](int code) { exitCode = code; };
        // With recordEvent left unset the service falls back to the process's AnalyticsService,
        // which is what nextStartEventReachesTheAnalyticsIngest needs.
        if (!useProcessAnalytics) {
            c.recordEvent = [this](const QString &name, const QVariantMap &properties) {
                events.push_back({ name, properties, hooks });
            };
        }
        // A second call destroys the earlier service, so references it returned are dead from here
        // on. The store stays, which is how tests play a restart of the app.
        service = std::make_unique<BinaryUpdateService>(std::move(c), clock);
        return *service;
    }

    // Made and initialised, with its first check run (the coach came up).
    BinaryUpdateService &started()
    {
        // Not for a rig with a fetch or download delay: settle() does not move virtual time, so
        // such a check would still be running after five real seconds. Those tests call make() and
        // advance the clock themselves.
        BinaryUpdateService &s = make();
        run(s.initialize());
        s.notifyBackendReady();
        settle([&] { return !s.isCheckRunning(); });
        return s;
    }

    // Virtual time stands still; real time passes only for the hashing
    // worker of the install's file check.
    void settle(const std::function<bool()> &done)
    {
        // Each round runs what is due now, handles Qt events for up to 5 ms and then sleeps 1 ms
        // so that worker threads get on. After five seconds it returns without a failure, so the
        // caller has to check its condition itself.
        QDeadlineTimer deadline(5000);
        while (!done() && !deadline.hasExpired()) {
            clock.advance(0ms);
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            if (!done())
                QThread::msleep(1);
        }
    }

    void run(QCoro::Task<> task)
    {
        auto outcome = test::startTask(std::move(task));
        settle([&] { return outcome->done; });
        // A failed QVERIFY2 marks the test as failed but returns only from this helper; the test
        // function goes on with its next line.
        QVERIFY2(outcome->done, "the task did not end");
    }

    QStringList eventNames() const
    {
        QStringList names;
        for (const Event &e : events)
            names.append(e.name);
        return names;
    }

    // Searches from the newest event back and gives null when there is none. The pointer goes into
    // the vector, so it is good only until another event is recorded.
    const Event *lastEvent(const QString &name) const
    {
        for (auto it = events.rbegin(); it != events.rend(); ++it)
            if (it->name == name)
                return &*it;
        return nullptr;
    }

    // Last, so the fakes it holds back are let go while the rig is whole.
    test::ParkingLot hung;
    // Kept apart from `hung`, so that a test can let an overdue installer end without waking other
    // parked calls.
    test::ParkingLot installing;
};

QString FakeApplier::downloadDirectory() const
{
    return m_rig.dir.path();
}

QCoro::Task<ApplyOutcome> FakeApplier::launch(QString installer)
{
    launches.append(installer);
    m_rig.hooks.append(QStringLiteral("launch"));
    // Tells of the overrun first and then stays in the call, so the service sees two separate
    // things: a notice now, and the outcome only once the lot is released.
    if (pastTheLimit) {
        reportOverdue(QStringLiteral("the package install did not finish within 15 minutes"));
        co_await m_rig.installing.park();
    }
    co_return launched;
}

// GameMonitor gets a plain function here, which cannot capture anything, so its answer lives in a
// global. A test that sets it has to set it back.
bool g_dotaRunning = false;

QCoro::Task<bool> dotaRunningForTest()
{
    co_return g_dotaRunning;
}

// An install id whose rollout bucket is `bucket`.
QString idInBucket(int bucket)
{
    // There is no upper bound, so ask for 0 to 99 only; a bucket that does not exist would loop
    // until the counter overflows.
    for (int i = 0;; ++i) {
        // 32 lower-case hex digits padded with zeros, the shape of a real install id: 26 gives
        // thirty zeros and then "1a".
        const QString id = QStringLiteral("%1").arg(i, 32, 16, QLatin1Char('0'));
        if (rolloutBucket(id) == bucket)
            return id;
    }
}

} // namespace

class TestBinaryUpdateService : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void offersOnlyToEligibleInstalls_data();
    void offersOnlyToEligibleInstalls();
    void installedVersionThatIsNotStrictNeverFetches();
    void releaseHostOverPlainHttpIsRefusedUnlessLoopback();
    void firstCheckRunsOnceOnReadyOrAfter180sThenEverySixHours();
    void readyBeforeInitializeChecksRightAfterIt();
    void installIdIsMadeOnceAndKept();
    void lastCheckIsRestoredAtStart();
    void productionDownloadFolderIsTheAccountsOwnCache();
    void checksAskedTogetherShareOneRunAndTheTimerJoinsIt();
    void manifestFailures_data();
    void manifestFailures();
    void withdrawnReleaseClearsTheOfferAndTheFile();
    void sameOfferIsNotDownloadedAgainButANewHashIs();
    void networkFailureOfTheDownloadChecksAgainIn900sAndTheRequestedInstallFollows();
    void mismatchOnBothAttemptsFailsAtVerify();
    void progressNotifiesOncePerWholePercent();
    void installWaitsWhileDotaRunsAndIsAskedAgainEvery30s();
    void safeMomentQueryThatHangsWaits();
    void productionSafeMomentFollowsTheGameMonitor();
    void cancelledWaitStopsTheRetriesAndKeepsTheInstaller();
    void installStopsTheCoachWritesThePendingRecordAndQuits();
    void coachThatDoesNotStopHoldsTheInstallAt15sOnly();
    void declinedPromptKeepsTheInstallerAndStartsTheCoachAgain();
    void launchFailureOrPrepareFailureFailsAtApply();
    void installPastItsLimitIsAwaitedBeforeTheResultAndTheCoach();
    void installerChangedOnDiskIsDeletedAndFailsAtVerify();
    void requestWhileFailedChecksAndInstallsAfterTheDownload();
    void nextStartReportsTheOutcomeAtTheFirstCheck_data();
    void nextStartReportsTheOutcomeAtTheFirstCheck();
    void nextStartEventReachesTheAnalyticsIngest();
    void reportsNameTheChannelAndThisPlatform();
    void codePushIsSupersededWhileAnOfferIsPastChecking();
    void disposedServiceNeitherChecksNorNotifies();
};

void TestBinaryUpdateService::offersOnlyToEligibleInstalls_data()
{
    QTest::addColumn<QString>("installed");
    QTest::addColumn<QString>("minSupported");
    QTest::addColumn<int>("rollout");
    QTest::addColumn<bool>("hasArtifact");
    QTest::addColumn<bool>("offered");
    QTest::addColumn<bool>("forced");

    // The install sits in bucket 37 in every row.
    QTest::newRow("bucket 37 at rollout 37") << "1.0.0"
                                             << "" << 37 << true << false << false;
    // An install is in when its bucket is below the percentage: 37 < 37 is false in the row above,
    // 37 < 38 is true here.
    QTest::newRow("bucket 37 at rollout 38") << "1.0.0"
                                             << "" << 38 << true << true << false;
    QTest::newRow("rollout 100") << "1.0.0"
                                 << "" << 100 << true << true << false;
    QTest::newRow("rollout 0, supported") << "1.0.0"
                                          << "1.0.0" << 0 << true << false << false;
    // 1.0.0 is below the minimum 1.0.5, so the update is forced and the rollout of 0 does not hold
    // it back. The row above sits exactly on its minimum and gets nothing.
    QTest::newRow("rollout 0, below the minimum") << "1.0.0"
                                                  << "1.0.5" << 0 << true << true << true;
    QTest::newRow("same version") << "1.1.0"
                                  << "" << 100 << true << false << false;
    // 2.0.0 is below the minimum 3.0.0, yet the release on offer is 1.1.0. An older version is
    // never offered, not even to an unsupported install.
    QTest::newRow("newer installed") << "2.0.0"
                                     << "3.0.0" << 100 << true << false << false;
    // Forced by its version, but with no entry for the platform there is nothing to download, so
    // neither an offer nor the forced flag appears.
    QTest::newRow("no installer for this platform") << "1.0.0"
                                                    << "1.0.5" << 100 << false << false << false;
    QTest::newRow("build suffix is cut") << "1.0.0+99"
                                         << "" << 100 << true << true << false;
}

void TestBinaryUpdateService::offersOnlyToEligibleInstalls()
{
    QFETCH(QString, installed);
    QFETCH(QString, minSupported);
    QFETCH(int, rollout);
    QFETCH(bool, hasArtifact);
    QFETCH(bool, offered);
    QFETCH(bool, forced);

    Rig rig;
    // Has to be in the store before the service starts, or initialize() would make a random id and
    // the bucket would be down to chance.
    rig.store->values[BinaryUpdateService::kInstallIdKey] = idInBucket(37);
    rig.installedText = installed;
    rig.manifest.rolloutPercent = rollout;
    // The empty cell does not parse, so it leaves the manifest without a minimum.
    rig.manifest.minSupportedVersion = AppVersion::tryParse(minSupported);
    if (!hasArtifact)
        rig.manifest.platforms.clear();
    BinaryUpdateService &s = rig.started();

    QCOMPARE(rig.fetches, 1);
    QCOMPARE(s.hasOffer(), offered);
    QCOMPARE(s.isForced(), forced);
    QCOMPARE(s.state(), offered ? BinaryUpdateState::ready : BinaryUpdateState::idle);
    QCOMPARE(rig.downloadCalls, offered ? 1 : 0);
    QCOMPARE(rig.eventNames().contains("app_binary_update_available"), offered);
    if (offered) {
        QCOMPARE(rig.lastEvent("app_binary_update_available")->properties.value("forced").toBool(), forced);
        QCOMPARE(s.offerVersion(), QStringLiteral("1.1.0"));
        QVERIFY(s.downloadedFile());
    }
}

void TestBinaryUpdateService::installedVersionThatIsNotStrictNeverFetches()
{
    // Missing, four parts, and a leading v: none can be compared with a release, so asking the
    // server would be pointless.
    for (const QString &text : { QString(), QStringLiteral("1.0.0.4"), QStringLiteral("v1.0.0") }) {
        Rig rig;
        rig.installedText = text;
        BinaryUpdateService &s = rig.started();
        QCOMPARE(rig.fetches, 0);
        // The check still counts as made, but the time is not written to the store, as the last
        // line of the loop shows.
        QVERIFY(s.lastCheckAt());
        QCOMPARE(s.state(), BinaryUpdateState::idle);
        // An unknown version is shown as a long dash; text that merely fails the strict rules is
        // shown as it is.
        QCOMPARE(s.installedVersion(), text.isEmpty() ? QStringLiteral("\u2014") : text);
        // In memory only.
        QVERIFY(!rig.store->read(BinaryUpdateService::kLastCheckAtKey));
    }
}

// The manifest names what gets installed: fetched over https, or plain http
// from this machine's own fakes. A refused host sends nothing and stays idle.
void TestBinaryUpdateService::releaseHostOverPlainHttpIsRefusedUnlessLoopback()
{
    // Both hosts are reserved for documentation and tests. One is a numeric address and one a
    // name, so the refusal cannot rest on the form of the host.
    for (const QString host : { QStringLiteral("http://192.0.2.1"), QStringLiteral("http://example.invalid") }) {
        AppConfig::setEnvironmentValues({ { QStringLiteral("RELEASE_HOST_URL"), host } });
        // Set up before the service, because the refusal is logged during the first check inside
        // started().
        test::LogCapture log;
        Rig rig;
        BinaryUpdateService &s = rig.started();
        QCOMPARE(rig.fetches, 0);
        QCOMPARE(s.state(), BinaryUpdateState::idle);
        QVERIFY2(
            log.contains(QStringLiteral("[UpdateService] RELEASE_HOST_URL \"%1/app/manifest.json\" refused").arg(host)),
            qPrintable(log.lines().join(u'\n')));
    }
    // Plain http is accepted here because the host is this machine. The fetch is scripted, so
    // nothing needs to listen on that port.
    AppConfig::setEnvironmentValues({ { QStringLiteral("RELEASE_HOST_URL"), QStringLiteral("http://127.0.0.1:9") } });
    {
        Rig rig;
        rig.started();
        QCOMPARE(rig.fetches, 1);
        QCOMPARE(rig.fetchedUrls.value(0), QUrl(QStringLiteral("http://127.0.0.1:9/app/manifest.json")));
    }
    // The configuration is shared by the whole process; left set, this host would also apply to
    // the tests that follow.
    AppConfig::clearEnvironment();
}

void TestBinaryUpdateService::firstCheckRunsOnceOnReadyOrAfter180sThenEverySixHours()
{
    {
        Rig rig;
        // With nothing to offer a check ends after the fetch, so counting fetches counts checks.
        rig.manifest.platforms.clear();
        BinaryUpdateService &s = rig.make();
        rig.run(s.initialize());
        rig.clock.advance(179s);
        QCOMPARE(rig.fetches, 0);
        rig.clock.advance(1s);
        QCOMPARE(rig.fetches, 1);
        s.notifyBackendReady(); // too late to be a first check
        rig.clock.advance(0ms);
        QCOMPARE(rig.fetches, 1);
        // The six hours run from initialize(), not from the first check. 180 s have passed, so
        // this step stops at 6 h less one second and the next second brings the second fetch.
        rig.clock.advance(6h - 180s - 1s);
        QCOMPARE(rig.fetches, 1);
        rig.clock.advance(1s);
        QCOMPARE(rig.fetches, 2);
        rig.clock.advance(6h);
        QCOMPARE(rig.fetches, 3);
        // Stored as local time without a zone. The format gives milliseconds and then three
        // literal zeros, which makes six digits after the point.
        QCOMPARE(rig.store->read(BinaryUpdateService::kLastCheckAtKey),
            std::optional<QString>(rig.clock.now().toLocalTime().toString("yyyy-MM-ddTHH:mm:ss.zzz000")));
    }
    {
        Rig rig;
        rig.manifest.platforms.clear();
        BinaryUpdateService &s = rig.make();
        rig.run(s.initialize());
        rig.clock.advance(10s);
        s.notifyBackendReady();
        s.notifyBackendReady();
        rig.clock.advance(0ms);
        QCOMPARE(rig.fetches, 1);
        // This reaches 310 s, well past 180 s, so a first-check timer left running would have
        // fetched again.
        rig.clock.advance(300s); // the 180 s timer was cancelled
        QCOMPARE(rig.fetches, 1);
        rig.run(s.initialize()); // a second initialize does nothing
        rig.clock.advance(300s);
        QCOMPARE(rig.fetches, 1);
    }
}

void TestBinaryUpdateService::readyBeforeInitializeChecksRightAfterIt()
{
    Rig rig;
    BinaryUpdateService &s = rig.make();
    // The signal comes too early to act on, but it must be remembered: nothing is fetched yet, and
    // initialize() then checks without waiting for the timer.
    s.notifyBackendReady();
    rig.clock.advance(0ms);
    QCOMPARE(rig.fetches, 0);
    rig.run(s.initialize());
    QTRY_COMPARE(rig.fetches, 1);
    // Past 180 s, so the early signal has also replaced the timed first check.
    rig.clock.advance(200s);
    QCOMPARE(rig.fetches, 1);
}

void TestBinaryUpdateService::installIdIsMadeOnceAndKept()
{
    Rig rig;
    rig.run(rig.make().initialize());
    // The pattern below asks for exactly 32 lower-case hex digits, with no dashes or braces.
    const QString id = rig.store->values[BinaryUpdateService::kInstallIdKey];
    QVERIFY2(QRegularExpression("^[0-9a-f]{32}$").match(id).hasMatch(), qPrintable(id));
    QCOMPARE(rig.service->installId(), id);

    // A new service over the same store, as after a restart, has to find the id and not make
    // another. A changing id would move the install between rollout buckets.
    rig.run(rig.make().initialize());
    QCOMPARE(rig.service->installId(), id);

    Rig other; // a failed write costs only a new id next time
    other.store->failWrites = true;
    other.run(other.make().initialize());
    QCOMPARE(other.service->installId().size(), 32);
    QVERIFY(other.service->installId() != id);
}

void TestBinaryUpdateService::lastCheckIsRestoredAtStart()
{
    Rig rig;
    // Six digits after the point, of which QDateTime keeps three: .123456 comes back as 123 ms.
    // Without a zone the text is read as local time.
    rig.store->values[BinaryUpdateService::kLastCheckAtKey] = QStringLiteral("2025-03-01T14:05:09.123456");
    rig.run(rig.make().initialize());
    QVERIFY(rig.service->lastCheckAt());
    QCOMPARE(*rig.service->lastCheckAt(), QDateTime(QDate(2025, 3, 1), QTime(14, 5, 9, 123)));

    Rig garbled;
    // Text that is not a time is treated as no earlier check and must not stop the start.
    garbled.store->values[BinaryUpdateService::kLastCheckAtKey] = QStringLiteral("yesterday");
    garbled.run(garbled.make().initialize());
    QVERIFY(!garbled.service->lastCheckAt());
}

void TestBinaryUpdateService::productionDownloadFolderIsTheAccountsOwnCache()
{
#if defined(Q_OS_LINUX)
    test::TempDir home;
    // A null array means the variable was not set, as opposed to set but empty, so the right state
    // can be put back below.
    const QByteArray saved = qgetenv("XDG_CACHE_HOME");
    qputenv("XDG_CACHE_HOME", home.path().toUtf8());
    const std::unique_ptr<BinaryUpdateApplier> applier = defaultApplierForPlatform();
    if (saved.isNull())
        qunsetenv("XDG_CACHE_HOME");
    else
        qputenv("XDG_CACHE_HOME", saved);
    // Asked after the variable was restored, yet the temporary home is expected. The applier
    // therefore has to settle its folder when it is made.
    const QString folder = applier->downloadDirectory();
    QCOMPARE(folder, home.filePath("quorvalis/quorvalis-update"));
    QVERIFY(!folder.startsWith(QDir::tempPath() + "/quorvalis-update"));

    // The first download makes it, for this account alone, before it asks
    // anyone for anything.
    QNetworkAccessManager network;
    // The address leads nowhere, so the download fails. That is enough, as only the folder it
    // creates on the way is looked at.
    BinaryDownloader downloader(network);
    AppPlatformArtifact artifact { QUrl("https://127.0.0.1:1/q.deb"), QString(64, u'a'), 10 };
    const DownloadResult result = test::waitFor(downloader.download(
        artifact, folder, [](qint64, qint64) {}, [] {}, AppVersion(1, 1, 0)));
    QVERIFY(!result.file);
    namespace fs = std::filesystem;
    // Read, write and search for the owner and nothing for others, 0700. The usual umask alone
    // would give 0755, so the mode has to be set on purpose.
    QCOMPARE(fs::status(folder.toStdString()).permissions() & fs::perms::mask, fs::perms::owner_all);
#else
    QSKIP("the Linux download folder");
#endif
}

void TestBinaryUpdateService::checksAskedTogetherShareOneRunAndTheTimerJoinsIt()
{
    // The fetch takes until 5 s and the download until 205 s. The steps below go to 5 s, then 181
    // s, just past the timed first check, and then 211 s, by which time the run is over.
    Rig rig;
    rig.fetchDelay = 5s;
    rig.downloadDelay = 200s;
    BinaryUpdateService &s = rig.make();
    rig.run(s.initialize());
    auto first = test::startTask(s.checkNow());
    auto second = test::startTask(s.checkNow());
    rig.clock.advance(0ms);
    QCOMPARE(rig.fetches, 1);
    rig.clock.advance(5s);
    QCOMPARE(s.state(), BinaryUpdateState::downloading);
    // The 180 s first check falls inside the download and joins it.
    rig.clock.advance(176s);
    QVERIFY(!first->done);
    QVERIFY(!second->done);
    QCOMPARE(rig.fetches, 1);
    rig.clock.advance(30s);
    QTRY_VERIFY(first->done && second->done);
    QCOMPARE(rig.fetches, 1);
    QCOMPARE(rig.downloadCalls, 1);
    QCOMPARE(s.state(), BinaryUpdateState::ready);
}

void TestBinaryUpdateService::manifestFailures_data()
{
    QTest::addColumn<int>("fetched");
    QTest::addColumn<bool>("fromReady");
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("stage");
    QTest::addColumn<QString>("failure");

    QTest::newRow("network") << int(Fetched::network) << false << int(BinaryUpdateState::idle) << ""
                             << "";
    QTest::newRow("http") << int(Fetched::http) << false << int(BinaryUpdateState::idle) << ""
                          << "";
    // A server or network problem says nothing about the release, so a finished download stays
    // ready and no failure is reported.
    QTest::newRow("http keeps ready") << int(Fetched::http) << true << int(BinaryUpdateState::ready) << ""
                                      << "";
    QTest::newRow("signature") << int(Fetched::signature) << false << int(BinaryUpdateState::failed) << "signature"
                               << "update manifest signature rejected (mismatch)";
    // Starts from a ready offer as well, but a malformed manifest does replace that state with a
    // failure.
    QTest::newRow("parse") << int(Fetched::parse) << true << int(BinaryUpdateState::failed) << "manifest"
                           << "update manifest is malformed (version is missing or not a string)";
}

void TestBinaryUpdateService::manifestFailures()
{
    QFETCH(int, fetched);
    QFETCH(bool, fromReady);
    QFETCH(int, state);
    QFETCH(QString, stage);
    QFETCH(QString, failure);

    Rig rig;
    // Rows that do not start from ready fail in the first check too, so the check below runs from
    // idle or from an earlier failure.
    if (!fromReady)
        rig.fetched = Fetched(fetched);
    BinaryUpdateService &s = rig.started();
    rig.fetched = Fetched(fetched);
    // Drops what the first check reported, so the counts below belong to the second check alone.
    // The signature row shows that a repeated failure is reported again.
    rig.events.clear();
    rig.run(s.checkNow());

    QCOMPARE(int(s.state()), state);
    QCOMPARE(s.stageName(), stage);
    QCOMPARE(s.failureText(), failure);
    QVERIFY(rig.store->read(BinaryUpdateService::kLastCheckAtKey));
    if (stage.isEmpty()) {
        QVERIFY(rig.events.empty());
    } else {
        QCOMPARE(rig.eventNames(), QStringList { "app_binary_update_failed" });
        QCOMPARE(rig.events[0].properties.value("stage").toString(), stage);
    }
}

void TestBinaryUpdateService::withdrawnReleaseClearsTheOfferAndTheFile()
{
    Rig rig;
    BinaryUpdateService &s = rig.started();
    QCOMPARE(s.state(), BinaryUpdateState::ready);
    rig.manifest.version = AppVersion(1, 0, 0); // pulled back to the installed release
    // A check that finds nothing newer has to take back a ready offer with its file; if the file
    // stayed on record, a later request could install the withdrawn release.
    rig.run(s.checkNow());
    QCOMPARE(s.state(), BinaryUpdateState::idle);
    QVERIFY(!s.offer());
    QVERIFY(!s.artifact());
    QVERIFY(!s.downloadedFile());
    QVERIFY(!s.isForced());
}

void TestBinaryUpdateService::sameOfferIsNotDownloadedAgainButANewHashIs()
{
    Rig rig;
    BinaryUpdateService &s = rig.started();
    const QString firstFile = *s.downloadedFile();
    rig.run(s.checkNow());
    QCOMPARE(rig.downloadCalls, 1);
    QCOMPARE(s.state(), BinaryUpdateState::ready);
    QCOMPARE(*s.downloadedFile(), firstFile);

    // Same version, other bytes and so another hash. The hash decides whether the file at hand
    // will do; going by the version would leave the old installer in place.
    rig.setArtifact(QByteArrayLiteral("installer bytes, republished"));
    rig.run(s.checkNow());
    QCOMPARE(rig.downloadCalls, 2);
    QCOMPARE(s.state(), BinaryUpdateState::ready);
    QCOMPARE(s.artifact()->sha256, rig.manifest.platforms.first().sha256);
    QVERIFY(*s.downloadedFile() != firstFile);
    // One announcement per version and run.
    QCOMPARE(rig.eventNames().count("app_binary_update_available"), 1);
}

void TestBinaryUpdateService::networkFailureOfTheDownloadChecksAgainIn900sAndTheRequestedInstallFollows()
{
    {
        Rig rig;
        rig.downloads = { Downloaded::network };
        BinaryUpdateService &s = rig.started();
        QCOMPARE(s.state(), BinaryUpdateState::failed);
        QCOMPARE(s.stage(), std::optional(BinaryUpdateStage::download));
        QCOMPARE(s.failureText(), QStringLiteral("download network: stalled for 60 s"));
        QCOMPARE(rig.downloadCalls, 1); // a network failure is not retried at once
        // The second try falls at exactly 900 s: one fetch at 899 s, two a second later. Its
        // download finds the queue empty and succeeds.
        rig.clock.advance(899s);
        QCOMPARE(rig.fetches, 1);
        rig.clock.advance(1s);
        QCOMPARE(rig.fetches, 2);
        QTRY_COMPARE(s.state(), BinaryUpdateState::ready);
        QVERIFY(!rig.exitCode); // nobody asked for the install
    }
    {
        Rig rig;
        // One failure for the first check and one for the check that requestApply() starts; the
        // timed retry then gets the file.
        rig.downloads = { Downloaded::network, Downloaded::network };
        BinaryUpdateService &s = rig.started();
        rig.run(s.requestApply()); // a new check, whose download fails again
        QCOMPARE(rig.fetches, 2);
        QCOMPARE(s.state(), BinaryUpdateState::failed);
        QVERIFY(s.applyRequested());
        rig.clock.advance(900s);
        QCOMPARE(rig.fetches, 3);
        // The request made before is still on: the download goes straight on
        // to the install.
        QTRY_VERIFY(rig.exitCode.has_value());
        QCOMPARE(rig.applier->launches.size(), 1);
    }
    {
        Rig rig; // a check before the 900 s cancels the retry
        rig.downloads = { Downloaded::network };
        BinaryUpdateService &s = rig.started();
        // The check that follows offers nothing, so a third fetch after 900 s could come only from
        // the retry of the failed download.
        rig.manifest.platforms.clear();
        rig.run(s.checkNow());
        rig.clock.advance(900s);
        QCOMPARE(rig.fetches, 2);
    }
}

void TestBinaryUpdateService::mismatchOnBothAttemptsFailsAtVerify()
{
    Rig rig;
    // Both are used up within one check: a mismatch is tried again at once, and just one time. The
    // failure then counts as verify, not download.
    rig.downloads = { Downloaded::sizeMismatch, Downloaded::sizeMismatch };
    BinaryUpdateService &s = rig.started();
    QCOMPARE(rig.downloadCalls, 2);
    QCOMPARE(s.state(), BinaryUpdateState::failed);
    QCOMPARE(s.stage(), std::optional(BinaryUpdateStage::verify));
    QCOMPARE(s.failureText(), QStringLiteral("download sizeMismatch: got 3 bytes"));
    QCOMPARE(rig.lastEvent("app_binary_update_failed")->properties.value("stage").toString(), "verify");
    // Unlike a network failure, a mismatch sets no 900 s retry, so the count stays at one.
    rig.clock.advance(900s);
    QCOMPARE(rig.fetches, 1);

    Rig once; // one mismatch, then the second attempt brings it
    once.downloads = { Downloaded::shaMismatch };
    BinaryUpdateService &o = once.started();
    QCOMPARE(once.downloadCalls, 2);
    QCOMPARE(o.state(), BinaryUpdateState::ready);
    QCOMPARE(o.totalBytes(), qint64(once.installer.size()));
    // The bytes of the rejected first attempt are not added to those of the second.
    QCOMPARE(o.receivedBytes(), o.totalBytes());
    QCOMPARE(once.lastEvent("app_binary_update_downloaded")->properties.value("bytes").toLongLong(),
        qint64(once.installer.size()));
}

void TestBinaryUpdateService::progressNotifiesOncePerWholePercent()
{
    Rig rig;
    // At 1000 bytes each whole percent is ten bytes, which makes the steps below easy to follow.
    rig.setArtifact(QByteArray(1000, 'x'));
    // 0 %, 0 %, 0 %, 1 %, 1 %, 2 %: three changes of the whole percent.
    rig.progressSteps = { 1, 5, 9, 10, 19, 20 };
    // Holds the attempt open after the last step, so the test can look at 20 of 1000 bytes before
    // the full count arrives.
    rig.downloadDelay = 1s;
    BinaryUpdateService &s = rig.make();
    rig.run(s.initialize());
    QSignalSpy spy(&s, &BinaryUpdateService::changed);
    auto check = test::startTask(s.checkNow());
    rig.clock.advance(0ms);
    QCOMPARE(s.state(), BinaryUpdateState::downloading);
    QCOMPARE(s.receivedBytes(), 20);
    QCOMPARE(s.totalBytes(), 1000);
    QCOMPARE(s.progress(), 0.02);
    const int beforeDownload = 3; // checking, available, downloading
    // Six signals for six progress reports and three state changes: the first 0 %, 1 % and 2 % are
    // announced, and the repeats are silent.
    QCOMPARE(spy.count(), beforeDownload + 3);
    rig.clock.advance(1s);
    QTRY_VERIFY(check->done);
    QCOMPARE(s.progress(), 1.0);
}

void TestBinaryUpdateService::installWaitsWhileDotaRunsAndIsAskedAgainEvery30s()
{
    Rig rig;
    BinaryUpdateService &s = rig.started();
    rig.blocked = QStringLiteral("Dota 2 is running");
    rig.run(s.requestApply());
    QCOMPARE(s.state(), BinaryUpdateState::ready);
    QCOMPARE(s.blockedReasonText(), QStringLiteral("Dota 2 is running"));
    QVERIFY(s.applyRequested());
    QCOMPARE(rig.blockedQueries, 1);
    // The coach must keep running while the install waits, so the question comes before any stop.
    QVERIFY(rig.hooks.isEmpty());

    rig.clock.advance(30s);
    QCOMPARE(rig.blockedQueries, 2);
    rig.clock.advance(30s);
    QCOMPARE(rig.blockedQueries, 3);
    QVERIFY(rig.applier->launches.isEmpty());

    rig.blocked.reset(); // the game closed
    rig.clock.advance(30s);
    QTRY_VERIFY(rig.exitCode.has_value());
    QVERIFY(s.blockedReasonText().isEmpty());
    rig.clock.advance(120s);
    // Asked at 0, 30, 60 and 90 s. The last answer let the install through, and 120 s more bring
    // no further question.
    QCOMPARE(rig.blockedQueries, 4);
}

void TestBinaryUpdateService::safeMomentQueryThatHangsWaits()
{
    Rig rig;
    BinaryUpdateService &s = rig.started();
    // The question never gets an answer. The service gives up on it between 14 and 15 s.
    rig.blockedHangs = true;
    auto request = test::startTask(s.requestApply());
    rig.clock.advance(14s);
    QVERIFY(s.blockedReasonText().isEmpty());
    rig.clock.advance(1s);
    QTRY_VERIFY(request->done);
    // No answer is taken as a no: the install waits with a general reason instead of going ahead.
    QCOMPARE(s.blockedReasonText(), QStringLiteral("waiting for a safe moment"));
    QCOMPARE(s.state(), BinaryUpdateState::ready);
}

void TestBinaryUpdateService::productionSafeMomentFollowsTheGameMonitor()
{
    QCOMPARE(test::waitFor(binaryUpdateApplyBlockedReason()), std::nullopt); // no game on this machine
    test::ManualClock clock;
    g_dotaRunning = true;
    {
        // The function under test is not handed this monitor and still has to see it, so the
        // monitor must exist when the question is asked. g_dotaRunning is set first so that its
        // first look already finds the game.
        GameMonitor monitor(clock, &dotaRunningForTest);
        monitor.start();
        QTRY_VERIFY(monitor.lastKnownRunning());
        QCOMPARE(test::waitFor(binaryUpdateApplyBlockedReason()), std::optional<QString>("Dota 2 is running"));
        g_dotaRunning = false;
        clock.advance(GameMonitor::kRunningInterval);
        QTRY_VERIFY(!monitor.lastKnownRunning());
        QCOMPARE(test::waitFor(binaryUpdateApplyBlockedReason()), std::nullopt);
    }
}

void TestBinaryUpdateService::cancelledWaitStopsTheRetriesAndKeepsTheInstaller()
{
    Rig rig;
    BinaryUpdateService &s = rig.started();
    rig.blocked = QStringLiteral("a match is in progress");
    rig.run(s.requestApply());
    s.cancelPendingApply();
    QVERIFY(!s.applyRequested());
    QVERIFY(s.blockedReasonText().isEmpty());
    // The way is clear now, so a retry left over from the cancelled request would install within
    // 30 s. Four such intervals pass without one.
    rig.blocked.reset();
    rig.clock.advance(120s);
    QCOMPARE(rig.blockedQueries, 1);
    QCOMPARE(s.state(), BinaryUpdateState::ready);
    QVERIFY(QFile::exists(*s.downloadedFile()));
    QVERIFY(rig.applier->launches.isEmpty());
}

void TestBinaryUpdateService::installStopsTheCoachWritesThePendingRecordAndQuits()
{
    Rig rig;
    BinaryUpdateService &s = rig.started();
    rig.run(s.requestApply());
    QTRY_VERIFY(rig.exitCode.has_value());
    QCOMPARE(*rig.exitCode, 0);
    // The order matters: the coach is stopped before the installer starts, and the hotkeys are let
    // go only after a launch that worked.
    QCOMPARE(rig.hooks, (QStringList { "stopCoach", "launch", "releaseHotkeys" }));
    QCOMPARE(rig.applier->launches, QStringList { *s.downloadedFile() });
    QCOMPARE(s.state(), BinaryUpdateState::applying);

    // Written so that the next start can tell whether the install took. `from` has lost its +17,
    // and `at` is UTC.
    const std::optional<Json> pending = parseJson(rig.store->values[BinaryUpdateService::kPendingApplyKey].toUtf8());
    QVERIFY(pending);
    QCOMPARE(asString(jsonAt(*pending, "from")), std::optional<QString>("1.0.0"));
    QCOMPARE(asString(jsonAt(*pending, "to")), std::optional<QString>("1.1.0"));
    QCOMPARE(asString(jsonAt(*pending, "at")), std::optional<QString>("2026-01-15T12:00:00.000Z"));
    // A check while applying does nothing.
    rig.run(s.checkNow());
    // Still the one fetch from the start; another check must not disturb the install.
    QCOMPARE(rig.fetches, 1);
}

void TestBinaryUpdateService::coachThatDoesNotStopHoldsTheInstallAt15sOnly()
{
    Rig rig;
    BinaryUpdateService &s = rig.started();
    rig.hooks.clear();
    rig.stopCoachHangs = true;
    auto request = test::startTask(s.requestApply());
    // The file is hashed on a real thread before the coach is asked to stop. The clock may move
    // only after that call, or the 15 s would not be measured from it.
    rig.settle([&] { return rig.hooks.contains("stopCoach"); });
    rig.clock.advance(14s);
    QVERIFY(rig.applier->launches.isEmpty());
    rig.clock.advance(1s);
    QTRY_VERIFY(rig.exitCode.has_value());
    // After 15 s the install goes on although the stop never finished, so a stuck coach cannot
    // block updates.
    QCOMPARE(rig.applier->launches.size(), 1);
}

void TestBinaryUpdateService::declinedPromptKeepsTheInstallerAndStartsTheCoachAgain()
{
    Rig rig;
    // The second field marks the user's own refusal. It keeps the state at ready, where the same
    // outcome with false would end in failed.
    rig.applier->launched = ApplyOutcome { false, true, QStringLiteral("administrator permission was declined") };
    BinaryUpdateService &s = rig.started();
    rig.run(s.requestApply());
    QTRY_VERIFY(rig.hooks.contains("startCoach"));
    QCOMPARE(s.state(), BinaryUpdateState::ready);
    QCOMPARE(s.noticeText(), QStringLiteral("Update cancelled: administrator permission was declined."));
    QVERIFY(!s.applyRequested());
    // The record has to go: left behind, it would make the next start report an install that did
    // not take.
    QVERIFY(!rig.store->read(BinaryUpdateService::kPendingApplyKey));
    QVERIFY(!rig.exitCode);
    QVERIFY(QFile::exists(*s.downloadedFile()));
    const Event *failed = rig.lastEvent("app_binary_update_failed");
    QVERIFY(failed);
    QCOMPARE(failed->properties.value("stage").toString(), "apply");
    // The service is still ready, yet the event is the failure one; the reason is what tells a
    // refusal from a fault.
    QCOMPARE(failed->properties.value("reason").toString(), "user_cancelled");

    rig.applier->launched = ApplyOutcome { true, false, std::nullopt };
    rig.run(s.requestApply()); // asks again
    QVERIFY(s.noticeText().isEmpty());
    QTRY_VERIFY(rig.exitCode.has_value());
}

void TestBinaryUpdateService::launchFailureOrPrepareFailureFailsAtApply()
{
    {
        Rig rig;
        rig.applier->launched = ApplyOutcome { false, false, QStringLiteral("could not start pkexec") };
        BinaryUpdateService &s = rig.started();
        // Removes the events of the download, so the list below holds just what the install
        // reported.
        rig.events.clear();
        rig.run(s.requestApply());
        QTRY_COMPARE(s.state(), BinaryUpdateState::failed);
        QCOMPARE(s.stageName(), "apply");
        QCOMPARE(s.failureText(), QStringLiteral("could not start pkexec"));
        QVERIFY(!s.applyRequested());
        QCOMPARE(rig.eventNames(), QStringList { "app_binary_update_failed" });
        QCOMPARE(rig.events[0].properties.value("reason").toString(), "launch_failed");
        QTRY_VERIFY(rig.hooks.contains("startCoach"));
    }
    {
        Rig rig;
        // Fails without a text, so the service has to supply its own. The launch failure above
        // passes the applier's text on.
        rig.applier->prepared = ApplyOutcome { false, false, std::nullopt };
        BinaryUpdateService &s = rig.started();
        rig.run(s.requestApply());
        QTRY_COMPARE(s.state(), BinaryUpdateState::failed);
        QCOMPARE(s.failureText(), QStringLiteral("prepare failed"));
        QVERIFY(rig.hooks.isEmpty()); // the coach was never stopped
        QVERIFY(!rig.store->read(BinaryUpdateService::kPendingApplyKey));
    }
}

void TestBinaryUpdateService::installPastItsLimitIsAwaitedBeforeTheResultAndTheCoach()
{
    Rig rig;
    rig.applier->pastTheLimit = true;
    rig.applier->launched = ApplyOutcome { false, false, QStringLiteral("the package install failed (exit 100)") };
    BinaryUpdateService &s = rig.started();
    rig.events.clear();
    rig.hooks.clear();
    auto request = test::startTask(s.requestApply());
    // Waits in real time until the overrun is reported, since the hashing before the launch runs
    // on another thread.
    rig.settle([&] { return !rig.events.empty(); });
    // Long after the time-out, while the installer runs on: one report of it,
    // the coach still stopped, no result.
    for (int minute = 0; minute < 30; ++minute) {
        rig.clock.advance(1min);
        QCoreApplication::processEvents();
    }
    // Real time as well, in case an event or hook was still on its way when the virtual minutes
    // were over.
    QTest::qWait(50);
    QCOMPARE(rig.eventNames(), QStringList { "app_binary_update_timed_out" });
    QCOMPARE(rig.events[0].properties.value("stage").toString(), "apply");
    QCOMPARE(rig.hooks, (QStringList { "stopCoach", "launch" }));
    QCOMPARE(s.state(), BinaryUpdateState::applying);
    // The record stays while the installer runs, because the outcome is still open.
    QVERIFY(rig.store->read(BinaryUpdateService::kPendingApplyKey));

    // Lets launch() return its scripted failure. The overrun was just a notice; this result is
    // what ends the install.
    rig.installing.releaseAll();
    QTRY_VERIFY(rig.hooks.contains("startCoach"));
    QCOMPARE(s.state(), BinaryUpdateState::failed);
    QCOMPARE(s.failureText(), QStringLiteral("the package install failed (exit 100)"));
    QCOMPARE(rig.eventNames(), (QStringList { "app_binary_update_timed_out", "app_binary_update_failed" }));
    // The result was out before the coach was asked to start.
    QVERIFY(!rig.events[1].hooksBefore.contains("startCoach"));
    QCOMPARE(rig.hooks, (QStringList { "stopCoach", "launch", "startCoach" }));
    QVERIFY(!rig.exitCode);
}

void TestBinaryUpdateService::installerChangedOnDiskIsDeletedAndFailsAtVerify()
{
    Rig rig;
    BinaryUpdateService &s = rig.started();
    const QString file = *s.downloadedFile();
    {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("installer bytes v2"); // same size, other bytes
    }
    // The file is hashed again right before the install. The size still matches here, so comparing
    // sizes would miss the change.
    rig.run(s.requestApply());
    QTRY_COMPARE(s.state(), BinaryUpdateState::failed);
    QCOMPARE(s.stageName(), "verify");
    QCOMPARE(s.failureText(), QStringLiteral("the downloaded update changed on disk"));
    QVERIFY(!QFile::exists(file));
    // The path is forgotten together with the file, so a later request has nothing stale to
    // launch.
    QVERIFY(!s.downloadedFile());
    QVERIFY(!s.applyRequested());
    QVERIFY(rig.applier->launches.isEmpty());
}

void TestBinaryUpdateService::requestWhileFailedChecksAndInstallsAfterTheDownload()
{
    Rig rig;
    // A disk failure is not tried again within the same check. It ends at the download stage, and
    // the request below has to bring a new fetch before the file arrives.
    rig.downloads = { Downloaded::io };
    BinaryUpdateService &s = rig.started();
    QCOMPARE(s.stageName(), "download");
    rig.run(s.requestApply());
    QCOMPARE(rig.fetches, 2);
    QTRY_VERIFY(rig.exitCode.has_value());
}

void TestBinaryUpdateService::nextStartReportsTheOutcomeAtTheFirstCheck_data()
{
    QTest::addColumn<QString>("installed");
    QTest::addColumn<QString>("record");
    QTest::addColumn<QString>("event");
    QTest::addColumn<QVariantMap>("properties");

    // What an earlier run left behind when it went from 1.0.0 to 1.1.0; the rows vary the version
    // found at the next start.
    const QString record = R"({"from":"1.0.0","to":"1.1.0","at":"2026-01-15T11:00:00.000Z"})";
    QTest::newRow("took") << "1.1.0" << record << "app_binary_update_applied"
                          << QVariantMap { { "from", "1.0.0" }, { "to", "1.1.0" } };
    // At least the version asked for counts as applied. The event still names 1.1.0 from the
    // record, not the 1.2.0 now installed.
    QTest::newRow("newer than asked") << "1.2.0" << record << "app_binary_update_applied"
                                      << QVariantMap { { "from", "1.0.0" }, { "to", "1.1.0" } };
    // Still on 1.0.0, so the install is reported as failed, with a stage of its own that a running
    // service's failures do not use here.
    QTest::newRow("did not take") << "1.0.0" << record << "app_binary_update_failed"
                                  << QVariantMap { { "from", "1.0.0" }, { "to", "1.1.0" }, { "stage", "install" } };
    // From here on the record cannot be used. It is dropped without an event, as there is no
    // telling what was tried.
    QTest::newRow("not json") << "1.1.0"
                              << "{\"from\":"
                              << "" << QVariantMap {};
    QTest::newRow("not an object") << "1.1.0"
                                   << "[\"1.1.0\"]"
                                   << "" << QVariantMap {};
    QTest::newRow("to is a number") << "1.1.0"
                                    << R"({"from":"1.0.0","to":110})"
                                    << "" << QVariantMap {};
    QTest::newRow("deeply nested") << "1.1.0" << QString(600, u'[') + QString(600, u']') << "" << QVariantMap {};
    // Well formed and with a usable `to`, but over 100,000 characters long; it has to be ignored
    // too.
    QTest::newRow("huge") << "1.1.0"
                          << R"({"to":"1.1.0","x":")" + QString(100000, u'a') + "\"}"
                          << "" << QVariantMap {};
}

void TestBinaryUpdateService::nextStartReportsTheOutcomeAtTheFirstCheck()
{
    QFETCH(QString, installed);
    QFETCH(QString, record);
    QFETCH(QString, event);
    QFETCH(QVariantMap, properties);

    Rig rig;
    rig.installedText = installed;
    // The checks below then add no events of their own, so whatever shows up comes from the
    // record.
    rig.fetched = Fetched::network;
    rig.store->values[BinaryUpdateService::kPendingApplyKey] = record;
    BinaryUpdateService &s = rig.make();
    rig.run(s.initialize());
    QVERIFY(!rig.store->read(BinaryUpdateService::kPendingApplyKey)); // used once
    QVERIFY(rig.events.empty()); // not at once
    // The first check sends the report; the second shows that it is not sent twice.
    rig.run(s.checkNow());
    rig.run(s.checkNow());
    if (event.isEmpty()) {
        QVERIFY(rig.events.empty());
        return;
    }
    QCOMPARE(rig.eventNames(), QStringList { event });
    // The whole map is compared, so an extra property in this report would fail the row as well.
    QCOMPARE(rig.events[0].properties, properties);
}

void TestBinaryUpdateService::nextStartEventReachesTheAnalyticsIngest()
{
    test::AnalyticsIngestStub stub;
    QVERIFY(stub.listen());
    // Points the analytics at the local stub. The setting is shared by the process and is cleared
    // at the end.
    AppConfig::setEnvironmentValues({ { "POSTHOG_HOST", stub.host() } });
    TelemetryService telemetry;
    telemetry.setEnabled(true);
    test::MemoryKeyValueCache analyticsStore;
    test::FixedAnalyticsMachine machine;
    AnalyticsService::Dependencies deps;
    deps.telemetry = &telemetry;
    deps.store = &analyticsStore;
    deps.machine = &machine;
    // Its requests run on real time and may outlive this test's objects.
    deps.clock = &Clock::system();
    deps.packageInfo = [] { return AnalyticsService::PackageInfo { "1.1.0", "" }; };
    AnalyticsService analytics(deps);
    QVERIFY(test::runUntilDone(analytics.init("phc_test"))->done);
    // The service reaches analytics through this process-wide pointer. It refers to a local object
    // and so has to be reset before the test returns.
    AnalyticsService::setInstance(&analytics);
    // Starting the analytics may already have sent something, so the search below begins after
    // these.
    const qsizetype before = stub.captures().size();

    Rig rig;
    rig.useProcessAnalytics = true;
    rig.installedText = QStringLiteral("1.1.0");
    rig.fetched = Fetched::network;
    rig.store->values[BinaryUpdateService::kPendingApplyKey] = R"({"from":"1.0.0","to":"1.1.0","at":"x"})";
    BinaryUpdateService &s = rig.make();
    rig.run(s.initialize());
    rig.run(s.checkNow());

    Json applied;
    // The event travels over real HTTP, so this polls for up to five seconds. The match is copied
    // into `applied`, which stays null until one is found.
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            const QList<Json> captures = stub.captures();
            for (qsizetype i = before; i < captures.size(); ++i)
                if (asString(jsonAt(captures[i], "event")) == QStringLiteral("app_binary_update_applied"))
                    applied = captures[i];
            return !applied.is_null();
        }(),
        5000);
    // A reference into `applied`, not into the list of captures, which is gone after each poll.
    const Json &properties = jsonAt(applied, "properties");
    QCOMPARE(asString(jsonAt(properties, "from")), std::optional<QString>("1.0.0"));
    QCOMPARE(asString(jsonAt(properties, "to")), std::optional<QString>("1.1.0"));
    AnalyticsService::setInstance(nullptr);
    AppConfig::clearEnvironment();
}

void TestBinaryUpdateService::reportsNameTheChannelAndThisPlatform()
{
    Rig rig;
    // The track picks the manifest address as well as the channel named in the events.
    rig.track = QStringLiteral("staging");
    rig.downloads = { Downloaded::io };
    BinaryUpdateService &s = rig.started();
    QVERIFY(rig.fetchedUrls.first().toString().contains("staging"));
    QCOMPARE(s.channel(), QStringLiteral("staging"));
    QCOMPARE(s.platform(), currentReleasePlatform());
    QCOMPARE(rig.eventNames(), (QStringList { "app_binary_update_available", "app_binary_update_failed" }));
    for (const Event &e : rig.events) {
        QCOMPARE(e.properties.value("platform").toString(), currentReleasePlatform());
        QCOMPARE(e.properties.value("channel").toString(), QStringLiteral("staging"));
        QCOMPARE(e.properties.value("from").toString(), QStringLiteral("1.0.0"));
        QCOMPARE(e.properties.value("to").toString(), QStringLiteral("1.1.0"));
    }
#if defined(Q_OS_LINUX)
    QCOMPARE(s.platform(), QStringLiteral("linux"));
    QCOMPARE(s.platformLabel(), QStringLiteral("Linux"));
#endif
    // The channel follows the track at once, without a new check, and the stable track is reported
    // as "production".
    rig.track = QStringLiteral("stable");
    QCOMPARE(s.channel(), QStringLiteral("production"));
}

void TestBinaryUpdateService::codePushIsSupersededWhileAnOfferIsPastChecking()
{
    Rig rig;
    rig.fetchDelay = 1s;
    rig.downloadDelay = 1s;
    BinaryUpdateService &s = rig.make();
    rig.run(s.initialize());
    auto check = test::startTask(s.checkNow());
    // Runs what is due without moving time: the fetch has started and now waits out its second,
    // which leaves the service in the checking state.
    rig.clock.advance(0ms);
    QCOMPARE(s.state(), BinaryUpdateState::checking);
    QVERIFY(!s.supersedesCodePush());
    rig.clock.advance(1s);
    QCOMPARE(s.state(), BinaryUpdateState::downloading);
    QVERIFY(s.supersedesCodePush());
    rig.clock.advance(1s);
    QTRY_VERIFY(check->done);
    // Still true once the file is ready, not just while it downloads.
    QVERIFY(s.supersedesCodePush());
    rig.fetchDelay = 0ms;
    // The next check finds nothing to offer, and with the offer gone the other kind of update is
    // free to run again.
    rig.manifest.platforms.clear();
    rig.run(s.checkNow());
    QVERIFY(!s.supersedesCodePush());
}

void TestBinaryUpdateService::disposedServiceNeitherChecksNorNotifies()
{
    Rig rig;
    rig.fetchDelay = 1s;
    BinaryUpdateService &s = rig.make();
    rig.run(s.initialize());
    auto running = test::startTask(s.checkNow());
    rig.clock.advance(0ms);
    // Created after the check has begun, so the change to checking is not counted and the expected
    // number is zero.
    QSignalSpy spy(&s, &BinaryUpdateService::changed);
    s.dispose();
    // The fetch ends now and resumes a check whose service is already disposed. The check has to
    // finish quietly, without going on to the download.
    rig.clock.advance(1s);
    QTRY_VERIFY(running->done);
    QCOMPARE(spy.count(), 0);
    rig.run(s.checkNow());
    rig.run(s.requestApply());
    // Beyond both the 180 s first check and the six-hour interval, so a timer that survived
    // dispose() would show up as a second fetch.
    rig.clock.advance(7h);
    QCOMPARE(rig.fetches, 1);
    QCOMPARE(rig.downloadCalls, 0);
    QCOMPARE(spy.count(), 0);
}

// Supplies this file's own main, so it has to be built as a separate test program from the other
// two.
QTEST_GUILESS_MAIN(TestBinaryUpdateService)
#include "tst_binary_update_service.moc"
