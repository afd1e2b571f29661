// Figures of the box store for a box of 10,000 keys: write rate, open time,
// compaction time and the log's size before and after compaction.

#include "core/services/storage/box_store.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>

using quorvalis::Box;
using quorvalis::BoxStore;

namespace {

constexpr int kKeys = 10000;
// Below the automatic threshold (more than 15 % of the live entries), so the
// explicit compaction has this much garbage to drop.
constexpr int kReplacements = 1500;
const QString kBoxName = QStringLiteral("bench_box");

QString keyFor(int i)
{
    return QStringLiteral("player_ai_performance_summary_%1").arg(76561198000000000LL + i);
}

// A cached JSON text of the size the data layer typically stores.
QString valueFor(int i, int round)
{
    return QStringLiteral(R"({"steam_id":%1,"round":%2,"roles":{"carry":{"games":41,"win_rate":0.5365},)"
                          R"("mid":{"games":17,"win_rate":0.4117}},"summary":"%3"})")
        .arg(i)
        .arg(round)
        .arg(QString(160, QLatin1Char('x')));
}

double msSince(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    const QString logPath = dir.filePath(kBoxName + QLatin1String(BoxStore::kLogExtension));
    auto store = std::make_unique<BoxStore>(dir.path());
    Box *box = &store->openBox(kBoxName);

    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < kKeys; ++i)
        box->put(keyFor(i), valueFor(i, 0));
    const double putMs = msSince(timer);
    std::printf(
        "puts:                 %d single-key puts in %.1f ms = %.0f puts/s\n", kKeys, putMs, kKeys / (putMs / 1000.0));

    for (int i = 0; i < kReplacements; ++i)
        box->put(keyFor(i), valueFor(i, 1));
    store.reset();

    timer.restart();
    store = std::make_unique<BoxStore>(dir.path());
    box = &store->openBox(kBoxName);
    const double openMs = msSince(timer);
    std::printf("open:                 %d keys (%d frames) in %.1f ms\n", box->length(), kKeys + kReplacements, openMs);

    const qint64 before = QFileInfo(logPath).size();
    timer.restart();
    box->compact();
    const double compactMs = msSince(timer);
    const qint64 after = QFileInfo(logPath).size();
    std::printf("compaction:           %d dropped frames in %.1f ms\n", kReplacements, compactMs);
    std::printf("bytes on disk:        %lld before compaction, %lld after\n", static_cast<long long>(before),
        static_cast<long long>(after));

    // A full rewrite crosses the automatic threshold several times.
    timer.restart();
    for (int i = 0; i < kKeys; ++i)
        box->put(keyFor(i), valueFor(i, 2));
    const double rewriteMs = msSince(timer);
    std::printf("rewrite:              %d replacements (automatic compactions included) in %.1f ms = %.0f puts/s\n",
        kKeys, rewriteMs, kKeys / (rewriteMs / 1000.0));
    std::printf("bytes on disk:        %lld after the rewrite\n", static_cast<long long>(QFileInfo(logPath).size()));
    return 0;
}
