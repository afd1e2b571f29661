// A stand-in for the application in the restart tests. It ends the way the
// application ends after an update, so the test can watch from outside:
//   restart_probe relaunch   relaunches itself through the quit sequence
//   restart_probe installer  updates through the binary update service, with
//                            an installer that starts at once, and quits as
//                            the service does after it
//   restart_probe            (the relaunched instance) reports and waits
// QUORVALIS_PROBE_DIR names the folder of the lifecycle log and the marker.

#include "core/services/app_update/binary_update_service.h"
#include "core/services/app_update/restart_after_update.h"
#include "core/services/coach/supervision/coach_lifecycle_log.h"
#include "core/utils/detached_task.h"
#include "core/utils/sha256.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTimer>

using namespace quorvalis;

namespace {

void mark(const QString &folder, const QByteArray &line)
{
    QFile marker(QDir(folder).filePath(QStringLiteral("marker")));
    if (marker.open(QIODevice::Append))
        marker.write(line + '\n');
}

const QByteArray kInstaller = QByteArrayLiteral("probe installer");

class StartingApplier final : public BinaryUpdateApplier
{
public:
    explicit StartingApplier(QString folder) : m_folder(std::move(folder)) { }
    QString downloadDirectory() const override { return m_folder; }
    QCoro::Task<ApplyOutcome> prepare() override { co_return ApplyOutcome { true, false, std::nullopt }; }
    QCoro::Task<ApplyOutcome> launch(QString) override { co_return ApplyOutcome { true, false, std::nullopt }; }

private:
    QString m_folder;
};

class MemoryStore final : public BinaryUpdateStore
{
public:
    std::optional<QString> read(const QString &) override { return std::nullopt; }
    QCoro::Task<> write(QString, QString) override { co_return; }
    QCoro::Task<> remove(QString) override { co_return; }
};

QCoro::Task<AppManifestFetchResult> offer(QUrl)
{
    AppReleaseManifest manifest;
    manifest.version = AppVersion(2, 0, 0);
    manifest.platforms.insert(currentReleasePlatform(),
        AppPlatformArtifact { QUrl(QStringLiteral("https://dl.example.test/q.deb")),
            QString::fromLatin1(Sha256::hash(kInstaller).toHex()), kInstaller.size() });
    AppManifestFetchResult result;
    result.manifest = manifest;
    co_return result;
}

QCoro::Task<DownloadResult> fetchInstaller(
    AppPlatformArtifact, QString folder, BinaryDownloader::Progress, std::function<void()>, AppVersion)
{
    const QString path = QDir(folder).filePath(QStringLiteral("q.deb"));
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(kInstaller);
    DownloadResult result;
    result.file = path;
    co_return result;
}

// Everything but the way out is a stand-in: that is the service's own.
QCoro::Task<> update(BinaryUpdateService *service)
{
    QCoro::Task<> initializing = service->initialize();
    co_await initializing;
    QCoro::Task<> asking = service->requestApply();
    co_await asking;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString folder = qEnvironmentVariable("QUORVALIS_PROBE_DIR");
    if (folder.isEmpty())
        return 2;
    CoachLifecycleLog::useFolder(folder);
    const QStringList arguments = app.arguments().mid(1);
    const QByteArray pid = QByteArray::number(QCoreApplication::applicationPid());
    if (arguments.isEmpty()) {
        mark(folder, "again " + pid + ' ' + currentRelaunchTarget().executable.toUtf8());
        // Ended by the test, by its process id; never outlives a minute.
        QTimer::singleShot(60'000, &app, &QCoreApplication::quit);
        return app.exec();
    }
    mark(folder, "first " + pid);
    if (arguments.first() == QLatin1String("relaunch")) {
        QTimer::singleShot(0, &app, [] { runDetached(relaunchAfterExitAndQuit(), QStringLiteral("relaunch")); });
    } else if (arguments.first() == QLatin1String("installer")) {
        BinaryUpdateService::Collaborators c;
        c.fetch = &offer;
        c.download = &fetchInstaller;
        c.applier = std::make_shared<StartingApplier>(folder);
        c.store = std::make_shared<MemoryStore>();
        c.readInstalledVersion = [] { return QStringLiteral("1.0.0"); };
        c.readTrack = [] { return QStringLiteral("stable"); };
        c.applyBlockedReason = []() -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; };
        c.recordEvent = [](const QString &, const QVariantMap &) {};
        auto *service = new BinaryUpdateService(std::move(c), Clock::system(), &app);
        QTimer::singleShot(0, &app, [service] { runDetached(update(service), QStringLiteral("update")); });
    } else {
        return 2;
    }
    app.exec();
    return 3; // the quit sequence never lets the loop end
}
