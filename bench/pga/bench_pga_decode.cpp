// Reply bytes of a generated 2, 5 and 10 MB analysis to the record tree, by
// the direct walk of the parse and by the Json road it replaced, beside
// QJsonDocument::fromJson of the same bytes (which gives only a tree, no
// records). Median of several runs each; figures only.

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

} // namespace

int main()
{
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
    }
    std::printf("median of %d; before/after: bytes to PGADetailsModel over QJsonDocument::fromJson of the same bytes"
                " (goal <= 0.5x)\n",
        kRuns);
    return 0;
}
