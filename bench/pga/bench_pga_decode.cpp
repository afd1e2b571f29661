// Reply bytes of a generated 2, 5 and 10 MB analysis to the record tree,
// beside QJsonDocument::fromJson of the same bytes (which gives only a
// tree, no records). Median of several runs each; figures only.

#include "data/models/pga_detailed/pga_document_reader.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>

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

} // namespace

int main()
{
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
    }
    std::printf("ratio: bytes to PGADetailsModel over QJsonDocument::fromJson (goal <= 0.5x)\n");
    return 0;
}
