// Reply bytes of a generated 3 MB profile and of a history page to their
// records, beside QJsonDocument::fromJson of the same bytes (which gives
// only a tree, no records). Median of several runs each; figures only.

#include "data/models/game_analysis/game_analysis_models.h"
#include "data/models/player_stats/player_stats_reader.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>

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

} // namespace

int main()
{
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
    }
    std::printf("ratio: bytes to records over QJsonDocument::fromJson (goal <= 0.5x)\n");
    return 0;
}
