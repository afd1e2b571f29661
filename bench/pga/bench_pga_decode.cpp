// Reply bytes of a generated 2, 5 and 10 MB analysis to the record tree, by
// the direct walk of the parse and by the Json road it replaced, beside
// QJsonDocument::fromJson of the same bytes (which gives only a tree, no
// records); then the 10 MB one fetched, decoded and stored by the analysis
// repository from a loopback server into a real store, with the longest
// time the UI thread stood still meanwhile. Median of several runs each;
// figures only.

#include "core/network/backend_http_client.h"
#include "core/services/storage/storage_service.h"
#include "data/models/pga_detailed/pga_document_reader.h"
#include "data/repositories/pga_detail_repository_impl.h"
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
#include <vector>

using namespace quorvalis;

namespace {

constexpr int kRuns = 7;

double msSince(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

double median(std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// The road the reader took before it walked the parse directly, kept as its
// fallback for bytes the direct parse refuses: bytes to a Json value, then
// the records from that value.
bool jsonRoad(const QByteArray &bytes)
{
    const std::optional<Json> json = readPgaJson(bytes);
    if (!json)
        return false;
    try {
        parsePGADetailsForCompute(*json);
        return true;
    } catch (const ModelFormatError &) {
        return false;
    }
}

constexpr int kRepositoryRuns = 5;
const QString kSteamId = QStringLiteral("76561198000000042");
const QString kMatchId = QStringLiteral("8123456789012345");

template<typename T>
std::shared_ptr<test::TaskOutcome<T>> awaitAll(QCoro::Task<T> task)
{
    auto outcome = test::startTask(std::move(task));
    while (!outcome->done)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return outcome;
}

// The repository over a real store and a loopback server on its own thread,
// so that serving the document costs the UI thread nothing.
int repositoryRow(const QByteArray &document)
{
    const QString path = QStringLiteral("/stats-api-dev/player/") + kSteamId + QStringLiteral("/pga/") + kMatchId;
    test::LoopbackServerThread server([&](test::LoopbackHttpServer &routes) {
        routes.setRoute("GET", path, test::ScriptedResponse::json(200, document));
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
    PGADetailRepositoryImpl repository(std::make_shared<PGARemoteDataSourceImpl>(client),
        std::make_shared<PGALocalDataSourceImpl>(PGALocalDataSourceImpl::Store::over(storage)),
        NetworkInfo([]() -> QCoro::Task<bool> { co_return true; }));

    std::vector<double> gaps, calls;
    for (int run = 0; run <= kRepositoryRuns; ++run) {
        test::UiThreadGapProbe probe;
        QElapsedTimer call;
        call.start();
        probe.start();
        const auto outcome = awaitAll(repository.fetchMatchAnalysis(kMatchId, kSteamId));
        const double gap = probe.stop();
        if (outcome->error || !outcome->value->data || outcome->value->fromCache) {
            std::fprintf(stderr, "the repository did not answer the fresh document\n");
            return 1;
        }
        // The first run warms the connection and the store.
        if (run > 0) {
            gaps.push_back(gap);
            calls.push_back(double(call.nsecsElapsed()) / 1e6);
        }
    }
    // The store's own part: writing the copy's text, as the repository does.
    const QString text = QString::fromUtf8(toCompactJson(decodePGADetails(document).document->toJson()));
    std::vector<double> writes;
    for (int run = 0; run < kRepositoryRuns; ++run) {
        test::UiThreadGapProbe probe;
        probe.start();
        awaitAll(storage.cacheLargeString(QStringLiteral("pga_details_bench"), text));
        writes.push_back(probe.stop());
    }
    std::sort(writes.begin(), writes.end());
    std::sort(gaps.begin(), gaps.end());
    std::sort(calls.begin(), calls.end());
    std::printf("\n%.1f MB document through PGADetailRepositoryImpl (fetch, decode, store), median of %d runs\n",
        document.size() / 1048576.0, kRepositoryRuns);
    std::printf("%-58s %8.1f ms  (goal under 16 ms)\n",
        "longest UI-thread gap while the repository fetches, parses and caches", gaps[gaps.size() / 2]);
    std::printf("%-58s %8.1f ms\n", "call, request to answer (the copy written)", calls[calls.size() / 2]);
    std::printf("%-58s %8.1f ms\n", "of which the store's write of the copy, UI-thread gap", writes[writes.size() / 2]);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("quorvalis.*.debug=false"));
    QByteArray largest;
    std::printf("%-6s %10s %14s %12s %12s %10s %9s\n", "size", "bytes", "Json road ms", "direct ms", "QJsonDoc ms",
        "before", "after");
    for (int megabytes : { 2, 5, 10 }) {
        QFile file(QStringLiteral(QUORVALIS_PGA_DOCUMENTS_DIR "/realistic_%1mb.json").arg(megabytes));
        if (!file.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "missing %s\n", qPrintable(file.fileName()));
            return 1;
        }
        const QByteArray bytes = file.readAll();
        bool ok = true;
        std::vector<double> before;
        std::vector<double> after;
        std::vector<double> qt;
        // The three in turn, so that a burst of load on the machine falls on
        // all of them alike.
        for (int run = 0; run < kRuns; ++run) {
            QElapsedTimer timer;
            timer.start();
            ok = ok && decodePGADetails(bytes).ok();
            after.push_back(msSince(timer));
            timer.restart();
            ok = ok && jsonRoad(bytes);
            before.push_back(msSince(timer));
            timer.restart();
            ok = ok && !QJsonDocument::fromJson(bytes).isNull();
            qt.push_back(msSince(timer));
        }
        if (!ok) {
            std::fprintf(stderr, "a %d MB document did not decode\n", megabytes);
            return 1;
        }
        const double b = median(before);
        const double a = median(after);
        const double q = median(qt);
        std::printf("%-6s %10lld %14.1f %12.1f %12.1f %9.2fx %8.2fx\n",
            qPrintable(QStringLiteral("%1 MB").arg(megabytes)), static_cast<long long>(bytes.size()), b, a, q, b / q,
            a / q);
        largest = bytes;
    }
    std::printf("median of %d; before/after: bytes to PGADetailsModel over QJsonDocument::fromJson of the same bytes"
                " (goal <= 0.5x)\n",
        kRuns);
    return repositoryRow(largest);
}
