#pragma once

// The coach updater over real folders, a loopback release host serving a
// signed manifest, virtual time, and scripted coaches: which coach runs is
// the one the start hook last launched (read from its VERSION), whether it
// answers "/ready" is scripted per version. Every folder rename records which
// coach ran at that moment.

#include "core/services/coach/delivery/coach_bundle_layout.h"
#include "core/services/coach/delivery/coach_bundle_swap.h"
#include "core/services/coach/delivery/coach_manifest_cache.h"
#include "core/services/coach/delivery/coach_manifest_fetcher.h"
#include "core/services/coach/delivery/coach_updater_service.h"
#include "core/services/coach/delivery/manifest_signature.h"
#include "support/fake_coach_bundle.h"
#include "support/fake_coach_key_value_store.h"
#include "support/loopback_http_server.h"
#include "support/manual_clock.h"
#include "support/recording_delivery_reporter.h"
#include "support/task_probe.h"
#include "support/temp_dir.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QTest>

#include <memory>

namespace quorvalis::test {

inline constexpr auto kApp = "2.4.0+57";
inline constexpr std::chrono::seconds kInstallWait { 360 };

// Runs the event loop, moving virtual time to the next timer whenever
// nothing else is pending, until `done` or a real-time limit.
template<typename Done>
bool runVirtually(ManualClock &clock, Done done, std::chrono::milliseconds realLimit = std::chrono::seconds(20))
{
    QDeadlineTimer deadline(realLimit);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        if (done())
            return true;
        if (const auto next = clock.nextDueIn(); next)
            clock.advance(std::max(*next, std::chrono::milliseconds(1)));
    }
    return true;
}

class RecordingFileOps final : public CoachFileOps
{
public:
    std::function<QString()> running;
    QStringList renames; // "<from name> -> <to name> [running=<version>]"

    bool exists(const QString &path) const override { return SystemFileOps().exists(path); }
    bool isEmptyDir(const QString &path) const override { return SystemFileOps().isEmptyDir(path); }
    void rename(const QString &from, const QString &to) override
    {
        renames.append(QStringLiteral("%1 -> %2 [running=%3]")
                           .arg(QFileInfo(from).fileName(), QFileInfo(to).fileName(), running ? running() : QString()));
        SystemFileOps().rename(from, to);
    }
    void removeRecursively(const QString &path) override { SystemFileOps().removeRecursively(path); }
};

struct UpdaterFixture
{
    TempDir dir;
    ManualClock clock;
    LoopbackHttpServer host;
    QNetworkAccessManager network;
    FakeCoachKeyValueStore box;
    RecordingDeliveryReporter reporter;
    RecordingFileOps fileOps;
    std::unique_ptr<CoachManifestFetcher> fetcher;
    std::unique_ptr<CoachManifestCache> cache;
    std::unique_ptr<CoachUpdaterService> updater;
    QStringList lines;
    QStringList records;
    QStringList errors; // "<reason>: <error>"
    QStringList downloads; // urls
    QList<CoachUpdaterState> states;
    QString zipPath;
    bool spaceFree = true;
    std::optional<QVariant> track;
    std::optional<QString> releaseHost; // the fake host's address when unset

    // Scripted coaches.
    QHash<QString, bool> readyByVersion;
    QString running; // version of the running coach, empty when none
    QStringList events; // "stop", "kill", "start <version>"
    bool busy = false;
    bool dead = false;
    bool portHeld = false;

    UpdaterFixture()
    {
        host.listen();
        fetcher = std::make_unique<CoachManifestFetcher>(network, Clock::system(), manifestSigningKey(), &reporter);
        cache = std::make_unique<CoachManifestCache>(box, clock, manifestSigningKey(), QString::fromLatin1(kApp));
        fileOps.running = [this] { return running; };
    }

    // A check the test started ends before the network it uses goes away: a
    // reply deleted under a waiting fetch would leave that fetch suspended.
    ~UpdaterFixture()
    {
        if (updater)
            (void)QTest::qWaitFor([this] { return updater->state() != CoachUpdaterState::checking; }, 15000);
    }

    QString support() const { return dir.filePath(QStringLiteral("support")); }
    CoachSwapPaths paths() const
    {
        return CoachSwapPaths::forPlatform(CoachBundleLayout(support()).installDirectoryPath());
    }
    static QString versionIn(const QString &bundle) { return readBundledCoachVersion(bundle).value_or(QString()); }

    // The live bundle, as the supervisor would have installed it.
    bool installLive(const QString &version, const QByteArray &config = {})
    {
        if (installFakeCoachBundle(paths().current, version).isEmpty())
            return false;
        if (!config.isEmpty())
            restoreConfigJson(paths().current, config);
        running = version;
        return true;
    }

