/*
 * Reads a benchmark document into a list of duration buckets and reduces that list to the figures
 * and texts of a stat tile. riReadBenchmarkBuckets() comes first; its buckets feed
 * RiBenchmarkSummary::from() for one stat at a time and riBenchmarkTotalGames() for the whole
 * file. The summary's numbers then become text through riFormatBenchmark() and
 * riBenchmarkGroupText(). The constant table kStatRows ties these steps together: it decides which
 * stats exist, which bucket field holds them and how their values are split into bands.
 */
#include "presentation/screens/performance/role_insights/benchmark_explorer/ri_benchmark_summary.h"

#include "core/utils/number_text.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace quorvalis {

namespace {

struct StatRow
{
    const char16_t *key;
    const char16_t *field;
    RiBenchmarkShape shape;
};

// The key is what callers pass and the field is what a bucket holds; they differ for gpm, xpm and
// total_camps_stacked. riBenchmarkStatKeys() returns the keys in this order, so moving a row moves
// it there too.
constexpr std::array kStatRows {
    StatRow { u"net_worth", u"net_worth", RiBenchmarkShape::slow },
    StatRow { u"last_hits", u"last_hits", RiBenchmarkShape::fast },
    StatRow { u"denies", u"denies", RiBenchmarkShape::plateau },
    StatRow { u"gpm", u"gold_per_min", RiBenchmarkShape::flat },
    StatRow { u"xpm", u"xp_per_min", RiBenchmarkShape::flat },
    StatRow { u"kills", u"kills", RiBenchmarkShape::slow },
    StatRow { u"assists", u"assists", RiBenchmarkShape::slow },
    StatRow { u"deaths", u"deaths", RiBenchmarkShape::slow },
    StatRow { u"kda", u"kda", RiBenchmarkShape::flat },
    StatRow { u"kill_participation", u"kill_participation", RiBenchmarkShape::flat },
    StatRow { u"death_participation", u"death_participation", RiBenchmarkShape::flat },
    StatRow { u"obs_placed", u"obs_placed", RiBenchmarkShape::slow },
    StatRow { u"sen_placed", u"sen_placed", RiBenchmarkShape::fast },
    StatRow { u"hero_damage", u"hero_damage", RiBenchmarkShape::fast },
    StatRow { u"tower_damage", u"tower_damage", RiBenchmarkShape::fast },
    StatRow { u"total_camps_stacked", u"camps_stacked", RiBenchmarkShape::coarse },
};

const StatRow *rowFor(const QString &statKey)
{
    for (const StatRow &row : kStatRows) {
        if (statKey == QStringView(row.key))
            return &row;
    }
    return nullptr;
}

// Minutes a band starts at, ascending.
std::vector<qint64> thresholdsOf(RiBenchmarkShape shape)
{
    switch (shape) {
    case RiBenchmarkShape::slow:
        return { 30, 45 };
    case RiBenchmarkShape::plateau:
        return { 35 };
    // No threshold still means one band over all durations. The flat shapes return the same empty
    // list but get no band at all, which is why hasBands() has to be asked first.
    case RiBenchmarkShape::fast:
        return {};
    case RiBenchmarkShape::flat:
    case RiBenchmarkShape::coarse:
        break;
    }
    return {};
}

bool hasBands(RiBenchmarkShape shape)
{
    return shape != RiBenchmarkShape::flat && shape != RiBenchmarkShape::coarse;
}

// Only a JSON number that is finite: a text holding digits is not one.
std::optional<double> numberOf(const Json &value)
{
    if (!value.is_number())
        return std::nullopt;
    const double number = value.get<double>();
    return std::isfinite(number) ? std::optional(number) : std::nullopt;
}

// The whole minutes a bucket key starts with ("30_35" and "30" give 30).
std::optional<qint64> minutesOf(const QString &key)
{
    const qsizetype underscore = key.indexOf(u'_');
    const QStringView head = underscore < 0 ? QStringView(key) : QStringView(key).left(underscore);
    // Lets only ASCII digits through, so a sign or a blank rejects the key. A number too large for
    // qint64 passes here and is caught by ok below.
    if (head.isEmpty() || !std::all_of(head.begin(), head.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
        return std::nullopt;
    bool ok = false;
    const qint64 minutes = head.toLongLong(&ok);
    return ok ? std::optional(minutes) : std::nullopt;
}

qint64 saturatingAdd(qint64 a, qint64 b)
{
    qint64 sum = 0;
    // An overflow needs both operands to have the same sign, so the sign of b alone tells which
    // limit to return.
    if (__builtin_add_overflow(a, b, &sum))
        return b > 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
    return sum;
}

struct Row
{
    qint64 minutes = 0;
    double value = 0.0;
    double games = 0.0;
};

constexpr double kMinBucketGames = 10.0;
constexpr qint64 kLateGameMinutes = 30;

} // namespace

// An empty list means a well-formed document without usable buckets; nullopt means the document
// itself has the wrong form.
std::optional<RiBenchmarkBuckets> riReadBenchmarkBuckets(const Json &document)
{
    if (!document.is_object())
        return std::nullopt;
    const Json &byDuration = jsonAt(document, "by_duration");
    if (!byDuration.is_object())
        return std::nullopt;
    RiBenchmarkBuckets buckets;
    buckets.reserve(byDuration.size());
    for (const auto &[key, value] : byDuration.items()) {
        if (value.is_object())
            buckets.push_back({ toQString(key), value });
    }
    return buckets;
}

const QStringList &riBenchmarkStatKeys()
{
    static const QStringList keys = [] {
        QStringList list;
        for (const StatRow &row : kStatRows)
            list << QString::fromUtf16(row.key);
        return list;
    }();
    return keys;
}

std::optional<QString> riBenchmarkFieldFor(const QString &statKey)
{
    const StatRow *row = rowFor(statKey);
    return row ? std::optional(QString::fromUtf16(row->field)) : std::nullopt;
}

RiBenchmarkShape riBenchmarkShapeFor(const QString &statKey)
{
    const StatRow *row = rowFor(statKey);
    // The fallback does not lead to bands for an unknown stat, since from() looks up the row
    // itself and returns nullopt.
    return row ? row->shape : RiBenchmarkShape::slow;
}

// For kills, take 20_25 with 40 games and value 5, 30_35 with 100 and 7, 40_45 with 60 and 9, and
// 45_50 with 8 games. The last is dropped for too few games, the headline is 7 from the most
// played bucket, and the bands are (5, 5) and (7, 9).
std::optional<RiBenchmarkSummary> RiBenchmarkSummary::from(const RiBenchmarkBuckets &buckets, const QString &statKey)
{
    const StatRow *stat = rowFor(statKey);
    if (!stat)
        return std::nullopt;
    // These stats ignore buckets that start before minute 30, for the headline as well as the
    // bands. The first bin of net_worth therefore stays empty and it shows two bands at most.
    const bool lateOnly = statKey == u"gpm" || statKey == u"xpm" || statKey == u"net_worth";
    const std::string field = QString::fromUtf16(stat->field).toStdString();

    std::vector<Row> rows;
    for (const RiBenchmarkBucket &bucket : buckets) {
        const std::optional<qint64> minutes = minutesOf(bucket.key);
        if (!minutes)
            continue;
        const std::optional<double> games = numberOf(jsonAt(bucket.values, "total_games"));
        if (!games || *games < kMinBucketGames)
            continue;
        if (lateOnly && *minutes < kLateGameMinutes)
            continue;
        const std::optional<double> value = numberOf(jsonAt(bucket.values, field));
        if (!value)
            continue;
        rows.push_back({ *minutes, *value, *games });
    }
    if (rows.empty())
        return std::nullopt;
    // The order matters for the headline: the strict comparison below keeps the earlier row on
    // equal games, so a tie goes to the shorter duration.
    std::stable_sort(rows.begin(), rows.end(), [](const Row &a, const Row &b) { return a.minutes < b.minutes; });

    const Row *best = &rows.front();
    for (const Row &row : rows) {
        if (row.games > best->games)
            best = &row;
    }

    RiBenchmarkSummary summary;
    summary.headline = best->value;
    if (hasBands(stat->shape)) {
        const std::vector<qint64> thresholds = thresholdsOf(stat->shape);
        std::vector<std::optional<std::pair<double, double>>> bins(thresholds.size() + 1);
        for (const Row &row : rows) {
            std::size_t bin = 0;
            // With thresholds 30 and 45, a bucket starting at 29 lands in bin 0, one at 30 in bin
            // 1 and one at 45 in bin 2, so there is one more bin than thresholds.
            while (bin < thresholds.size() && row.minutes >= thresholds[bin])
                ++bin;
            auto &range = bins[bin];
            range = range ? std::pair(std::min(range->first, row.value), std::max(range->second, row.value))
                          : std::pair(row.value, row.value);
        }
        // Empty bins are left out, so a band's position does not tell its minutes: two bands of a
        // slow stat may be the short and the long one.
        for (const auto &range : bins) {
            if (range)
                summary.bands.push_back(*range);
        }
    }
    return summary;
}

QString riFormatBenchmark(const QString &statKey, std::optional<double> value)
{
    if (!value || !std::isfinite(*value))
        return QStringLiteral("-");
    // The value is not scaled by 100: 62 reads as 62%.
    if (statKey == u"kill_participation" || statKey == u"death_participation")
        return formatFixed(*value, 0) + u'%';
    if (statKey == u"net_worth" || statKey == u"hero_damage" || statKey == u"tower_damage") {
        if (*value >= 1000.0)
            return formatFixed(*value / 1000.0, 1) + u'k';
        return formatFixed(*value, 0);
    }
    return formatFixed(*value, std::floor(*value) == *value ? 0 : 1);
}

QStringList riBenchmarkGroupText(const QString &statKey, const RiBenchmarkSummary &summary)
{
    QStringList texts;
    for (const auto &[low, high] : summary.bands) {
        const QString lowText = riFormatBenchmark(statKey, low);
        const QString highText = riFormatBenchmark(statKey, high);
        // Compares the texts and not the numbers, so net worths of 12310 and 12340 collapse into a
        // single 12.3k.
        texts << (lowText == highText ? lowText : lowText + u'-' + highText);
    }
    return texts;
}

qint64 riBenchmarkTotalGames(const RiBenchmarkBuckets &buckets)
{
    qint64 total = 0;
    for (const RiBenchmarkBucket &bucket : buckets) {
        // Also counts buckets that from() skips, such as those under ten games or with an
        // unreadable key, so the total can exceed the games behind a tile.
        if (const std::optional<double> games = numberOf(jsonAt(bucket.values, "total_games")))
            total = saturatingAdd(total, truncateSaturated(*games));
    }
    return total;
}

} // namespace quorvalis
