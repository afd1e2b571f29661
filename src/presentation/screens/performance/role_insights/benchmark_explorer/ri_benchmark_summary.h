#pragma once

// What a stat tile of the benchmark explorer shows from one benchmark file:
// the headline value (the bar most of a hero's games are judged against)
// and up to three low/high bands from short games to long ones. Numbers in a
// file are outside input: a value that is not a finite number counts as
// missing, and nothing here throws.

#include "core/utils/json.h"
#include "presentation/screens/performance/role_insights/records/ri_records.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

namespace quorvalis {

// A benchmark file's "by_duration" buckets in file order: the bucket key and
// the bucket object.
struct RiBenchmarkBucket
{
    QString key;
    Json values;
};
using RiBenchmarkBuckets = std::vector<RiBenchmarkBucket>;

// A file's buckets, or none when the document is not an object with an
// object "by_duration". Entries whose value is not an object are dropped; a
// key met twice keeps its last value (the parser's rule) in its first place.
std::optional<RiBenchmarkBuckets> riReadBenchmarkBuckets(const Json &document);

// The sixteen stat keys the files carry, in tile order.
const QStringList &riBenchmarkStatKeys();
// The bucket field of a stat, none outside the sixteen.
std::optional<QString> riBenchmarkFieldFor(const QString &statKey);
// `slow` for a key outside the table.
RiBenchmarkShape riBenchmarkShapeFor(const QString &statKey);

struct RiBenchmarkSummary
{
    double headline = 0.0;
    // (low, high) per band that has values, shortest games first.
    std::vector<std::pair<double, double>> bands;

    static std::optional<RiBenchmarkSummary> from(const RiBenchmarkBuckets &buckets, const QString &statKey);
};

// "-" without a value; percentages, thousands as "k", or the value with no
// or one decimal.
QString riFormatBenchmark(const QString &statKey, std::optional<double> value);
// One text per band: "low-high", or one figure when both read the same.
QStringList riBenchmarkGroupText(const QString &statKey, const RiBenchmarkSummary &summary);

// The sum of the buckets' numeric "total_games", saturated; 0 when none.
qint64 riBenchmarkTotalGames(const RiBenchmarkBuckets &buckets);

} // namespace quorvalis