    // Serves a signed manifest whose entry is `entry` plus, unless given,
    // the url, digest and size of a packaged bundle of `entry["version"]`.
    bool serveRelease(Json entry, bool withBundle = true)
    {
        if (withBundle) {
            const QString version = QString::fromStdString(entry.value("version", std::string()));
            zipPath = dir.filePath(QStringLiteral("coach-%1.zip").arg(version));
            const std::optional<FakeCoachZip> zip = packageFakeCoachZip(zipPath, version);
            if (!zip)
                return false;
            if (!entry.contains("sha256"))
                entry["sha256"] = zip->sha256Hex.toStdString();
            if (!entry.contains("size_bytes"))
                entry["size_bytes"] = zip->size;
            entry["url"]
                = host.url(QStringLiteral("/bundles/") + version + QStringLiteral(".zip")).toString().toStdString();
        }
        const QByteArray body = toCompactJson(Json { { "schema", 1 }, { "linux", entry }, { "windows", entry } });
        ScriptedResponse response = ScriptedResponse::json(200, body);
        response.headers.append({ "x-coach-manifest-signature", hmacSha256Hex(manifestSigningKey(), body).toLatin1() });
        host.setRoute("GET", QStringLiteral("/coach/manifest.json"), response);
        host.setRoute("GET", QStringLiteral("/coach/staging/manifest.json"), response);
        return true;
    }

    static QCoro::Task<bool> scriptedProbe(UpdaterFixture *f, std::chrono::milliseconds limit)
    {
        if (!f->running.isEmpty() && f->readyByVersion.value(f->running, true))
            co_return true;
        QCoro::Task<> silent = f->clock.sleep(limit);
        co_await silent;
        co_return !f->running.isEmpty() && f->readyByVersion.value(f->running, true);
    }
    static QCoro::Task<qint64> copyDownload(UpdaterFixture *f, QString file, QString url)
    {
        f->downloads.append(url);
        QFile::remove(file);
        if (!QFile::copy(f->zipPath, file))
            throw std::runtime_error("fixture copy failed");
        co_return QFileInfo(file).size();
    }
    static QCoro::Task<bool> freeSpace(UpdaterFixture *f) { co_return f->spaceFree; }
    static QCoro::Task<> stop(UpdaterFixture *f)
    {
        f->events.append(QStringLiteral("stop"));
        f->running.clear();
        co_return;
    }
    static QCoro::Task<> start(UpdaterFixture *f, QString executable)
    {
        f->running = coachVersionFor(executable).value_or(QStringLiteral("?"));
        f->events.append(QStringLiteral("start ") + f->running);
        co_return;
    }
    static QCoro::Task<bool> isBusy(UpdaterFixture *f) { co_return f->busy; }
    static QCoro::Task<> kill(UpdaterFixture *f)
    {
        f->events.append(QStringLiteral("kill"));
        f->running.clear();
        co_return;
    }

    CoachUpdaterService::Dependencies dependencies()
    {
        CoachUpdaterService::Dependencies d;
        d.clock = &clock;
        d.box = &box;
        d.storedTrack = [this] { return track; };
        d.fetcher = fetcher.get();
        d.cache = cache.get();
        d.download = [this](QString file, std::optional<qint64>, CoachUpdaterService::Progress, QString url) {
            return copyDownload(this, std::move(file), std::move(url));
        };
        d.hasFreeSpace = [this](QString, qint64) { return freeSpace(this); };
        d.supportDirectory = support();
        d.releaseHost = releaseHost.value_or(host.url(QString()).toString());
        d.appVersion = [] { return QString::fromLatin1(kApp); };
        d.reporter = &reporter;
        d.logError = [this](const QString &error, const QString &reason) {
            errors.append(reason + QStringLiteral(": ") + error);
        };
        d.lifecycleRecord = [this](const QString &line) { records.append(line); };
        d.probeHealth = [this](QUrl, std::chrono::milliseconds limit) { return scriptedProbe(this, limit); };
        d.readinessUrl = [] { return QUrl(QStringLiteral("http://localhost:1/ready")); };
        d.isCoachPortInUse = [this] { return portHeld; };
        d.killCoachByName = [this] { return kill(this); };
        d.installWait = kInstallWait;
        d.fileOps = &fileOps;
        d.debug = [this](const QString &line) { lines.append(line); };
        return d;
    }

    CoachUpdaterService &make()
    {
        updater = std::make_unique<CoachUpdaterService>(dependencies());
        CoachUpdaterService::Hooks hooks;
        hooks.stopCoach = [this] { return stop(this); };
        hooks.startCoach = [this](QString executable) { return start(this, std::move(executable)); };
        hooks.isPlayerBusy = [this] { return isBusy(this); };
        hooks.isCoachKnownDead = [this] { return dead; };
        updater->setHooks(std::move(hooks));
        QObject::connect(updater.get(), &CoachUpdaterService::changed, updater.get(), [this] {
            if (states.isEmpty() || states.last() != updater->state())
                states.append(updater->state());
        });
        return *updater;
    }

    bool initialize()
    {
        auto init = startTask(make().initialize());
        return runVirtually(clock, [&] { return init->done; });
    }
    bool settledIn(CoachUpdaterState state)
    {
        return runVirtually(clock, [&] { return updater->state() == state; });
    }
    bool logged(const QString &text) const
    {
        return std::any_of(lines.cbegin(), lines.cend(), [&](const QString &l) { return l.contains(text); });
    }
};

} // namespace quorvalis::test
