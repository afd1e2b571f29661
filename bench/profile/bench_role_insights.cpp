// Figures of the profile tab's role insights over the sample player
// (tests/fixtures/sample_backend/profile.json), one section per measurement,
// each printed as the median of its runs in microseconds and as a ratio to
// its reference:
//   parse  the role insights parse of the sample's two raw objects (the stat
//          classification and the AI insights, read back and turned into
//          RoleInsightsData) against QJsonDocument::fromJson of the same
//          bytes, which only reads them.
// A new measurement is one more entry of kSections.

#include "data/models/player_stats/player_stats_reader.h"
#include "presentation/screens/performance/role_insights/payload/role_insights_payload.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using namespace quorvalis;

namespace {

constexpr int kRuns = 200;

// What every section may read: the sample, decoded once.
struct Sample
{
    std::shared_ptr<const PlayerStatsResponseModel> profile;
    RoleInsightsInputs inputs;
};

// One measurement: the work and its reference, each run kRuns times.
struct Section
{
    const char *name;
    const char *against;
    std::function<void(const Sample &)> work;
    std::function<void(const Sample &)> reference;
};

// Keeps the compiler from dropping work whose result is unused.
volatile qint64 g_sink = 0;

double medianMicros(const std::function<void(const Sample &)> &run, const Sample &sample)
{
    run(sample); // warm-up
    std::vector<double> times;
    times.reserve(kRuns);
    QElapsedTimer timer;
    for (int i = 0; i < kRuns; ++i) {
        timer.start();
        run(sample);
        times.push_back(double(timer.nsecsElapsed()) / 1000.0);
    }
    std::nth_element(times.begin(), times.begin() + kRuns / 2, times.end());
    return times[kRuns / 2];
}

const std::vector<Section> kSections = {
    { "parse", "QJsonDocument::fromJson",
        [](const Sample &sample) {
            const std::shared_ptr<const RoleInsightsData> data = RoleInsightsPayload::parseInputs(sample.inputs);
            g_sink = g_sink + (data ? qint64(data->sheets.size()) : -1);
        },
        [](const Sample &sample) {
            for (const auto &raw : { sample.inputs.statClassification, sample.inputs.aiInsightsRaw }) {
                const QByteArray bytes = QByteArray::fromRawData(raw->text.data(), qsizetype(raw->text.size()));
                g_sink = g_sink + QJsonDocument::fromJson(bytes).object().size();
            }
        } },
    { "read", "QJsonDocument::fromJson",
        [](const Sample &sample) {
            for (const auto &raw : { sample.inputs.statClassification, sample.inputs.aiInsightsRaw })
                g_sink = g_sink + qint64(raw->parse().value_or(Json()).size());
        },
        [](const Sample &sample) {
            for (const auto &raw : { sample.inputs.statClassification, sample.inputs.aiInsightsRaw }) {
                const QByteArray bytes = QByteArray::fromRawData(raw->text.data(), qsizetype(raw->text.size()));
                g_sink = g_sink + QJsonDocument::fromJson(bytes).object().size();
            }
        } },
};

std::optional<Sample> loadSample()
{
    QFile file(QStringLiteral(QUORVALIS_SAMPLE_PROFILE));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const PlayerStatsDecodeResult decoded = decodePlayerStats(file.read(kMaxStatsDocumentBytes));
    if (!decoded.ok() || !decoded.document->statClassification || !decoded.document->aiInsightsRaw)
        return std::nullopt;
    Sample sample;
    sample.profile = decoded.document;
    sample.inputs = RoleInsightsInputs::of(sample.profile.get(), QStringLiteral("Legend"));
    return sample;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const std::optional<Sample> sample = loadSample();
    if (!sample) {
        std::fprintf(stderr, "cannot read the sample profile %s\n", QUORVALIS_SAMPLE_PROFILE);
        return 1;
    }
    std::printf("role insights over the sample (%zu + %zu bytes), median of %d runs\n",
        sample->inputs.statClassification->text.size(), sample->inputs.aiInsightsRaw->text.size(), kRuns);
    for (const Section &section : kSections) {
        const double work = medianMicros(section.work, *sample);
        const double reference = medianMicros(section.reference, *sample);
        std::printf("%-8s %10.1f us   %s %10.1f us   ratio %.2f\n", section.name, work, section.against, reference,
            reference > 0 ? work / reference : 0.0);
    }
    return 0;
}
