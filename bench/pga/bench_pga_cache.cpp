// The key-value store holding 50 cached 5 MB analyses, as the local source
// stores them (the toJson text under "pga_details_<sid>_<mid>" in
// "cache_box"), and one 50-game trend preload reading all of them back as
// documents: the resident memory above an empty store as a ratio to the
// documents' bytes, and the time to open the store with them present (the
// wait before the app can show its first frame). Each store is opened in a
// child process of its own, so that nothing the filling left behind counts.
// Figures only.

#include "core/services/storage/storage_service.h"
#include "core/utils/clock.h"
#include "data/models/pga_detailed/pga_document_reader.h"
#include "support/wait_for.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <unistd.h>

#include <cstdio>
#include <memory>

using namespace quorvalis;

namespace {

constexpr int kGames = 50;
constexpr qint64 kSteamId = 76561198012345678;
constexpr qint64 kFirstMatchId = 8123456789012345;

QString keyFor(int game)
{
    return QStringLiteral("pga_details_%1_%2").arg(kSteamId).arg(kFirstMatchId + game);
}

double residentMiB()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0.0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toDouble() * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0) : 0.0;
}

// Writes the 50 analyses into a store in `folder`; gives their UTF-8 bytes.
qint64 fill(const QString &folder)
{
    QFile file(QStringLiteral(QUORVALIS_PGA_DOCUMENTS_DIR "/realistic_5mb.json"));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing %s", qPrintable(file.fileName()));
    const PGADecodeResult decoded = decodePGADetails(file.readAll());
    if (!decoded.ok())
        qFatal("the 5 MB document did not decode");
    StorageService storage(folder, Clock::system(), nullptr);
    test::waitFor(storage.initialize());
    qint64 bytes = 0;
    for (int game = 0; game < kGames; ++game) {
        PGADetailsModel model = *decoded.document;
        model.general_match_info.match_id = kFirstMatchId + game;
        model.hero_specific_info.match_id = kFirstMatchId + game;
        const QByteArray text = toCompactJson(model.toJson());
        bytes += text.size();
        test::waitFor(storage.cacheString(keyFor(game), QString::fromUtf8(text)));
    }
    return bytes;
}

// In the child: open the store, preload every game, print
// "<open ms> <resident after open MiB> <resident after the preload MiB>".
int measure(const QString &folder)
{
    QElapsedTimer timer;
    timer.start();
    StorageService storage(folder, Clock::system(), nullptr);
    test::waitFor(storage.initialize());
    const double openMs = double(timer.nsecsElapsed()) / 1e6;
    const double afterOpen = residentMiB();
    // The trend keeps each game's status, not its document.
    int read = 0;
    for (int game = 0; game < kGames; ++game) {
        const std::optional<QString> text = storage.getCachedString(keyFor(game));
        if (!text)
            continue;
        const PGADecodeResult decoded = decodePGADetails(text->toUtf8());
        read += decoded.ok() && !decoded.document->isPendingOrFailed() ? 1 : 0;
    }
    std::printf("%.1f %.1f %.1f %d\n", openMs, afterOpen, residentMiB(), read);
    return 0;
}

struct Figures
{
    double openMs = 0.0;
    double afterOpenMiB = 0.0;
    double afterPreloadMiB = 0.0;
    int read = 0;
};

Figures inChild(const QString &folder)
{
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), { QStringLiteral("--measure"), folder });
    if (!child.waitForFinished(600000) || child.exitCode() != 0)
        qFatal("the measuring child failed: %s", child.readAllStandardError().constData());
    const QList<QByteArray> fields = child.readAllStandardOutput().trimmed().split(' ');
    if (fields.size() != 4)
        qFatal("unexpected child output");
    return { fields[0].toDouble(), fields[1].toDouble(), fields[2].toDouble(), fields[3].toInt() };
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc == 3 && QByteArray(argv[1]) == "--measure")
        return measure(QString::fromLocal8Bit(argv[2]));

    QTemporaryDir emptyStore;
    QTemporaryDir fullStore;
    if (!emptyStore.isValid() || !fullStore.isValid())
        return 1;
    const qint64 documentBytes = fill(fullStore.path());
    // An empty store: its boxes made, nothing cached.
    {
        StorageService storage(emptyStore.path(), Clock::system(), nullptr);
        test::waitFor(storage.initialize());
    }
    const Figures empty = inChild(emptyStore.path());
    const Figures full = inChild(fullStore.path());
    if (full.read != kGames) {
        std::fprintf(stderr, "the preload read %d of %d games\n", full.read, kGames);
        return 1;
    }
    const double documentMiB = double(documentBytes) / (1024.0 * 1024.0);
    std::printf("%d cached analyses, %.1f MiB of document text\n", kGames, documentMiB);
    std::printf("%-28s %12s %12s\n", "", "empty store", "50 analyses");
    std::printf("%-28s %12.1f %12.1f\n", "open ms", empty.openMs, full.openMs);
    std::printf("%-28s %12.1f %12.1f\n", "resident after open MiB", empty.afterOpenMiB, full.afterOpenMiB);
    std::printf("%-28s %12.1f %12.1f\n", "resident after preload MiB", empty.afterPreloadMiB, full.afterPreloadMiB);
    const double above = full.afterPreloadMiB - empty.afterPreloadMiB;
    std::printf("resident above an empty store after the preload: %.1f MiB, %.2fx the documents' bytes (goal 0.5x)\n",
        above, above / documentMiB);
    std::printf("open time with the analyses present: %.1f ms (goal 300 ms)\n", full.openMs);
    return 0;
}
