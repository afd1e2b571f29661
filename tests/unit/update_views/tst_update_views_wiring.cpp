// The update views' models over the real full updater: a forced release
// found on the coach's first ready shows its dialog row and chip while it
// downloads, and the failed chip's tap runs a new check.

#include "core/services/app_update/binary_update_service.h"
#include "core/services/app_update/code_push/restart_loop_guard.h"
#include "core/services/app_update/update_service.h"
#include "core/utils/clock.h"
#include "presentation/widgets/update/update_view_models.h"
#include "startup/update_views_wiring.h"
#include "support/task_probe.h"
#include "support/temp_dir.h"

#include <QTest>

#include <map>

using namespace quorvalis;
using namespace std::chrono_literals;

namespace {

constexpr qint64 kMiB = 1024 * 1024;

// Keeps the saved texts in a map for the length of one test. Both coroutines finish without
// suspending, so a value is in place as soon as the call returns, and key and text come by value
// because a coroutine must not lean on the caller's temporaries.
class MemoryStore final : public BinaryUpdateStore
{
public:
    std::optional<QString> read(const QString &key) override
    {
        // One lookup tells a key that was never written (nullopt) from one that holds an empty
        // text.
        const auto it = m_values.find(key);
        return it == m_values.end() ? std::nullopt : std::optional<QString>(it->second);
    }
    QCoro::Task<> write(QString key, QString text) override
    {
        m_values[key] = text;
        co_return;
    }
    QCoro::Task<> remove(QString key) override
    {
        // Erasing a key that is absent does nothing, so removing twice is harmless.
        m_values.erase(key);
        co_return;
    }

private:
    std::map<QString, QString> m_values;
};

// Sends downloads to the test's temporary folder and starts nothing: launch answers with a failed
// outcome and a text.
class FolderApplier final : public BinaryUpdateApplier
{
public:
    explicit FolderApplier(QString folder) : m_folder(std::move(folder)) { }
    QString downloadDirectory() const override { return m_folder; }
    QCoro::Task<ApplyOutcome> prepare() override { co_return ApplyOutcome { true, false, std::nullopt }; }
    QCoro::Task<ApplyOutcome> launch(QString) override
    {
        co_return ApplyOutcome { false, false, QStringLiteral("not here") };
    }

private:
    QString m_folder;
};

} // namespace

class TestUpdateViewsWiring : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void forcedDownloadThroughTheViews()
    {
        test::TempDir dir;
        int fetches = 0;
        bool release = false;
        BinaryUpdateService::Collaborators c;
        // Counts every check, which is how the test tells one check from two. Installed 1.2.0 lies
        // below the minimum 1.3.0, so the 1.5.0 offer comes out as forced.
        c.fetch = [&fetches](QUrl) -> QCoro::Task<AppManifestFetchResult> {
            ++fetches;
            AppReleaseManifest manifest;
            manifest.version = AppVersion(1, 5, 0);
            manifest.minSupportedVersion = AppVersion(1, 3, 0);
            AppPlatformArtifact artifact;
            artifact.url = QUrl(QStringLiteral("https://dl.example.test/quorvalis.deb"));
            artifact.sha256 = QString(64, u'a');
            artifact.size = 50 * kMiB;
            manifest.platforms.insert(currentReleasePlatform(), artifact);
            AppManifestFetchResult result;
            result.manifest = manifest;
            co_return result;
        };
        // 12 of 50 MiB, then the connection stalls until the test lets go.
        c.download = [&release](AppPlatformArtifact artifact, QString, BinaryDownloader::Progress onProgress,
                         std::function<void()>, AppVersion) -> QCoro::Task<DownloadResult> {
            // The only progress report: 12 / 50 = 0.24, the 24% expected in the chip and the
            // dialog below.
            onProgress(12 * kMiB, artifact.size);
            // Polls the flag by reference every 10 ms. Awaiting the sleep hands control back to
            // the event loop, without which the test body could never set the flag.
            while (!release) {
                QCoro::Task<> waiting = Clock::system().sleep(10ms);
                co_await waiting;
            }
            DownloadResult result;
            result.failure = DownloadFailure::network;
            result.message = QStringLiteral("stalled for 60 s");
            co_return result;
        };
        c.applier = std::make_shared<FolderApplier>(dir.path());
        c.store = std::make_shared<MemoryStore>();
        c.readInstalledVersion = [] { return QStringLiteral("1.2.0"); };
        c.readTrack = [] { return QStringLiteral("stable"); };
        c.applyBlockedReason = []() -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; };
        c.stopCoach = []() -> QCoro::Task<> { co_return; };
        c.startCoach = []() -> QCoro::Task<> { co_return; };
        c.releaseHotkeys = []() -> QCoro::Task<> { co_return; };
        c.exitProcess = [](int) {};
        c.recordEvent = [](const QString &, const QVariantMap &) {};
        c.platform = QStringLiteral("linux");
        BinaryUpdateService service(std::move(c));
        RestartLoopGuard guard(Clock::system(), {});
        // Puts the binary model into the shared UpdateViews instance, and it stays there for as
        // long as the returned wiring lives.
        auto wiring = wireUpdateViews(service, UpdateService::instance(), guard, nullptr, nullptr);
        BinaryUpdateViewModel *model = UpdateViews::instance().binary();
        QCOMPARE(model, wiring->binary.get());
        QVERIFY(!model->chipShown());

        // Initialization runs to its end before the ready signal. Together they may cause one
        // fetch only, which the count of 1 further down checks.
        QVERIFY(test::runUntilDone(service.initialize())->done);
        // What the host does on the coach's first ready.
        model->notifyBackendReady();
        // Fetch and download advance over several event loop turns, so the label is polled rather
        // than read once.
        QTRY_VERIFY(model->chipLabel() == QStringLiteral("Quorvalis 1.5.0  24%"));
        QVERIFY(model->forcedOffer());
        QCOMPARE(model->dialogStatus(), QStringLiteral("Downloading… 24%"));
        QCOMPARE(model->dialogMessage(),
            QStringLiteral("This version of Quorvalis (1.2.0) is no longer supported. Quorvalis 1.5.0 is required."));
        QVERIFY(model->chipTooltip().endsWith(QStringLiteral("(12.0 / 50.0 MB)")));
        // The button is off while bytes are coming in and turns on after the failure, when it
        // reads "Try again".
        QVERIFY(!model->dialogButtonEnabled());
        QCOMPARE(fetches, 1);

        // Ends the polling loop at its next turn, and the download then returns its network
        // failure.
        release = true;
        QTRY_COMPARE(model->chipLabel(), QStringLiteral("Update failed"));
        QVERIFY(model->dialogButtonEnabled());
        QCOMPARE(model->dialogButton(), QStringLiteral("Try again"));
        // The tap must start a whole new check, seen as a second fetch, not just repeat the
        // download.
        model->chipTap();
        QTRY_COMPARE(fetches, 2);
        // The flag has stayed true since the first failure, so a download started by the second
        // check passes the loop at once and fails too.
        release = true;
        // The fetch and download callbacks refer to locals of this test, so the check has to end
        // before they go out of scope.
        QTRY_VERIFY(!service.isCheckRunning());

        // Dropping the wiring must also clear the shared instance. The model pointer was borrowed
        // from the wiring and must not be used from here on.
        wiring.reset();
        QVERIFY(!UpdateViews::instance().binary());
    }
};

QTEST_GUILESS_MAIN(TestUpdateViewsWiring)
#include "tst_update_views_wiring.moc"
