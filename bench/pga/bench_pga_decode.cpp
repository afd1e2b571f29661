// Reply bytes of a generated 2, 5 and 10 MB analysis to the record tree,
// beside QJsonDocument::fromJson of the same bytes (which gives only a
// tree, no records); then the 10 MB one fetched, decoded and stored by the
// analysis repository from a loopback server into a real store, with the
// longest time the UI thread stood still meanwhile. Median of several runs
// each; figures only.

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

template<typename Work>
double medianMs(Work &&work)
{
    std::vector<double> times;
    for (int run = 0; run < kRuns; ++run) {
        QElapsedTimer timer;
        timer.start();
        work();
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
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
        awaitAll(storage.cacheString(QStringLiteral("pga_details_bench"), text));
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
    std::printf("%-8s %10s %12s %12s %14s %8s\n", "size", "bytes", "records ms", "reader ms", "QJsonDoc ms", "ratio");
    for (int megabytes : { 2, 5, 10 }) {
        QFile file(QStringLiteral(QUORVALIS_PGA_DOCUMENTS_DIR "/realistic_%1mb.json").arg(megabytes));
        if (!file.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "missing %s\n", qPrintable(file.fileName()));
            return 1;
        }
        const QByteArray bytes = file.readAll();
        bool ok = true;
        const double records = medianMs([&] { ok = ok && decodePGADetails(bytes).ok(); });
        // The part before the records: bytes to the value the records read.
        const double reader = medianMs([&] { ok = ok && readPgaJson(bytes).has_value(); });
        const double qt = medianMs([&] { ok = ok && !QJsonDocument::fromJson(bytes).isNull(); });
        if (!ok) {
            std::fprintf(stderr, "a %d MB document did not decode\n", megabytes);
            return 1;
        }
        std::printf("%-8s %10lld %12.1f %12.1f %14.1f %7.2fx\n", qPrintable(QStringLiteral("%1 MB").arg(megabytes)),
            static_cast<long long>(bytes.size()), records, reader, qt, records / qt);
        largest = bytes;
    }
    std::printf("ratio: bytes to PGADetailsModel over QJsonDocument::fromJson (goal <= 0.5x)\n");
    return repositoryRow(largest);
}
