// Reply bytes of a generated 3 MB profile and of a history page to their
// records, beside QJsonDocument::fromJson of the same bytes (which gives
// only a tree, no records); then the 3 MB profile loaded by the profile
// repository from a loopback server into a real store, with the longest
// time the UI thread stood still meanwhile. Median of several runs each;
// figures only.

#include "core/network/backend_http_client.h"
#include "core/services/storage/storage_service.h"
#include "data/models/game_analysis/game_analysis_models.h"
#include "data/models/player_stats/player_stats_reader.h"
#include "data/repositories/player_stats_repository_impl.h"
#include "support/loopback_server_thread.h"
#include "support/task_probe.h"
#include "support/temp_dir.h"
#include "support/ui_thread_gap.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QLoggingCategory>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using namespace quorvalis;

namespace {

constexpr int kRuns = 7;

double medianMs(const std::function<void()> &work, int repeat)
{
    std::vector<double> times;
    for (int run = 0; run < kRuns; ++run) {
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < repeat; ++i)
            work();
        times.push_back(double(timer.nsecsElapsed()) / 1e6 / repeat);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

struct Case
{
    const char *label;
    const char *file;
    // Small documents are timed in batches, so the clock's grain does not show.
    int repeat;
    std::function<bool(const QByteArray &)> decode;
};

constexpr int kLoadRuns = 7;
const QString kSteamId = QStringLiteral("76561198000000042");

template<typename T>
std::shared_ptr<test::TaskOutcome<T>> awaitAll(QCoro::Task<T> task)
{
    auto outcome = test::startTask(std::move(task));
    while (!outcome->done)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return outcome;
}

double medianOf(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The repository with its real sources over a real store and a loopback
// server on its own thread, so that serving the profile costs the UI thread
// nothing. The first load finds no stored copy; every later one reads the
// copy the one before wrote, then fetches and writes it again.
int loadRow(const QByteArray &profile)
{
    test::LoopbackServerThread server([&](test::LoopbackHttpServer &routes) {
        routes.setRoute(
            "GET", QStringLiteral("/stats-api-dev/player/") + kSteamId, test::ScriptedResponse::json(200, profile));
    });
    test::TempDir folder;
    StorageService storage(folder.path(), Clock::system(), nullptr);
    if (awaitAll(storage.initialize())->error) {
        std::fprintf(stderr, "the store did not open\n");
        return 1;
    }
    BackendHttpEnvironment environment;
    environment.recordOperation = [](const QString &, double, bool) {};
    auto client = std::make_shared<BackendHttpClient>(
        server.baseUrl().toString() + QStringLiteral("/stats-api-dev"), environment);
    PlayerStatsRepositoryImpl repository(std::make_shared<PlayerStatsRemoteDataSourceImpl>(client, Clock::system()),
        std::make_shared<PlayerLocalDataSourceImpl>(PlayerLocalDataSourceImpl::Store::over(storage)),
        NetworkInfo([]() -> QCoro::Task<bool> { co_return true; }));

    double firstGap = 0;
    std::vector<double> gaps, calls;
    for (int run = 0; run <= kLoadRuns; ++run) {
        test::UiThreadGapProbe probe;
        QElapsedTimer call;
        call.start();
        probe.start();
        const auto outcome = awaitAll(repository.getPlayerStats(kSteamId));
        const double gap = probe.stop();
        if (outcome->error || !outcome->value->data || outcome->value->fromCache) {
            std::fprintf(stderr, "the repository did not answer the fresh profile\n");
            return 1;
        }
        if (run == 0) {
            firstGap = gap;
        } else {
            gaps.push_back(gap);
            calls.push_back(double(call.nsecsElapsed()) / 1e6);
        }
    }
    // The store's own part: writing the copy's text, as the local source does.
    const QString text = QString::fromUtf8(decodePlayerStats(profile).document->toJsonString());
    std::vector<double> writes;
    for (int run = 0; run < kLoadRuns; ++run) {
        test::UiThreadGapProbe probe;
        probe.start();
        awaitAll(storage.cacheLargeString(QStringLiteral("player_stats_bench"), text));
        writes.push_back(probe.stop());
    }
    std::printf("\n%.1f MB profile through PlayerStatsRepositoryImpl (copy read, fetch, decode, copy written)\n",
        profile.size() / 1048576.0);
    std::printf(
        "%-62s %8.1f ms  (goal < 16 ms)\n", "longest UI-thread gap in a profile load, median of 7", medianOf(gaps));
    std::printf("%-62s %8.1f ms\n", "the same for the first load (no stored copy yet)", firstGap);
    std::printf("%-62s %8.1f ms\n", "call, request to answer (the copy written)", medianOf(calls));
    std::printf("%-62s %8.1f ms\n", "of which the store's write of the copy, UI-thread gap", medianOf(writes));
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("quorvalis.*.debug=false"));
    QByteArray profile;
    const Case cases[] = {
        { "profile", "profile_realistic_3mb.json", 1,
            [](const QByteArray &bytes) { return decodePlayerStats(bytes).ok(); } },
        { "history", "history_page_0.json", 200,
            [](const QByteArray &bytes) { return decodeGameAnalysisPage(bytes).ok(); } },
    };
    std::printf("%-8s %10s %12s %14s %8s\n", "document", "bytes", "records ms", "QJsonDoc ms", "ratio");
    for (const Case &c : cases) {
        QFile file(QStringLiteral(QUORVALIS_PLAYER_DOCUMENTS_DIR "/") + QLatin1String(c.file));
        if (!file.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "missing %s\n", qPrintable(file.fileName()));
            return 1;
        }
        const QByteArray bytes = file.readAll();
        bool ok = true;
        const double records = medianMs([&] { ok = ok && c.decode(bytes); }, c.repeat);
        const double qt = medianMs([&] { ok = ok && !QJsonDocument::fromJson(bytes).isNull(); }, c.repeat);
        if (!ok) {
            std::fprintf(stderr, "%s did not decode\n", c.file);
            return 1;
        }
        std::printf("%-8s %10lld %12.3f %14.3f %7.2fx\n", c.label, static_cast<long long>(bytes.size()), records, qt,
            records / qt);
        if (qstrcmp(c.label, "profile") == 0)
            profile = bytes;
    }
    std::printf("ratio: bytes to records over QJsonDocument::fromJson (goal <= 0.5x)\n");
    return loadRow(profile);
}
